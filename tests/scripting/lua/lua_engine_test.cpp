/*
 * Drives the Lua engine from the C++ side and compares what a script function receives, what
 * answer comes back and how long a function stays referenced. The fixture fills the Lua state with
 * a few classes and a recorder; tests put recorder functions under handler ids, hand them to the
 * script handler registry, a notification centre or an event record, trigger the engine and then
 * read the global text `calls`. The registry is a singleton keyed by object address and survives
 * an engine change, so handlers have to be removed with their object. Classes, recorder and
 * handler functions belong to one Lua state and must be set up again when the engine is replaced.
 */
#include "gx/scripting/lua/lua_engine.h"

#include "gx/base/script_engine_manager.h"
#include "gx/base/script_event.h"
#include "gx/events/acceleration.h"
#include "gx/events/event.h"
#include "gx/events/event_custom.h"
#include "gx/events/notification_centre.h"
#include "gx/events/touch.h"
#include "gx/scene/node.h"
#include "gx/scripting/lua-bindings/handwritten/lua_module_register.h"
#include "gx/scripting/lua/lua_script_handler_mgr.h"
#include "gx/scripting/lua/lua_stack.h"
#include "gx/scripting/lua/tolua_fix.h"
#include "tests/scripting/lua/lua_test_classes.h"
#include "tests/support/base/log_capture.h"

#include <lua.hpp>
#include <tolua++.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace gx {
namespace {

using test::CountingRef;
using test::LuaTestLabel;
using test::LuaTestNode;
using HandlerType = ScriptHandlerMgr::HandlerType;

// A node with a tag, the way a menu item reaches the engine; registered as gx.MenuItem.
class TaggedNode : public Node
{
public:
    explicit TaggedNode(int tag = 0) { setTag(tag); }
};

// Handlers record "<label>(<arguments>)" in the global text `calls`: objects as "<class>:<name>", numbers with
// ten significant digits (a float that passed through single precision shows it), tables in braces.
constexpr const char kRecorder[] = R"(
calls = ''
local function describe(v)
    local t = type(v)
    if t == 'userdata' then
        local name = v.getName and (':' .. v:getName()) or ''
        return tolua.type(v) .. name
    elseif t == 'table' then
        local parts = {}
        for i, x in ipairs(v) do parts[i] = describe(x) end
        return '{' .. table.concat(parts, ' ') .. '}'
    elseif t == 'number' then
        return string.format('%.10g', v)
    end
    return tostring(v)
end
function recorder(label, answer)
    return function(...)
        local parts = {}
        for i = 1, select('#', ...) do parts[i] = describe((select(i, ...))) end
        calls = calls .. label .. '(' .. table.concat(parts, ',') .. ')'
        return answer()
    end
end
)";

// The Lua engine installed as the script engine, with the test classes, the script handler class, a few real
// engine classes and the recorder.
class LuaEngineTest : public test::LuaClassTest
{
protected:
    LuaEngineTest() : test::LuaClassTest(registerLuaModules) {}

    void SetUp() override
    {
        // The base set-up has to come first, because it provides the state L that prepareState()
        // fills.
        test::LuaClassTest::SetUp();
        prepareState();
    }

    // Separate from SetUp() because a replaced engine brings a new state: a test that calls
    // installEngine() must call this again to get the classes and the recorder back and to refresh
    // m_engine.
    void prepareState()
    {
        // A null module name stands for the global table, and `gx` is opened inside it. The two
        // tolua_endmodule() calls further down pair with the two tolua_beginmodule() calls;
        // leaving one out would leave a table on the stack.
        tolua_module(L, nullptr, 0);
        tolua_beginmodule(L, nullptr);
        tolua_module(L, "gx", 0);
        tolua_beginmodule(L, "gx");
        // The base is gx.Ref, not gx.Node, so a script finds no getName on an item and the
        // recorder writes plain gx.MenuItem, without a name behind it.
        registerLuaClass<TaggedNode>(L, "gx.MenuItem", "MenuItem", "gx.Ref");
        registerLuaClass<Touch>(L, "gx.Touch", "Touch", "gx.Ref");
        registerLuaClass<Event>(L, "gx.Event", "Event", "gx.Ref");
        registerLuaClass<EventCustom>(L, "gx.EventCustom", "EventCustom", "gx.Event");
        tolua_endmodule(L);
        tolua_endmodule(L);
        // The chunk returns nothing, which run() reports as "nil". With another text the assertion
        // returns at once and m_engine is not assigned.
        ASSERT_EQ(run(kRecorder), "nil");
        m_engine = LuaEngine::getInstance();
    }

    // A recorder function under a fresh handler id; answer is a Lua expression list.
    int recorder(const std::string& label, const std::string& answer)
    {
        // The answer is wrapped in a function so that it is evaluated at call time, after the
        // arguments have been noted. An answer such as dropControl() therefore acts in the middle
        // of the running handler.
        const std::string code = "return recorder('" + label + "', function() return " + answer + " end)";
        EXPECT_EQ(luaL_loadstring(L, code.c_str()), 0);
        EXPECT_EQ(lua_pcall(L, 0, 1, 0), 0);
        // The id keeps the function referenced in the Lua registry, so clearing the stack on the
        // next line does not free it. It stays callable until the id is removed.
        const int handler = toluafix_ref_function(L, -1, 0);
        lua_settop(L, 0);
        return handler;
    }

    // Reading does not clear the text; a test that checks step by step resets it with run("calls =
    // ''").
    std::string calls() { return run("return calls"); }

    LuaEngine* m_engine = nullptr;
};

// A sprite of a class no registration knows: pushed under the class its event names.
class UnregisteredSprite : public test::LuaTestSprite
{
public:
    using test::LuaTestSprite::LuaTestSprite;
};

