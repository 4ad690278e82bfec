// Capture on the real GL surface: the next drawn frame goes to a file, one capture per frame, one at a time; a node
// is drawn off-screen into an image or a sprite's texture.
#include "gx/director/scene_utils.h"

#include "gx/events/event_dispatcher.h"
#include "gx/files/file_utils.h"
#include "gx/renderer/custom_command.h"
#include "gx/renderer/gl.h"
#include "gx/renderer/image.h"
#include "gx/renderer/renderer.h"
#include "gx/renderer/texture_2d.h"
#include "gx/base/async_task_pool.h"
#include "gx/base/autorelease_pool.h"
#include "gx/director/director.h"
#include "gx/scene/node.h"
#include "gx/scene/sprite.h"
#include "tests/support/base/pump_until.h"
#include "tests/support/base/requirements.h"
#include "tests/support/held_gl_view.h"
#include "tests/support/screen_director.h"

#include <gtest/gtest.h>
#include <png.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace gx {
namespace {

// The screen is wider than it is high, so swapped axes would show in a saved file. Its 8 rows
// split into two halves of 4, which puts the colour boundary between rows 3 and 4.
constexpr int kWidth = 16;
constexpr int kHeight = 8;
// Fixed step handed to the main loop, so a frame's delta does not depend on how long the test
// really takes.
constexpr float kFrame = 1.0f / 60.0f;

// Paints the upper half of the frame green over the red clear colour, so a capture shows which way up it is.
class HalfPainter : public Node
{
public:
    static HalfPainter* create()
    {
        auto* node = new HalfPainter();
        node->init();
        node->autorelease();
        return node;
    }

    using Node::draw;
    void draw(Renderer* renderer, const Mat4&, uint32_t) override
    {
        // The renderer is given the address of the command, so the command is a member that lives
        // as long as the node, not a local of draw.
        m_command.init(0.0f);
        m_command.func = [] {
            glEnable(GL_SCISSOR_TEST);
            // glClear honours the scissor box, and GL counts its y from the bottom. With kHeight 8
            // the box starts at 4 and is 4 high, covering the upper half; the subtraction also
            // keeps the full top covered for an odd height.
            glScissor(0, kHeight / 2, kWidth, kHeight - kHeight / 2);
            glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
            // The scissor test is switched off again, or whatever is drawn later would be cut to
            // the upper half.
            glDisable(GL_SCISSOR_TEST);
        };
        renderer->addCommand(&m_command);
    }

private:
    CustomCommand m_command;
};

// What a capture callback heard.
struct Heard
{
    int calls = 0;
    bool succeed = false;
    std::string file;

    // The lambda holds a plain pointer to this object, so a Heard must stay in place, neither
    // moved nor destroyed, until its callback has run. Repeated calls add up in the counter, while
    // the result and path keep the last call's values.
    utils::CaptureCallback callback()
    {
        return [this](bool ok, const std::string& path) {
            ++calls;
            succeed = ok;
            file = path;
        };
    }
};

// A decoded file as packed RGB, three bytes a pixel, top row first. The defaults are the failing
// answers: a file that could not be read has ok false and hasAlpha true, so it cannot pass for a
// good RGB capture.
struct DecodedPng
{
    bool ok = false;
    bool hasAlpha = true;
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;

