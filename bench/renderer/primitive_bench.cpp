// A static layer of 8,192 tile quads drawn every frame: a primitive command over vertex and index buffers filled
// once, beside the baseline of the same geometry as a triangles command, which the renderer transforms and uploads
// again every frame. CPU time of Renderer::render.

#include "gx/renderer/gl_program.h"
#include "gx/renderer/gl_program_state.h"
#include "gx/renderer/primitive.h"
#include "gx/renderer/primitive_command.h"
#include "gx/renderer/renderer.h"
#include "gx/renderer/triangles_command.h"
#include "gx/renderer/vertex_data.h"
#include "gx/renderer/vertex_index_buffer.h"
#include "gx/renderer/vertex_types.h"
#include "gx/base/autorelease_pool.h"
#include "gx/director/configuration.h"
#include "gx/director/director.h"
#include "tests/support/headless_gl.h"

#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int kColumns = 128;
constexpr int kRows = 64;
constexpr int kQuads = kColumns * kRows;
constexpr int kTile = 8;

struct Layer
{
    std::vector<gx::V3F_C4B_T2F> vertices;
    std::vector<unsigned short> indices;
};

Layer makeLayer()
{
    Layer layer;
    for (int row = 0; row < kRows; ++row) {
        for (int column = 0; column < kColumns; ++column) {
            const float x = static_cast<float>(column * kTile);
            const float y = static_cast<float>(row * kTile);
            const gx::Color4B color(static_cast<uint8_t>(column * 2), static_cast<uint8_t>(row * 4), 128, 255);
            const auto first = static_cast<unsigned short>(layer.vertices.size());
            layer.vertices.push_back({gx::Vec3(x, y + kTile, 0), color, gx::Tex2F(0, 1)});
            layer.vertices.push_back({gx::Vec3(x, y, 0), color, gx::Tex2F(0, 0)});
            layer.vertices.push_back({gx::Vec3(x + kTile, y + kTile, 0), color, gx::Tex2F(1, 1)});
            layer.vertices.push_back({gx::Vec3(x + kTile, y, 0), color, gx::Tex2F(1, 0)});
            for (int i : {0, 1, 2, 3, 2, 1})
                layer.indices.push_back(static_cast<unsigned short>(first + i));
        }
    }
    return layer;
}

gx::VertexStreamFormat stream(int semantic, int size, GLenum type, bool normalize, int offset)
{
    gx::VertexStreamFormat format;
    format.semantic = semantic;
    format.size = size;
    format.type = type;
    format.normalize = normalize;
    format.offset = offset;
    return format;
}

void drawLayer(benchmark::State& state, bool primitive)
{
    gx::test::HeadlessGL context(kColumns * kTile, kRows * kTile);
    if (!context.isValid()) {
        state.SkipWithError("no headless GL context");
        return;
    }
    gx::Director::getInstance();
    gx::Configuration::getInstance()->gatherGPUInfo();
    context.loadPixelProjection();
    gx::GLProgramState* programState =
        gx::GLProgramState::getOrCreateWithGLProgramName(gx::GLProgram::kShaderPositionColor);
    Layer layer = makeLayer();
    {
        gx::Renderer renderer;
        renderer.initGLView();

        // Filled once, as a tile layer does.
        gx::VertexBuffer* buffer =
            gx::VertexBuffer::create(sizeof(gx::V3F_C4B_T2F), static_cast<int>(layer.vertices.size()), GL_STATIC_DRAW);
        buffer->updateVertices(layer.vertices.data(), static_cast<int>(layer.vertices.size()), 0);
        gx::IndexBuffer* indices = gx::IndexBuffer::create(gx::IndexBuffer::IndexType::INDEX_TYPE_SHORT_16,
                                                            static_cast<int>(layer.indices.size()), GL_STATIC_DRAW);
        indices->updateIndices(layer.indices.data(), static_cast<int>(layer.indices.size()), 0);
        gx::VertexData* data = gx::VertexData::create();
        data->setStream(buffer, stream(gx::GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, false, 0));
        data->setStream(buffer, stream(gx::GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, true, 12));
        data->setStream(buffer, stream(gx::GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, false, 16));
        gx::Primitive* drawn = gx::Primitive::create(data, indices, GL_TRIANGLES);
        drawn->setCount(static_cast<int>(layer.indices.size()));

        gx::TrianglesCommand::Triangles triangles;
        triangles.verts = layer.vertices.data();
        triangles.indices = layer.indices.data();
        triangles.vertCount = static_cast<int>(layer.vertices.size());
        triangles.indexCount = static_cast<int>(layer.indices.size());

        gx::PrimitiveCommand primitiveCommand;
        gx::TrianglesCommand trianglesCommand;
        size_t vertices = 0;
        for (auto _ : state) {
            state.PauseTiming();
            glFinish();
            if (primitive) {
                primitiveCommand.init(0.0f, 0, programState, gx::BlendFunc::ALPHA_PREMULTIPLIED, drawn,
                                      gx::Mat4::IDENTITY, 0);
                renderer.addCommand(&primitiveCommand);
            } else {
                trianglesCommand.init(0.0f, 0u, programState, gx::BlendFunc::ALPHA_PREMULTIPLIED, triangles,
                                      gx::Mat4::IDENTITY, 0);
                renderer.addCommand(&trianglesCommand);
            }
            renderer.clearDrawStats();
            state.ResumeTiming();
            renderer.render();
            vertices = renderer.getDrawnVertices();
        }
        state.counters["vertices"] = static_cast<double>(vertices);
        state.SetItemsProcessed(state.iterations() * kQuads);
        gx::PoolManager::getInstance()->getCurrentPool()->clear();
    }
}

void BM_TileLayer_PrimitiveOverGPUBuffers(benchmark::State& state)
{
    drawLayer(state, true);
}
void BM_TileLayer_TrianglesCommand_Baseline(benchmark::State& state)
{
    drawLayer(state, false);
}

BENCHMARK(BM_TileLayer_PrimitiveOverGPUBuffers)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_TileLayer_TrianglesCommand_Baseline)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