// One table covers both ways into the engine: sendEvent() for whole event kinds and handleEvent()
// for single handler types. A row with an empty expected text checks that no function runs,
// although one is registered or its id is at hand.
TEST_F(LuaEngineTest, EventsCallTheRegisteredFunctionWithTheirArguments)
{
    ScriptHandlerMgr* registry = ScriptHandlerMgr::getInstance();
    LuaTestNode layer("layer");
    LuaTestNode cell("cell");
    LuaTestNode armature("armature");
    LuaTestNode bone("bone");
    UnregisteredSprite label("label");
    LuaTestLabel plainLabel("plain");
    TaggedNode item(7);
    Touch first;
    first.setTouchInfo(3, 10.0f, 20.0f);
    Touch second;
    second.setTouchInfo(4, 30.5f, 40.0f);
    const std::vector<Touch*> touches{&first, &second};
    const std::vector<Touch*> noTouches;
    Acceleration acceleration;
    // This value tells the two precisions apart. The nearest float is 1.000000119 in ten digits,
    // while the double prints as 1.0000001; the accelerometer event expects the first and the
    // acceleration listener the second.
    acceleration.x = 1.0000001;
    acceleration.y = -1.0;
    acceleration.z = 2.5;
    acceleration.timestamp = 3.0;
    Event event(Event::Type::TOUCH);
    EventCustom custom("custom");

    // Kind records, built once.
    int enter = kNodeOnEnter;
    // Event records point at these integers instead of holding the values, so the variables have
    // to live until the last row has been sent.
    int cleanup = kNodeOnCleanup;
    int unknownAction = 5;
    int negativeAction = -1;
    // Bits 0 and 5 make 1 + 32 = 33. Types 7 and 12 are called and both receive the whole mask;
    // type 8 is registered in the same row but stays silent, since bit 1 is clear.
    int mask = (1 << 0) | (1 << 5);
    // Seventy characters are more than the engine passes on as an event name. The row expects a
    // shorter text and a normal call, not a refusal.
    const std::string longName(70, 'n');
    float progress = 0.5f;

    struct Row
    {
        const char* what;
        // Null where the record carries the handler id itself or the event needs no object; the
        // removal at the end of the loop is then called with null too.
        void* object;                   // where the row's handlers are registered
        std::vector<HandlerType> types; // each gets a recorder labelled with its number
        const char* answer;
        // Builds the record inside the call and sends it before returning, so a record on the
        // lambda's stack lives long enough. In most rows the integer is the handler's answer
        // converted: true gives 1, nil gives 0 and 3 stays 3.
        std::function<int(int handler)> send; // handler: a recorder of its own, for records that carry the id
        const char* calls;
        int result;
    };
    // The record travels as an untyped pointer, so the compiler cannot check that it fits the
    // kind. A new row has to pair them correctly itself.
    auto kind = [this](ScriptEventType type, void* data) {
        ScriptEvent event{type, data};
        return m_engine->sendEvent(&event);
    };
    // Here the record is the same for all types: the object whose handler is looked up and an
    // untyped value whose meaning depends on the type.
    auto typed = [this](HandlerType type, Ref* object, void* value) {
        ObjectScriptData data(object, value);
        return m_engine->handleEvent(type, &data);
    };
    // Control handler types start at 7 and follow the mask bits: bit n belongs to type 7 + n, so 8
    // stands for bit 1 and 12 for bit 5.
    const HandlerType control0 = HandlerType::CONTROL_EVENT_FIRST;
    const auto control1 = static_cast<HandlerType>(8);
    const auto control5 = static_cast<HandlerType>(12);

    // The handleEvent rows take these records by address, which is why they stand outside the
    // lambdas. They in turn point at the touches and events above.
    ListenerAccelerationData accData{&acceleration, &event};
    ListenerKeyboardData keyData{5, &event};
    ListenerTouchData touchData{&first, &event};
    // With a null touch the row expects no call at all, rather than a call that passes nil to the
    // script.
    ListenerTouchData noTouch{nullptr, &event};
    ListenerTouchesData touchesData{{&first, &second}, &event};
    ListenerMouseData mouseData{&event};
    AssetsManagerScriptData percent(42);
    TableViewEventData noValue;
    TableViewEventData cellValue(static_cast<Ref*>(&cell));
    ArmatureMovementData movement{&armature, 1, "walk"};
    ArmatureFrameData frame{&bone, "hit", 2, 5};
    // The number in the outer record decides how its untyped pointer is read: a movement becomes
    // (node, 1, walk), a frame (bone, hit, 2, 5) and loading progress a single number. These rows
    // expect 0 although the handler answers 9, so the answer is not passed back.
    ArmatureScriptEventData moved{ArmatureScriptEventData::kMovementEvent, &movement};
    ArmatureScriptEventData framed{ArmatureScriptEventData::kFrameEvent, &frame};
    ArmatureScriptEventData loading{ArmatureScriptEventData::kAsyncLoadProgress, &progress};
    // The number 7 is none of the three kinds above. The pointer could not be read with certainty,
    // so the handler must not run, even though the data behind it is valid.
    ArmatureScriptEventData strange{7, &progress};

    const Row rows[] = {
        // Kinds 0-12.
        {"node enter", &item, {HandlerType::NODE}, "nil",
         [&](int) { NodeEventData d{&item, &enter}; return kind(kNodeEvent, &d); }, "0(enter)", 0},
        {"node cleanup answers", &item, {HandlerType::NODE}, "3",
         [&](int) { NodeEventData d{&item, &cleanup}; return kind(kNodeEvent, &d); }, "0(cleanup)", 3},
        {"node action code 5", &item, {HandlerType::NODE}, "1",
         [&](int) { NodeEventData d{&item, &unknownAction}; return kind(kNodeEvent, &d); }, "", 0},
        {"node action code -1", &item, {HandlerType::NODE}, "1",
         [&](int) { NodeEventData d{&item, &negativeAction}; return kind(kNodeEvent, &d); }, "", 0},
        {"node without action", &item, {HandlerType::NODE}, "1",
         [&](int) { NodeEventData d{&item, nullptr}; return kind(kNodeEvent, &d); }, "", 0},
        {"menu click", &item, {HandlerType::MENU_CLICKED}, "2",
         [&](int) { ObjectScriptData d(&item); return kind(kMenuClickedEvent, &d); }, "1(7,gx.MenuItem)", 2},
        {"menu click on no node", &layer, {HandlerType::MENU_CLICKED}, "2",
         [&](int) { ObjectScriptData d(&layer); return kind(kMenuClickedEvent, &d); }, "", 0},
        {"call-func with target", &layer, {HandlerType::CALLFUNC}, "nil",
         [&](int) { ObjectScriptData d(&layer, &item); return kind(kCallFuncEvent, &d); }, "2(gx.MenuItem)", 0},
        {"call-func without target", &layer, {HandlerType::CALLFUNC}, "nil",
         [&](int) { ObjectScriptData d(&layer); return kind(kCallFuncEvent, &d); }, "2()", 0},
        {"schedule tick", nullptr, {}, "5",
         [&](int h) { ScheduleEventData d{h, 0.25f, nullptr}; return kind(kScheduleEvent, &d); }, "own(0.25)", 5},
        {"tick of handler 0", nullptr, {}, "5",
         [&](int) { ScheduleEventData d{0, 0.25f, nullptr}; return kind(kScheduleEvent, &d); }, "", 0},
        {"touch began claimed", &layer, {HandlerType::TOUCHES}, "true",
         [&](int) { LayerTouchScriptData d{kLayerTouchBegan, &layer, &first, &event}; return kind(kTouchEvent, &d); },
         "4(began,10,20)", 1},
        {"touch began not claimed", &layer, {HandlerType::TOUCHES}, "nil",
         [&](int) { LayerTouchScriptData d{kLayerTouchBegan, &layer, &first, &event}; return kind(kTouchEvent, &d); },
         "4(began,10,20)", 0},
        {"touch phase 4", &layer, {HandlerType::TOUCHES}, "true",
         [&](int) { LayerTouchScriptData d{4, &layer, &first, &event}; return kind(kTouchEvent, &d); }, "", 0},
        {"touch without touch", &layer, {HandlerType::TOUCHES}, "true",
         [&](int) { LayerTouchScriptData d{0, &layer, nullptr, &event}; return kind(kTouchEvent, &d); }, "", 0},
        {"two touches", &layer, {HandlerType::TOUCHES}, "1",
         [&](int) {
             // Touches are flattened into one table, x, y and id for each in list order: id 3 at
             // (10, 20) and id 4 at (30.5, 40) become {10 20 3 30.5 40 4}.
             LayerTouchesScriptData d{kLayerTouchMoved, &layer, touches, &event};
             return kind(kTouchesEvent, &d);
         },
         "4(moved,{10 20 3 30.5 40 4})", 1},
        {"no touches", &layer, {HandlerType::TOUCHES}, "1",
         [&](int) {
             // An empty list ends the event before the script is reached; the handler does not get
             // an empty table, and the result stays 0.
             LayerTouchesScriptData d{kLayerTouchMoved, &layer, noTouches, &event};
             return kind(kTouchesEvent, &d);
         },
         "", 0},
        {"back key", &layer, {HandlerType::KEYPAD}, "nil",
         [&](int) { LayerKeypadScriptData d{6, &layer}; return kind(kKeypadEvent, &d); }, "5(backClicked)", 0},
        {"menu key", &layer, {HandlerType::KEYPAD}, "nil",
         [&](int) { LayerKeypadScriptData d{18, &layer}; return kind(kKeypadEvent, &d); }, "5(menuClicked)", 0},
        {"other key", &layer, {HandlerType::KEYPAD}, "nil",
         [&](int) { LayerKeypadScriptData d{7, &layer}; return kind(kKeypadEvent, &d); }, "", 0},
        {"accelerometer in single precision", &layer, {HandlerType::ACCELEROMETER}, "nil",
         [&](int) { ObjectScriptData d(&layer, &acceleration); return kind(kAccelerometerEvent, &d); },
         "6(1.000000119,-1,2.5,3)", 0},
        {"accelerometer without sample", &layer, {HandlerType::ACCELEROMETER}, "nil",
         [&](int) { ObjectScriptData d(&layer); return kind(kAccelerometerEvent, &d); }, "", 0},
        {"control bits 0 and 5", &layer, {control0, control1, control5}, "4",
         [&](int) { ObjectScriptData d(&layer, &mask); return kind(kControlEvent, &d); },
         "7(gx.Node:layer,33)12(gx.Node:layer,33)", 4},
        {"common event, source of its own class", nullptr, {}, "1",
         [&](int h) { CommonScriptData d(h, "done", &layer, ""); return kind(kCommonEvent, &d); },
         "own(done,gx.Node:layer)", 1},
        {"common event, unregistered source", nullptr, {}, "1",
         [&](int h) { CommonScriptData d(h, "done", &label, "gx.Sprite"); return kind(kCommonEvent, &d); },
         "own(done,gx.Sprite:sprite label)", 1},
        {"common event, unregistered source without class", nullptr, {}, "1",
         [&](int h) { CommonScriptData d(h, "done", &plainLabel, nullptr); return kind(kCommonEvent, &d); },
         "own(done,gx.Ref)", 1},
        {"common event, long name cut", nullptr, {}, "1",
         [&](int h) { CommonScriptData d(h, longName.c_str()); return kind(kCommonEvent, &d); },
         "own(nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn)", 1},
        {"common event of handler 0", nullptr, {}, "1",
         [&](int) { CommonScriptData d(0, "done"); return kind(kCommonEvent, &d); }, "", 0},
        {"component", &layer, {HandlerType::NODE}, "1",
         [&](int) { ObjectScriptData d(&layer, &enter); return kind(kComponentEvent, &d); }, "", 0},
        {"restart", nullptr, {}, "1", [&](int) { return kind(kRestartGame, nullptr); }, "", 0},
        {"action", &layer, {HandlerType::NODE}, "1",
         [&](int) { ActionEventData d{nullptr, &enter, nullptr}; return kind(kScriptActionEvent, &d); }, "", 0},
        {"null event", &item, {HandlerType::NODE}, "1", [&](int) { return m_engine->sendEvent(nullptr); }, "", 0},
        {"node event without record", &item, {HandlerType::NODE}, "1",
         [&](int) { return kind(kNodeEvent, nullptr); }, "", 0},
        {"node event without node", &item, {HandlerType::NODE}, "1",
         [&](int) { NodeEventData d{nullptr, &enter}; return kind(kNodeEvent, &d); }, "", 0},

        // Handler types through handleEvent.
        {"scroll", &layer, {HandlerType::SCROLLVIEW_SCROLL}, "1",
         [&](int) { return typed(HandlerType::SCROLLVIEW_SCROLL, &layer, &noValue); }, "21(gx.Node:layer)", 1},
        {"cell touched", &layer, {HandlerType::TABLECELL_TOUCHED}, "1",
         [&](int) { return typed(HandlerType::TABLECELL_TOUCHED, &layer, &cellValue); },
         "23(gx.Node:layer,gx.Node:cell)", 1},
        {"cell touched without cell", &layer, {HandlerType::TABLECELL_TOUCHED}, "1",
         [&](int) { return typed(HandlerType::TABLECELL_TOUCHED, &layer, &noValue); }, "", 0},
        {"update progress", &layer, {HandlerType::ASSETSMANAGER_PROGRESS}, "1",
         [&](int) { return typed(HandlerType::ASSETSMANAGER_PROGRESS, &layer, &percent); }, "31(42)", 1},
        {"update success", &layer, {HandlerType::ASSETSMANAGER_SUCCESS}, "1",
         [&](int) { return typed(HandlerType::ASSETSMANAGER_SUCCESS, &layer, &percent); }, "32()", 1},
        {"armature movement", &layer, {HandlerType::ARMATURE_EVENT}, "9",
         [&](int) { return typed(HandlerType::ARMATURE_EVENT, &layer, &moved); },
         "35(gx.Node:armature,1,walk)", 0},
        {"armature frame", &layer, {HandlerType::ARMATURE_EVENT}, "9",
         [&](int) { return typed(HandlerType::ARMATURE_EVENT, &layer, &framed); }, "35(gx.Node:bone,hit,2,5)", 0},
        {"armature loading", &layer, {HandlerType::ARMATURE_EVENT}, "9",
         [&](int) { return typed(HandlerType::ARMATURE_EVENT, &layer, &loading); }, "35(0.5)", 0},
        {"armature event of no kind", &layer, {HandlerType::ARMATURE_EVENT}, "9",
         [&](int) { return typed(HandlerType::ARMATURE_EVENT, &layer, &strange); }, "", 0},
        {"acceleration listener in double precision", &layer, {HandlerType::EVENT_ACC}, "1",
         [&](int) { return typed(HandlerType::EVENT_ACC, &layer, &accData); }, "36(gx.Event,1.0000001,-1,2.5,3)", 1},
        {"custom listener", &layer, {HandlerType::EVENT_CUSTOM}, "1",
         [&](int) { return typed(HandlerType::EVENT_CUSTOM, &layer, &custom); }, "37(gx.EventCustom)", 1},
        {"key pressed", &layer, {HandlerType::EVENT_KEYBOARD_PRESSED}, "1",
         [&](int) { return typed(HandlerType::EVENT_KEYBOARD_PRESSED, &layer, &keyData); }, "38(5,gx.Event)", 1},
        {"touch listener began", &layer, {HandlerType::EVENT_TOUCH_BEGAN}, "true",
         [&](int) { return typed(HandlerType::EVENT_TOUCH_BEGAN, &layer, &touchData); }, "40(gx.Touch,gx.Event)", 1},
        {"touch listener without touch", &layer, {HandlerType::EVENT_TOUCH_BEGAN}, "true",
         [&](int) { return typed(HandlerType::EVENT_TOUCH_BEGAN, &layer, &noTouch); }, "", 0},
        {"touches listener", &layer, {HandlerType::EVENT_TOUCHES_ENDED}, "1",
         [&](int) { return typed(HandlerType::EVENT_TOUCHES_ENDED, &layer, &touchesData); },
         "46({gx.Touch gx.Touch},gx.Event)", 1},
        {"mouse listener", &layer, {HandlerType::EVENT_MOUSE_DOWN}, "1",
         [&](int) { return typed(HandlerType::EVENT_MOUSE_DOWN, &layer, &mouseData); }, "48(gx.Event)", 1},
        {"type 29 through handleEvent", &layer, {HandlerType::TABLEVIEW_NUMS_OF_CELLS}, "1",
         [&](int) { return typed(HandlerType::TABLEVIEW_NUMS_OF_CELLS, &layer, &noValue); }, "", 0},
        {"type 57", &layer, {HandlerType::EVENT_FOCUS}, "1",
         [&](int) { return typed(HandlerType::EVENT_FOCUS, &layer, &noValue); }, "", 0},
        {"handleEvent without record", &layer, {HandlerType::EVENT_CUSTOM}, "1",
         [&](int) { return m_engine->handleEvent(HandlerType::EVENT_CUSTOM, nullptr); }, "", 0},
        {"handleEvent without value", &layer, {HandlerType::EVENT_CUSTOM}, "1",
         [&](int) { return typed(HandlerType::EVENT_CUSTOM, &layer, nullptr); }, "", 0},
        {"handleEvent without object", &layer, {HandlerType::EVENT_CUSTOM}, "1",
         [&](int) { return typed(HandlerType::EVENT_CUSTOM, nullptr, &custom); }, "", 0},
    };

    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        run("calls = ''");
        // The label is the number of the type, so the expected text also proves which type was
        // looked up: 23(...) comes from the TABLECELL_TOUCHED recorder.
        for (HandlerType type : row.types)
            registry->addObjectHandler(row.object, recorder(std::to_string(static_cast<int>(type)), row.answer), type);
        // An `own` recorder is made for each row, but its id reaches the engine just where the
        // record carries one. In the other rows, `own(` in the text would mean that a wrong
        // function was called.
        EXPECT_EQ(row.send(recorder("own", row.answer)), row.result);
        // Ignored events count here as well: an early exit that left one slot behind would make
        // the state's stack grow with each such event.
        EXPECT_EQ(lua_gettop(L), 0);
        EXPECT_EQ(calls(), row.calls);
        // Rows share objects such as `layer`, so a handler left registered could answer a later
        // row's event and add its text there.
        registry->removeObjectAllHandlers(row.object);
    }
}

