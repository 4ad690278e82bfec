// Skeleton animations from scripts: create by file kind, the event tables a looping animation sends, replacing and
// removing handlers, events raised on a worker (they reach Lua on the main thread, only while the node runs), the
// animation calls' plain answers, two-number setBlendFunc, and the audio engine's one-shot finish callback.
#include "gx/audio/engine/audio_engine.h"
#include "gx/base/autorelease_pool.h"
#include "gx/base/scheduler.h"
#include "gx/scripting/lua-bindings/handwritten/lua_gx_sinew_manual.h"
#include "gx/scripting/lua/lua_function_capture.h"
#include "gx/scripting/lua/tolua_fix.h"
#include "gx/sinew/atlas.h"
#include "gx/sinew/gx_attachment_loader.h"
#include "gx/sinew/skeleton_animation.h"
#include "gx/sinew/skeleton_worker_pool.h"
#include "tests/files/file_test_support.h"
#include "tests/scripting/lua-bindings/lua_screen_test.h"
#include "tests/support/base/log_capture.h"
#include "tests/support/base/requirements.h"
#include "tests/support/image_encoders.h"
#include "tests/support/scheduler_pump.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace gx {
namespace {

// "walk" lasts 0.5 s and sends "beat" (int 4, float 0.5, no text) at 0.25 s of each loop.
constexpr const char kBeatSkeleton[] = R"({
  "skeleton": {"hash": "beat", "sinew": "3.6.53"},
  "bones": [{"name": "root"}],
  "slots": [{"name": "body", "bone": "root", "attachment": "quad"}],
  "skins": {"default": {"body": {"quad": {"width": 4, "height": 4}}}},
  "events": {"beat": {}},
  "animations": {"walk": {
    "bones": {"root": {"rotate": [{"time": 0, "angle": 0}, {"time": 0.5, "angle": 10}]}},
    "events": [{"time": 0.25, "name": "beat", "int": 4, "float": 0.5}]
  }}
})";

// "flap" and "glide" on the beat skeleton's slot and attachment.
constexpr const char kBirdSkeleton[] = R"({
  "skeleton": {"hash": "bird", "sinew": "3.6.53"},
  "bones": [{"name": "root"}],
  "slots": [{"name": "body", "bone": "root", "attachment": "quad"}],
  "skins": {"default": {"body": {"quad": {"width": 4, "height": 4}}}},
  "animations": {
    "flap": {"bones": {"root": {"rotate": [{"time": 0, "angle": 0}, {"time": 0.5, "angle": 10}]}}},
    "glide": {"bones": {"root": {"translate": [{"time": 0, "x": 0, "y": 0}, {"time": 1, "x": 5, "y": 0}]}}}
  }
})";

// A handler type and the calls that raise its event: a start, or an interrupt of a playing loop.
struct RaisingCall {
    // Label for the trace, so a failure inside the loop shows which case it belongs to.
    const char* what;
    // The number registerSinewEventHandler takes: 0 for start, 1 for interrupt.
    int type;
    // Lua that expects the node in the global `a`. The interrupt case needs two calls, since the
    // first has nothing playing to interrupt.
    const char* sets;
};
const RaisingCall kStartAndInterrupt[] = {
    {"start", 0, "a:setAnimation(0, 'walk', true)"},
    {"interrupt", 1, "a:setAnimation(0, 'walk', true) a:setAnimation(0, 'walk', false)"},
};

