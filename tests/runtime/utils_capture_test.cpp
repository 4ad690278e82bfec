// Screen capture on the real GL surface: the next drawn frame goes to a file, one capture per frame, one at a time.
#include "gx/runtime/utils.h"

#include "gx/events/event_dispatcher.h"
#include "gx/files/file_utils.h"
#include "gx/renderer/custom_command.h"
#include "gx/renderer/renderer.h"
#include "gx/runtime/async_task_pool.h"
#include "gx/runtime/autorelease_pool.h"
#include "gx/runtime/director.h"
#include "gx/scene/node.h"
#include "tests/platform/surface_test_support.h"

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

// The surface size is also the size the saved PNG must have. With height 8 the colour border falls
// evenly, leaving rows 0 to 3 green and rows 4 to 7 red.
constexpr int kWidth = 16;
constexpr int kHeight = 8;
constexpr float kFrame = 1.0f / 60.0f;

// Paints the upper half of the frame green over the red clear colour, so a capture shows which way up it is.
class HalfPainter : public Node
{
public:
    // The node is returned autoreleased, so whoever keeps it beyond the next clearing of the pool
    // must hold a reference.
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
        // The command is a member because the renderer is given its address. A local would be gone
        // by the time the queued function runs.
        m_command.init(0.0f);
        m_command.func = [] {
            glEnable(GL_SCISSOR_TEST);
            // GL window coordinates start at the bottom left, so a box from y = 4 with height 4 is
            // the upper half. glClear honours the scissor box, which is why no geometry or shader
            // is needed.
            glScissor(0, kHeight / 2, kWidth, kHeight - kHeight / 2);
            glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
            // Left enabled, the scissor box would also clip the red clear of the next frame, and
            // the lower half would no longer be refreshed.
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
    // A count rather than a flag, so a test can tell "not yet" from "once" and from "twice".
    int calls = 0;
    bool succeed = false;
    std::string file;

    utils::CaptureCallback callback()
    {
        // The lambda keeps a pointer to this object, so a Heard must stay alive and in place until
        // its capture has been answered. The tests wait with drawUntil before one goes out of
        // scope.
        return [this](bool ok, const std::string& path) {
            ++calls;
            succeed = ok;
            file = path;
        };
    }
};

struct DecodedPng
{
    bool ok = false;
    // Starts true so that an image that was never decoded cannot pass the check for a file without
    // alpha.
    bool hasAlpha = true;
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;

    std::array<int, 3> pixel(int x, int y) const
    {
        // Pixels are packed three bytes each, row by row from the top: in a 16-pixel-wide image
        // (15, 4) starts at (4 * 16 + 15) * 3 = 237. The coordinates must lie inside a decoded
        // image, as nothing checks them here.
        const size_t at = (static_cast<size_t>(y) * width + x) * 3;
        return {rgb[at], rgb[at + 1], rgb[at + 2]};
    }
};

DecodedPng readPng(const std::string& path)
{
    DecodedPng decoded;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return decoded;
    // After the begin call the format describes the file itself. It has to be examined before the
    // next statement overwrites it with the layout wanted for the output.
    decoded.hasAlpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    image.format = PNG_FORMAT_RGB;
    // The buffer size depends on the format just chosen: 16 * 8 pixels at 3 bytes make 384.
    decoded.rgb.resize(PNG_IMAGE_SIZE(image));
    decoded.ok = png_image_finish_read(&image, nullptr, decoded.rgb.data(), 0, nullptr) != 0;
    decoded.width = static_cast<int>(image.width);
    decoded.height = static_cast<int>(image.height);
    return decoded;
}

// Returns fewer than count bytes when the file is shorter, and an empty string when it cannot be
// opened, so a comparison fails instead of reading stale bytes.
std::string fileStart(const std::string& path, size_t count)
{
    std::ifstream in(path, std::ios::binary);
    std::string bytes(count, '\0');
    in.read(&bytes[0], static_cast<std::streamsize>(count));
    bytes.resize(static_cast<size_t>(in.gcount()));
    return bytes;
}

class CaptureScreenTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_view.emplace(true);
        // Skipping here leaves m_director null, which is how TearDown learns that nothing was
        // changed.
        if (!m_view->get()->isOpenGLReady())
            GTEST_SKIP() << "no GL ES 2 surface";
        m_director = Director::getInstance();
        // The director is shared by the whole process and may arrive paused or stopped. Both
        // states are undone before frames are asked of it.
        if (m_director->isPaused())
            m_director->resume();
        if (!m_director->isValid())
            m_director->startAnimation();
        m_savedClear = m_director->getClearColor();
        m_director->setClearColor(Color4F(1.0f, 0.0f, 0.0f, 1.0f));
        m_director->setNotificationNode(HalfPainter::create());