// A data source has to give back Lua values, such as a size of two numbers, not one integer.
// handleEventWithResult() therefore shows the handler's results to a callback while they are on
// the stack; its own result is 1 when they were delivered, and 0 when nothing was called or the
// handler failed.
TEST_F(LuaEngineTest, TableViewDataSourceCallsHandTheirResultsToTheCallback)
{
    ScriptHandlerMgr* registry = ScriptHandlerMgr::getInstance();
    LuaTestNode table("table");
    std::ptrdiff_t index = 3;
    TableViewEventData atIndex(&index);
    // A record without a value: the count of cells needs no index and is still asked for, whereas
    // the size of a cell cannot be and its handler is not called.
    TableViewEventData noIndex;

    const struct
    {
        const char* what;
        HandlerType type;
        TableViewEventData* value;
        // How many results the caller wants. It trims the answer: 'cell', 'more' with 1 delivers
        // just cell. With 0 the handler is not called.
        int numResults;
        const char* answer;
        const char* calls;
        const char* results;
        int result;
    } rows[] = {
        {"cell size", HandlerType::TABLECELL_SIZE_FOR_INDEX, &atIndex, 2, "20, 30", "27(gx.Node:table,3)", "20 30", 1},
        {"cell", HandlerType::TABLECELL_AT_INDEX, &atIndex, 1, "'cell', 'more'", "28(gx.Node:table,3)", "cell", 1},
        {"count", HandlerType::TABLEVIEW_NUMS_OF_CELLS, &noIndex, 1, "12", "29(gx.Node:table)", "12", 1},
        {"cell size without index", HandlerType::TABLECELL_SIZE_FOR_INDEX, &noIndex, 2, "20, 30", "", "", 0},
        {"no result asked", HandlerType::TABLECELL_AT_INDEX, &atIndex, 0, "1", "", "", 0},
        {"type 23", HandlerType::TABLECELL_TOUCHED, &atIndex, 1, "1", "", "", 0},
        {"failing handler", HandlerType::TABLEVIEW_NUMS_OF_CELLS, &noIndex, 1, "error('no')", "29(gx.Node:table)", "",
         0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        run("calls = ''");
        registry->addObjectHandler(&table, recorder(std::to_string(static_cast<int>(row.type)), row.answer), row.type);
        std::string results;
        ObjectScriptData data(&table, row.value);
        const int result =
            m_engine->handleEventWithResult(row.type, &data, row.numResults, [&](lua_State* state, int count) {
                // The results are the topmost `count` slots, so running from -count to -1 keeps
                // the handler's order: for 20, 30 that is slot -2, then -1. The text is copied
                // here because the values are off the stack once the engine returns.
                for (int i = -count; i < 0; ++i)
                    results += std::string(results.empty() ? "" : " ") + lua_tostring(state, i);
            });
        EXPECT_EQ(result, row.result);
        EXPECT_EQ(results, row.results);
        // The failing handler appears in this text too, because the recorder notes the call before
        // it evaluates error('no').
        EXPECT_EQ(calls(), row.calls);
        EXPECT_EQ(lua_gettop(L), 0);
        registry->removeObjectAllHandlers(&table);
    }
}

// A binding that sends an event while its own Lua call runs (a script removing a node makes it exit) must find
// its stack slots afterwards.
int sendEnterKeepingASlot(lua_State* L)
{
    auto* node = static_cast<Node*>(tolua_tousertype(L, 1, nullptr));
    // Lands in slot 2 of this call, above the node in slot 1, and is what the event must not
    // disturb.
    lua_pushstring(L, "kept"); // stack: node, "kept"
    ScriptEngineManager::sendNodeEvent(node, kNodeOnEnter);
    // Reads the slot by its absolute index. If the engine emptied the stack after the event
    // instead of going back to the height it found, slot 2 would no longer hold the string.
    lua_pushvalue(L, 2);
    return 1;
}

// Handlers may run nested in another Lua call, where the stack is not empty to begin with. The
// height of 0 that other tests check is then the wrong target; what counts is the height before
// the event.
TEST_F(LuaEngineTest, AnEventSentFromInsideALuaCallLeavesTheCallersStack)
{
    TaggedNode item;
    pushAs("item", &item, "gx.MenuItem");
    lua_register(L, "sendEnter", sendEnterKeepingASlot);
    ScriptHandlerMgr::getInstance()->addObjectHandler(&item, recorder("0", "1"), HandlerType::NODE);

    // The comparison is made in Lua and comes back as an integer: 1 if the slot survived, 0 if it
    // did not.
    EXPECT_EQ(m_engine->executeString("return sendEnter(item) == 'kept' and 1 or 0"), 1);
    EXPECT_EQ(calls(), "0(enter)");
}

// The Lua function below takes nothing from its arguments, so the object to release reaches it
// through this variable. It must be set before the event is sent.
Ref* s_droppedControl = nullptr;

int dropControl(lua_State*)
{
    // Gives up the reference made by `new` while the engine is still working through the mask.
    // Unless the engine holds the control itself, it is destroyed here.
    s_droppedControl->release();
    return 0;
}

// One control event can call several handlers, and the first may drop the last outside reference.
// The engine has to keep the object alive until the remaining handlers have run, or the second
// would be given a dead control.
TEST_F(LuaEngineTest, AControlDroppedByItsFirstHandlerReachesTheNextOneAlive)
{
    // The single reference made here is the one dropControl() releases, so the test must not
    // release the control again at its end.
    auto* control = new LuaTestNode("control");
    s_droppedControl = control;
    lua_register(L, "dropControl", dropControl);
    ScriptHandlerMgr* registry = ScriptHandlerMgr::getInstance();
    registry->addObjectHandler(control, recorder("7", "dropControl()"), HandlerType::CONTROL_EVENT_FIRST);
    registry->addObjectHandler(control, recorder("8", "1"), static_cast<HandlerType>(8));

    // 3 is 1 + 2: bits 0 and 1 select types 7 and 8, called in that order.
    int mask = 3;
    ObjectScriptData data(control, &mask);
    ScriptEvent event{kControlEvent, &data};
    // The first handler answers with no value, because dropControl() returns none; the expected 1
    // is the second handler's answer.
    EXPECT_EQ(m_engine->sendEvent(&event), 1);
    EXPECT_EQ(calls(), "7(gx.Node:control,3)8(gx.Node:control,3)");
    // One death, and already by this point: the engine's temporary hold was given back and not
    // kept beyond the event.
    EXPECT_EQ(CountingRef::deaths(), std::vector<std::string>{"control"});
}

TEST_F(LuaEngineTest, RegistryKeepsOneHandlerPerTypeAndReleasesWhatItDrops)
{
    ScriptHandlerMgr* registry = ScriptHandlerMgr::getInstance();
    // Plain integers can stand for objects, because the registry uses the address as a key and
    // does not need the object behind it.
    int a = 0, b = 0, c = 0, d = 0;

    // A second registration of a type releases the first function.
    const int first = recorder("first", "1");
    const int second = recorder("second", "1");
    registry->addObjectHandler(&a, first, HandlerType::NODE);
    registry->addObjectHandler(&a, second, HandlerType::NODE);
    // A different type on the same object leaves the NODE pair alone; replacement depends on
    // object and type together.
    registry->addObjectHandler(&a, recorder("touch", "1"), HandlerType::TOUCHES);
    EXPECT_EQ(registry->getObjectHandler(&a, HandlerType::NODE), second);
    EXPECT_FALSE(holdsFunction(first));
    EXPECT_TRUE(holdsFunction(second));
    // 0 is the answer for "no handler", both for a type that was not registered and for a null
    // object, so it cannot be a valid id.
    EXPECT_EQ(registry->getObjectHandler(&a, HandlerType::KEYPAD), 0);
    EXPECT_EQ(registry->getObjectHandler(nullptr, HandlerType::NODE), 0);

    // Custom types: the next after the last pair, never below 10000 + the number of pairs.
    EXPECT_EQ(registry->addCustomHandler(&b, recorder("b0", "1")), HandlerType::EVENT_CUSTOM_BEGAN);
    EXPECT_EQ(static_cast<int>(registry->addCustomHandler(&b, recorder("b1", "1"))), 10001);
    registry->addObjectHandler(&c, recorder("c", "1"), HandlerType::NODE);
    // The NODE pair has type 0, so the next type after it would be 1. The lower bound of 10000
    // plus one pair lifts that to 10001, and 10000 itself is skipped.
    EXPECT_EQ(static_cast<int>(registry->addCustomHandler(&c, recorder("c0", "1"))), 10001);
    registry->addCustomHandler(&d, recorder("d0", "1"));
    registry->addCustomHandler(&d, recorder("d1", "1"));
    registry->removeObjectHandler(&d, HandlerType::EVENT_CUSTOM_BEGAN);
    // Removing the first of 10000 and 10001 leaves one pair. The bound alone would give 10001
    // again and replace d1's function; the last type plus one gives 10002, which is free.
    EXPECT_EQ(static_cast<int>(registry->addCustomHandler(&d, recorder("d2", "1"))), 10002);

    // Dropping an object releases every function, custom ones too.
    const int custom = recorder("custom", "1");
    registry->addCustomHandler(&a, custom);
    registry->removeObjectAllHandlers(&a);
    EXPECT_FALSE(holdsFunction(second));
    EXPECT_FALSE(holdsFunction(custom));
    EXPECT_EQ(registry->getObjectHandler(&a, HandlerType::TOUCHES), 0);

    // The registry outlives the test, and these stack addresses may later belong to other objects,
    // which would then find foreign handlers under their own address.
    for (void* object : {&b, &c, &d})
        registry->removeObjectAllHandlers(object);
}

TEST_F(LuaEngineTest, RegistryRefusesProgrammingErrorsAndStaysIntact)
{
    ScriptHandlerMgr* registry = ScriptHandlerMgr::getInstance();
    int object = 0;
    const int node = recorder("node", "1");
    registry->addObjectHandler(&object, node, HandlerType::NODE);
    // Filling 10001 to 11000 takes 1000 registrations, each with its own function. With the NODE
    // pair the object then holds 1001 pairs, and the next custom type would be 11001, past the end
    // of the range.
    int lastCustom = 0;
    // The node pair counts as one: custom types run from 10001 to the end of the range.
    for (int expected = 10001; expected <= 11000; ++expected) {
        lastCustom = recorder("custom", "1");
        ASSERT_EQ(static_cast<int>(registry->addCustomHandler(&object, lastCustom)), expected);
    }

    // Capturing starts after the valid registrations, so the text searched below comes from the
    // refused ones.
    test::LogCapture log;
    const int refused = recorder("refused", "1");
    // A refusal is answered with -1, which lies outside the custom range and cannot be mistaken
    // for a new type. The full range and the null object on the next line give the same answer.
    EXPECT_EQ(static_cast<int>(registry->addCustomHandler(&object, refused)), -1);
    EXPECT_EQ(static_cast<int>(registry->addCustomHandler(nullptr, refused)), -1);
    // A hand-made registration in the custom range would release a custom pair's function.
    registry->addObjectHandler(&object, refused, static_cast<HandlerType>(11000));
    registry->addObjectHandler(&object, refused, static_cast<HandlerType>(-3));
    const std::string text = log.text();
    // The searched texts are the checked conditions as they appear in the log, so rewording a
    // condition in the registry means changing these strings as well.
    EXPECT_NE(text.find("HandlerType::EVENT_CUSTOM_BEGAN <= handlerType && handlerType <= "
                        "HandlerType::EVENT_CUSTOM_ENDED"),
              std::string::npos);
    EXPECT_NE(text.find("nullptr != object"), std::string::npos);
    EXPECT_NE(text.find("0 <= handlerType && handlerType < HandlerType::EVENT_CUSTOM_BEGAN"), std::string::npos);

    // The pairs made before the refusals are unchanged, the earliest as well as the last one at
    // 11000, which the hand-made registration aimed at.
    EXPECT_EQ(registry->getObjectHandler(&object, HandlerType::NODE), node);
    EXPECT_TRUE(holdsFunction(lastCustom));
    EXPECT_TRUE(holdsFunction(refused)) << "a refused id is the caller's to release";
    registry->removeObjectAllHandlers(&object);
    EXPECT_FALSE(holdsFunction(node));
    EXPECT_FALSE(holdsFunction(lastCustom));
}

// Checks the class as scripts see it: what its methods return, how a Lua number turns into a
// handler type, and the error text for wrong arguments.
TEST_F(LuaEngineTest, ScriptsUseTheRegistryThroughItsClass)
{
    TaggedNode item;
    pushAs("item", &item, "gx.MenuItem");
    ScriptHandlerMgr* registry = ScriptHandlerMgr::getInstance();

    EXPECT_EQ(run("mgr = ScriptHandlerMgr:getInstance() return tolua.type(mgr)"), "ScriptHandlerMgr");
    // The method returns the type it was given, here 0, and not the function's handler id.
    EXPECT_EQ(run("return mgr:registerScriptHandler(item, recorder('0', function() end), 0)"), "0");
    NodeEventData data{&item, nullptr};
    int action = kNodeOnExit;
    data.action = &action;
    ScriptEvent event{kNodeEvent, &data};
    m_engine->sendEvent(&event);
    EXPECT_EQ(calls(), "0(exit)");

    const int custom = recorder("custom", "1");
    registry->addCustomHandler(&item, custom);
    // Out-of-range types register nothing and never replace a custom pair.
    EXPECT_EQ(run("return mgr:registerScriptHandler(item, recorder('x', function() end), 10000)"), "10000");
    // 0/0 is NaN, which has no integer counterpart and whose printed form differs between
    // platforms. The test therefore checks just that a number comes back.
    EXPECT_EQ(run("return type(mgr:registerScriptHandler(item, recorder('x', function() end), 0/0))"), "number");
    EXPECT_TRUE(holdsFunction(custom));

    // Cut to an integer, 0.9 is type 0, so the NODE handler is removed, as the next check shows.
    // The returned value is still the 0.9 passed in.
    EXPECT_EQ(run("return mgr:unregisterScriptHandler(item, 0.9)"), "0.9");
    EXPECT_EQ(registry->getObjectHandler(&item, HandlerType::NODE), 0);
    // The object comes back with its class intact, and the custom pair goes too, although the
    // script named no type.
    EXPECT_EQ(run("return tolua.type(mgr:removeObjectAllHandlers(item))"), "gx.MenuItem");
    EXPECT_FALSE(holdsFunction(custom));

    // Argument numbers include the object before the colon as #1, so in
    // mgr:registerScriptHandler(item, 1, 0) the 1 is argument #3. The row that calls with a dot
    // puts the item in the place of the manager.
    const struct
    {
        const char* code;
        const char* message;
    } errors[] = {
        {"ScriptHandlerMgr.getInstance(1)",
         "error in function 'getInstance'.\n     argument #1 is 'number'; 'ScriptHandlerMgr' expected.\n"},
        {"mgr:registerScriptHandler(item, 1, 0)",
         "error in function 'registerScriptHandler'.\n     argument #3 is 'number'; '[not function]' expected.\n"},
        {"mgr:registerScriptHandler(item, print, 0, 1)",
         "error in function 'registerScriptHandler'.\n     argument #5 is 'number'; '[no object]' expected.\n"},
        {"mgr.registerScriptHandler(item, print, 0)",
         "error in function 'registerScriptHandler'.\n     argument #1 is 'gx.MenuItem'; 'ScriptHandlerMgr' "
         "expected.\n"},
        {"mgr:unregisterScriptHandler(item, 'x')",
         "error in function 'unregisterScriptHandler'.\n     argument #3 is 'string'; 'number' expected.\n"},
        {"mgr:removeObjectAllHandlers({})",
         "error in function 'removeObjectAllHandlers'.\n     argument #2 is 'table'; 'gx.Ref' expected.\n"},
    };
    for (const auto& error : errors) {
        const std::string message = run(error.code);
        // Lua puts the chunk and line before the message. Cutting after the first ": " makes the
        // comparison independent of where the code ran; a message without that prefix is compared
        // whole.
        const size_t position = message.find(": ");
        EXPECT_EQ(position == std::string::npos ? message : message.substr(position + 2), error.message)
            << error.code;
    }
}

// Since the registry is keyed by address, pairs that outlived their object would keep the
// functions referenced and could answer for a new object placed at the same address.
TEST_F(LuaEngineTest, ADeadObjectTakesItsFunctionsWithIt)
{
    auto* node = new LuaTestNode("node");
    pushAs("node", node, "gx.Node");
    ScriptHandlerMgr* registry = ScriptHandlerMgr::getInstance();
    ASSERT_EQ(run("ScriptHandlerMgr:getInstance():registerScriptHandler(node, recorder('0', function() end), 0)"),
              "nil");
    // The function got its id inside the binding when the script registered it, so the test has to
    // ask the registry for it.
    const int handler = registry->getObjectHandler(node, HandlerType::NODE);
    const int custom = recorder("custom", "1");
    registry->addCustomHandler(node, custom);
    ASSERT_TRUE(holdsFunction(handler));

    // Drops the reference made by `new` without removing any handler first; the two checks below
    // depend on the object's end alone.
    node->release();
    EXPECT_FALSE(holdsFunction(handler));
    EXPECT_FALSE(holdsFunction(custom));
}

TEST_F(LuaEngineTest, AReplacedEngineRegistersItsClassesAgainAndOldIdsCallNothing)
{
    EXPECT_EQ(m_engine->getScriptType(), 1);
    EXPECT_FALSE(m_engine->isCalledFromScript());
    // Outside a running script call there is no Lua code to take the assertion, so the engine
    // declines it and answers false.
    EXPECT_FALSE(m_engine->handleAssert("no call is running"));
    TaggedNode item;
    pushAs("item", &item, "gx.MenuItem");
    ASSERT_EQ(run("ScriptHandlerMgr:getInstance():registerScriptHandler(item, recorder('old', function() "
                  "return 1 end), 0) kept = 1"),
              "nil");
    ScriptHandlerMgr* registry = ScriptHandlerMgr::getInstance();
    const int oldHandler = registry->getObjectHandler(&item, HandlerType::NODE);
    ASSERT_NE(oldHandler, 0);

    installEngine();
    // The new state lacks gx.MenuItem and the recorder, and m_engine still refers to the engine
    // before the change, so this has to follow installEngine() directly.
    prepareState();
    // `kept` was set to 1 in the old state. Here it is nil, which converts to 0.
    EXPECT_EQ(m_engine->executeString("return kept"), 0) << "a new state";
    EXPECT_EQ(registry->getObjectHandler(&item, HandlerType::NODE), oldHandler) << "the registry survives";
    int enter = kNodeOnEnter;
    NodeEventData data{&item, &enter};
    ScriptEvent event{kNodeEvent, &data};
    // The registry still hands out the old id, but the new state holds no function under it. The
    // event ends with 0 and no call, without a Lua error.
    EXPECT_EQ(m_engine->sendEvent(&event), 0);
    EXPECT_EQ(calls(), "");
    EXPECT_EQ(lua_gettop(L), 0);

    // The class is there again, ids keep counting, and a new registration takes the old one's place.
    pushAs("item", &item, "gx.MenuItem");
    EXPECT_EQ(run("return ScriptHandlerMgr:getInstance():registerScriptHandler(item, recorder('new', function() "
                  "return 2 end), 0)"),
              "0");
    // Ids must go on rising across engines: if counting began again, an id kept from the old state
    // could name an unrelated function in the new one.
    EXPECT_GT(registry->getObjectHandler(&item, HandlerType::NODE), oldHandler);
    EXPECT_EQ(m_engine->sendEvent(&event), 2);
    EXPECT_EQ(calls(), "new(enter)");
}

TEST_F(LuaEngineTest, GlobalCallsAndConfiguration)
{
    // -1 reports that no global function of that name exists, which keeps this case apart from a
    // function that answers 0.
    EXPECT_EQ(m_engine->executeGlobalFunction("applicationScreenSizeChange", 640, 480), -1);
    m_engine->executeString("function applicationScreenSizeChange(w, h) return w - h end");
    // 640 - 480 = 160 also fixes the order of the arguments; swapped, the answer would be -160.
    EXPECT_EQ(m_engine->executeGlobalFunction("applicationScreenSizeChange", 640, 480), 160);
    EXPECT_EQ(lua_gettop(L), 0);

    EXPECT_FALSE(m_engine->parseConfig(1, "[]")) << "no __onParseConfig";
    // Lua itself treats 0 as true, so the first row shows that the engine's own conversion
    // decides: 0 and nil decline, 1 and true accept, and an error counts as declined.
    const struct
    {
        const char* answer;
        bool taken;
    } answers[] = {{"0", false}, {"nil", false}, {"1", true}, {"true", true}, {"error('bad')", false}};
    for (const auto& answer : answers) {
        // `seen` is assigned before the answer is evaluated, so the failing last row sets it too,
        // and the check after the loop reads that row's text.
        m_engine->executeString(
            (std::string("function __onParseConfig(kind, text) seen = kind .. text return ") + answer.answer + " end")
                .c_str());
        // Ten characters of JSON, a zero byte and an x make 12. The length is given because a
        // string built from the bare literal would end at the zero byte.
        EXPECT_EQ(m_engine->parseConfig(1, std::string("[{\"id\":1}]\0x", 12)), answer.taken) << answer.answer;
        EXPECT_EQ(lua_gettop(L), 0);
    }
    // Compared inside Lua, whose strings may contain zero bytes, so just a short word has to come
    // back. The leading 1 is the kind, joined to the text by the handler.
    EXPECT_EQ(run("return seen == '1[{\"id\":1}]\\0x' and 'whole' or seen"), "whole") << "the text, length and all";
}

TEST_F(LuaEngineTest, ReallocatedHandlersCallTheSameFunctionUnderTheirOwnId)
{
    const int handler = recorder("f", "6");
    // Makes a second id with its own hold on the same function. Removing the first id afterwards
    // must not end the second, which still answers 6.
    const int copy = m_engine->reallocateScriptHandler(handler);
    EXPECT_NE(copy, handler);
    m_engine->removeScriptHandler(handler);
    EXPECT_EQ(m_engine->executeScheduleHandler(copy, 1.0f, nullptr), 6);
    EXPECT_EQ(calls(), "f(1)");
    // The removed id no longer names a function, so there is nothing to copy, and -1 says so.
    EXPECT_EQ(m_engine->reallocateScriptHandler(handler), -1);
    EXPECT_EQ(lua_gettop(L), 0);
}

// Two observers wait for "ready", but the engine calls just the first one added and returns its
// answer: 7, not 8.
TEST_F(LuaEngineTest, NotificationsRunTheFirstObserversHandlerWithTheName)
{
    NotificationCentre centre;
    const int first = recorder("first", "7");
    const int second = recorder("second", "8");
    const int failing = recorder("failing", "error('notification handler broke')");
    centre.addObserver("ready", first);
    centre.addObserver("ready", second);
    centre.addObserver("other", second);
    centre.addObserver("broken", failing);

    // "read" and "ready " each differ from "ready" by one character, so these rows show that the
    // whole name has to match. Empty and null names find nothing and give 0.
    const struct
    {
        const char* name;
        int result;
        const char* calls;
    } rows[] = {
        {"ready", 7, "first(ready)"},
        {"other", 8, "second(other)"},
        {"unknown", 0, ""},
        {"", 0, ""},
        {"read", 0, ""},
        {"ready ", 0, ""},
        {nullptr, 0, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name ? row.name : "(null)");
        run("calls = ''");
        EXPECT_EQ(m_engine->executeNotification(&centre, row.name), row.result);
        EXPECT_EQ(calls(), row.calls);
        EXPECT_EQ(lua_gettop(L), 0);
    }
    run("calls = ''");
    // A missing centre is treated like an unknown name: no call and a result of 0.
    EXPECT_EQ(m_engine->executeNotification(nullptr, "ready"), 0);
    EXPECT_EQ(calls(), "");

    // The lookup changes nothing; removing the first observer lets the next of the name answer.
    EXPECT_EQ(centre.findScriptHandlerByName("ready"), first);
    EXPECT_EQ(centre.findScriptHandlerByName("ready"), first);
    // Removal takes the name and the id together, so the observers of other names are not
    // affected.
    centre.removeObserver("ready", first);
    EXPECT_EQ(centre.findScriptHandlerByName("ready"), second);
    EXPECT_EQ(NotificationCentre().findScriptHandlerByName("ready"), 0);

    // A failing handler is the author's visible error, not the process's end.
    test::LogCapture log;
    run("calls = ''");
    // A failed handler gives 0, the same result as a name without observer; the log text checked
    // below is what tells the two apart.
    EXPECT_EQ(m_engine->executeNotification(&centre, "broken"), 0);
    EXPECT_EQ(calls(), "failing(broken)");
    EXPECT_NE(log.text().find("notification handler broke"), std::string::npos) << log.text();
    EXPECT_EQ(lua_gettop(L), 0);
}

} // namespace
} // namespace gx
