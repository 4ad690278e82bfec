// gx.Layer's input functions for scripts: the settings kept in the layer's input state, the listeners they make,
// touches, keys and samples reaching the Lua handlers, and the exact error texts.
#include "gx/scripting/lua-bindings/handwritten/lua_gx_manual.h"

#include "gx/base/boxed_dictionary.h"
#include "gx/base/boxed_number.h"
#include "gx/events/acceleration.h"
#include "gx/events/event_acceleration.h"
#include "gx/events/event_keyboard.h"
#include "gx/events/event_touch.h"
#include "gx/platform/linux/stand_in_control.h"
#include "gx/scripting/lua/lua_script_handler_mgr.h"
#include "tests/scripting/lua/lua_engine_classes.h"
#include "tests/support/base/log_capture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gx {
namespace {

using HandlerType = ScriptHandlerMgr::HandlerType;

// Checks how input settings made from Lua become event listeners, and how events then come back to
// Lua functions. A script call on the global "layer" fills a dictionary kept as the layer's user
// object, which holds both the settings and the listeners. The tests look up listeners there by
// key, or send events through the dispatcher and read what the handlers passed to note(). Reading
// calls() also empties it, so an expectation covers just the events since the previous read. A
// touch sequence has to run to ENDED or CANCELLED, because the helper keeps its finger until then.
class LuaLayerManualTest : public test::LuaEngineClassTest
{
protected:
    void SetUp() override
    {
        // The base class goes first: freshLayer() needs the scene and the Lua state that it sets
        // up.
        test::LuaEngineClassTest::SetUp();
        m_layer = freshLayer();
    }
    void TearDown() override
    {
        StandInControl::resetDevice();
        test::LuaEngineClassTest::TearDown();
    }

    // A new layer in the running scene, as the global "layer".
    Layer* freshLayer()
    {
        Layer* layer = Layer::create();
        // The scene keeps the layer, so the returned pointer is not released by the caller. Layers
        // made earlier stay in the scene; only the global name moves to the new one.
        m_scene->addChild(layer);
        pushAs("layer", layer, "gx.Layer");
        return layer;
    }

    // Null both when the layer has no user object and when it holds one of another type, as in
    // AUserObjectOfAnotherKindIsLeftAlone.
    __Dictionary* state() { return dynamic_cast<__Dictionary*>(m_layer->getUserObject()); }

    // Null if there is no state, no entry under the key, or an entry that is not a listener. A
    // result that is not null doesn't prove the listener is active: an unregistered one can stay
    // in the dictionary, so check isRegistered() as well.
    EventListener* listenerAt(const char* key)
    {
        __Dictionary* dictionary = state();
        return dictionary ? dynamic_cast<EventListener*>(dictionary->objectForKey(key)) : nullptr;
    }

    // Sends one phase of a single-finger touch. The position is used only when a new finger is
    // made, normally at BEGAN; later phases reuse that finger as it is, so x and y passed with
    // MOVED or ENDED change nothing.
    void touch(EventTouch::EventCode code, float x = 10, float y = 20)
    {
        Touch* finger = m_finger;
        if (!finger) {
            // The reference from new belongs to this helper and is given up when the sequence
            // ends.
            finger = m_finger = new Touch();
            finger->setTouchInfo(1, x, y);
        }
        EventTouch event;
        event.setEventCode(code);
        event.setTouches({finger});
        m_dispatcher->dispatchEvent(&event);
        // Clearing the pointer along with the release makes the next call start a new finger
        // instead of using a freed one.
        if (code == EventTouch::EventCode::ENDED || code == EventTouch::EventCode::CANCELLED) {
            finger->release();
            m_finger = nullptr;
        }
    }

    // Passing false for pressed sends the release of the key, the half of a key press that the
    // layer's handler reacts to.
    void key(EventKeyboard::KeyCode code, bool pressed)
    {
        EventKeyboard event(code, pressed);
        m_dispatcher->dispatchEvent(&event);
    }

