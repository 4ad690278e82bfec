// Script listeners: the keyboard, touch, mouse, custom and acceleration listeners calling Lua, touch claims, clones
// with their own handler ids, and the exact error texts.
#include "gx/scripting/lua-bindings/handwritten/lua_event_listeners.h"

#include "gx/events/event_keyboard.h"
#include "gx/events/event_mouse.h"
#include "gx/events/event_touch.h"
#include "gx/platform/device.h"
#include "gx/platform/linux/stand_in_control.h"
#include "gx/scripting/lua/lua_script_handler_mgr.h"
#include "tests/scripting/lua/lua_engine_classes.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace gx {
namespace {

using HandlerType = ScriptHandlerMgr::HandlerType;
using Code = EventTouch::EventCode;

class LuaEventListenersTest : public test::LuaEngineClassTest
{
protected:
    void TearDown() override
    {
        // The acceleration test changes the orientation and the accelerometer switch through
        // static calls, whose effect would outlast this fixture without a reset.
        StandInControl::resetDevice();
        test::LuaEngineClassTest::TearDown();
    }

    // The listener a script made, from a global.
    template <typename T>
    T* global(const char* name)
    {
        lua_getglobal(L, name);
        // The userdata is read as a Ref pointer, so the cast goes to Ref first and then down to T;
        // casting void* straight to T would be wrong wherever Ref is not at the start of T. No
        // reference is taken, so the pointer is good only while something else keeps the object.
        auto* object = static_cast<T*>(static_cast<Ref*>(tolua_tousertype(L, -1, nullptr)));
        lua_pop(L, 1);
        return object;
    }

    // One finger through a whole touch, each phase dispatched by the dispatcher.
    void touch(std::initializer_list<Code> phases)
    {
        // The same Touch goes through all phases, so that a claim made at BEGAN can be matched
        // with the later ones. It starts with one reference, given back at the end.
        auto* finger = new Touch();
        finger->setTouchInfo(1, 10, 20);
        for (Code code : phases) {
            EventTouch event;
            event.setEventCode(code);
            event.setTouches({finger});
            m_dispatcher->dispatchEvent(&event);
        }
        finger->release();
    }

