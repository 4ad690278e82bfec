// gx.TextureCache, gx.Device, gx.Application and gx.GLViewImpl from scripts: loading, renaming and purging by idle
// time and count on a stepped frame clock, purges and asynchronous loads answered to Lua functions, the reports, the
// placeholder's retry and the class-table suffix; the
// device and application answers of the stand-ins, URLs that never launch anything, and views that scripts make.
#include "gx/renderer/texture_cache.h"

#include "gx/files/file_utils.h"
#include "gx/platform/application.h"
#include "gx/platform/linux/stand_in_control.h"
#include "gx/base/autorelease_pool.h"
#include "gx/base/scheduler.h"
#include "gx/director/configuration.h"
#include "gx/director/director.h"
#include "tests/files/file_test_support.h"
#include "tests/scripting/lua-bindings/lua_screen_test.h"
#include "tests/support/base/log_capture.h"
#include "tests/support/image_encoders.h"
#include "tests/support/scheduler_pump.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace gx {
namespace {

// Encodes a 2 × 2 image of one grey level: one byte per pixel, hence the four equal bytes. The
// result is a std::string because the tests write it out as file contents.
std::string png(unsigned char grey)
{
    const test::Bytes bytes = test::encodePng(2, 2, test::PngColour::Grey, test::Bytes(4, grey));
    return std::string(bytes.begin(), bytes.end());
}

// Runs each test on a texture cache the script makes itself, so it starts empty, and on a clock
// that moves only when frameAt() is called. Idle times are therefore exact and do not depend on
// how long the test takes.
class LuaGxTextureCacheTest : public test::LuaScreenTest
{
protected:
    void SetUp() override
    {
        LuaScreenTest::SetUp();
        ASSERT_TRUE(openScreen(16, 16));
        // The lambda captures this fixture, so TearDown has to remove the clock before the fixture
        // is destroyed.
        Director::getInstance()->setClock([this] { return m_now; });
        // Sets the last frame time to the start before any texture is loaded, so textures added
        // right after SetUp count their idle time from offset 0.
        frameAt(std::chrono::seconds(0));
        for (const char* name : {"a.png", "b.png", "c.png"})
            m_dir.write(name, png(90));
        // This file exists but cannot be decoded, which is a different failure from a file that is
        // missing, such as none.png.
        m_dir.write("not-an-image.png", "plain text");
        // The scripts append file names straight to dir, so the path must end in a separator. A
        // cache from new() belongs to the autorelease pool; without the retain() it would be gone
        // after the first time the pool is emptied.
        run("dir = '" + m_dir.path() + "' tc = gx.TextureCache:new() tc:retain()");
    }
    void TearDown() override
    {
        // Balances the retain() in SetUp, and has to come before tc is cleared, since the call
        // goes through that global.
        run("tc:release() tc = nil dir = nil");
        Director::getInstance()->setClock(nullptr);
        LuaScreenTest::TearDown();
    }

    // Makes start + offset the director's last frame time.
    void frameAt(std::chrono::nanoseconds offset)
    {
        // The offset is always taken from the start and is not added to the previous one:
        // frameAt(100 s) followed by frameAt(700 s) makes a texture from offset 0 idle for 700
        // seconds, not 800.
        m_now = m_start + offset;
        Director::getInstance()->startAnimation();
    }