    std::array<int, 3> pixel(int x, int y) const
    {
        // Casting y first keeps the arithmetic in size_t. In a 16-wide image pixel (15, 7) starts
        // at (7 * 16 + 15) * 3 = 381, the last pixel of 384 bytes. Nothing checks the range, so
        // callers compare width and height before they ask.
        const size_t at = (static_cast<size_t>(y) * width + x) * 3;
        return {rgb[at], rgb[at + 1], rgb[at + 2]};
    }
};

// Uses libpng's simplified API, which needs the version set before the read begins. If the file is
// missing or is no PNG, the untouched defaults are returned.
DecodedPng readPng(const std::string& path)
{
    DecodedPng decoded;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return decoded;
    // The alpha flag describes the file only until the next line replaces the format with the
    // wanted output, so it has to be read first.
    decoded.hasAlpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    image.format = PNG_FORMAT_RGB;
    // The size follows from the output format just set: 16 * 8 * 3 = 384 bytes for a full screen.
    // The row stride of 0 passed below means rows without padding.
    decoded.rgb.resize(PNG_IMAGE_SIZE(image));
    decoded.ok = png_image_finish_read(&image, nullptr, decoded.rgb.data(), 0, nullptr) != 0;
    decoded.width = static_cast<int>(image.width);
    decoded.height = static_cast<int>(image.height);
    return decoded;
}

std::string fileStart(const std::string& path, size_t count)
{
    std::ifstream in(path, std::ios::binary);
    std::string bytes(count, '\0');
    in.read(&bytes[0], static_cast<std::streamsize>(count));
    // Cut to what was really read, so a missing or short file gives a shorter string that compares
    // unequal, not one padded with zero bytes.
    bytes.resize(static_cast<size_t>(in.gcount()));
    return bytes;
}

class CaptureScreenTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_view.emplace(true);
        GX_REQUIRE_GL(m_view->get()->isOpenGLReady());
        // Assigned only after the GL requirement, so if SetUp stops there the pointer stays null
        // and TearDown knows there is nothing to undo.
        m_director = Director::getInstance();
        // The director is shared through getInstance and may come here paused or stopped, so it is
        // set running before any frame is asked for.
        if (m_director->isPaused())
            m_director->resume();
        if (!m_director->isValid())
            m_director->startAnimation();
        m_savedClear = m_director->getClearColor();
        m_director->setClearColor(Color4F(1.0f, 0.0f, 0.0f, 1.0f));
        m_director->setNotificationNode(HalfPainter::create());

        // mkdtemp writes the final name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/gx-capture-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        // The trailing slash lets the tests build paths by plain concatenation, as in m_dir +
        // "shot.png".
        m_dir = std::string(pattern) + "/";
        FileUtils* files = FileUtils::getInstance();
        m_savedWritablePath = files->getWritablePath();
        files->setWritablePath(m_dir);
        drawFrame();
    }

    // Undoes SetUp in an order that matters: the painter is detached and the pool emptied while
    // the view still exists, then the view goes, then the director. The folder is removed last,
    // after the writable path no longer points to it.
    void TearDown() override
    {
        if (!m_director)
            return;
        m_director->setNotificationNode(nullptr);
        m_director->setClearColor(m_savedClear);
        FileUtils::getInstance()->setWritablePath(m_savedWritablePath);
        PoolManager::getInstance()->getCurrentPool()->clear();
        m_view.reset();
        // Later tests expect a director that has drawn nothing: this one is purged, not ended.
        test::purgeDirector();
        std::filesystem::remove_all(m_dir);
    }

    // The redraw is requested before each step, because a capture is served by a drawn frame and
    // the scene itself does not change between calls.
    void drawFrame()
    {
        m_director->setDirtyDraw();
        m_director->mainLoop(kFrame);
    }

    // Draws frames until done holds; the save runs on the FILE_IO worker, so the wait is bounded, not timed.
    bool drawUntil(const std::function<bool()>& done)
    {
        test::Pump frames{[this] { drawFrame(); }, std::chrono::minutes(10)};
        frames.maxRounds = 5000;
        // The condition is tested before the first pump, so one that already holds costs no extra
        // frame. Otherwise the pump ends at 5000 rounds or ten minutes, and a false result fails
        // the caller's assertion.
        return done() || test::pumpUntil(frames, done);
    }

    // Optional so that SetUp can create the view and TearDown can destroy it before the director
    // is purged, without waiting for the fixture's own destructor.
    std::optional<test::HeldGLView> m_view;
    // Built with the fixture, so the 16 by 8 screen is already in force when SetUp creates the
    // view.
    test::ScopedMainScreen m_screen{kWidth, kHeight, 1.0f};
    Director* m_director = nullptr;
    Color4F m_savedClear;
    std::string m_dir;
    std::string m_savedWritablePath;
};