// Fixture with a real 64 by 64 screen, the beat skeleton and its atlas on disk, and a running
// scene. Tests create their node in the Lua global `a`, add it to `scene`, and read what the
// handler `hear` collected through heard().
class LuaSinewEventsTest : public test::LuaScreenTest
{
protected:
    void SetUp() override
    {
        LuaScreenTest::SetUp();
        GX_REQUIRE_GL(openScreen(64, 64));
        // The atlas callbacks are shared by the whole process, so the ones in place are kept for
        // TearDown. This comes after the GL check, which is why TearDown restores them only when
        // the test was not skipped.
        m_previous = snAtlas_getCallbacks();
        sinew::installEngineCallbacks();
        m_dir.write("beat.json", kBeatSkeleton);
        // 4 * 4 pixels of 4 bytes make the 64 bytes.
        const test::Bytes png = test::encodePng(4, 4, test::PngColour::Rgba, test::Bytes(64, 200));
        m_dir.write("page.png", std::string(png.begin(), png.end()));
        // The region must be called "quad", as the skeleton's attachment is, and the page size
        // must match the PNG.
        m_dir.write("beat.atlas", "page.png\nsize: 4,4\nformat: RGBA8888\nfilter: Nearest,Nearest\nrepeat: none\n"
                                  "quad\n  rotate: false\n  xy: 0, 0\n  size: 4, 4\n  orig: 4, 4\n  offset: 0, 0\n"
                                  "  index: -1\n");
        // Frame counts in the tests, such as 65 frames for just over two loops, rely on the
        // animation advancing with the drawn frames.
        Director::getInstance()->setSinewInterval(0.0f);
        // `hear` turns an event table into one line: type, track, animation and loop count, then
        // the event's name, int, float and bracketed string when there is event data. The beat in
        // the first loop reads "event 0 walk 0 beat 4 0.5 []".
        run("skel = '" + m_dir.at("beat.json") + "' atlas = '" + m_dir.at("beat.atlas") + "' heard = {}\n"
            "function hear(e)\n"
            "  local d = e.eventData\n"
            "  heard[#heard + 1] = e.type .. ' ' .. e.trackIndex .. ' ' .. e.animation .. ' ' .. e.loopCount ..\n"
            "    (d and (' ' .. d.name .. ' ' .. d.intValue .. ' ' .. d.floatValue .. ' [' .. d.stringValue .. ']')\n"
            "       or '')\n"
            "end");
        runSceneGlobal();
    }

    // Order matters: worker drawing goes off and the pool runs empty before the Lua globals go,
    // since a worker task may still hold a node. The atlas callbacks go back after the base
    // teardown, so whatever it lets go still meets the callbacks it was loaded with.
    void TearDown() override
    {
        if (!IsSkipped()) {
            Director::getInstance()->setSinewThreadDrawEnabled(false);
            SkeletonWorkerPool::getInstance()->waitForIdle();
            run("skel = nil atlas = nil scene = nil a = nil heard = nil hear = nil");
        }
        LuaScreenTest::TearDown();
        if (!IsSkipped())
            snAtlas_setCallbacks(m_previous);
    }

    // Copies the Lua array `heard` into C++, stopping at the first nil, and leaves the Lua stack
    // as it found it. The global has to be a table when this is called.
    std::vector<std::string> heard()
    {
        std::vector<std::string> lines;
        lua_getglobal(L, "heard");
        for (int i = 1;; ++i) {
            lua_rawgeti(L, -1, i);
            if (lua_isnil(L, -1)) {
                lua_pop(L, 1);
                break;
            }
            // The string is copied before the pop, because Lua may free its text once the value is
            // off the stack.
            lines.emplace_back(lua_tostring(L, -1));
            lua_pop(L, 1);
        }
        // Pops the `heard` table itself.
        lua_pop(L, 1);
        return lines;
    }

    void drawFrames(int count)
    {
        for (int i = 0; i < count; ++i)
            m_screen->drawFrame();
    }

    snAtlasCallbacks m_previous{};
    test::TempDir m_dir;
};