    int handlerOf(Ref* listener, int type)
    {
        return ScriptHandlerMgr::getInstance()->getObjectHandler(listener, static_cast<HandlerType>(type));
    }
};

TEST_F(LuaEventListenersTest, EachKindCallsLuaForTheTypesOfItsClass)
{
    // In the scripts 38 and 39 are key pressed and released, 44 and 46 touches began and ended.
    // The touch row has no handler for MOVED, so that phase leaves no note.
    const struct
    {
        const char* script;
        std::function<void()> deliver;
        const char* calls;
    } rows[] = {
        {"l = gx.EventListenerKeyboard:create() "
         "l:registerScriptHandler(function(code, e) note('pressed', code, type(e)) end, 38) "
         "l:registerScriptHandler(function(code) note('released', code) end, 39)",
         [&] {
             EventKeyboard down(EventKeyboard::KeyCode::KEY_BACK, true);
             EventKeyboard up(EventKeyboard::KeyCode::KEY_BACK, false);
             m_dispatcher->dispatchEvent(&down);
             m_dispatcher->dispatchEvent(&up);
         },
         "pressed 6 userdata|released 6"},
        {"l = gx.EventListenerTouchAllAtOnce:create() "
         "l:registerScriptHandler(function(t, e) note('began', #t, tolua.type(t[1])) end, 44) "
         "l:registerScriptHandler(function(t) note('ended', #t) end, 46)",
         [&] { touch({Code::BEGAN, Code::MOVED, Code::ENDED}); }, "began 1 gx.Touch|ended 1"},
        {"l = gx.EventListenerMouse:create() "
         "for type = 48, 51 do l:registerScriptHandler(function(e) note(type) end, type) end",
         [&] {
             // A Lua loop variable is fresh on each pass, so each handler notes its own number.
             // The order here, scroll, down, move, up, therefore reads 51, 48, 50, 49.
             for (auto type : {EventMouse::MouseEventType::SCROLL, EventMouse::MouseEventType::DOWN,
                               EventMouse::MouseEventType::MOVE, EventMouse::MouseEventType::UP}) {
                 EventMouse event(type);
                 m_dispatcher->dispatchEvent(&event);
             }
         },
         "51|48|50|49"},
        {"l = gx.EventListenerCustom:create('ping', function(e) note('custom', tolua.type(e), e:getEventName()) end)",
         [&] {
             // "pong" goes first to show that the listener hears only the name it was created
             // with.
             m_dispatcher->dispatchCustomEvent("pong");
             m_dispatcher->dispatchCustomEvent("ping");
         },
         "custom gx.EventCustom ping"},
    };
    // The event's name through a stand-in for the generated entry.
    lua_pushcfunction(L, [](lua_State* state) {
        auto* event = static_cast<EventCustom*>(static_cast<Ref*>(tolua_tousertype(state, 1, nullptr)));
        lua_pushstring(state, event->getEventName().c_str());
        return 1;
    });
    lua_setglobal(L, "eventName");
    // The custom row calls e:getEventName(), which would raise if the class had no such entry; an
    // existing one is kept.
    run("if not gx.EventCustom.getEventName then gx.EventCustom.getEventName = eventName end");

    for (const auto& row : rows) {
        run(row.script);
        auto* listener = global<EventListener>("l");
        ASSERT_NE(listener, nullptr) << row.script;
        m_dispatcher->addEventListenerWithFixedPriority(listener, 1);
        row.deliver();
        EXPECT_EQ(calls(), row.calls) << row.script;
        m_dispatcher->removeEventListener(listener);
    }
}

TEST_F(LuaEventListenersTest, ABeganHandlerReturningTrueClaimsTheTouch)
{
    auto* listener = EventListenerTouchOneByOne::create();
    pushAs("l", listener, "gx.EventListenerTouchOneByOne");
    // The dispatcher files a one-by-one listener only once it has a began callback.
    run("l:registerScriptHandler(function(t, e) note('began', tolua.type(t), type(e)) return claim end, 40) "
        "for type = 41, 43 do l:registerScriptHandler(function() note(type) end, type) end");
    m_dispatcher->addEventListenerWithFixedPriority(listener, 1);
    // With true or 1 the touch is claimed and MOVED reaches handler 41; the last phase then gives
    // 42 for ENDED or 43 for CANCELLED. With nil or false the began handler runs, but nothing
    // after it.
    const struct
    {
        const char* claim;
        const char* calls;
    } rows[] = {
        {"true", "began gx.Touch userdata|41|42"},
        {"1", "began gx.Touch userdata|41|43"},
        {"nil", "began gx.Touch userdata"},
        {"false", "began gx.Touch userdata"},
    };
    for (const auto& row : rows) {
        // The began handler reads the global claim when it runs, so one registration serves all
        // rows.
        run(std::string("claim = ") + row.claim);
        const bool ends = std::string(row.claim) != "1";
        touch({Code::BEGAN, Code::MOVED, ends ? Code::ENDED : Code::CANCELLED});
        EXPECT_EQ(calls(), row.calls) << row.claim;
    }
}

TEST_F(LuaEventListenersTest, TypesOfAnotherClassAreIgnoredAndKeepNothing)
{
    auto* listener = EventListenerTouchOneByOne::create();
    bool nativeBegan = false;
    // The assignment yields true, so this native callback also claims the touch, and MOVED can
    // reach the Lua handler set further down.
    listener->onTouchBegan = [&](Touch*, Event*) { return nativeBegan = true; };
    pushAs("l", listener, "gx.EventListenerTouchOneByOne");
    m_dispatcher->addEventListenerWithFixedPriority(listener, 1);
    const int held = heldFunctions();
    // 44 belongs to the all-at-once touch listener, 39 to the keyboard, and 1e300 fits no integer
    // type. An ignored registration must not keep its function either, which the unchanged count
    // shows.
    run("l:registerScriptHandler(function() note('wrong') end, 44) "
        "l:registerScriptHandler(function() note('wrong') end, 39) "
        "l:registerScriptHandler(function() note('wrong') end, 1e300)");
    EXPECT_EQ(heldFunctions(), held);

    // A moved handler leaves the native began callback in place.
    run("l:registerScriptHandler(function() note('moved') end, 41)");
    touch({Code::BEGAN, Code::MOVED, Code::ENDED});
    EXPECT_TRUE(nativeBegan);
    EXPECT_EQ(calls(), "moved");
}

TEST_F(LuaEventListenersTest, ClonesHoldTheirOwnIdsAndOutliveTheirSource)
{
    run("source = gx.EventListenerTouchOneByOne:create() "
        "source:registerScriptHandler(function() note('began') return true end, 40) "
        "source:registerScriptHandler(function() note('ended') end, 42)");
    auto* source = global<EventListenerTouchOneByOne>("source");
    source->setSwallowTouches(true);
    // This reference keeps the source valid for the id comparisons, until the test gives it up.
    source->retain();
    run("copy = source:clone() bare = gx.EventListenerTouchOneByOne:create():clone()");
    auto* copy = global<EventListenerTouchOneByOne>("copy");
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, source);
    EXPECT_TRUE(copy->isSwallowTouches());
    for (int type : {40, 42}) {
        EXPECT_NE(handlerOf(copy, type), 0) << type;
        // Separate ids for the same function let one listener drop its own without silencing the
        // other.
        EXPECT_NE(handlerOf(copy, type), handlerOf(source, type)) << type;
    }
    EXPECT_EQ(handlerOf(copy, 41), 0);
    EXPECT_FALSE(global<EventListenerTouchOneByOne>("bare")->checkAvailable()) << "nothing to copy, no callbacks";