TEST_F(CaptureScreenTest, SavesTheNextDrawnFrameTopRowFirst)
{
    // Only "sub" is created. The folder "missing" is left out on purpose, which makes the last
    // case a save that fails.
    std::filesystem::create_directory(m_dir + "sub");
    const struct
    {
        const char* what;
        std::string fileName;
        std::string expectedPath;
        bool saved;
    } cases[] = {
        {"absolute PNG", m_dir + "shot.png", m_dir + "shot.png", true},
        {"relative, in a sub-folder of the writable path", "sub/shot.PNG", m_dir + "sub/shot.PNG", true},
        {"JPEG by extension", m_dir + "shot.jpg", m_dir + "shot.jpg", true},
        {"folder missing", "missing/shot.png", m_dir + "missing/shot.png", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Heard heard;
        utils::captureScreen(heard.callback(), c.fileName);
        EXPECT_EQ(heard.calls, 0) << "the request returns at once";
        // Waiting for more than zero calls and then checking for exactly one catches a callback
        // that is run twice. The wait also ends the use of heard before the loop destroys it.
        ASSERT_TRUE(drawUntil([&] { return heard.calls > 0; }));
        EXPECT_EQ(heard.calls, 1);
        EXPECT_EQ(heard.succeed, c.saved);
        // The resolved path is reported even when the save fails, as in the missing folder case.
        EXPECT_EQ(heard.file, c.expectedPath);
        EXPECT_EQ(std::filesystem::exists(c.expectedPath), c.saved);
    }

    // The JPEG is judged by its opening bytes alone, since lossy coding may shift the colours;
    // exact pixels are compared in the PNG files only.
    EXPECT_EQ(fileStart(m_dir + "shot.jpg", 3), "\xFF\xD8\xFF");
    for (const std::string& png : {m_dir + "shot.png", m_dir + "sub/shot.PNG"}) {
        SCOPED_TRACE(png);
        const DecodedPng image = readPng(png);
        ASSERT_TRUE(image.ok);
        EXPECT_FALSE(image.hasAlpha) << "saved as RGB";
        ASSERT_EQ(image.width, kWidth);
        ASSERT_EQ(image.height, kHeight);
        // First and last column, and in each the outer rows 0 and 7 plus rows 3 and 4 on either
        // side of the boundary, so an image that is flipped or off by one row fails.
        for (int x : {0, kWidth - 1}) {
            EXPECT_EQ(image.pixel(x, 0), (std::array<int, 3>{0, 255, 0})) << "top row is the screen's top";
            EXPECT_EQ(image.pixel(x, kHeight / 2 - 1), (std::array<int, 3>{0, 255, 0}));
            EXPECT_EQ(image.pixel(x, kHeight / 2), (std::array<int, 3>{255, 0, 0}));
            EXPECT_EQ(image.pixel(x, kHeight - 1), (std::array<int, 3>{255, 0, 0}));
        }
    }
}

TEST_F(CaptureScreenTest, SecondRequestOfAFrameSavesNothingAndHearsFalse)
{
    Heard first;
    Heard second;
    utils::captureScreen(first.callback(), "first.png");
    utils::captureScreen(second.callback(), "second.png");
    EXPECT_EQ(second.calls, 0) << "not called back before the request returns";

    // Both callbacks are awaited together, so the test does not depend on which of them comes
    // first.
    ASSERT_TRUE(drawUntil([&] { return first.calls > 0 && second.calls > 0; }));
    EXPECT_EQ(first.calls, 1);
    EXPECT_TRUE(first.succeed);
    EXPECT_EQ(first.file, m_dir + "first.png");
    EXPECT_EQ(second.calls, 1);
    EXPECT_FALSE(second.succeed);
    // A refused request gets its name back unresolved, unlike the first one, which hears the full
    // path under the writable folder.
    EXPECT_EQ(second.file, "second.png") << "the file name as given";
    EXPECT_TRUE(std::filesystem::exists(m_dir + "first.png"));
    EXPECT_FALSE(std::filesystem::exists(m_dir + "second.png"));
}

TEST_F(CaptureScreenTest, CaptureWhileTheLastOneIsSavingFailsAtOnce)
{
    // Holds the FILE_IO worker, so the first save waits behind it.
    std::promise<void> release;
    // A shared_future can be copied into the lambda, where a plain future could not. Should the
    // promise be destroyed without a value, the wait still ends, so the worker is not held for
    // good.
    std::shared_future<void> released = release.get_future().share();
    AsyncTaskPool::getInstance()->enqueue(AsyncTaskPool::TaskType::FILE_IO, nullptr, nullptr,
                                          [released] { released.wait(); });

    Heard saving;
    utils::captureScreen(saving.callback(), "saving.png");
    // This one frame takes the first capture and queues its save behind the held task, so the next
    // request meets a save still in progress.
    drawFrame();
    Heard refused;
    utils::captureScreen(refused.callback(), "refused.png");
    // A single frame without pumping: the refusal must not need the worker, which is still blocked
    // here.
    drawFrame();
    EXPECT_EQ(refused.calls, 1) << "told in the frame's capture step";
    EXPECT_FALSE(refused.succeed);
    EXPECT_EQ(refused.file, "refused.png");
    // Shows that the first save really was pending when the second request was refused; without it
    // the refusal could have another cause.
    EXPECT_EQ(saving.calls, 0);

    // Frees the worker, so the queued save can run and report through the frames drawn next.
    release.set_value();
    ASSERT_TRUE(drawUntil([&] { return saving.calls > 0; }));
    EXPECT_TRUE(saving.succeed);
    EXPECT_FALSE(std::filesystem::exists(m_dir + "refused.png"));

    // Once the callback has run, captures are taken again.
    Heard after;
    utils::captureScreen(after.callback(), "after.png");
    ASSERT_TRUE(drawUntil([&] { return after.calls > 0; }));
    EXPECT_TRUE(after.succeed);
}

TEST_F(CaptureScreenTest, RequestWhoseListenerWasRemovedFailsAndTheNextIsTaken)
{
    Heard dropped;
    utils::captureScreen(dropped.callback(), "dropped.png");
    // What a restart does to every listener.
    m_director->getEventDispatcher()->removeCustomEventListeners("director_after_draw");

    Heard taken;
    utils::captureScreen(taken.callback(), "taken.png");
    // The removed request is still owed an answer, so the wait covers both callbacks; a request
    // that was silently forgotten would end in a failed assertion.
    ASSERT_TRUE(drawUntil([&] { return dropped.calls > 0 && taken.calls > 0; }));
    EXPECT_FALSE(dropped.succeed);
    EXPECT_EQ(dropped.file, "dropped.png");
    EXPECT_TRUE(taken.succeed);
    EXPECT_FALSE(std::filesystem::exists(m_dir + "dropped.png"));
    EXPECT_TRUE(std::filesystem::exists(m_dir + "taken.png"));
}

// ---- Node capture

using Rgba = std::array<int, 4>;
using PixelFormat = Texture2D::PixelFormat;

constexpr Rgba kBlue{0, 0, 255, 255};
constexpr Rgba kGreen{0, 255, 0, 255};
// Fully transparent, the value expected wherever the captured node does not reach.
constexpr Rgba kClear{0, 0, 0, 0};

// Fills its content rectangle through the director's projection, as drawing classes do: the lower half blue, the
// upper half green, so a capture shows where the node stood and which way up it came out.
class TwoToneNode : public Node
{
public:
    static TwoToneNode* create(const Size& size)
    {
        auto* node = new TwoToneNode();
        node->init();
        node->setContentSize(size);
        node->autorelease();
        return node;
    }

    using Node::draw;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t) override
    {
        m_command.init(0.0f);
        // The function runs later, when the renderer executes the command, so the transform is
        // copied and not held by reference. The node is held as a raw pointer and must live until
        // then.
        m_command.func = [this, transform] { fill(transform); };
        renderer->addCommand(&m_command);
    }

private:
    // Builds a program, draws and deletes it in every call, so the node keeps no GL object between
    // draws. If linking fails nothing is drawn, and the pixel comparison shows it.
    void fill(const Mat4& modelView) const
    {
        const GLuint program = buildProgram();
        if (program == 0)
            return;
        // The projection is read when the command runs, so it is the one in force during the
        // capture's rendering, not that of the moment draw was called.
        const Mat4 mvp = Director::getInstance()->getMatrix(Director::MATRIX_STACK_TYPE::kProjection) * modelView;
        const float w = m_contentSize.width;
        const float h = m_contentSize.height;
        glUseProgram(program);
        glUniformMatrix4fv(glGetUniformLocation(program, "u_mvp"), 1, GL_FALSE, mvp.m);
        // With no buffer bound, GL takes the pointer given in fillRect as client memory; with one
        // bound it would be read as an offset into that buffer.
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        // For a 6 by 4 node this fills y from 0 to 2 in blue, and the next call fills y from 2 to
        // 4 in green.
        fillRect(program, 0.0f, 0.0f, w, h / 2.0f, 0.0f, 0.0f, 1.0f);
        fillRect(program, 0.0f, h / 2.0f, w, h, 0.0f, 1.0f, 0.0f);
        // The program is unbound first, since deleting one still in use only marks it for later.
        glUseProgram(0);
        glDeleteProgram(program);
    }

    static void fillRect(GLuint program, float x0, float y0, float x1, float y1, float r, float g, float b)
    {
        // Strip order: the two bottom corners, then the two top ones, which gives two triangles
        // sharing a diagonal.
        const GLfloat corners[] = {x0, y0, x1, y0, x0, y1, x1, y1};
        const auto position = static_cast<GLuint>(glGetAttribLocation(program, "a_position"));
        glUniform4f(glGetUniformLocation(program, "u_color"), r, g, b, 1.0f);
        glEnableVertexAttribArray(position);
        glVertexAttribPointer(position, 2, GL_FLOAT, GL_FALSE, 0, corners);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        // The attribute points to a local array, so it is disabled before that array goes out of
        // scope.
        glDisableVertexAttribArray(position);
    }

    // Does not look at the compile status; a shader that failed to compile makes the link in
    // buildProgram fail, which is checked there.
    static GLuint compile(GLenum type, const char* source)
    {
        const GLuint shader = glCreateShader(type);
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        return shader;
    }

    static GLuint buildProgram()
    {
        const GLuint vertex = compile(GL_VERTEX_SHADER, "attribute vec2 a_position; uniform mat4 u_mvp;"
                                                        "void main() { gl_Position = u_mvp * vec4(a_position, 0.0, 1.0); }");
        const GLuint fragment = compile(GL_FRAGMENT_SHADER, "precision mediump float; uniform vec4 u_color;"
                                                            "void main() { gl_FragColor = u_color; }");
        const GLuint program = glCreateProgram();
        glAttachShader(program, vertex);
        glAttachShader(program, fragment);
        glLinkProgram(program);
        // Attached shaders are only marked here and disappear with the program, so deleting the
        // program later leaves nothing behind.
        glDeleteShader(vertex);
        glDeleteShader(fragment);
        GLint linked = GL_FALSE;
        glGetProgramiv(program, GL_LINK_STATUS, &linked);
        if (linked == GL_TRUE)
            return program;
        glDeleteProgram(program);
        return 0;
    }

    CustomCommand m_command;
};