        // mkdtemp replaces the X characters in place, so this must be a writable array and not a
        // pointer to a literal. Afterwards it holds the name of the new folder.
        char pattern[] = "/tmp/gx-capture-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = std::string(pattern) + "/";
        FileUtils* files = FileUtils::getInstance();
        m_savedWritablePath = files->getWritablePath();
        files->setWritablePath(m_dir);
        drawFrame();
    }

    void TearDown() override
    {
        // googletest calls TearDown after a skipped SetUp too, and then there is no state to
        // restore.
        if (!m_director)
            return;
        m_director->setNotificationNode(nullptr);
        m_director->setClearColor(m_savedClear);
        FileUtils::getInstance()->setWritablePath(m_savedWritablePath);
        PoolManager::getInstance()->getCurrentPool()->clear();
        m_view.reset();
        // Later tests expect a director that has drawn nothing: this one is purged, not ended.
        Director::setExitHook([] {});
        // The empty exit hook stays installed through end() and the loop pass after it, and is
        // taken off only then.
        m_director->end();
        m_director->mainLoop();
        Director::setExitHook(nullptr);
        std::filesystem::remove_all(m_dir);
    }

    void drawFrame()
    {
        m_director->setDirtyDraw();
        m_director->mainLoop(kFrame);
    }

    // Draws frames until done holds; the save runs on the FILE_IO worker, so the wait is bounded, not timed.
    bool drawUntil(const std::function<bool()>& done)
    {
        // The condition is tested before each frame, so none is drawn once it holds. The limit of
        // 5000 rounds with a 1 ms sleep turns a callback that never comes into a failure after
        // some seconds instead of a hang.
        for (int i = 0; i < 5000 && !done(); ++i) {
            drawFrame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }

    // Optional, so the view can be created in SetUp and destroyed in the middle of TearDown, while
    // the screen below lasts as long as the fixture.
    std::optional<test::HeldGLView> m_view;
    test::ScopedMainScreen m_screen{kWidth, kHeight, 1.0f};
    Director* m_director = nullptr;
    Color4F m_savedClear;
    std::string m_dir;
    std::string m_savedWritablePath;
};

TEST_F(CaptureScreenTest, SavesTheNextDrawnFrameTopRowFirst)
{
    // "sub" is created but "missing" is not, so the last case reaches the save step with a good
    // name and fails there.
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
        // The wait also keeps the cases apart: a request made while the previous capture was
        // unfinished would be refused.
        ASSERT_TRUE(drawUntil([&] { return heard.calls > 0; }));
        EXPECT_EQ(heard.calls, 1);
        EXPECT_EQ(heard.succeed, c.saved);
        EXPECT_EQ(heard.file, c.expectedPath);
        EXPECT_EQ(std::filesystem::exists(c.expectedPath), c.saved);
    }

    // A JPEG stream begins with these three bytes, which shows that the extension chose the
    // encoder and not just the name.
    EXPECT_EQ(fileStart(m_dir + "shot.jpg", 3), "\xFF\xD8\xFF");
    for (const std::string& png : {m_dir + "shot.png", m_dir + "sub/shot.PNG"}) {
        SCOPED_TRACE(png);
        const DecodedPng image = readPng(png);
        ASSERT_TRUE(image.ok);
        EXPECT_FALSE(image.hasAlpha) << "saved as RGB";
        ASSERT_EQ(image.width, kWidth);
        ASSERT_EQ(image.height, kHeight);
        // The first and last columns are sampled on both sides of the colour border, at rows 3 and
        // 4. GL hands rows back bottom first, so a capture that was not flipped would show red in
        // row 0.
        for (int x : {0, kWidth - 1}) {
            EXPECT_EQ(image.pixel(x, 0), (std::array<int, 3>{0, 255, 0})) << "top row is the screen's top";
            EXPECT_EQ(image.pixel(x, kHeight / 2 - 1), (std::array<int, 3>{0, 255, 0}));
            EXPECT_EQ(image.pixel(x, kHeight / 2), (std::array<int, 3>{255, 0, 0}));
            EXPECT_EQ(image.pixel(x, kHeight - 1), (std::array<int, 3>{255, 0, 0}));
        }
    }
}

