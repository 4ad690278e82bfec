// gx.utils from scripts: colon calls only, child search by name or tag, bounding boxes, file digests, clocks, node
// captures at their scales, and screen captures answered once each, with names outside the writable folder refused.
#include "gx/files/file_utils.h"
#include "gx/renderer/image.h"
#include "gx/director/director.h"
#include "tests/files/file_test_support.h"
#include "tests/scripting/lua-bindings/lua_screen_test.h"
#include "tests/support/base/log_capture.h"
#include "tests/support/base/pump_until.h"
#include "tests/support/base/requirements.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

namespace gx {
namespace {

using ::testing::HasSubstr;

class LuaGxUtilsTest : public test::LuaScreenTest
{
protected:
    void SetUp() override
    {
        LuaScreenTest::SetUp();
        // Everything below needs the 16 by 8 screen. If set-up ends here, the script globals do
        // not exist and m_savedWritablePath is still empty, which TearDown checks.
        GX_REQUIRE_GL(openScreen(16, 8));
        m_savedWritablePath = FileUtils::getInstance()->getWritablePath();
        // FileUtils is shared by the whole process, so the path is put back in TearDown. The
        // folder's path must end in a slash, because the tests and their scripts append file names
        // to it directly.
        FileUtils::getInstance()->setWritablePath(m_dir.path());
        // The node named '5' and the node tagged 5 are different ones, so a search that mixed up
        // names and tags would return the wrong node. Only root is retained; a, b and c live on as
        // its descendants.
        run("dir = '" + m_dir.path() + "' "
            "root = gx.Node:create() root:retain() "
            "a = gx.Node:create() a:setName('5') root:addChild(a) "
            "b = gx.Node:create() b:setName('leaf') b:setTag(5) a:addChild(b) "
            "c = gx.Node:create() c:setName('leaf2') root:addChild(c)");
    }
    void TearDown() override
    {
        // Cleans up only if set-up got far enough to save the path or open a screen. The tree is
        // released and collected before the path is put back and the base closes down.
        if (!m_savedWritablePath.empty() || m_screen) {
            run("root:release() root = nil a = nil b = nil c = nil dir = nil heard = nil collectgarbage()");
            FileUtils::getInstance()->setWritablePath(m_savedWritablePath);
        }
        LuaScreenTest::TearDown();
    }

    // Draws frames until the script global `heard` holds n answers, bounded; the save runs on a worker.
    void drawUntilHeard(int n)
    {
        const std::string check = "return #heard >= " + std::to_string(n);
        const auto heard = [&] { return outcome(check) == "true"; };
        // Each round draws one frame. Waiting ends after ten minutes or 2000 rounds, whichever
        // comes first; the outcome of the wait is not reported here, so callers have to check what
        // heard holds.
        test::Pump frames{[this] { m_screen->drawFrame(); }, std::chrono::minutes(10)};
        frames.maxRounds = 2000;
        // If the answers are already there, no further frame is drawn.
        if (!heard())
            test::pumpUntil(frames, heard);
    }