// The pixels of an image, top row first as it keeps them.
std::vector<Rgba> imagePixels(const Image& image)
{
    std::vector<Rgba> pixels;
    const unsigned char* p = image.getData();
    // Takes whole four-byte pixels only: 96 bytes of a 6 by 4 image give 24 entries, and an empty
    // image gives none.
    for (int64_t i = 0; i + 3 < image.getDataLen(); i += 4)
        pixels.push_back({p[i], p[i + 1], p[i + 2], p[i + 3]});
    return pixels;
}

// The pixels of a texture as GL keeps them, bottom row first.
std::vector<Rgba> texturePixels(const Texture2D& texture)
{
    GLuint frameBuffer = 0;
    glGenFramebuffers(1, &frameBuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, frameBuffer);
    // The texture is made the colour attachment of a temporary framebuffer, because glReadPixels
    // reads from a framebuffer and not from a texture.
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture.getName(), 0);
    std::vector<unsigned char> bytes(static_cast<size_t>(texture.getPixelsWide() * texture.getPixelsHigh() * 4));
    // Read back as 8-bit RGBA whatever the texture's own format. In RGBA4444 the channel values
    // used here, 0 and full, come back as 0 and 255, so the same expected colours serve both
    // formats. Four-byte pixels leave no row padding at the default pack alignment.
    glReadPixels(0, 0, texture.getPixelsWide(), texture.getPixelsHigh(), GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &frameBuffer);
    std::vector<Rgba> pixels;
    for (size_t i = 0; i < bytes.size(); i += 4)
        pixels.push_back({bytes[i], bytes[i + 1], bytes[i + 2], bytes[i + 3]});
    return pixels;
}