// Both requests are made before any frame is drawn, so they compete for the same one and the
// earlier wins. The winner hears the full path, the loser the name it passed in.
TEST_F(CaptureScreenTest, SecondRequestOfAFrameSavesNothingAndHearsFalse)
{
    Heard first;
    Heard second;
    utils::captureScreen(first.callback(), "first.png");
    utils::captureScreen(second.callback(), "second.png");
    EXPECT_EQ(second.calls, 0) << "not called back before the request returns";

    ASSERT_TRUE(drawUntil([&] { return first.calls > 0 && second.calls > 0; }));
    EXPECT_EQ(first.calls, 1);
    EXPECT_TRUE(first.succeed);
    EXPECT_EQ(first.file, m_dir + "first.png");
    EXPECT_EQ(second.calls, 1);
    EXPECT_FALSE(second.succeed);
    EXPECT_EQ(second.file, "second.png") << "the file name as given";
    EXPECT_TRUE(std::filesystem::exists(m_dir + "first.png"));
    EXPECT_FALSE(std::filesystem::exists(m_dir + "second.png"));
}

TEST_F(CaptureScreenTest, CaptureWhileTheLastOneIsSavingFailsAtOnce)
{
    // Holds the FILE_IO worker, so the first save waits behind it.
    std::promise<void> release;
    // A shared_future can be copied, so the task carries its own handle to wait on.
    std::shared_future<void> released = release.get_future().share();
    AsyncTaskPool::getInstance()->enqueue(AsyncTaskPool::TaskType::FILE_IO, nullptr, nullptr,
                                          [released] { released.wait(); });

    Heard saving;
    utils::captureScreen(saving.callback(), "saving.png");
    // This frame takes the picture and queues its save, which cannot start while the worker is
    // held.
    drawFrame();
    Heard refused;
    utils::captureScreen(refused.callback(), "refused.png");
    drawFrame();
    EXPECT_EQ(refused.calls, 1) << "told in the frame's capture step";
    EXPECT_FALSE(refused.succeed);
    EXPECT_EQ(refused.file, "refused.png");
    EXPECT_EQ(saving.calls, 0);

    // The worker has to be let go before the wait below, or the save would never run and drawUntil
    // would use up its rounds.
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

// The first request can no longer be served by a frame, yet its callback is still owed an answer.
// It must not block the second either, which here succeeds although the first was never saved.
TEST_F(CaptureScreenTest, RequestWhoseListenerWasRemovedFailsAndTheNextIsTaken)
{
    Heard dropped;
    utils::captureScreen(dropped.callback(), "dropped.png");
    // What a restart does to every listener.
    m_director->getEventDispatcher()->removeCustomEventListeners("director_after_draw");

    Heard taken;
    utils::captureScreen(taken.callback(), "taken.png");
    ASSERT_TRUE(drawUntil([&] { return dropped.calls > 0 && taken.calls > 0; }));
    EXPECT_FALSE(dropped.succeed);
    EXPECT_EQ(dropped.file, "dropped.png");
    EXPECT_TRUE(taken.succeed);
    EXPECT_FALSE(std::filesystem::exists(m_dir + "dropped.png"));
    EXPECT_TRUE(std::filesystem::exists(m_dir + "taken.png"));
}

} // namespace
} // namespace gx