TEST_F(LuaSinewEventsTest, ALoopingAnimationSendsItsEventTables)
{
    // Types 0 to 5 all share `hear`, so the order of the lines is the order in which the events
    // reached Lua.
    run("a = sn.SkeletonAnimation:create(skel, atlas) scene:addChild(a)\n"
        "for t = 0, 5 do a:registerSinewEventHandler(hear, t) end\n"
        "a:registerSinewEventHandler(hear, 7)"); // not an event type: nothing
    EXPECT_EQ(outcome("return tolua.type(a)"), "sn.SkeletonAnimation");
    // The script gets a plain boolean, not a track entry.
    EXPECT_EQ(outcome("return a:setAnimation(0, 'walk', true)"), "true");
    // 65 frames are about 1.08 s: beats at 0.25 and 0.75 s and completes at 0.5 and 1.0 s fall
    // inside, and the third beat at 1.25 s does not. The loop count tells how many loops are done,
    // so the second beat carries 1.
    drawFrames(65); // 1/60 s a frame: past two loops of 0.5 s
    const std::vector<std::string> expected = {
        "start 0 walk 0",
        "event 0 walk 0 beat 4 0.5 []",
        "complete 0 walk 1",
        "event 0 walk 1 beat 4 0.5 []",
        "complete 0 walk 2",
    };
    EXPECT_EQ(heard(), expected);

    // A second handler of a type replaces the first; unregistering stops the type; other types are ignored.
    run("heard = {} a:registerSinewEventHandler(function(e) heard[#heard + 1] = 'g ' .. e.type end, 0)\n"
        "a:unregisterSinewEventHandler(5) a:unregisterSinewEventHandler(9)\n"
        "a:setAnimation(0, 'walk', false)");
    // 20 frames are about 0.33 s, past the beat at 0.25 s, so the missing "event" lines show that
    // unregistering type 5 worked and not that the beat was never reached.
    drawFrames(20);
    const std::vector<std::string> lines = heard();
    ASSERT_FALSE(lines.empty());
    // Type 1 still has the old handler, and the track it interrupts had finished two loops.
    EXPECT_EQ(lines.front(), "interrupt 0 walk 2");
    // The prefix "g " comes from the replacement handler alone, so this line proves that it took
    // over type 0.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "g start"), lines.end());
    for (const std::string& line : lines)
        EXPECT_EQ(line.find("event"), std::string::npos) << line;
}

TEST_F(LuaSinewEventsTest, HandlersThatSetAnimationsFromTheirOwnEventsLeaveTheClientRunning)
{
    // A start handler that sets an animation raises a new start, an interrupt handler a new interrupt: each call
    // returns, and what those handlers queue waits for the following drains.
    for (const RaisingCall& c : kStartAndInterrupt) {
        SCOPED_TRACE(c.what);
        // `n` counts handler calls. The handler starts the looping animation again from inside its
        // own event, which queues the next one.
        run("n = 0 a = sn.SkeletonAnimation:create(skel, atlas) scene:addChild(a)\n"
            "a:registerSinewEventHandler(function(e) n = n + 1 a:setAnimation(0, 'walk', true) end, " +
            std::to_string(c.type) + ")");
        // At most 16 a drain: the call drains, then the node's forced update and apply drain again.
        EXPECT_EQ(outcome(std::string(c.sets) + " first = n return n > 1 and n <= 3 * 16"), "true")
            << outcome("return n");
        drawFrames(3); // an update and an apply a frame
        // Three frames with two drains each give the 6, so at most 96 further calls. `n > first`
        // shows that the rest of the queue was put off and not dropped.
        EXPECT_EQ(outcome("return n > first and n <= first + 6 * 16"), "true") << outcome("return n");
        // With the handler gone nothing feeds the queue, so `n` must stay 0 while the node keeps
        // running.
        run("a:unregisterSinewEventHandler(" + std::to_string(c.type) + ") n = 0");
        drawFrames(3);
        EXPECT_EQ(outcome("return n .. ' ' .. tostring(a:isRunning())"), "0 true");
        // Clears the node and its counters before the next case creates its own.
        run("a:removeFromParent() a = nil first = nil collectgarbage()");
    }
}