    // The source dies, with its ids; the copy still calls the same functions.
    const int sourceBegan = handlerOf(source, 40);
    // Holds the copy through the pool clear below, which is there to let the source go. The source
    // loses its Lua name, this test's reference and the pool's in turn, and only then is its id
    // checked to be gone.
    copy->retain();
    run("source = nil collectgarbage()");
    source->release();
    m_pool->clear();
    EXPECT_FALSE(holdsFunction(sourceBegan));
    m_dispatcher->addEventListenerWithFixedPriority(copy, 1);
    // The copied began function returns true, so ENDED is delivered as well.
    touch({Code::BEGAN, Code::ENDED});
    EXPECT_EQ(calls(), "began|ended");
    copy->release();

    // The other kinds copy their own types.
    run("k = gx.EventListenerKeyboard:create() k:registerScriptHandler(function() end, 39) "
        "m = gx.EventListenerMouse:create() m:registerScriptHandler(function() end, 49) "
        "a = gx.EventListenerTouchAllAtOnce:create() a:registerScriptHandler(function() end, 47) "
        "k2, m2, a2 = k:clone(), m:clone(), a:clone()");
    EXPECT_NE(handlerOf(global<Ref>("k2"), 39), 0);
    EXPECT_NE(handlerOf(global<Ref>("m2"), 49), 0);
    EXPECT_NE(handlerOf(global<Ref>("a2"), 47), 0);
    EXPECT_NE(handlerOf(global<Ref>("a2"), 47), handlerOf(global<Ref>("a"), 47));
}

TEST_F(LuaEventListenersTest, AccelerationListenersHearSamplesOnlyWhileTheAccelerometerIsOn)
{
    run("l = gx.EventListenerAcceleration:create(function(e, x, y, z, t) note(type(e), x, y, z, t) end)");
    m_dispatcher->addEventListenerWithFixedPriority(global<EventListener>("l"), 1);
    // With orientation 1 the sample reaches the script with its axes as injected. The values are
    // exact in binary, so their text shows no rounding.
    StandInControl::setInterfaceOrientation(1);
    // The accelerometer is still off, so this sample must be dropped and not kept for later: after
    // switching on, the second sample yields a single note.
    StandInControl::injectAcceleration(0.5, 0.25, -1, 7);
    EXPECT_EQ(calls(), "");
    Device::setAccelerometerEnabled(true);
    StandInControl::injectAcceleration(0.5, 0.25, -1, 7);
    EXPECT_EQ(calls(), "userdata 0.5 0.25 -1 7");

    // The function dies with the listener.
    const int handler = handlerOf(global<Ref>("l"), static_cast<int>(HandlerType::EVENT_ACC));
    // With an id of 0 the last check would prove nothing.
    ASSERT_NE(handler, 0);
    // The listener is let go by the dispatcher, the script and the pool in turn. No event is
    // dispatched after the removal, so updateListeners() is called directly.
    m_dispatcher->removeEventListener(global<EventListener>("l"));
    m_dispatcher->updateListeners();
    run("l = nil");
    m_pool->clear();
    EXPECT_FALSE(holdsFunction(handler));
}

