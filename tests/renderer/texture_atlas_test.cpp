// Texture atlas: the quad edits and their refusals, capacity changes, and drawing a run of quads with one indexed
// call in both buffer modes, uploads only after a change, and skipped draws while a GL error is pending.
#include "gx/renderer/texture_atlas.h"

#include "gx/renderer/gl_program.h"
#include "gx/renderer/gl_program_cache.h"
#include "gx/renderer/image.h"
#include "gx/renderer/renderer.h"
#include "gx/renderer/texture_2d.h"
#include "gx/renderer/vertex_types.h"
#include "gx/base/math/mat4.h"
#include "gx/director/configuration.h"
#include "gx/director/director.h"
#include "tests/support/base/log_capture.h"
#include "tests/support/gl_call_recorder.h"
#include "tests/support/headless_gl.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace gx {
namespace {

using test::gl;
using test::GLCallRecorder;

// A quad named by a letter, kept in the x of its top-left corner.
V3F_C4B_T2F_Quad named(char name)
{
    // Everything but this one coordinate stays zero, so an untouched quad can be told from a named
    // one: 'A' is stored as 65 and an empty quad as 0.
    V3F_C4B_T2F_Quad quad{};
    quad.tl.vertices.x = static_cast<float>(name);
    return quad;
}

// The letters of the first count quads; '0' for an all-zero quad.
std::string names(TextureAtlas& atlas, ssize_t count)
{
    // The count may exceed the number of quads in use, which lets tests see what edits leave
    // behind, but it must not exceed the capacity.
    std::string text;
    const V3F_C4B_T2F_Quad* quads = atlas.getQuads();
    for (ssize_t i = 0; i < count; ++i)
        text += quads[i].tl.vertices.x == 0.0f ? '0' : static_cast<char>(quads[i].tl.vertices.x);
    return text;
}

class TextureAtlasTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_gl.isValid());
        // The buffer mode is chosen from the context's real extensions.
        Configuration::getInstance()->gatherGPUInfo();
        m_gl.loadPixelProjection();
        m_renderer = Director::getInstance()->getRenderer();
        ASSERT_NE(nullptr, m_renderer);
    }

    // The switch lives in the shared renderer, so a test that forced client buffers must not leave
    // it on for the next one.
    void TearDown() override { m_renderer->setForceClientBuffers(false); }

    // An atlas of the capacity holding the named quads, its texture a white 2 × 2.
    TextureAtlas* atlasOf(const std::string& quads, ssize_t capacity, bool clientBuffers = false)
    {
        // The switch is set before the atlas is created, so that the atlas sets up its buffers in
        // the wanted mode.
        m_renderer->setForceClientBuffers(clientBuffers);
        TextureAtlas* atlas = TextureAtlas::createWithTexture(whiteTexture(), capacity);
        if (!atlas)
            return nullptr;
        // updateQuad raises the total to index + 1 where needed, so filling in order leaves a
        // total equal to the length of the string. An empty string gives a total of 0, and the
        // string must not be longer than the capacity.
        for (size_t i = 0; i < quads.size(); ++i) {
            const V3F_C4B_T2F_Quad quad = named(quads[i]);
            atlas->updateQuad(&quad, static_cast<ssize_t>(i));
        }
        return atlas;
    }

    // White leaves the quads' vertex colours unchanged when the two are multiplied. The image can
    // be released right after the upload, while the texture goes to the autorelease pool, so
    // callers must not release it.
    Texture2D* whiteTexture()
    {
        const unsigned char white[16] = {255, 255, 255, 255, 255, 255, 255, 255,
                                         255, 255, 255, 255, 255, 255, 255, 255};
        auto* image = new Image();
        image->initWithRawData(white, sizeof(white), 2, 2, 8);
        auto* texture = new Texture2D();
        texture->initWithImage(image);
        image->release();
        texture->autorelease();
        return texture;
    }

    // Program and texture ready for the atlas: one unit of the quads is one pixel.
    void useProgram()
    {
        GLProgram* program = GLProgramCache::getInstance()->getGLProgram(GLProgram::kShaderPositionTextureColorNoMVP);
        ASSERT_NE(nullptr, program);
        // The program has to be in use before its uniforms are set, because GL writes uniforms to
        // the current program.
        program->use();
        program->setUniformsForBuiltins(Mat4::IDENTITY);
        glDisable(GL_BLEND);
        // Opaque black differs from all the colours the tests draw, so a pixel that was not drawn
        // is recognised by (0, 0, 0, 255).
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    // Wide enough for the four quads of the drawing test, whose left edges are at 4, 10, 16 and 22
    // and whose last one ends at 26.
    test::HeadlessGL m_gl{32, 8};
    Renderer* m_renderer = nullptr;
};