TEST_F(LuaSinewEventsTest, InterruptAndEndHandlersThatEachSetAnAnimationEndEveryDrainWithOneLine)
{
    // Issue 159's script: each handler call queued an interrupt and an end again, so the calls doubled every round
    // of a drain and the client never returned from the second setAnimation.
    m_dir.write("bird.json", kBirdSkeleton);
    // Has to exist before the script runs, as the line it looks for can already be written during
    // the setAnimation calls.
    test::LogCapture log;
    // The interrupt handler sets "glide" and the end handler "flap", so each sets an animation
    // that can interrupt and end another.
    run("n = 0 a = sn.SkeletonAnimation:create('" + m_dir.at("bird.json") + "', atlas) scene:addChild(a)\n"
        "a:registerSinewEventHandler(function(e) n = n + 1 a:setAnimation(0, 'glide', false) end, 1)\n"
        "a:registerSinewEventHandler(function(e) n = n + 1 a:setAnimation(0, 'flap', false) end, 2)\n"
        "a:setAnimation(0, 'flap', false) a:setAnimation(0, 'flap', false)");
    // A drain hears at most 1024 notifications that listeners queued, besides what its operation queued (at most
    // the 64 entries a track mixes from, each ended); the second setAnimation drains, then its update and apply.
    constexpr int kMostInADrain = 1024 + 2 * 64;
    // 1024 + 128 is 1152 a drain, which makes the bound 2 * 3 * 1152 = 6912 calls for the snippet.
    EXPECT_EQ(outcome("return n > 0 and n <= 2 * 3 * " + std::to_string(kMostInADrain)), "true")
        << outcome("return n");
    // Each frame is measured on its own through `before`: two drains, so at most 2304 calls.
    for (int frame = 0; frame < 10; ++frame) {
        run("before = n");
        drawFrames(1); // the node's update and apply drain
        EXPECT_EQ(outcome("return n - before <= 2 * " + std::to_string(kMostInADrain)), "true")
            << "frame " << frame << ": " << outcome("return n - before");
    }
    // Read after the ten frames, so the check for a single line covers the script's own calls and
    // all the drains since.
    const std::string text = log.text();
    const std::string cut = "snAnimationState: interrupt and end listeners set animations that notify them again "
                            "without end";
    EXPECT_NE(text.find(cut), std::string::npos) << text.substr(0, 600);
    // The first and the last match being the same means one occurrence. The check above is needed
    // with it, because two failed searches would be equal too.
    EXPECT_EQ(text.find(cut), text.rfind(cut)) << "one line for the node";

    // Once both handlers are gone, three more frames must bring no call, however much was queued
    // before.
    run("a:unregisterSinewEventHandler(1) a:unregisterSinewEventHandler(2) n = 0");
    drawFrames(3);
    EXPECT_EQ(outcome("return n .. ' ' .. tostring(a:isRunning())"), "0 true");
    run("a:removeFromParent() a = nil before = nil collectgarbage()");
}

TEST_F(LuaSinewEventsTest, Issue164_AHandlerInitialisingItsAnimationAgainGetsALuaError)
{
    // A new state freed the one whose notifications were being delivered, and the delivery went on in freed memory.
    std::vector<RaisingCall> cases(std::begin(kStartAndInterrupt), std::end(kStartAndInterrupt));
    // Type 5 is raised by the timeline at 0.25 s and not by the call itself, so this case depends
    // on the frames drawn below.
    cases.push_back({"event", 5, "a:setAnimation(0, 'walk', true)"});
    const std::string refusal = "ASSERT FAILED ON LUA EXECUTE: SkeletonAnimation::initialize: called from a listener "
                                "of the animation's own events";
    for (const RaisingCall& c : cases) {
        SCOPED_TRACE(c.what);
        // Errors raised in a handler end up in `__G__TRACKBACK__`, replaced here by one that
        // collects the messages. The handler calls `hear` before `a:initialize()`, so the event is
        // recorded even though the second call raises an error.
        run("heard = {} errors = {} function __G__TRACKBACK__(m) errors[#errors + 1] = tostring(m) end "
            "a = sn.SkeletonAnimation:create(skel, atlas) scene:addChild(a)\n"
            "a:registerSinewEventHandler(function(e) hear(e) a:initialize() end, " +
            std::to_string(c.type) + ")");
        run(c.sets);
        // About 0.33 s, enough for the beat at 0.25 s.
        drawFrames(20);
        // As many errors as events: every initialize from inside a handler was refused, and at
        // least one was tried.
        EXPECT_EQ(outcome("return #heard > 0 and #errors == #heard"), "true") << outcome("return #heard");
        // Position 0 means the message starts with the refusal; more text may follow it.
        EXPECT_EQ(outcome("return errors[1]").find(refusal), 0u) << outcome("return errors[1]");
        // Outside its listeners the animation initialises as before, and plays on its new state.
        run("a:unregisterSinewEventHandler(" + std::to_string(c.type) + ") errors = {} heard = {} a:initialize() "
            "a:registerSinewEventHandler(hear, 0) a:setAnimation(0, 'walk', true)");
        // The trailing 0 is the number of errors, after the single start line from the new state.
        EXPECT_EQ(outcome("return table.concat(heard, ',') .. ' ' .. #errors"), "start 0 walk 0 0");
        // The collecting error handler is removed too, so later snippets do not run with it.
        run("a:removeFromParent() a = nil __G__TRACKBACK__ = nil errors = nil collectgarbage()");
    }
}