TEST_F(LuaEventListenersTest, ErrorTextsAreExact)
{
    // Argument counts leave out the receiver, so create(1) reports 1; positions include it, so in
    // registerScriptHandler(1, 38) the function is argument #2 and the type would be #3. A nil
    // receiver gives "invalid 'self'" in clone and registerScriptHandler, while clone(5) is
    // reported as a wrong argument #1. Count errors quote the class name, type errors the name of
    // the binding function.
    const struct
    {
        const char* code;
        const char* message;
    } rows[] = {
        // The keyboard's create reports 1 expected and the multi-touch create quotes registerScriptHandler: the
        // texts scripts have always seen.
        {"gx.EventListenerKeyboard:create(1)",
         "gx.EventListenerKeyboard:create has wrong number of arguments: 1, was expecting 1\n"},
        {"gx.EventListenerTouchAllAtOnce:create(1)",
         "gx.EventListenerTouchAllAtOnce:registerScriptHandler has wrong number of arguments: 1, was expecting 0\n"},
        {"gx.EventListenerTouchOneByOne:create(1)",
         "gx.EventListenerTouchOneByOne:create has wrong number of arguments: 1, was expecting 0\n"},
        {"gx.EventListenerMouse.create()", "error in function 'tolua_gx_EventListenerMouse_create'.\n     argument #1 "
                                           "is '[no object]'; 'gx.EventListenerMouse' expected.\n"},
        {"gx.EventListenerMouse:create():clone(1)",
         "gx.EventListenerMouse:clone has wrong number of arguments: 1, was expecting 0\n"},
        {"gx.EventListenerMouse.clone(nil)", "invalid 'self' in function 'tolua_gx_EventListenerMouse_clone'\n"},
        {"gx.EventListenerMouse.clone(5)", "error in function 'tolua_gx_EventListenerMouse_clone'.\n     argument #1 "
                                           "is 'number'; 'gx.EventListenerMouse' expected.\n"},
        {"gx.EventListenerKeyboard:create():registerScriptHandler(print)",
         "gx.EventListenerKeyboard:registerScriptHandler has wrong number of arguments: 1, was expecting 2\n"},
        {"gx.EventListenerKeyboard:create():registerScriptHandler(1, 38)",
         "error in function 'tolua_gx_EventListenerKeyboard_registerScriptHandler'.\n     argument #2 is 'number'; "
         "'[not function]' expected.\n"},
        {"gx.EventListenerTouchOneByOne:create():registerScriptHandler(print, 'began')",
         "error in function 'tolua_gx_EventListenerTouchOneByOne_registerScriptHandler'.\n     argument #3 is "
         "'string'; 'number' expected.\n"},
        {"gx.EventListenerTouchAllAtOnce.registerScriptHandler(nil, print, 44)",
         "invalid 'self' in function 'tolua_gx_EventListenerTouchAllAtOnce_registerScriptHandler'\n"},
        {"gx.EventListenerCustom:create(print, 'name')", "error in function 'tolua_gx_LuaEventListenerCustom_create'"
                                                         ".\n     argument #2 is 'function'; 'string' expected.\n"},
        {"gx.EventListenerCustom:create('name')",
         "gx.EventListenerCustom:create has wrong number of arguments: 1, was expecting 2\n"},
        {"gx.EventListenerCustom:create('name', 'f')", "error in function 'tolua_gx_LuaEventListenerCustom_create'.\n"
                                                       "     argument #3 is 'string'; '[not function]' expected.\n"},
        {"gx.EventListenerAcceleration:create()",
         "gx.EventListenerAcceleration:create has wrong number of arguments: 0, was expecting 1\n"},
        {"gx.EventListenerAcceleration:create({})",
         "error in function 'tolua_gx_LuaEventListenerAcceleration_create'.\n     argument #2 is 'table'; '[not "
         "function]' expected.\n"},
    };
    // A snippet that raised nothing would give its result in place of the message, so its row
    // would fail.
    for (const auto& row : rows)
        EXPECT_EQ(outcome(row.code), row.message) << row.code;
}

} // namespace
} // namespace gx