    Layer* m_layer = nullptr;
    // Null between sequences; from the first phase to the last it holds the one Touch that they
    // share.
    Touch* m_finger = nullptr;
};

// Mode 0 gives an all-at-once listener and is what a layer starts with; mode 1 gives a one-by-one
// listener. Registering a handler with no further arguments stores mode 1 with swallowing, so the
// same setTouchEnabled(true) ends in "all" without a handler and in "one" with it. Numbers from
// Lua are cut to integers: priority 5.7 becomes 5 and mode 1.9 becomes 1.
TEST_F(LuaLayerManualTest, SettingsDecideTheTouchListener)
{
    const struct
    {
        const char* script;
        const char* kind; // "" none, "one" one-by-one, "all" all-at-once
        int fixedPriority;
        bool swallows;
    } rows[] = {
        // Registering a handler alone creates nothing; it stores one-by-one, swallowing.
        {"layer:registerScriptTouchHandler(f)", "", 0, false},
        {"layer:setTouchEnabled(true)", "all", 0, false},
        {"layer:registerScriptTouchHandler(f) layer:setTouchEnabled(true)", "one", 0, true},
        {"layer:registerScriptTouchHandler(f, false, -10, true) layer:setTouchEnabled(true)", "one", -10, true},
        // While enabled, a changed setting replaces the listener at once.
        {"layer:setTouchEnabled(true) layer:registerScriptTouchHandler(f, false, 5.7, false)", "one", 5, false},
        {"layer:setTouchEnabled(true) layer:setTouchMode(1.9) layer:setSwallowsTouches(true)", "one", 0, true},
        {"layer:registerScriptTouchHandler(f) layer:setTouchEnabled(true) layer:setTouchMode(0)", "all", 0, false},
        {"layer:setTouchEnabled(true) layer:setTouchEnabled(false)", "", 0, false},
    };
    for (const auto& row : rows) {
        // A new layer for each row, since settings and listeners stay with a layer and would leak
        // into the next row.
        m_layer = freshLayer();
        run("f = function() end");
        run(std::string(row.script));
        auto* one = dynamic_cast<EventListenerTouchOneByOne*>(listenerAt("touchListenerOneByOne"));
        auto* all = listenerAt("touchListenerAllAtOnce");
        const std::string kind = one ? "one" : all ? "all" : "";
        EXPECT_EQ(kind, row.kind) << row.script;
        // Whichever listener exists goes on to the common checks. Rows that expect none stop at
        // the null test below, after their kind has been compared.
        EventListener* listener = one ? static_cast<EventListener*>(one) : all;
        if (!listener)
            continue;
        // Changing the mode must take the other kind's entry out of the dictionary, or both would
        // be found here.
        EXPECT_FALSE(one && all) << row.script;
        EXPECT_TRUE(listener->isRegistered()) << row.script;
        EXPECT_EQ(listener->getFixedPriority(), row.fixedPriority) << row.script;
        // Priority 0 ties the listener to the layer, so its turn follows the scene graph. Any
        // other value, such as -10 or 5, makes it a fixed-priority listener that has no node.
        EXPECT_EQ(listener->getAssociatedNode(), row.fixedPriority == 0 ? m_layer : nullptr) << row.script;
        // Swallowing exists only on one-by-one listeners, so the column is not compared for the
        // "all" rows.
        if (one) {
            EXPECT_EQ(one->isSwallowTouches(), row.swallows) << row.script;
        }
    }
}

TEST_F(LuaLayerManualTest, ReadersAnswerNothingUntilTheLayerHasAState)
{
    // select('#', ...) counts returned values, so a sum of 0 over the five readers means that they
    // return nothing at all. A returned nil would count as 1.
    EXPECT_EQ(outcome("local n = 0 for _, f in ipairs({'isTouchEnabled', 'getTouchMode', 'isSwallowsTouches', "
                      "'isKeyboardEnabled', 'isAccelerometerEnabled'}) do n = n + select('#', layer[f](layer)) end "
                      "return n"),
              "0");
    // Even switching something off creates the state, and from then on the readers answer with the
    // defaults.
    run("layer:setKeyboardEnabled(false)");
    EXPECT_EQ(outcome("return layer:isTouchEnabled(), layer:getTouchMode(), layer:isSwallowsTouches(), "
                      "layer:isKeyboardEnabled(), layer:isAccelerometerEnabled()"),
              "false 0 false false false");
    // The later setTouchMode replaces the mode that registering stored. -2.5 is cut towards zero
    // and reads -2; rounding down would give -3.
    run("layer:registerScriptTouchHandler(function() end, true, 3, false) layer:setTouchMode(-2.5)");
    EXPECT_EQ(outcome("return layer:getTouchMode(), layer:isSwallowsTouches()"), "-2 false");
    // The priority is read straight from the dictionary, where it is stored as an __Integer under
    // "priority".
    auto* priority = dynamic_cast<__Integer*>(state()->objectForKey("priority"));
    ASSERT_NE(priority, nullptr);
    EXPECT_EQ(priority->getValue(), 3);
}

// A layer whose handler claims a touch, swallowing it, and a script listener after it.
TEST_F(LuaLayerManualTest, ASwallowingLayerKeepsTheTouchesItClaims)
{
    // This listener notes only the phases it claims: it has handlers for began (40) and ended (42)
    // but none for moved, so a MOVED that reaches it leaves no note.
    auto* after = EventListenerTouchOneByOne::create();
    pushAs("after", after, "gx.EventListenerTouchOneByOne");
    run("after:registerScriptHandler(function(t) note('listener began') return true end, 40) "
        "after:registerScriptHandler(function(t) note('listener ended') end, 42) "
        "layer:registerScriptTouchHandler(function(phase, x, y) note('layer', phase, x, y) return claim end) "
        "layer:setTouchEnabled(true)");
    // Priority 1 puts it after the layer, whose priority is 0: scene graph listeners are served
    // before those with a positive fixed priority.
    m_dispatcher->addEventListenerWithFixedPriority(after, 1);

    const struct
    {
        const char* claim;
        const char* calls;
    } rows[] = {
        {"true", "layer began 10 20|layer moved 10 20|layer ended 10 20"},
        // nothing, nil and false leave the touch to the next listener.
        {"false", "layer began 10 20|listener began|listener ended"},
        {"nil", "layer began 10 20|listener began|listener ended"},
    };
    // The layer's handler reads the global claim when it is called, so one registration serves all
    // rows. With true the layer swallows the touch, gets all three phases and the listener sees
    // nothing. With false or nil the layer hears only the began phase, and the rest goes to the
    // listener.
    for (const auto& row : rows) {
        run(std::string("claim = ") + row.claim);
        touch(EventTouch::EventCode::BEGAN);
        touch(EventTouch::EventCode::MOVED);
        touch(EventTouch::EventCode::ENDED);
        EXPECT_EQ(calls(), row.calls) << row.claim;
    }
}

TEST_F(LuaLayerManualTest, AllAtOnceTouchesAndUnregistering)
{
    // The handler's second argument is a plain list with three entries for a finger, which is why
    // #touches is 3 for a single touch.
    run("layer:registerScriptTouchHandler(function(phase, touches) note('layer', phase, #touches) end, true) "
        "layer:setTouchEnabled(true)");
    touch(EventTouch::EventCode::BEGAN);
    touch(EventTouch::EventCode::CANCELLED);
    EXPECT_EQ(calls(), "layer began 3|layer cancelled 3");

    // The handler number and the listener have to be fetched before unregistering. The number is
    // then used to check that the Lua function itself was let go, not just its link to the layer.
    const int handler = ScriptHandlerMgr::getInstance()->getObjectHandler(m_layer, HandlerType::TOUCHES);
    EventListener* listener = listenerAt("touchListenerAllAtOnce");
    run("layer:unregisterScriptTouchHandler()");
    EXPECT_FALSE(holdsFunction(handler));
    EXPECT_FALSE(listener->isRegistered());
    EXPECT_EQ(listenerAt("touchListenerAllAtOnce"), listener) << "the entry stays";
    // Unregistering removes the listener from the dispatcher but leaves the enabled setting as it
    // was.
    EXPECT_EQ(outcome("return layer:isTouchEnabled()"), "true");
}

TEST_F(LuaLayerManualTest, KeysSendOnReleaseAndSamplesReachTheAccelerometerHandler)
{
    // Enabling twice must not add a second listener, or one key release would be noted twice.
    run("layer:registerScriptKeypadHandler(function(name) note(name) end) "
        "layer:setKeyboardEnabled(true) layer:setKeyboardEnabled(true)");
    key(EventKeyboard::KeyCode::KEY_BACK, true);
    EXPECT_EQ(calls(), "") << "pressing sends nothing";
    key(EventKeyboard::KeyCode::KEY_BACK, false);
    key(EventKeyboard::KeyCode::KEY_MENU, false);
    EXPECT_EQ(calls(), "backClicked|menuClicked") << "one listener after enabling twice";
    run("layer:setKeyboardEnabled(false)");
    key(EventKeyboard::KeyCode::KEY_BACK, false);
    EXPECT_EQ(calls(), "");

    // The interval is set after enabling, and both calls must reach the device, which the two
    // checks below read back.
    run("layer:registerScriptAccelerateHandler(function(x, y, z, t) note(x, y, z, t) end) "
        "layer:setAccelerometerEnabled(true) layer:setAccelerometerInterval(0.5)");
    EXPECT_TRUE(StandInControl::isAccelerometerActive());
    EXPECT_DOUBLE_EQ(StandInControl::getAccelerometerInterval(), 0.5);
    // The four values differ, so arguments passed in the wrong order would show, and binary
    // floating point holds them exactly, so their text has no rounding in it.
    Acceleration sample;
    sample.x = 0.25;
    sample.y = -1;
    sample.z = 2;
    sample.timestamp = 3;
    EventAcceleration event(sample);
    m_dispatcher->dispatchEvent(&event);
    EXPECT_EQ(calls(), "0.25 -1 2 3");

    // Unregistering leaves the device on; disabling turns it off.
    run("layer:unregisterScriptAccelerateHandler()");
    // The same event is sent again; with the handler gone it must reach no Lua function, although
    // the accelerometer is still on.
    m_dispatcher->dispatchEvent(&event);
    EXPECT_EQ(calls(), "");
    EXPECT_TRUE(StandInControl::isAccelerometerActive());
    run("layer:setAccelerometerEnabled(false)");
    EXPECT_FALSE(StandInControl::isAccelerometerActive());
}

// The input state lives in the layer's user object, a slot that other code may already have
// filled. In that case the setters log a message and store nothing, and no listener is made.
TEST_F(LuaLayerManualTest, AUserObjectOfAnotherKindIsLeftAlone)
{
    Node* other = Node::create();
    // This must come before the first input call, which would otherwise put the layer's own
    // dictionary there.
    m_layer->setUserObject(other);
    test::LogCapture log;
    run("layer:registerScriptTouchHandler(function() note('touched') return true end) "
        "layer:setTouchEnabled(true) layer:setKeyboardEnabled(true) layer:setTouchMode(0)");
    EXPECT_EQ(m_layer->getUserObject(), other);
    EXPECT_NE(log.text().find("the layer's user object is not its input state"), std::string::npos);
    EXPECT_EQ(outcome("return select('#', layer:isTouchEnabled())"), "0");
    touch(EventTouch::EventCode::BEGAN);
    touch(EventTouch::EventCode::ENDED);
    EXPECT_EQ(calls(), "") << "no listener was made";
    // The Lua function is kept by ScriptHandlerMgr and not in the layer's dictionary, so it is
    // registered even though no touch can reach it.
    EXPECT_NE(ScriptHandlerMgr::getInstance()->getObjectHandler(m_layer, HandlerType::TOUCHES), 0);
}

// Two ways of counting meet in these texts. The "wrong number" messages leave out the layer
// itself, while "argument #n" counts it as #1, so the 1 in registerScriptTouchHandler(print, 1) is
// argument #3. Calls written with a dot pass the receiver by hand, which is how nil or 5 gets into
// that place.
TEST_F(LuaLayerManualTest, ErrorTextsAreExact)
{
    const struct
    {
        const char* code;
        const char* message;
    } rows[] = {
        {"layer:registerScriptTouchHandler(print, false, 0, true, 5)",
         "gx.Layer:registerScriptTouchHandler has wrong number of arguments: 5, was expecting 1\n"},
        {"layer:registerScriptTouchHandler()",
         "gx.Layer:registerScriptTouchHandler has wrong number of arguments: 0, was expecting 1\n"},
        {"layer:registerScriptTouchHandler(print, 1)", "error in function 'tolua_gx_Layer_registerScriptTouchHandler'"
                                                       ".\n     argument #3 is 'number'; 'boolean' expected.\n"},
        {"layer:registerScriptTouchHandler(print, true, 'x')",
         "error in function 'tolua_gx_Layer_registerScriptTouchHandler'.\n     argument #4 is 'string'; 'number' "
         "expected.\n"},
        {"layer:registerScriptTouchHandler({})", "error in function 'tolua_gx_Layer_registerScriptTouchHandler'.\n  "
                                                 "   argument #2 is 'table'; '[not function]' expected.\n"},
        {"gx.Layer.registerScriptTouchHandler(nil, print)",
         "invalid 'self' in function 'tolua_gx_Layer_registerScriptTouchHandler'\n"},
        {"layer:unregisterScriptTouchHandler(1)",
         "gx.Layer:unregisterScriptTouchHandler has wrong number of arguments: 1, was expecting 0\n"},
        {"layer:registerScriptKeypadHandler(1)", "error in function 'tolua_gx_Layer_registerScriptKeypadHandler'.\n  "
                                                 "   argument #2 is 'number'; '[not function]' expected.\n"},
        {"layer:unregisterScriptKeypadHandler(1)",
         "gx.Layer:unregisterScriptKeypadHandler has wrong number of arguments: 1, was expecting 0\n"},
        {"layer:registerScriptAccelerateHandler()",
         "gx.Layer:registerScriptAccelerateHandler has wrong number of arguments: 0, was expecting 1\n"},
        {"gx.Layer.unregisterScriptAccelerateHandler(nil)",
         "invalid 'self' in function 'tolua_gx_Layer_unregisterScriptAccelerateHandler'\n"},
        {"layer:setTouchEnabled()", "gx.Layer:setTouchEnabled has wrong number of arguments: 0, was expecting 1\n"},
        {"layer:setTouchEnabled(1)", "error in function 'lua_gx_Layer_setTouchEnabled'.\n     argument #2 is "
                                     "'number'; 'boolean' expected.\n"},
        {"layer:isTouchEnabled(1)", "gx.Layer:isTouchEnabled has wrong number of arguments: 1, was expecting 0\n"},
        {"layer:setTouchMode('one')", "error in function 'lua_gx_Layer_setTouchMode'.\n     argument #2 is 'string'; "
                                      "'number' expected.\n"},
        {"gx.Layer.setTouchMode(nil, 1)", "invalid 'self' in function 'lua_gx_Layer_setTouchMode'\n"},
        {"layer.getTouchMode(5)", "error in function 'lua_gx_Layer_getTouchMode'.\n     argument #1 is 'number'; "
                                  "'gx.Layer' expected.\n"},
        {"layer:setSwallowsTouches()",
         "gx.Layer:setSwallowsTouches has wrong number of arguments: 0, was expecting 1\n"},
        {"layer:isSwallowsTouches(true)",
         "gx.Layer:isSwallowsTouches has wrong number of arguments: 1, was expecting 0\n"},
        {"layer:setKeyboardEnabled('yes')", "error in function 'lua_gx_Layer_setKeyboardEnabled'.\n     argument #2 "
                                            "is 'string'; 'boolean' expected.\n"},
        {"layer:isKeyboardEnabled(1)",
         "gx.Layer:isKeyboardEnabled has wrong number of arguments: 1, was expecting 0\n"},
        {"layer:setAccelerometerEnabled(true, 1)",
         "gx.Layer:setAccelerometerEnabled has wrong number of arguments: 2, was expecting 1\n"},
        {"layer:isAccelerometerEnabled(1)",
         "gx.Layer:isAccelerometerEnabled has wrong number of arguments: 1, was expecting 0\n"},
        {"layer:setAccelerometerInterval({})", "error in function 'lua_gx_Layer_setAccelerometerInterval'.\n     "
                                               "argument #2 is 'table'; 'number' expected.\n"},
    };
    // The rows share one layer, so the check after the loop covers every failed call: a setter
    // that stored something before checking its arguments would leave a user object behind.
    for (const auto& row : rows)
        EXPECT_EQ(outcome(row.code), row.message) << row.code;
    // Nothing was stored by the failed calls.
    EXPECT_EQ(m_layer->getUserObject(), nullptr);
}

} // namespace
} // namespace gx