TEST_F(LuaSinewEventsTest, CallsAnswerPlainValuesAndCheckTheirArguments)
{
    // The third argument is optional; the other tests leave it out.
    run("a = sn.SkeletonAnimation:create(skel, atlas, 2) scene:addChild(a)");
    // An unknown animation name answers false and a bad track nil, while addAnimation returns the
    // node itself so calls can be chained. The texts keep the binding's inner names, so `create`
    // reports as `createWithFile`.
    expectRows({
        {"return a:findAnimation('walk') and not a:findAnimation('run')", "true"},
        {"return a:setAnimation(0, 'run', true)", "false"},
        {"return rawequal(a:addAnimation(0, 'walk', true), a) and rawequal(a:addAnimation(1, 'walk', false, 0.5), a)",
         "true"},
        {"return a:addAnimation(0, 'walk')", "addAnimation has wrong number of arguments: 2, was expecting 3 \n"},
        {"return a:setAnimation({}, 'walk', true)", "nil"},
        {"return a:findAnimation()", "findAnimation has wrong number of arguments: 0, was expecting 1 \n"},
        {"a:setBlendFunc(770, 1) local b = a:getBlendFunc() return b.src .. ' ' .. b.dst", "770 1"},
        {"a:setBlendFunc({src = 1, dst = 771}) local b = a:getBlendFunc() return b.src .. ' ' .. b.dst", "1 771"},
        {"return sn.SkeletonAnimation:create(skel)",
         "'createWithFile' function of SkeletonAnimation has wrong number of arguments: 1, was expecting 2\n"},
    });
    const std::vector<Row> raised = {
        {"return a:setBlendFunc(1, 2, 3)", "setBlendFunc has wrong number of arguments: 3"},
        {"return sn.SkeletonAnimation:create(skel, 5, {})", "error in function 'createWithFile'."},
        {"return a:registerSinewEventHandler(5, 0)", "error in function 'registerSinewEventHandler'."},
        {"return a:registerSinewEventHandler(hear, 0, 1)", "error in function 'registerSinewEventHandler'."},
        {"return a:unregisterSinewEventHandler('x')", "error in function 'unregisterScriptHandler'."},
    };
    // These match a part of the message, since only its telling words are listed above.
    for (const Row& row : raised)
        EXPECT_NE(outcome(row.snippet).find(row.expected), std::string::npos) << row.snippet << ": "
                                                                              << outcome(row.snippet);
    // The file kind follows the name: a ".skel" name reads the binary form, which this JSON text is not.
    m_dir.write("beat.skel", kBeatSkeleton);
    run("b = sn.SkeletonAnimation:create('" + m_dir.at("beat.skel") + "', atlas)");
    // The failed read still leaves the script a node it can ask: the answer is a plain false, not
    // an error on a nil value.
    EXPECT_EQ(outcome("return b:findAnimation('walk')"), "false");
    run("b = nil");
}