    test::TempDir m_dir;
    // Empty until SetUp has passed the screen check; TearDown relies on that.
    std::string m_savedWritablePath;
};

TEST_F(LuaGxUtilsTest, SearchesMeasuresDigestsAndTellsTheTime)
{
    m_dir.write("abc.txt", "abc");
    m_dir.write("empty.txt", "");
    // In the box row the parent covers 0 to 10 by 0 to 4 and its child, 2 by 2 at (20, 10),
    // reaches 22 and 12, hence "0 0 22 12". The pattern //leaf.* finds both leaf, two levels down,
    // and leaf2, one level down. An empty file and a missing one both give an empty digest, so
    // only the brackets remain. The clock is compared with os.time within two seconds, as that
    // counts whole seconds.
    expectRows({
        // A number looks up the tag, a string the name, even when it reads as a number.
        {"return rawequal(gx.utils:findChild(root, 5), b) and rawequal(gx.utils:findChild(root, '5'), a)", "true"},
        {"return rawequal(gx.utils:findChild(root, 'leaf2'), c) and gx.utils:findChild(root, 'none') == nil",
         "true"},
        {"local t = gx.utils:findChildren(root, '//leaf.*') return #t .. ' ' .. tolua.type(t[1])", "2 gx.Node"},
        {"local t = gx.utils:findChildren(root, 'none') return type(t) .. ' ' .. #t", "table 0"},
        {"local n = gx.Node:create() n:setContentSize({width = 10, height = 4}) "
         "local k = gx.Node:create() k:setContentSize({width = 2, height = 2}) k:setPosition(20, 10) n:addChild(k) "
         "local r = gx.utils:getCascadeBoundingBox(n) return r.x .. ' ' .. r.y .. ' ' .. r.width .. ' ' .. r.height",
         "0 0 22 12"},
        {"return gx.utils:getFileMD5Hash(dir .. 'abc.txt')", "900150983cd24fb0d6963f7d28e17f72"},
        {"return '[' .. gx.utils:getFileMD5Hash(dir .. 'empty.txt') .. gx.utils:getFileMD5Hash(dir .. 'none') .. ']'",
         "[]"},
        {"local s, ms = gx.utils:gettime(), gx.utils:getTimeInMilliseconds() "
         "return math.abs(s - os.time()) < 2 and math.abs(ms - s * 1000) < 2000 and ms == math.floor(ms)",
         "true"},
    });
}

TEST_F(LuaGxUtilsTest, DotCallsAndWrongArgumentsRaiseTheirFunctionsText)
{
    // The text need only occur somewhere in the error. The first case pins the wording and the
    // others just the function named. With a dot call the first real argument lands where the
    // gx.utils table is expected, so root is what gets refused in the second case.
    const struct
    {
        const char* snippet;
        const char* text;
    } cases[] = {
        {"gx.utils.gettime()", "error in function 'tolua_gx_utils_gettime'.\n     argument #1 is '[no object]'; "
                               "'table' expected."},
        {"gx.utils.findChild(root, 'leaf')", "tolua_gx_utils_findChild"},
        {"gx.utils:findChild(root, {})", "tolua_gx_utils_findChild"},
        {"gx.utils:findChildren(5, 'x')", "tolua_gx_utils_findChildren"},
        {"gx.utils:getCascadeBoundingBox()", "tolua_gx_utils_getCascadeBoundingBox"},
        {"gx.utils:getFileMD5Hash({})", "tolua_gx_utils_getFileMD5Hash"},
        {"gx.utils:captureNode(root, 'big')", "tolua_gx_utils_captureNode"},
        {"gx.utils:captureNodeSprite(root, 2, {})", "tolua_gx_utils_captureNodeSprite"},
        {"gx.utils:captureScreen('f', 'x.png')", "tolua_gx_utils_captureScreen"},
    };
    for (const auto& c : cases)
        EXPECT_THAT(outcome(c.snippet), HasSubstr(c.text)) << c.snippet;
}

TEST_F(LuaGxUtilsTest, NodeCapturesComeBackSizedAndOwnedByTheScript)
{
    // The layer is used by three separate scripts, so it is retained here and released at the end.
    // Its 4 by 2 size gives 4x2 at the default scale and 8x4 at scale 2.
    run("layer = gx.LayerColor:create({r = 0, g = 255, b = 0, a = 255}, 4, 2) layer:retain()");
    expectRows({
        {"img = gx.utils:captureNode(layer) return tolua.type(img) .. ' ' .. img:getWidth() .. 'x' .. "
         "img:getHeight()",
         "gx.Image 4x2"},
        {"big = gx.utils:captureNode(layer, 2) return big:getWidth() .. 'x' .. big:getHeight()", "8x4"},
        {"local s = gx.utils:captureNodeSprite(layer) local size = s:getContentSize() "
         "return tolua.type(s) .. ' ' .. size.width .. 'x' .. size.height",
         "gx.Sprite 4x2"},
    });
    Image* image = global<Image>("img");
    ASSERT_NE(image, nullptr);
    // A count of 1 means no autorelease pool holds a share: the script must release the image
    // itself, and a second release would be one too many.
    EXPECT_EQ(image->getReferenceCount(), 1u);
    // The script holds the images' one reference.
    run("img:release() big:release() img = nil big = nil layer:release() layer = nil");
}

TEST_F(LuaGxUtilsTest, ScreenCapturesAnswerEachCallbackOnce)
{
    // Has to exist before the refused captures further down, whose log text is checked at the end.
    test::LogCapture log;
    Director* director = Director::getInstance();
    // The director outlives this test, so its clear colour is saved and put back.
    const Color4F savedClear = director->getClearColor();
    director->setClearColor(Color4F(1.0f, 0.0f, 0.0f, 1.0f));
    run("heard = {} "
        "function listen(tag) return function(ok, path) heard[#heard + 1] = tag .. ' ' .. tostring(ok) .. ' ' .. "
        "path end end");
    // The second waits behind the first and is refused; neither is answered before its call returns.
    EXPECT_EQ(outcome("gx.utils:captureScreen(listen('first'), 'shot.png') "
                      "gx.utils:captureScreen(listen('second'), 'other.png') return #heard"),
              "0");
    drawUntilHeard(2);
    // Sorted because the refusal may be heard before the finished save. Both answers carry the
    // full path, also for the capture that was refused.
    EXPECT_EQ(outcome("table.sort(heard) return table.concat(heard, '|')"),
              "first true " + m_dir.path() + "shot.png|second false " + m_dir.path() + "other.png");
    director->setClearColor(savedClear);
    // The file shows the frame: the clear colour everywhere.
    Image shot;
    // Fatal on failure, as are the size checks, because the pixel reads below index straight into
    // the decoded data.
    ASSERT_TRUE(shot.initWithImageFile(m_dir.path() + "shot.png"));
    ASSERT_EQ(shot.getWidth(), 16);
    ASSERT_EQ(shot.getHeight(), 8);
    const int channels = shot.getBitPerPixel() / 8;
    // Checks the first and the last pixel, index 16 * 8 - 1 = 127. The offset is scaled by the
    // channel count, so with four channels the last one starts at byte 508; alpha is not compared.
    for (const int at : {0, 16 * 8 - 1}) {
        const unsigned char* pixel = shot.getData() + at * channels;
        EXPECT_EQ((std::array<int, 3>{pixel[0], pixel[1], pixel[2]}), (std::array<int, 3>{255, 0, 0})) << at;
    }
    // A refused capture must leave no file behind.
    EXPECT_FALSE(std::filesystem::exists(m_dir.path() + "other.png"));

    // Names that leave the writable folder are refused, answered once from the main-thread queue.
    const char* refused[] = {"../escape.png", "/tmp/escape.png", "sub/../../escape.png", ""};
    run("heard = {}");
    for (const char* name : refused)
        EXPECT_EQ(outcome(std::string("gx.utils:captureScreen(listen('x'), '") + name + "') return #heard"), "0");
    drawUntilHeard(4);
    // Three more frames give a repeated answer the chance to show up; the count below must still
    // be 4.
    for (int i = 0; i < 3; ++i)
        m_screen->drawFrame();
    // Answers come in call order: the first belongs to ../escape.png and the fourth to the empty
    // name, which leaves nothing after "false ". These refusals hand the name back as it was
    // given, not joined to the folder.
    EXPECT_EQ(outcome("return #heard .. ' ' .. heard[1] .. '|' .. heard[4]"), "4 x false ../escape.png|x false ");
    EXPECT_THAT(log.text(), HasSubstr("\"../escape.png\" does not name a file under the writable folder"));
    EXPECT_FALSE(std::filesystem::exists(m_dir.path() + "../escape.png"));
}

} // namespace
} // namespace gx