// A solid square of side 4 with its left edge at x, in one colour.
V3F_C4B_T2F_Quad square(float x, Color4B color)
{
    // The quad spans y from 0 to 8, the full height of the screen, so any row will do for reading
    // its colour. Texture v is 0 at the top, as images list their rows from the top.
    V3F_C4B_T2F_Quad quad{};
    quad.tl.vertices = Vec3(x, 8.0f, 0.0f);
    quad.bl.vertices = Vec3(x, 0.0f, 0.0f);
    quad.tr.vertices = Vec3(x + 4.0f, 8.0f, 0.0f);
    quad.br.vertices = Vec3(x + 4.0f, 0.0f, 0.0f);
    quad.tl.colors = quad.bl.colors = quad.tr.colors = quad.br.colors = color;
    quad.tl.texCoords = Tex2F(0, 0);
    quad.bl.texCoords = Tex2F(0, 1);
    quad.tr.texCoords = Tex2F(1, 0);
    quad.br.texCoords = Tex2F(1, 1);
    return quad;
}

TEST_F(TextureAtlasTest, EditsMoveQuadsAndKeepTheTotal)
{
    // expected covers the whole capacity and not just the quads in use, so leftovers behind the
    // total are checked as well. Removing B from ABC copies C down and leaves the old C in its
    // slot: ACC0 with a total of 2.
    struct Case
    {
        const char* title;
        const char* quads;
        ssize_t capacity;
        std::function<void(TextureAtlas&)> edit;
        const char* expected; // the first capacity quads
        ssize_t total;
    };
    // The edits hold this quad by reference, so it has to outlive the table.
    const V3F_C4B_T2F_Quad n = named('N');
    // The target of a move counts slots after the run has been taken out: moving AB of ABCDE to 3
    // gives CDEAB. The form with two arguments copies the tail and leaves the total alone, so
    // opening a gap in ABC from 1 to 3 gives ABCBC, still 3. An insert past the total adds one to
    // it, whatever the index: N at 3 behind AB makes 3 and leaves an empty slot 2.
    const Case cases[] = {
        {"insert at 0", "AB", 4, [&](TextureAtlas& a) { a.insertQuad(&n, 0); }, "NAB0", 3},
        {"insert past the total moves nothing", "AB", 4, [&](TextureAtlas& a) { a.insertQuad(&n, 3); }, "AB0N", 3},
        {"remove at 1", "ABC", 4, [](TextureAtlas& a) { a.removeQuadAtIndex(1); }, "ACC0", 2},
        {"remove a run", "ABCD", 4, [](TextureAtlas& a) { a.removeQuadsAtIndex(1, 2); }, "ADCD", 2},
        {"move 2 to 0", "ABC", 3, [](TextureAtlas& a) { a.moveQuadsFromIndex(2, 1, 0); }, "CAB", 3},
        {"move 0 to 2", "ABC", 3, [](TextureAtlas& a) { a.moveQuadsFromIndex(0, 1, 2); }, "BCA", 3},
        {"move a run of 2 up", "ABCDE", 5, [](TextureAtlas& a) { a.moveQuadsFromIndex(0, 2, 3); }, "CDEAB", 5},
        {"open a gap after 1", "ABC", 5, [](TextureAtlas& a) { a.moveQuadsFromIndex(1, 3); }, "ABCBC", 3},
        {"update at 5 of an empty atlas", "", 8,
         [&](TextureAtlas& a) { a.updateQuad(&n, 5); }, "00000N00", 6},
        {"fill with empty quads", "ABCD", 4, [](TextureAtlas& a) { a.fillWithEmptyQuadsFromIndex(1, 2); }, "A00D", 4},
        {"more quads in use", "AB", 4, [](TextureAtlas& a) { a.increaseTotalQuadsWith(2); }, "AB00", 4},
        {"remove all keeps the quads", "AB", 2, [](TextureAtlas& a) { a.removeAllQuads(); }, "AB", 0},
        {"shrink cuts the total", "ABC", 4, [](TextureAtlas& a) { EXPECT_TRUE(a.resizeCapacity(2)); }, "AB", 2},
        {"grow keeps the quads and zeroes the new", "ABC", 3,
         [](TextureAtlas& a) { EXPECT_TRUE(a.resizeCapacity(6)); }, "ABC000", 3},
        {"capacity 0 grows later", "", 0,
         [&](TextureAtlas& a) {
             // An atlas of capacity 0 is valid but has no room, so the resize has to come before
             // the insert.
             EXPECT_TRUE(a.resizeCapacity(2));
             a.insertQuad(&n, 0);
         },
         "N0", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        TextureAtlas* atlas = atlasOf(c.quads, c.capacity);
        ASSERT_NE(nullptr, atlas);
        c.edit(*atlas);
        // The capacity is read after the edit, as some edits change it. The length of expected
        // therefore checks the new capacity too.
        EXPECT_EQ(c.expected, names(*atlas, atlas->getCapacity()));
        EXPECT_EQ(c.total, atlas->getTotalQuads());
    }
}

TEST_F(TextureAtlasTest, RefusesIndicesOutsideTheArraysWithALogLine)
{
    // logged is a piece of the line that the refused edit must write, with the offending numbers
    // in it.
    struct Case
    {
        const char* title;
        std::function<void(TextureAtlas&)> edit;
        const char* logged;
    };
    // The ranges are judged by where they end. With 3 quads in 4 slots, moving 1 quad to 3 ends at
    // 4, past the total; opening a gap from 0 to 2 would end at 2 + 3 = 5, past the capacity;
    // filling 2 from 3 also ends at 5. Removals and moves of a run are held to the total, while
    // fills and draws are held to the capacity.
    const V3F_C4B_T2F_Quad n = named('N');
    // Each edit meets an atlas of capacity 4 holding A, B, C.
    const Case cases[] = {
        {"update at the capacity", [&](TextureAtlas& a) { a.updateQuad(&n, 4); }, "updateQuad: index 4"},
        {"update at -1", [&](TextureAtlas& a) { a.updateQuad(&n, -1); }, "updateQuad: index -1"},
        {"insert at the capacity", [&](TextureAtlas& a) { a.insertQuad(&n, 4); }, "insertQuad: index 4"},
        {"insert into a full atlas",
         [&](TextureAtlas& a) {
             // This insert is legal and fills the last slot, so that the next one meets a full
             // atlas.
             a.insertQuad(&n, 3);
             a.insertQuad(&n, 0);
         },
         "insertQuad: index 0 refused (total 4"},
        {"remove at the total", [](TextureAtlas& a) { a.removeQuadAtIndex(3); }, "removeQuadsAtIndex: 1 quads at 3"},
        {"remove a run past the total", [](TextureAtlas& a) { a.removeQuadsAtIndex(2, 2); }, "2 quads at 2"},
        {"remove a negative run", [](TextureAtlas& a) { a.removeQuadsAtIndex(1, -1); }, "-1 quads at 1"},
        {"move past the total", [](TextureAtlas& a) { a.moveQuadsFromIndex(0, 1, 3); }, "1 quads from 0 to 3"},
        {"move a run from past the total", [](TextureAtlas& a) { a.moveQuadsFromIndex(2, 2, 0); }, "2 quads from 2"},
        {"open a gap past the capacity", [](TextureAtlas& a) { a.moveQuadsFromIndex(0, 2); }, "from 0 to 2 refused"},
        {"fill past the capacity", [](TextureAtlas& a) { a.fillWithEmptyQuadsFromIndex(3, 2); }, "2 quads at 3"},
        {"more quads than the capacity", [](TextureAtlas& a) { a.increaseTotalQuadsWith(2); }, "2 more quads"},
        {"fewer quads by increase", [](TextureAtlas& a) { a.increaseTotalQuadsWith(-1); }, "-1 more quads"},
        {"resize past 16-bit indices", [](TextureAtlas& a) { EXPECT_FALSE(a.resizeCapacity(16385)); },
         "capacity 16385 refused (0 to 16384)"},
        {"resize below 0", [](TextureAtlas& a) { EXPECT_FALSE(a.resizeCapacity(-1)); }, "capacity -1 refused"},
        {"draw past the capacity", [](TextureAtlas& a) { a.drawNumberOfQuads(2, 3); }, "2 quads from 3 refused"},
        {"draw from -1", [](TextureAtlas& a) { a.drawNumberOfQuads(1, -1); }, "1 quads from -1 refused"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        TextureAtlas* atlas = atlasOf("ABC", 4);
        ASSERT_NE(nullptr, atlas);
        // In the full-atlas case the total is 4 just before the refused insert; the other cases
        // start and stay at 3.
        const ssize_t totalBefore = c.title == std::string("insert into a full atlas") ? 4 : 3;
        // Capturing starts once the atlas is built, so the text holds lines from the edit alone.
        test::LogCapture log;
        c.edit(*atlas);
        EXPECT_NE(std::string::npos, log.text().find(c.logged)) << log.text();
        EXPECT_EQ(totalBefore, atlas->getTotalQuads());
        EXPECT_EQ(4, atlas->getCapacity());
        // A refused edit must leave the quads as they were, not half moved. Only three letters are
        // compared because the full-atlas case has an N in the fourth slot.
        EXPECT_EQ("ABC", names(*atlas, 3));
    }

    test::LogCapture log;
    // Each quad has 4 vertices, so 16384 quads use the indices 0 to 65535, the whole range of an
    // unsigned 16-bit index. One more quad would make the indices wrap round to the first
    // vertices.
    EXPECT_EQ(nullptr, TextureAtlas::createWithTexture(whiteTexture(), TextureAtlas::kMaxCapacity + 1));
    EXPECT_NE(std::string::npos, log.text().find("capacity 16385 refused")) << log.text();
    TextureAtlas* largest = TextureAtlas::createWithTexture(whiteTexture(), TextureAtlas::kMaxCapacity);
    ASSERT_NE(nullptr, largest);
    // The last quad's indices still fit in 16 bits.
    EXPECT_TRUE(largest->increaseTotalQuadsWith(TextureAtlas::kMaxCapacity));
    EXPECT_EQ("<TextureAtlas | totalQuads = 16384>", largest->getDescription());
}

TEST_F(TextureAtlasTest, DrawsARunOfQuadsWithOneIndexedCallInBothBufferModes)
{
    // Both modes must give the same pixels and the same draw calls; they differ in how the quads
    // reach GL.
    for (const bool clientBuffers : {false, true}) {
        SCOPED_TRACE(clientBuffers ? "client buffers" : "vertex array object");
        TextureAtlas* atlas = atlasOf("", 8, clientBuffers);
        ASSERT_NE(nullptr, atlas);
        EXPECT_EQ(!clientBuffers, atlas->isUsingVAO());
        const Color4B colours[4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 0, 255}};
        for (int i = 0; i < 4; ++i) {
            // Left edges at 4, 10, 16 and 22 leave gaps of 2 pixels between quads that are 4 wide,
            // so a reading one pixel inside an edge belongs to one quad alone.
            const V3F_C4B_T2F_Quad quad = square(4.0f + 6.0f * i, colours[i]);
            atlas->updateQuad(&quad, i);
        }
        useProgram();
        // Filling the atlas and setting up the program come before this reset, so the counters
        // below describe the one draw.
        m_renderer->clearDrawStats();

        GLCallRecorder recorder;
        // The second to fourth quads only: indices from the sixth on, 2 bytes each.
        atlas->drawNumberOfQuads(3, 1);
        // A quad is two triangles and takes 6 indices, so three quads need 18. Starting at quad 1
        // skips 6 indices of 2 bytes, which gives the offset 12.
        EXPECT_EQ((std::vector<std::string>{gl("glDrawElements", GL_TRIANGLES, 18, GL_UNSIGNED_SHORT, 12)}),
                  recorder.callsTo({"glDrawElements"}));
        // The whole used part goes up once, by mapping or by a sub-data upload.
        EXPECT_EQ(clientBuffers ? 0u : 1u, recorder.count("glMapBufferOES"));
        EXPECT_EQ(clientBuffers ? 1u : 0u, recorder.count("glBufferSubData"));
        EXPECT_EQ(1u, m_renderer->getDrawnBatches());
        // The statistic counts indices and not distinct vertices: 18 for three quads, where the
        // corners alone would be 12.
        EXPECT_EQ(18u, m_renderer->getDrawnVertices());

        EXPECT_EQ((std::array<int, 4>{0, 0, 0, 255}), test::readPixel(5, 4)) << "the first quad is not drawn";
        EXPECT_EQ((std::array<int, 4>{0, 255, 0, 255}), test::readPixel(11, 4));
        EXPECT_EQ((std::array<int, 4>{0, 0, 255, 255}), test::readPixel(17, 4));
        EXPECT_EQ((std::array<int, 4>{255, 255, 0, 255}), test::readPixel(23, 4));

        // Unchanged quads are not uploaded again; an edit is.
        recorder.clear();
        // drawQuads draws all quads in use from the start: 4 × 6 = 24 indices at offset 0.
        atlas->drawQuads();
        // Adding the two counts gives one check for both modes, as a draw uploads by one route or
        // the other.
        EXPECT_EQ(0u, recorder.count("glMapBufferOES") + recorder.count("glBufferSubData"));
        EXPECT_EQ((std::vector<std::string>{gl("glDrawElements", GL_TRIANGLES, 24, GL_UNSIGNED_SHORT, 0)}),
                  recorder.callsTo({"glDrawElements"}));
        atlas->removeQuadAtIndex(0);
        // Clearing after the edit shows that the upload happens in the draw and that the edit just
        // marks the quads as changed.
        recorder.clear();
        atlas->drawQuads();
        EXPECT_EQ(1u, recorder.count("glMapBufferOES") + recorder.count("glBufferSubData"));
        EXPECT_EQ((std::vector<std::string>{gl("glDrawElements", GL_TRIANGLES, 18, GL_UNSIGNED_SHORT, 0)}),
                  recorder.callsTo({"glDrawElements"}));

        // Nothing to draw binds nothing and counts nothing.
        recorder.clear();
        m_renderer->clearDrawStats();
        // The total is now 0 although the quads are still stored, and the draw must return before
        // it touches any GL state.
        atlas->removeAllQuads();
        atlas->drawQuads();
        EXPECT_TRUE(recorder.calls().empty());
        EXPECT_EQ(0u, m_renderer->getDrawnBatches());
    }
}

TEST_F(TextureAtlasTest, APendingGLErrorSkipsTheDrawAndTheNextDrawUploadsAgain)
{
    // The faults strike at different steps, but the outcome has to be the same: no draw, a log
    // line, and quads still marked as changed.
    struct Case
    {
        const char* title;
        bool clientBuffers;
        std::function<void(GLCallRecorder&)> fault;
    };
    // With client buffers a single injected error is met by the draw's check, and with a mapped
    // buffer by the check after the old storage is given up. Both are GL_INVALID_ENUM, 0x0500. A
    // failed mapping is reported as out of memory, 0x0505.
    const Case cases[] = {
        {"error left before a client-buffer draw", true, [](GLCallRecorder& r) { r.injectErrors({GL_INVALID_ENUM}); }},
        {"error after orphaning the mapped buffer", false, [](GLCallRecorder& r) { r.injectErrors({GL_INVALID_ENUM}); }},
        {"failed mapping", false, [](GLCallRecorder& r) { r.failNextMapBuffer(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        TextureAtlas* atlas = atlasOf("", 4, c.clientBuffers);
        ASSERT_NE(nullptr, atlas);
        const V3F_C4B_T2F_Quad quad = square(0.0f, Color4B(255, 0, 0, 255));
        atlas->updateQuad(&quad, 0);
        useProgram();
        m_renderer->clearDrawStats();

        GLCallRecorder recorder;
        test::LogCapture log;
        // The fault is set after the atlas, texture and program are ready; an earlier GL check
        // would otherwise use it up before the draw.
        c.fault(recorder);
        atlas->drawQuads();
        EXPECT_EQ(0u, recorder.count("glDrawElements"));
        EXPECT_EQ(0u, m_renderer->getDrawnBatches());
        // The changed mark has to survive a skipped draw. If it were cleared, the next draw would
        // take the buffer as up to date and show old or undefined contents.
        EXPECT_TRUE(atlas->isDirty());
        const std::string code = c.title == std::string("failed mapping") ? "0x0505" : "0x0500";
        EXPECT_NE(std::string::npos, log.text().find("OpenGL error " + code + " in ")) << log.text();
        EXPECT_NE(std::string::npos, log.text().find("texture_atlas.cpp drawNumberOfQuads")) << log.text();
        EXPECT_EQ((std::array<int, 4>{0, 0, 0, 255}), test::readPixel(2, 4));

        recorder.clear();
        // The injected fault is spent, so the same call now uploads the quads, draws them and
        // clears the mark, without any new edit by the caller.
        atlas->drawQuads();
        EXPECT_EQ(1u, recorder.count("glMapBufferOES") + recorder.count("glBufferSubData"));
        EXPECT_EQ(1u, recorder.count("glDrawElements"));
        EXPECT_FALSE(atlas->isDirty());
        EXPECT_EQ((std::array<int, 4>{255, 0, 0, 255}), test::readPixel(2, 4));
    }
}

} // namespace
} // namespace gx