TEST_F(LuaSinewEventsTest, WorkerEventsReachLuaOnTheMainThreadOnlyWhileTheNodeRuns)
{
    // `removeFirst` takes the node out of the scene between the worker raising the event and the
    // main thread picking it up; `expected` is what Lua may then have heard.
    struct Case {
        const char* name;
        bool removeFirst;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"running", false, {"start 1 walk 0"}},
        {"removed before the next frame", true, {}},
    };
    for (const Case& c : cases) {
        run("heard = {} a = sn.SkeletonAnimation:create(skel, atlas) scene:addChild(a)\n"
            "a:registerSinewEventHandler(hear, 0)");
        auto* node = global<sinew::SkeletonAnimation>("a");
        ASSERT_NE(node, nullptr);
        // Our own reference, so the node survives the removal and its count can still be read
        // afterwards.
        node->retain();
        // Taken with the scene's and our reference in place; the later counts are compared with
        // it.
        const unsigned references = node->getReferenceCount();
        Director::getInstance()->setSinewThreadDrawEnabled(true);
        // Queued off the main thread: the node's worker task plays it and raises start there.
        std::thread([node] { node->setAnimation(1, "walk", true); }).join();
        // Each thread is joined before the next step, so the node is never used by two of them at
        // once. This draw hands the node to the worker pool.
        std::thread([this, node] { node->draw(m_screen->renderer(), Mat4::IDENTITY, 0); }).join();
        // Without this wait, an empty `heard` could just mean that the worker had not raised its
        // event yet.
        SkeletonWorkerPool::getInstance()->waitForIdle();
        EXPECT_TRUE(heard().empty()) << c.name << ": nothing reaches Lua from the worker";
        EXPECT_EQ(node->getReferenceCount(), references + 1) << c.name << ": the task holds the node";
        if (c.removeFirst)
            node->removeFromParent();
        // Runs the calls posted to the main thread; a step of 0 moves no timer on.
        Director::getInstance()->getScheduler()->update(0.0f);
        EXPECT_EQ(heard(), c.expected) << c.name;
        // The task's reference is given back after the posted call (the scene's went with the removal).
        EXPECT_EQ(node->getReferenceCount(), references - (c.removeFirst ? 1 : 0)) << c.name;
        Director::getInstance()->setSinewThreadDrawEnabled(false);
        node->removeFromParent();
        // Balances the retain above.
        node->release();
        run("a = nil");
    }
}

TEST_F(LuaSinewEventsTest, AnEndTimeOfZeroCountsNoLoops)
{
    sinew::SkeletonAnimation* node = LuaSkeletonAnimation::createWithFile(m_dir.at("beat.json"),
                                                                          m_dir.at("beat.atlas"), 1.0f);
    ASSERT_NE(node, nullptr);
    // Filled by hand and otherwise zero: 2 s of track time over an end time of 0 would be a
    // division by zero, so the count has to come out as 0. The entry also has no animation.
    snTrackEntry entry{};
    entry.trackIndex = 3;
    entry.trackTime = 2.0f;
    entry.animationEnd = 0.0f;
    // A C function stands in for the Lua handler and gets the event table as argument 1. After the
    // two reads `type` is on top at -1 and `loopCount` at -2, hence the order in the text.
    lua_pushcfunction(L, [](lua_State* state) {
        lua_getfield(state, 1, "loopCount");
        lua_getfield(state, 1, "type");
        lua_pushfstring(state, "%s %s", lua_tostring(state, -1), lua_tostring(state, -2));
        lua_setglobal(state, "last");
        return 0;
    });
    // Keeps the function under a handler number, so the stack copy can be popped;
    // luaReleaseHandler gives it back at the end.
    const int handler = toluafix_ref_function(L, -1, 0);
    lua_pop(L, 1);
    executeSinewEvent(node, handler, 3, &entry, nullptr);
    EXPECT_EQ(outcome("return last"), "complete 0");
    // 9 is not an event type: the handler still runs, with an empty type. A missing one would
    // print as "(null)".
    executeSinewEvent(node, handler, 9, &entry, nullptr);
    EXPECT_EQ(outcome("return last"), " 0");
    luaReleaseHandler(handler);
}