    test::TempDir m_dir;
    // Declared before m_now, which is initialised from it; members are initialised in the order of
    // their declaration.
    const std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point m_now = m_start;
};

// One cache is carried through all the rows, so their order matters. After the first loads it
// holds t and the image stored as 'mine'. Renaming moves t to another key and renaming an unknown
// key adds nothing, so the count stays 2 until both are removed. A nil or uncached texture has an
// empty path, which gives 'mine ||'.
TEST_F(LuaGxTextureCacheTest, LoadsLooksUpRenamesAndReports)
{
    test::LogCapture log;
    // The alpha suffix belongs to the class and not to tc, so the last row puts '@alpha' back
    // before returning; otherwise later tests would see '@a'.
    expectRows({
        {"return #tc:getCachedTextureKeys() .. ' ' .. tc:removeUnusedTextures(1)", "0 0"},
        {"t = tc:addImage(dir .. 'a.png') return tolua.type(t) .. ' ' .. tostring(rawequal(tc:getTextureForKey(dir .. "
         "'a.png'), t)) .. ' ' .. tostring(tc:getTextureFilePath(t) == dir .. 'a.png')",
         "gx.Texture2D true true"},
        {"local i = gx.Image:new() i:initWithImageFile(dir .. 'b.png') local u = tc:addImage(i, 'mine') "
         "return tc:getTextureFilePath(u) .. ' ' .. tc:getTextureFilePath(nil) .. '|' .. "
         "tc:getTextureFilePath(gx.Texture2D:new()) .. '|'",
         "mine ||"},
        {"return tostring(tc:addImage(dir .. 'not-an-image.png')) .. ' ' .. tostring(tc:addImage(dir .. 'none.png')) "
         ".. ' ' .. tostring(tc:getTextureForKey('none'))",
         "nil nil nil"},
        {"return tc:addImage()", "gx.TextureCache:addImage has wrong number of arguments: 0, was expecting 1 \n"},
        {"return tc:addImage(dir .. 'a.png', 3)",
         "gx.TextureCache:addImage has wrong number of arguments: 2, was expecting 1 \n"},
        // The old key goes; the same texture is found under the new file's full path.
        {"tc:renameTextureWithKey(dir .. 'a.png', dir .. 'c.png') return tostring(tc:getTextureForKey(dir .. 'a.png')) "
         ".. ' ' .. tostring(rawequal(tc:getTextureForKey(dir .. 'c.png'), t))",
         "nil true"},
        {"return rawequal(tc:renameTextureWithKey('nothing', dir .. 'b.png'), tc) and #tc:getCachedTextureKeys()",
         "2"},
        {"return tc:getDescription()", "Textures:     2"},
        {"return tostring(tc:getCachedTextureInfo():find('TextureCache dumpDebugInfo: 2 textures', 1, true) ~= nil) "
         ".. ' ' .. type(tc:getCachedTextureMemSize()) .. ' ' .. type(tc:getCachedFontTextureInfo()) .. ' ' .. "
         "type(tc:getCachedFontTextureMemSize())",
         "true number string number"},
        {"return tostring(tc:reloadTexture(dir .. 'c.png')) .. ' ' .. tostring(tc:reloadTexture(dir .. 'none.png'))",
         "true false"},
        {"tc:removeTexture(nil) tc:removeTextureForKey('none') tc:unbindImageAsync('none') tc:unbindAllImageAsync() "
         "tc:removeTexture(t) tc:removeTextureForKey('mine') return #tc:getCachedTextureKeys()",
         "0"},
        {"return gx.TextureCache:getETC1AlphaFileSuffix()", "@alpha"},
        {"return tc:getETC1AlphaFileSuffix()",
         "error in function 'lua_gx_TextureCache_getETC1AlphaFileSuffix'.\n     argument #1 is an instance of "
         "'gx.TextureCache'; call this static function on the class 'gx.TextureCache', not on an instance.\n"},
        {"gx.TextureCache:setETC1AlphaFileSuffix('@a') local s = gx.TextureCache:getETC1AlphaFileSuffix() "
         "gx.TextureCache:setETC1AlphaFileSuffix('@alpha') return s",
         "@a"},
    });
    run("t = nil");
}

TEST_F(LuaGxTextureCacheTest, PurgesByWholeIdleSecondsAndCount)
{
    // Each key gets a texture from its own image, and only the cache holds it, so all twelve may
    // be purged.
    run("for i = 1, 12 do local im = gx.Image:new() im:initWithImageFile(dir .. 'a.png') tc:addImage(im, 'k' .. i) "
        "end");
    EXPECT_EQ(outcome("return tc:getDescription()"), "Textures:    12");
    // Idle time is cut to whole seconds and must exceed the limit, which is 600 by default: 600.9
    // becomes 600 and stays, 601 goes.
    frameAt(std::chrono::milliseconds(600900));
    EXPECT_EQ(outcome("return tc:removeLongTimeUnusedTextures()"), "0") << "600.9 s is 600 whole seconds";
    frameAt(std::chrono::seconds(601));
    // The first argument limits the count and 0 means no limit; the second is the idle limit in
    // seconds. Starting from 12, the first row takes 5 and leaves 7. The wrong count, 1e40 and NaN
    // take none. A count of -3 removes one texture, as 1 does, which leaves 5 for the last row to
    // take.
    expectRows({
        {"return tc:removeLongTimeUnusedTextures(5)", "5"},
        {"return tc:removeLongTimeUnusedTextures(1, 2, 3)",
         "gx.TextureCache:removeLongTimeUnusedTextures has wrong number of arguments: 3, was expecting 0 \n"},
        {"return tc:removeLongTimeUnusedTextures(0, 1e40) .. ' ' .. tc:removeLongTimeUnusedTextures(0, 0/0)", "0 0"},
        {"return tc:removeUnusedTextures(-3) .. ' ' .. tc:removeUnusedTextures(1)", "1 1"},
        {"return tc:removeLongTimeUnusedTextures(0, 0) .. ' ' .. tc:getDescription()", "5 Textures:     0"},
    });
}

TEST_F(LuaGxTextureCacheTest, PurgesWhatAScriptPredicateAccepts)
{
    // k1 to k3 are held by the cache alone, while held has an extra reference from the script. The
    // table weak has weak values, so it can show later whether anything still keeps accept alive.
    run("for i = 1, 3 do local im = gx.Image:new() im:initWithImageFile(dir .. 'a.png') tc:addImage(im, 'k' .. i) "
        "end held = tc:addImage(dir .. 'b.png') held:retain() "
        "asked = {} weak = setmetatable({}, {__mode = 'v'}) "
        "function accept(idle, t) asked[#asked + 1] = math.floor(idle) .. ' ' .. tolua.type(t) return true end "
        "weak[1] = accept");
    // At 100 seconds nothing passes the default idle limit of 600, so the predicate is not even
    // called and asked stays empty.
    frameAt(std::chrono::seconds(100));
    EXPECT_EQ(outcome("return tc:removeLongTimeUnusedTexturesWithCallback(accept) .. ' ' .. #asked"), "0 0")
        << "nothing idle for 600 seconds";
    // The count limit of 1 stops the first purge after one accepted texture, so asked has one
    // entry and two candidates remain. The next predicate answers false at 700 seconds idle and
    // removes none. The third answers 1, which counts as true in Lua, and both remaining textures
    // go because 700 exceeds the limit of 650.
    frameAt(std::chrono::seconds(700));
    expectRows({
        // A texture that something else holds is never asked about.
        {"return tc:removeLongTimeUnusedTexturesWithCallback(accept, 1) .. ' ' .. #asked .. ' ' .. asked[1]",
         "1 1 700 gx.Texture2D"},
        {"return tc:removeLongTimeUnusedTexturesWithCallback(function(idle, t) return idle < 100 end, 0, 50)", "0"},
        {"return tc:removeLongTimeUnusedTexturesWithCallback(function() return 1 end, 0, 650)", "2"},
        {"return tc:removeLongTimeUnusedTexturesWithCallback(accept, 'many')",
         "invalid arguments in function 'lua_gx_TextureCache_removeLongTimeUnusedTexturesWithCallback'"},
        {"return tc:removeLongTimeUnusedTexturesWithCallback(accept, 0, 1, 2)",
         "gx.TextureCache:removeLongTimeUnusedTexturesWithCallback has wrong number of arguments: 4, was expecting "
         "1 \n"},
        {"return tc:removeLongTimeUnusedTexturesWithCallback(5)",
         "error in function 'lua_gx_TextureCache_removeLongTimeUnusedTexturesWithCallback'.\n     argument #2 is "
         "'number'; '[not function]' expected.\n"},
        // The predicate is let go once the purge returns.
        {"accept = nil collectgarbage() collectgarbage() return tostring(weak[1])", "nil"},
    });
    // A receiver whose cache is gone purges nothing.
    run("gone = gx.TextureCache:new()");
    // gone was not retained, so emptying the pool destroys it, while tc and held survive through
    // their own retain().
    PoolManager::getInstance()->getCurrentPool()->clear();
    // A destroyed receiver and a nil one both answer 0 here instead of raising an error.
    EXPECT_EQ(outcome("return gone:removeLongTimeUnusedTexturesWithCallback(function() return true end) .. ' ' .. "
                      "gx.TextureCache.removeLongTimeUnusedTexturesWithCallback(nil, function() return true end)"),
              "0 0");
    // held must be released before its global is cleared, or the extra reference from the script
    // would never be given back.
    run("held:release() held = nil gone = nil asked = nil weak = nil");
}

TEST_F(LuaGxTextureCacheTest, AsyncLoadsAnswerEachFunctionOnce)
{
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    // Checks the Lua condition once before pumping, so a condition that already holds costs no
    // rounds. Otherwise it pumps the scheduler for at most 2000 rounds and returns whether the
    // condition came true.
    const auto pumpUntil = [&](const std::string& check) {
        test::Pump pump = test::schedulerPump();
        pump.maxRounds = 2000;
        const auto holds = [&] { return outcome(check) == "true"; };
        return holds() || test::pumpUntil(pump, holds);
    };
    // listen() makes a new function for each tag, which records the tag and the type it received.
    // The keys of weak are weak, so the table lists the functions that are still alive without
    // keeping them alive itself.
    run("heard = {} weak = setmetatable({}, {__mode = 'k'}) "
        "function listen(tag) local f = function(t) heard[#heard + 1] = tag .. ' ' .. tolua.type(t) end "
        "weak[f] = true return f end");
    // A missing file and a cached image answer before the call returns.
    expectRows({
        {"tc:addImageAsync(dir .. 'none.png', listen('missing')) tc:addImage(dir .. 'c.png') "
         "tc:addImageAsync(dir .. 'c.png', listen('cached')) return table.concat(heard, '|')",
         "missing nil|cached gx.Texture2D"},
        {"heard = {} tc:addImageAsync(dir .. 'a.png', listen('one')) tc:addImageAsync(dir .. 'a.png', listen('two')) "
         "return #heard",
         "0"},
    });
    // Two requests for the same file are each answered, although neither had been when the row
    // above returned.
    ASSERT_TRUE(pumpUntil("return #heard == 2"));
    // Further updates give a repeated answer the chance to show up; it would add a third entry to
    // heard.
    for (int i = 0; i < 5; ++i)
        scheduler->update(0.0f);
    // Sorted because the test does not depend on which of the two functions is answered first.
    EXPECT_EQ(outcome("table.sort(heard) return table.concat(heard, '|')"), "one gx.Texture2D|two gx.Texture2D");

    // An unbound load never answers, and its function is let go; nil passes as the fourth argument.
    EXPECT_EQ(outcome("heard = {} tc:addImageAsync(dir .. 'b.png', listen('unbound'), 'mine', nil) "
                      "tc:unbindImageAsync('mine') return #heard"),
              "0");
    // Nothing signals that an answer will not come, so this waits through all the rounds before
    // accepting its absence.
    EXPECT_FALSE(pumpUntil("return #heard > 0"));
    // Counts what is left of all the functions made by listen(), including those answered at once
    // and the unbound one. Any function still referenced after its load would remain as a key.
    EXPECT_EQ(outcome("heard = {} collectgarbage() collectgarbage() local n = 0 for _ in pairs(weak) do n = n + 1 "
                      "end return n"),
              "0");
    // The two kinds of text count differently: wrong-count texts leave out the receiver, whereas
    // 'argument #' includes it. The string 'f' is thus the second value passed but argument #3.
    expectRows({
        {"tc:addImageAsync(dir .. 'a.png')",
         "gx.TextureCache:addImageAsync function of TextureCache has wrong number of arguments: 1, was expecting 2\n"},
        {"tc:addImageAsync(dir .. 'a.png', print, 'k', true, 5)",
         "gx.TextureCache:addImageAsync function of TextureCache has wrong number of arguments: 5, was expecting 2\n"},
        {"tc:addImageAsync(dir .. 'a.png', 'f')",
         "error in function 'lua_gx_TextureCache_addImageAsync'.\n     argument #3 is 'string'; '[not function]' "
         "expected.\n"},
        {"tc:addImageAsync(dir .. 'a.png', print, 'k', 1)",
         "error in function 'lua_gx_TextureCache_addImageAsync'.\n     argument #5 is 'number'; 'boolean' "
         "expected.\n"},
    });
    run("heard = nil weak = nil listen = nil");
}

TEST_F(LuaGxTextureCacheTest, PlaceholderIsRetriedUntilItLoads)
{
    const std::string folder = m_dir.at("root/");
    // The true puts the folder at the front of the search paths, so this placeholder is found
    // before any other. The clean-up at the end relies on that position.
    FileUtils::getInstance()->addSearchPath(folder, true);
    m_dir.makeDirectory("root/res/img");
    m_dir.write("root/res/img/placeholder.png", "not yet an image");
    // The failed attempt must not be remembered, or the lookup after the file is rewritten would
    // still return nil.
    EXPECT_EQ(outcome("return tostring(tc:get404Texture())"), "nil");
    m_dir.write("root/res/img/placeholder.png", png(1));
    // Once loaded, the same texture is returned each time, and a purge of unused textures passes
    // over it.
    expectRows({
        {"p = tc:get404Texture() return tolua.type(p) .. ' ' .. tostring(rawequal(tc:get404Texture(), p))",
         "gx.Texture2D true"},
        {"return tc:removeUnusedTextures() .. ' ' .. tostring(rawequal(tc:get404Texture(), p))", "0 true"},
    });
    run("p = nil");
    // FileUtils is shared by all tests, and the folder goes away with the temporary directory. The
    // list is copied, its first entry (the one added above) is erased, and the rest is set again.
    auto paths = FileUtils::getInstance()->getSearchPaths();
    paths.erase(paths.begin());
    FileUtils::getInstance()->setSearchPaths(paths);
}

// The smallest application object: the game's delegate has no Lua class of its own.
class ScriptedApplication : public Application
{
public:
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
};

class LuaGxDeviceTest : public test::LuaScreenTest
{
protected:
    void SetUp() override
    {
        LuaScreenTest::SetUp();
        StandInControl::resetDevice();
        // The value is copied because a later setenv() may overwrite the memory getenv() points
        // to. The null check is needed since a std::string cannot be built from a null pointer.
        const char* lang = std::getenv("LANG");
        m_lang = lang ? lang : "";
    }
    void TearDown() override
    {
        StandInControl::resetDevice();
        setenv("LANG", m_lang.c_str(), 1);
        LuaScreenTest::TearDown();
    }
    std::string m_lang;
};

TEST_F(LuaGxDeviceTest, DeviceAndApplicationAnswerFromTheStandIns)
{
    // The scripts reach this object through gx.Application:getInstance(). It lives on the stack,
    // so the global app is cleared before the test returns. Its Lua type is that of the base
    // class, gx.Application.
    ScriptedApplication application;
    StandInControl::setReachabilityStatus(1);
    EXPECT_EQ(outcome("return gx.Device:getNetworkType()"), "4");
    StandInControl::setReachabilityStatus(0);
    EXPECT_EQ(outcome("return gx.Device:getNetworkType()"), "0");
    StandInControl::setScreenScale(2.0f);
    EXPECT_EQ(outcome("return gx.Device:getDPI()"), "326");
    StandInControl::setScreenScale(3.0f);
    EXPECT_EQ(outcome("return gx.Device:getDPI()"), "326") << "kept after the first call";
    // The two accepted vibrate calls are the two sounds counted below; the call without a duration
    // is refused and adds none. Setting the accelerometer interval to NaN leaves the 0.5 set just
    // before it.
    expectRows({
        {"return gx.Device.getNetworkType()",
         "error in function 'lua_gx_Device_getNetworkType'.\n     argument #1 is '[no object]'; 'gx.Device' "
         "expected.\n"},
        {"return rawequal(gx.Device:vibrate(0.5), gx.Device) and rawequal(gx.Device:vibrate(3), gx.Device)", "true"},
        {"return gx.Device:vibrate()", "gx.Device:vibrate has wrong number of arguments: 0, was expecting 1\n "},
        {"gx.Device:setKeepScreenOn(true) gx.Device:setAccelerometerEnabled(true) "
         "gx.Device:setAccelerometerInterval(0.5) gx.Device:setAccelerometerInterval(0/0) "
         "return rawequal(gx.Device:setMultipleTouchEnabled(true), gx.Device)",
         "true"},
    });
    EXPECT_EQ(StandInControl::getPlayedSounds().size(), 2u);
    EXPECT_TRUE(StandInControl::isIdleTimerDisabled());
    EXPECT_TRUE(StandInControl::isAccelerometerActive());
    EXPECT_DOUBLE_EQ(StandInControl::getAccelerometerInterval(), 0.5);

    run("app = gx.Application:getInstance()");
    // The language is read from LANG at each call: the same app object answers 1 here and 0 after
    // LANG changes below. The target platform likewise follows the interface idiom, 5 for idiom 1
    // and 4 for idiom 0.
    setenv("LANG", "zh_CN.UTF-8", 1);
    StandInControl::setInterfaceIdiom(1);
    EXPECT_EQ(outcome("return tolua.type(app) .. ' ' .. app:getCurrentLanguage() .. ' ' .. "
                      "app:getCurrentLanguageCode() .. ' ' .. app:getTargetPlatform()"),
              "gx.Application 1 zh 5");
    setenv("LANG", "sv_SE.UTF-8", 1);
    StandInControl::setInterfaceIdiom(0);
    EXPECT_EQ(outcome("return app:getCurrentLanguage() .. ' ' .. app:getTargetPlatform()"), "0 4");
    Configuration::getInstance()->setValue("CFBundleShortVersionString", Value("3.1"));
    StandInControl::setOpenURLAnswer(true);
    expectRows({
        {"return app:getVersion()", "3.1"},
        {"return tostring(app:openURL('https://example.com/a')) .. ' ' .. tostring(app:openURL('')) .. ' ' .. "
         "tostring(app:openURL('file:///etc/passwd')) .. ' ' .. tostring(app:openURL('not a url'))",
         "true false false false"},
        {"return rawequal(app:setAnimationInterval(1 / 30), app)", "true"},
    });
    // Only the first URL was passed on; the empty one, the file URL and the plain text did not get
    // this far.
    EXPECT_EQ(StandInControl::getOpenedURLs(), std::vector<std::string>{"https://example.com/a"});
    // Configuration is a singleton, so the version is replaced by an empty Value to keep it out of
    // later tests.
    Configuration::getInstance()->setValue("CFBundleShortVersionString", Value());
    run("app = nil");
}

TEST_F(LuaGxDeviceTest, ViewsThatScriptsMakeAreDetached)
{
    ASSERT_TRUE(openScreen(16, 16));
    // Remembered so that the end of the test can show that no view created by a script took its
    // place in the director.
    GLView* installed = Director::getInstance()->getOpenGLView();
    test::LogCapture log;
    // The third argument, 2, does not change the reported frame size, which stays 40 × 30. A
    // number in place of the rect, a width of 1e30, and a negative width with a NaN height are all
    // refused as invalid arguments, while a missing rect gives the wrong-count text.
    expectRows({
        {"local v = gx.GLViewImpl:createWithRect('x', {x = 0, y = 0, width = 40, height = 30}) "
         "local w = gx.GLViewImpl:createWithRect('x', {x = 0, y = 0, width = 40, height = 30}, 2) "
         "local fs = v:getFrameSize() local ws = w:getFrameSize() "
         "return tolua.type(v) .. ' ' .. fs.width .. 'x' .. fs.height .. ' ' .. ws.width .. 'x' .. ws.height",
         "gx.GLViewImpl 40x30 40x30"},
        {"return tolua.type(gx.GLViewImpl:create('x')) .. ' ' .. tolua.type(gx.GLViewImpl:createWithFullScreen('x'))",
         "gx.GLViewImpl gx.GLViewImpl"},
        {"return gx.GLViewImpl:createWithRect('x')",
         "gx.GLViewImpl:createWithRect has wrong number of arguments: 1, was expecting 2\n "},
        {"return gx.GLViewImpl:createWithRect('x', 5)",
         "invalid arguments in function 'lua_gx_GLViewImpl_createWithRect'"},
        {"return gx.GLViewImpl:createWithRect('x', {x = 0, y = 0, width = 1e30, height = 10})",
         "invalid arguments in function 'lua_gx_GLViewImpl_createWithRect'"},
        {"return gx.GLViewImpl:createWithRect('x', {x = 0, y = 0, width = -1, height = 0/0})",
         "invalid arguments in function 'lua_gx_GLViewImpl_createWithRect'"},
    });
    EXPECT_EQ(Director::getInstance()->getOpenGLView(), installed);
}

} // namespace
} // namespace gx
