// A draw node rebuilt every frame, after one frame of 10,000 capsules grew its arrays: the node's upload of only the
// vertices in use, beside the upload of the array's whole capacity (the baseline, in a subclass), with 10,000 and
// with 100 capsules per frame. Timed: the visit and render of one frame, after the shapes are rebuilt and the
// previous frame has finished rasterising. Counters: bytes sent per frame.

#include "gx/renderer/gl.h"
#include "gx/renderer/renderer.h"
#include "gx/base/autorelease_pool.h"
#include "gx/base/math/mat4.h"
#include "gx/director/configuration.h"
#include "gx/director/director.h"
#include "gx/scene/draw_node.h"
#include "tests/support/headless_gl.h"

#include <benchmark/benchmark.h>

#include <new>
#include <type_traits>

namespace {

constexpr int kSegments = 10000;
constexpr int kWidth = 960;
constexpr int kHeight = 640;

// Sends the whole capacity when the triangles changed, then draws as the node does.
class CapacityUploadDrawNode : public gx::DrawNode
{
public:
    static CapacityUploadDrawNode* create()
    {
        auto* node = new (std::nothrow) CapacityUploadDrawNode();
        if (node && node->init()) {
            node->autorelease();
            return node;
        }
        delete node;
        return nullptr;
    }

    void onDraw(const gx::Mat4& transform, uint32_t flags) override
    {
        if (m_dirtyTriangles) {
            glBindBuffer(GL_ARRAY_BUFFER, m_vboTriangles);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_bufferCapacityTriangles) * sizeof(gx::V2F_C4B_T2F),
                         m_bufferTriangles, GL_STREAM_DRAW);
            glBindBuffer(GL_ARRAY_BUFFER, 0);
            uploadedBytes = static_cast<double>(m_bufferCapacityTriangles) * sizeof(gx::V2F_C4B_T2F);
            m_dirtyTriangles = false;
        }
        gx::DrawNode::onDraw(transform, flags);
    }

    double uploadedBytes = 0;
};

void rebuild(gx::DrawNode* node, int frame, int segments)
{
    node->clear();
    const float shift = static_cast<float>(frame % 7);
    for (int i = 0; i < segments; ++i) {
        const float x = static_cast<float>(i * 37 % kWidth) + shift;
        const float y = static_cast<float>(i * 53 % kHeight);
        node->drawSegment(gx::Vec2(x, y), gx::Vec2(x + 12, y + 5), 2, gx::Color4F(1, 1, 1, 0.5f));
    }
}

template <typename Node>
void renderSegments(benchmark::State& state)
{
    gx::test::HeadlessGL context(kWidth, kHeight);
    if (!context.isValid()) {
        state.SkipWithError("no headless GL context");
        return;
    }
    gx::Director::getInstance();
    gx::Configuration::getInstance()->gatherGPUInfo();
    context.loadPixelProjection();
    {
        gx::Renderer renderer;
        renderer.initGLView();
        Node* node = Node::create();
        node->retain();
        gx::PoolManager::getInstance()->getCurrentPool()->clear();
        rebuild(node, 0, kSegments);
        node->visit(&renderer, gx::Mat4::IDENTITY, 0);
        renderer.render();

        const int segments = static_cast<int>(state.range(0));
        int frame = 0;
        for (auto _ : state) {
            state.PauseTiming();
            glFinish();
            rebuild(node, frame++, segments);
            renderer.clear();
            state.ResumeTiming();
            node->visit(&renderer, gx::Mat4::IDENTITY, 0);
            renderer.render();
        }
        if constexpr (std::is_same_v<Node, CapacityUploadDrawNode>)
            state.counters["bytes_per_frame"] = node->uploadedBytes;
        else
            state.counters["bytes_per_frame"] = static_cast<double>(segments) * 18 * sizeof(gx::V2F_C4B_T2F);
        state.SetItemsProcessed(state.iterations() * segments);
        node->release();
    }
}

void BM_DrawNodeSegments_UsedPart(benchmark::State& state)
{
    renderSegments<gx::DrawNode>(state);
}
void BM_DrawNodeSegments_WholeCapacity_Baseline(benchmark::State& state)
{
    renderSegments<CapacityUploadDrawNode>(state);
}

BENCHMARK(BM_DrawNodeSegments_UsedPart)->Arg(kSegments)->Arg(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawNodeSegments_WholeCapacity_Baseline)->Arg(kSegments)->Arg(100)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