// width × height pixels, row by row in the given order, each taken from rowColor(row, column).
std::vector<Rgba> expectedPixels(int width, int height, const std::function<Rgba(int row, int column)>& rowColor)
{
    // Row 0 means whatever the compared data starts with: the top for imagePixels, the bottom for
    // texturePixels.
    std::vector<Rgba> pixels;
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column)
            pixels.push_back(rowColor(row, column));
    return pixels;
}

// Node captures hand back their result from the call itself, so these tests need neither the main
// loop nor a pump, nor a folder to write to.
class CaptureNodeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_view.emplace(true);
        GX_REQUIRE_GL(m_view->get()->isOpenGLReady());
        m_director = Director::getInstance();
    }

    void TearDown() override
    {
        if (!m_director)
            return;
        // Nodes, sprites and render textures left in the pool are released while the view still
        // exists.
        PoolManager::getInstance()->getCurrentPool()->clear();
        m_view.reset();
        // Later tests expect a director that has drawn nothing: this one is purged, not ended.
        test::purgeDirector();
    }

    std::optional<test::HeldGLView> m_view;
    test::ScopedMainScreen m_screen{32.0f, 32.0f, 1.0f};
    Director* m_director = nullptr;
};

// The cases put the node at positions outside the 32 by 32 screen, at negative ones and with
// different anchors, yet expect the same pixels: the image holds the content rectangle, wherever
// the node stands.
TEST_F(CaptureNodeTest, CaptureNodeDrawsItsContentIntoACallerOwnedImageTopRowFirst)
{
    const struct
    {
        const char* what;
        Vec2 anchor;
        bool ignoreAnchor;
        Vec2 position;
    } cases[] = {
        {"anchored at its corner", Vec2(0.0f, 0.0f), false, Vec2(100.0f, 50.0f)},
        {"anchored at its centre", Vec2(0.5f, 0.5f), false, Vec2(-30.0f, 7.0f)},
        {"anchored at its top right", Vec2(1.0f, 1.0f), false, Vec2(3.0f, 3.0f)},
        {"anchor ignored for positioning", Vec2(0.5f, 0.5f), true, Vec2(12.0f, -4.0f)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TwoToneNode* node = TwoToneNode::create(Size(6.0f, 4.0f));
        node->setAnchorPoint(c.anchor);
        node->setIgnoreAnchorPointForPosition(c.ignoreAnchor);
        node->setPosition(c.position);
        // Cleared first, so that finding it set afterwards proves the capture did it.
        m_director->setNextDeltaTimeZero(false);

        Image* image = utils::captureNode(node, 1.0f);
        ASSERT_NE(image, nullptr);
        EXPECT_TRUE(m_director->isNextDeltaTimeZero());
        EXPECT_EQ(node->getPosition(), c.position);
        EXPECT_EQ(image->getWidth(), 6);
        EXPECT_EQ(image->getHeight(), 4);
        // Image rows run from the top, so the green upper half is rows 0 and 1 and blue is rows 2
        // and 3.
        EXPECT_EQ(imagePixels(*image), expectedPixels(6, 4, [](int row, int) { return row < 2 ? kGreen : kBlue; }));

        // Not autoreleased: the image outlives the pool.
        PoolManager::getInstance()->getCurrentPool()->clear();
        // Exactly one reference is left after the pool is emptied, and it belongs to the caller,
        // who has to release it.
        EXPECT_EQ(image->getReferenceCount(), 1u);
        image->release();
    }
}

TEST_F(CaptureNodeTest, CaptureNodeAtAnotherScaleGivesAnImageOfTheScaledSize)
{
    const struct
    {
        float scale;
        int width;
        // 6 by 4 becomes 12 by 8 at scale 2 and 3 by 2 at 0.5. The last scale lies just above 1,
        // giving products a hair over 6 and 4: rounding up would make 7 by 5, so the size has to
        // stay 6 by 4.
        int height;
    } cases[] = {{2.0f, 12, 8}, {0.5f, 3, 2}, {1.0000001f, 6, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scale);
        TwoToneNode* node = TwoToneNode::create(Size(6.0f, 4.0f));
        node->setPosition(Vec2(9.0f, 9.0f));
        Image* image = utils::captureNode(node, c.scale);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->getWidth(), c.width);
        EXPECT_EQ(image->getHeight(), c.height);
        EXPECT_EQ(node->getPosition(), Vec2(9.0f, 9.0f));
        image->release();
    }
}