// A 0.1 s mono 16-bit WAV of silence.
std::string writeSilence(test::TempDir& dir, const std::string& name)
{
    const std::uint32_t rate = 8000, frames = 800, dataBytes = frames * 2;
    std::string file = "RIFF";
    // Appends a number low byte first, as WAV wants it: 8000 (0x1F40) in 4 bytes becomes 40 1F 00
    // 00.
    const auto le = [&file](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            file.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
    };
    // The RIFF size counts what follows it: 4 for "WAVE", 24 for the format chunk, 8 for the data
    // header and the samples, here 36 + 1600 = 1636.
    le(36 + dataBytes, 4);
    file += "WAVEfmt ";
    // The 16-byte format chunk: PCM, one channel, the rate, 16000 bytes a second, 2 bytes a frame,
    // 16 bits a sample.
    le(16, 4);
    le(1, 2);
    le(1, 2);
    le(rate, 4);
    le(rate * 2, 4);
    le(2, 2);
    le(16, 2);
    file += "data";
    le(dataBytes, 4);
    // The count matters: the samples are zero bytes, which a C string would not carry.
    file.append(dataBytes, '\0');
    dir.write(name, file);
    return dir.at(name);
}

TEST_F(LuaSinewEventsTest, AudioFinishCallbackRunsOnceWithIdAndPath)
{
    const std::string path = writeSilence(m_dir, "silence.wav");
    // 12345 is an id the script never got from play2d; its callback would add "unknown" and spoil
    // the count checked below.
    run("path = '" + path + "' finished = {}\n"
        "id = gxexp.AudioEngine:play2d(path)\n"
        "gxexp.AudioEngine:setFinishCallback(id, function(i, p) finished[#finished + 1] = i .. ' ' .. p end)\n"
        "gxexp.AudioEngine:setFinishCallback(12345, function() finished[#finished + 1] = 'unknown' end)");
    test::Pump pump = test::schedulerPump(0.05f, std::chrono::seconds(5));
    // Sound plays in real time, so the pump has to wait between updates and not just step the
    // scheduler.
    pump.pause = std::chrono::milliseconds(10);
    const auto finished = [&] { return outcome("return #finished") != "0"; };
    // The callback may already have run, in which case there is nothing to wait for.
    if (!finished())
        test::pumpUntil(pump, finished);
    // Further updates give a second call the chance to show up before the count is checked.
    for (int i = 0; i < 5; ++i)
        Director::getInstance()->getScheduler()->update(0.05f);
    EXPECT_EQ(outcome("return #finished .. ' ' .. tostring(finished[1])"), "1 " + outcome("return id") + " " + path);
    EXPECT_EQ(outcome("return gxexp.AudioEngine:setFinishCallback(id)"),
              "gxexp.AudioEngine:setFinishCallback has wrong number of arguments: 1, was expecting 2\n ");
    // With a good id the second argument must be a function. In the next line the id itself is
    // bad, and the answer is nil with no word about the 5: the id is checked first.
    EXPECT_NE(outcome("return gxexp.AudioEngine:setFinishCallback(id, 5)").find("[not function]"), std::string::npos);
    EXPECT_EQ(outcome("return gxexp.AudioEngine:setFinishCallback('x', 5)"), "nil");
    run("path = nil finished = nil id = nil");
    // Ends the engine here, so no later test inherits it.
    experimental::AudioEngine::end();
}

TEST_F(LuaSinewEventsTest, AudioProfileFields)
{
    // The count cannot go below 0 and drops its fraction, so -3 reads 0 and 7.9 reads 7. A number
    // is accepted as a name because Lua converts it to text.
    expectRows({
        {"local p = gxexp.AudioProfile:new() p.maxInstances = -3 return p.maxInstances", "0"},
        {"local p = gxexp.AudioProfile:new() p.maxInstances = 7.9 return p.maxInstances", "7"},
        {"local p = gxexp.AudioProfile:new() p.minDelay = 0.25 return p.minDelay", "0.25"},
        {"local p = gxexp.AudioProfile:new() p.name = 12 return p.name", "12"},
    });
    // Values Lua cannot convert, a table for the name or a word for the delay, raise an error that
    // names the setter.
    EXPECT_NE(outcome("local p = gxexp.AudioProfile:new() p.name = {}").find("error in function 'lua_set_AudioProfile_name'."),
              std::string::npos);
    EXPECT_NE(outcome("local p = gxexp.AudioProfile:new() p.minDelay = 'soon'")
                  .find("error in function 'lua_set_AudioProfile_minDelay'."),
              std::string::npos);
}

} // namespace
} // namespace gx