TEST_F(CaptureNodeTest, CaptureNodeSpriteShowsTheNodeInATextureThatOutlivesTheCapture)
{
    const auto rgba8888 = static_cast<int32_t>(PixelFormat::RGBA8888);
    const struct
    {
        const char* what;
        int32_t format;
        float scale;
        // Given in node units and multiplied by the scale. With (1, -2) at scale 2 the picture
        // moves 2 columns right and 4 rows down: green falls from rows 4 to 7 into rows 0 to 3,
        // blue leaves the texture, and the rest stays clear.
        Vec2 offset;
        int width;
        int height;
        // Texture rows as GL keeps them, bottom first.
        std::function<Rgba(int row, int column)> pixel;
    } cases[] = {
        {"as it is", rgba8888, 1.0f, Vec2::ZERO, 6, 4, [](int row, int) { return row < 2 ? kBlue : kGreen; }},
        {"twice the size", rgba8888, 2.0f, Vec2::ZERO, 12, 8, [](int row, int) { return row < 4 ? kBlue : kGreen; }},
        {"shifted right", rgba8888, 1.0f, Vec2(1.0f, 0.0f), 6, 4,
         [](int row, int column) { return column == 0 ? kClear : row < 2 ? kBlue : kGreen; }},
        {"shifted right and down, before scaling", rgba8888, 2.0f, Vec2(1.0f, -2.0f), 12, 8,
         [](int row, int column) { return column < 2 || row >= 4 ? kClear : kGreen; }},
        {"RGBA4444", static_cast<int32_t>(PixelFormat::RGBA4444), 1.0f, Vec2::ZERO, 6, 4,
         [](int row, int) { return row < 2 ? kBlue : kGreen; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TwoToneNode* node = TwoToneNode::create(Size(6.0f, 4.0f));
        node->setAnchorPoint(Vec2(0.5f, 0.5f));
        node->setPosition(Vec2(100.0f, 50.0f));
        // The node's own scale does not count: at capture scale 1 the texture is still 6 by 4, not
        // 3 by 2. It must also be back at 0.5 after the call.
        node->setScale(0.5f);
        m_director->setNextDeltaTimeZero(false);

        Sprite* sprite = utils::captureNodeSprite(node, c.format, c.scale, c.offset.x, c.offset.y);
        ASSERT_NE(sprite, nullptr);
        EXPECT_TRUE(m_director->isNextDeltaTimeZero());
        EXPECT_EQ(node->getScaleX(), 0.5f);
        EXPECT_EQ(node->getScaleY(), 0.5f);
        EXPECT_EQ(node->getPosition(), Vec2(100.0f, 50.0f));
        EXPECT_EQ(sprite->getAnchorPoint(), Vec2::ZERO);
        // The texture keeps its bottom row first, so the sprite is flipped to show the node
        // upright.
        EXPECT_TRUE(sprite->isFlippedY());

        // The render texture goes with the pool; the sprite keeps its texture.
        sprite->retain();
        PoolManager::getInstance()->getCurrentPool()->clear();
        Texture2D* texture = sprite->getTexture();
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->getPixelFormat(), static_cast<PixelFormat>(c.format));
        // The exact scaled size, 12 and not a power of two such as 16; the offset does not enlarge
        // it.
        ASSERT_EQ(texture->getPixelsWide(), c.width);
        ASSERT_EQ(texture->getPixelsHigh(), c.height);
        EXPECT_EQ(texturePixels(*texture), expectedPixels(c.width, c.height, c.pixel));
        sprite->release();
    }
}

// A capture needs at least one whole pixel each way: scale 0.1 turns 6 by 4 into 0.6 by 0.4, and a
// height of 0.5 is too small at scale 1. A null node gives null as well, from both functions.
TEST_F(CaptureNodeTest, NothingToCaptureGivesNullAndLeavesTheNodeAlone)
{
    const struct
    {
        const char* what;
        bool hasNode;
        Size size;
        float scale;
    } cases[] = {
        {"no node", false, Size(6.0f, 4.0f), 1.0f},
        {"no width", true, Size(0.0f, 4.0f), 1.0f},
        {"no height", true, Size(6.0f, 0.0f), 1.0f},
        {"under a pixel high", true, Size(6.0f, 0.5f), 1.0f},
        {"scaled to nothing", true, Size(6.0f, 4.0f), 0.0f},
        {"scaled under a pixel", true, Size(6.0f, 4.0f), 0.1f},
        {"negative scale", true, Size(6.0f, 4.0f), -1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TwoToneNode* node = c.hasNode ? TwoToneNode::create(c.size) : nullptr;
        if (node) {
            // Position and scale are given values other than the defaults, so a capture that gave
            // up halfway and left them changed or reset would be noticed. 0.75 is exact in binary,
            // which allows the plain equality check.
            node->setPosition(Vec2(5.0f, 6.0f));
            node->setScale(0.75f);
        }
        EXPECT_EQ(utils::captureNode(node, c.scale), nullptr);
        EXPECT_EQ(utils::captureNodeSprite(node, static_cast<int32_t>(PixelFormat::RGBA8888), c.scale, 0.0f, 0.0f),
                  nullptr);
        if (node) {
            EXPECT_EQ(node->getPosition(), Vec2(5.0f, 6.0f));
            EXPECT_EQ(node->getScale(), 0.75f);
        }
    }
}

} // namespace
} // namespace gx
