// The generated module gxui: registration, every misuse text, dynamic classes of results, lifetime of new objects,
// virtual against direct calls, and the conversions that reach the widgets.
#include "gx/scripting/lua-bindings/generated/lua_gx_auto.h"
#include "gx/scripting/lua-bindings/generated/lua_gxui_auto.h"

#include "gx/base/autorelease_pool.h"
#include "gx/scripting/lua-bindings/runtime/binding_runtime.h"
#include "gx/scripting/lua/lua_basic_conversions.h"
#include "gx/scripting/lua/lua_types.h"
#include "gx/ui/button.h"
#include "gx/ui/layout.h"
#include "gx/ui/layout_parameter.h"
#include "gx/ui/list_view.h"
#include "gx/ui/text.h"
#include "tests/scripting/lua-bindings/binding_manifest_checks.h"
#include "tests/scripting/lua-bindings/lua_binding_test.h"
#include "tests/support/base/log_capture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <typeinfo>
#include <vector>

namespace gx {
namespace {

// Both members are borrowed C strings. A text built from a temporary std::string is still valid in
// a row, because the temporary lives until the end of the full expression, and that includes the
// whole expectRows call.
struct Row
{
    // The snippet is run as a chunk and has to return one value if its result is to be compared.
    const char* snippet;
    // Results and error texts are compared through the same string, so a row can expect either:
    // "2" for a returned number, or the full message including its trailing space and newline.
    const char* expected;
};

// An initialised, autoreleased instance of a test subclass.
template <class T>
T* made()
{
    // T needs an accessible default constructor and an init without arguments, which both
    // recording classes below have.
    auto* object = new T();
    object->init();
    // The reference goes to the current pool, so callers must not delete the object, and the
    // returned pointer is valid until that pool is cleared unless something else retains it.
    object->autorelease();
    return object;
}

// A panel subclass no script class names: its objects arrive as gxui.Layout.
class RecordingLayout : public ui::Layout
{
public:
    // The generated entry for this member makes a virtual call, so a script call on such an object
    // is expected to land here.
    void setLayoutType(Type type) override
    {
        ++overrideCalls;
        // Forwarding keeps the real behaviour, so the script can still read back the type it set.
        ui::Layout::setLayoutType(type);
    }
    // The generated entry for this member calls the Layout version directly. The override exists
    // to prove that: a script call must leave the counter untouched.
    void setClippingEnabled(bool enabled) override
    {
        ++overrideCalls;
        ui::Layout::setClippingEnabled(enabled);
    }
    // One counter serves both overrides, so a test has to compare it after each step to know which
    // of them ran.
    int overrideCalls = 0;
};

// An object of each class made by new (no init has run); an abstract class lends one of its subclasses.
std::map<std::string, std::string> samples()
{
    // The map is built anew on each call and returned by value. gxui.AbstractCheckButton borrows a
    // CheckBox because scripts cannot create it, and the two tab classes use create in place of
    // new. gxui.Helper is registered but has no sample, so looking it up with at would throw.
    return {
        {"gxui.EditBox", "gxui.EditBox:new()"},
        {"gxui.LayoutComponent", "gxui.LayoutComponent:new()"},
        {"gxui.TabHeader", "gxui.TabHeader:create()"},
        {"gxui.TabControl", "gxui.TabControl:create()"},
        {"gxui.Widget", "gxui.Widget:new()"},
        {"gxui.Layout", "gxui.Layout:new()"},
        {"gxui.Button", "gxui.Button:new()"},
        {"gxui.AbstractCheckButton", "gxui.CheckBox:new()"},
        {"gxui.CheckBox", "gxui.CheckBox:new()"},
        {"gxui.RadioButton", "gxui.RadioButton:new()"},
        {"gxui.RadioButtonGroup", "gxui.RadioButtonGroup:new()"},
        {"gxui.ImageView", "gxui.ImageView:new()"},
        {"gxui.Text", "gxui.Text:new()"},
        {"gxui.TextAtlas", "gxui.TextAtlas:new()"},
        {"gxui.LoadingBar", "gxui.LoadingBar:new()"},
        {"gxui.ScrollView", "gxui.ScrollView:new()"},
        {"gxui.ListView", "gxui.ListView:new()"},
        {"gxui.LayoutParameter", "gxui.LayoutParameter:new()"},
        {"gxui.LinearLayoutParameter", "gxui.LinearLayoutParameter:new()"},
        {"gxui.RelativeLayoutParameter", "gxui.RelativeLayoutParameter:new()"},
        {"gxui.Slider", "gxui.Slider:new()"},
        {"gxui.TextField", "gxui.TextField:new()"},
        {"gxui.TextBMFont", "gxui.TextBMFont:new()"},
        {"gxui.PageView", "gxui.PageView:new()"},
        {"gxui.RichElement", "gxui.RichElement:new()"},
        {"gxui.RichElementText", "gxui.RichElementText:new()"},
        {"gxui.RichElementImage", "gxui.RichElementImage:new()"},
        {"gxui.RichElementCustomNode", "gxui.RichElementCustomNode:new()"},
        {"gxui.RichElementNewLine", "gxui.RichElementNewLine:new()"},
        {"gxui.RichText", "gxui.RichText:new()"},
        {"gxui.HBox", "gxui.HBox:new()"},
        {"gxui.VBox", "gxui.VBox:new()"},
        {"gxui.RelativeBox", "gxui.RelativeBox:new()"},
        {"gxui.Scale9Sprite", "gxui.Scale9Sprite:new()"},
    };
}

class LuaGxuiAutoTest : public test::LuaBindingTest
{
protected:
    // The rows run in order in one Lua state, so globals and object state set by one row are
    // visible to the next.
    void expectRows(const std::vector<Row>& rows)
    {
        // A failed row does not end the loop; the snippet is printed to tell which row it was.
        for (const Row& row : rows)
            EXPECT_EQ(outcome(row.snippet), row.expected) << row.snippet;
    }
};

// Checks the registration order, both lookups from C++ names to Lua names, and that class tables
// and inherited entries can be used from a script.
TEST_F(LuaGxuiAutoTest, ClassesRegisterUnderGxuiWithBasesAndTypeNames)
{
    // The order is the registration order, not an alphabetical or logical one, and it is compared
    // as a whole after the loop.
    const std::vector<std::string> expected = {"gxui.Widget",
                                               "gxui.Layout",
                                               "gxui.RelativeBox",
                                               "gxui.AbstractCheckButton",
                                               "gxui.CheckBox",
                                               "gxui.TextAtlas",
                                               "gxui.TextBMFont",
                                               "gxui.LoadingBar",
                                               "gxui.TextField",
                                               "gxui.Scale9Sprite",
                                               "gxui.Slider",
                                               "gxui.RichElement",
                                               "gxui.RichElementCustomNode",
                                               "gxui.VBox",
                                               "gxui.RadioButtonGroup",
                                               "gxui.TabControl",
                                               "gxui.ScrollView",
                                               "gxui.ListView",
                                               "gxui.TabHeader",
                                               "gxui.RichElementNewLine",
                                               "gxui.LayoutComponent",
                                               "gxui.Button",
                                               "gxui.LayoutParameter",
                                               "gxui.LinearLayoutParameter",
                                               "gxui.RadioButton",
                                               "gxui.ImageView",
                                               "gxui.HBox",
                                               "gxui.RichElementText",
                                               "gxui.PageView",
                                               "gxui.Helper",
                                               "gxui.EditBox",
                                               "gxui.Text",
                                               "gxui.RichText",
                                               "gxui.RichElementImage",
                                               "gxui.RelativeLayoutParameter"};
    std::vector<std::string> registered;
    // The loop takes its bound from the module itself and not from the expected list, so a
    // difference in length cannot cause a read outside either; it shows up in the final
    // comparison.
    for (size_t i = 0; i < lua_gxui_module.classCount; ++i) {
        const gxb::ClassInfo& info = *lua_gxui_module.classes[i];
        registered.push_back(info.luaName);
        // The type name is unique to each C++ class, so unlike the plain name below it needs no
        // exception.
        EXPECT_EQ(luaTypeNameByTypeId[info.typeName()], info.luaName);
        // The extension module registers later and takes the plain name "ScrollView"; casts check the type.
        if (std::string(info.name) != "ScrollView") {
            // ScrollView is left out here because its slot in this map belongs to another module;
            // the check after the loop states who owns it.
            EXPECT_EQ(luaTypeNameByClassName[info.name], info.luaName);
        }
    }
    // The map holds one Lua name for each plain name and the later registration replaces the
    // earlier one, so the result depends on the order in which modules are registered.
    EXPECT_EQ(luaTypeNameByClassName["ScrollView"], "gx.ScrollView");
    EXPECT_EQ(registered, expected);
    // The registered type name must equal the RTTI name of the class, since that is what links a
    // C++ object to its Lua class when it is pushed.
    EXPECT_EQ(std::string(lua_gx_ui_Layout_class.typeName()), typeid(ui::Layout).name());
    // The first row shows that the global class table and the one in the registry are the same
    // table, not copies. isEnabled and getReferenceCount are called on a panel to show entries
    // from further up its chain of bases.
    expectRows({
        {"return rawequal(gxui.Layout, debug.getregistry()['gxui.Layout'])", "true"},
        // Base entries reach derived objects: a panel is a widget, a node and a reference.
        {"local l = gxui.Layout:create() return tostring(l:isEnabled()) .. ' ' .. l:getReferenceCount()", "true 1"},
        {"return tolua.type(gxui.Layout:create():getVirtualRenderer())", "gxui.Layout"},
        {"return gxui.LinearLayoutParameter:create():getLayoutType()", "1"},
        {"return gxui.RelativeLayoutParameter:create():getLayoutType()", "2"},
    });
}

// Each shape with its exact text: single, defaulted, overloaded, static, constructor, missing and wrong receivers.
TEST_F(LuaGxuiAutoTest, EveryShapeRaisesItsOwnText)
{
    // The three objects are shared by the rows below and retained so that they do not depend on
    // the autorelease pool.
    run("lp = gxui.LinearLayoutParameter:create() lp:retain() l = gxui.Layout:create() l:retain() "
        "w = gxui.Widget:create() w:retain()");
    // A single form with a bad value reports invalid arguments, as setGravity('abc') does, while
    // '2' is accepted as a number. Overloaded setters end in the count text instead. The two
    // refused colour calls leave the colour unchanged, which the next row proves by reading 255.
    // With two colours the start keeps g = 2 and the end b = 6. A call without any receiver names
    // '[no object]', whereas an explicit nil receiver is reported as an invalid 'cobj'.
    expectRows({
        {"return lp:setGravity()",
         "gxui.LinearLayoutParameter:setGravity has wrong number of arguments: 0, was expecting 1 \n"},
        {"return lp:setGravity('abc')", "invalid arguments in function 'lua_gx_ui_LinearLayoutParameter_setGravity'"},
        {"return rawequal(lp:setGravity('2'), lp) and lp:getGravity()", "2"},
        // The overload tries two colours first; a failed conversion falls through to the count text, never the
        // single colour.
        {"return l:setBackGroundColor({r = 1, g = 2, b = 3}, {r = 4, g = 5, b = 6}, 1)",
         "gxui.Layout:setBackGroundColor has wrong number of arguments: 3, was expecting 1 \n"},
        {"return l:setBackGroundColor({r = 1, g = 2, b = 3}, 5)",
         "gxui.Layout:setBackGroundColor has wrong number of arguments: 2, was expecting 1 \n"},
        {"return l:getBackGroundColor().r", "255"},
        {"l:setBackGroundColor({r = 1, g = 2, b = 3}, {r = 4, g = 5, b = 6}) "
         "return l:getBackGroundStartColor().g .. ' ' .. l:getBackGroundEndColor().b",
         "2 6"},
        {"l:setBackGroundColor({r = 7, g = 8, b = 9}) return l:getBackGroundColor().b", "9"},
        {"return l:setBackGroundImage()",
         "gxui.Layout:setBackGroundImage has wrong number of arguments: 0, was expecting 1 \n"},
        {"return l:setBackGroundImage('a.png', {})", "invalid arguments in function 'lua_gx_ui_Layout_setBackGroundImage'"},
        {"return w:updateSizeAndPosition(5)",
         "gxui.Widget:updateSizeAndPosition has wrong number of arguments: 1, was expecting 0 \n"},
        {"return rawequal(w:updateSizeAndPosition({width = 10, height = 20}), w)", "true"},
        {"return gxui.Layout:create(1)", "gxui.Layout:create has wrong number of arguments: 1, was expecting 0\n "},
        {"return gxui.Layout:createInstance(1)",
         "gxui.Layout:createInstance has wrong number of arguments: 1, was expecting 0\n "},
        {"return gxui.LayoutParameter.create()",
         "error in function 'lua_gx_ui_LayoutParameter_create'.\n     argument #1 is '[no object]'; "
         "'gxui.LayoutParameter' expected.\n"},
        {"return gxui.LayoutParameter.clone(nil)", "invalid 'cobj' in function 'lua_gx_ui_LayoutParameter_clone'"},
        {"return gxui.Layout.new()", "gxui.Layout:Layout has wrong number of arguments: -1, was expecting 0 \n"},
        {"return gxui.LayoutParameter:new(1)",
         "gxui.LayoutParameter:LayoutParameter has wrong number of arguments: 1, was expecting 0 \n"},
        {"return l:getRenderFile(1)", "gxui.Layout:getRenderFile has wrong number of arguments: 1, was expecting 0 \n"},
        // A receiver of another class is refused by name.
        {"return gxui.Layout.setClippingType(w, 1)",
         "error in function 'lua_gx_ui_Layout_setClippingType'.\n     argument #1 is 'gxui.Widget'; 'gxui.Layout' "
         "expected.\n"},
        // Setters chain; statics without result hand back the class table.
        {"return l:setClippingEnabled(true):setClippingType(1):getClippingType()", "1"},
        {"return rawequal(gxui.Widget:enableDpadNavigation(false), gxui.Widget)", "true"},
        {"return tostring(gxui.Widget:getCurrentFocusedWidget())", "nil"},
    });
    // These calls balance the three retains at the start; the rows never replaced the globals.
    run("lp:release() l:release() w:release()");
}

// Nil where the engine would read the object is refused with a log line; where the engine ignores null, it passes.
TEST_F(LuaGxuiAutoTest, NilObjectsAreRefusedOrIgnoredWithoutCrashing)
{
    // The capture has to exist before the first refused call, because the check at the end
    // searches it for that call's function name.
    test::LogCapture log;
    // The widget also serves as the valid sender in the touch calls, so nil is the one doubtful
    // argument there.
    run("w = gxui.Widget:create() w:retain() p = gxui.LinearLayoutParameter:create() p:retain()");
    // The touch entries need their last object and refuse nil. Copying properties from nil does
    // nothing, so a gravity of 3 stays 3, and setting a nil layout parameter leaves the widget
    // without one. For the numbers, 2^40 is above the int32 range and ends at its top, 0/0 is not
    // a number and becomes 0, and -1/0 ends at the bottom of the range.
    expectRows({
        {"return w:interceptTouchEvent(0, w, nil)",
         "invalid arguments in function 'lua_gx_ui_Widget_interceptTouchEvent'"},
        {"return w:propagateTouchEvent(0, w, nil)",
         "invalid arguments in function 'lua_gx_ui_Widget_propagateTouchEvent'"},
        {"return rawequal(w:copyProperties(nil), w)", "true"},
        {"p:setGravity(3) p:copyProperties(nil) return p:getGravity()", "3"},
        {"return rawequal(w:setLayoutParameter(nil), w) and tostring(w:getLayoutParameter())", "nil"},
        {"return tostring(w:findNextFocusedWidget(0, nil))", "nil"},
        // Integer arguments outside int32 convert as the host converts them, never undefined.
        {"return w:setActionTag(2^40):getActionTag()", "2147483647"},
        {"return w:setActionTag(0/0):getActionTag()", "0"},
        {"return w:setActionTag(-1/0):getActionTag()", "-2147483648"},
    });
    // Besides the Lua error, the refusal must leave a log line that names the C function. The
    // captured text is printed when it does not.
    EXPECT_NE(log.text().find("lua_gx_ui_Widget_interceptTouchEvent"), std::string::npos) << log.text();
    run("w:release() p:release()");
}

// Shows that a getter or factory declared with a base type still gives the script the most derived
// registered class, for stored objects, new instances and clones alike.
TEST_F(LuaGxuiAutoTest, ResultsArriveUnderTheirDynamicClass)
{
    // In the last row createCloneInstance gives a fresh parameter and copyProperties then fills
    // it. Joining the two names a and b with the alignment 4 gives ab4, so one string proves that
    // three properties were copied.
    expectRows({
        {"local w = gxui.Widget:create() w:setLayoutParameter(gxui.LinearLayoutParameter:create()) "
         "return tolua.type(w:getLayoutParameter())",
         "gxui.LinearLayoutParameter"},
        {"return tolua.type(gxui.Layout:createInstance())", "gxui.Layout"},
        {"return tolua.type(gxui.Layout:create():clone())", "gxui.Layout"},
        {"return tolua.type(gxui.RelativeLayoutParameter:create():clone())", "gxui.RelativeLayoutParameter"},
        {"local p = gxui.RelativeLayoutParameter:create() p:setRelativeName('a'):setRelativeToWidgetName('b') "
         "p:setAlign(4) local c = p:createCloneInstance() c:copyProperties(p) "
         "return c:getRelativeName() .. c:getRelativeToWidgetName() .. c:getAlign()",
         "ab4"},
    });
}

// Contrasts two objects made in the same way that differ in a single retain, before and after the
// pool is cleared.
TEST_F(LuaGxuiAutoTest, ObjectsMadeByNewLiveOneFrameUnlessRetained)
{
    // Both are globals, so their userdata stay reachable; what differs is whether the engine
    // object behind them survives.
    run("gone = gxui.Layout:new() kept = gxui.LayoutParameter:new() kept:retain()");
    // new runs no init: the widget answers without its renderers.
    EXPECT_EQ(outcome("return gone:getBackGroundColorOpacity() .. ' ' .. tostring(gone:isClippingEnabled())"),
              "255 false");
    // Setters must cope with the absent renderers as well: the file name is recorded and can be
    // read back even though no image was loaded.
    EXPECT_EQ(outcome("gone:setBackGroundImage('absent.png') gone:setClippingEnabled(true) "
                      "return gone:getRenderFile().file"),
              "absent.png");
    // This stands for the end of a frame. gone loses its last reference here, while kept holds the
    // one the script took.
    PoolManager::getInstance()->getCurrentPool()->clear();
    // The call on gone fails when its receiver is checked, before the getter runs. kept still
    // answers with the type of a plain layout parameter, 0.
    expectRows({
        {"return gone:getLayoutType()", "invalid 'cobj' in function 'lua_gx_ui_Layout_getLayoutType'"},
        {"return kept:getLayoutType()", "0"},
    });
    // This gives back the reference taken by the script, without which the object would outlive
    // the test.
    run("kept:release()");
}

// Objects from new have run no init (no renderers, no children): every entry without arguments still answers.
TEST_F(LuaGxuiAutoTest, EntriesWithoutArgumentsAnswerOnObjectsWithoutInit)
{
    const rapidjson::Document manifest = test::readManifest(GX_LUA_GXUI_MANIFEST);
    // The counter shows that the filter below let entries through; without it, an empty selection
    // would pass unnoticed.
    int called = 0;
    for (const auto& entry : manifest["entries"].GetArray()) {
        // The trials are the argument counts an entry accepts. A 0 among them means it can be
        // called without arguments, even when other overloads take some.
        const std::vector<int> trials = test::trialsOf(entry);
        const std::string form = entry["form"].GetString();
        // Statics and constructors are left out by their form, because the test is about calls on
        // an existing object.
        if (form != "method" || std::find(trials.begin(), trials.end(), 0) == trials.end())
            continue;
        const std::string cls = entry["class"].GetString();
        const std::string key = entry["key"].GetString();
        // Each entry gets a new object, so what one call changes cannot affect the next. The inner
        // parentheses cut the result to one value and turn an empty result into nil, since type
        // raises when it gets no argument. A class that reaches this line must have a sample,
        // because at throws for an unknown key.
        const std::string result = outcome("local o = " + samples().at(cls) + " return type((o:" + key + "()))");
        // The comparison is with Lua type names, so an error text matches none of them and fails.
        // The entry and the text are then printed.
        EXPECT_TRUE(result == "userdata" || result == "table" || result == "number" || result == "boolean" ||
                    result == "string" || result == "nil")
            << cls << ":" << key << " -> " << result;
        ++called;
    }
    // A lower bound, not an exact count, lets the manifest gain or lose a few entries without
    // touching this test.
    EXPECT_GT(called, 60);
    // The loop leaves many autoreleased objects behind; they are dropped here, inside the test.
    PoolManager::getInstance()->getCurrentPool()->clear();
}

// Uses the recording panel to tell two kinds of generated entry apart: one calls through the
// virtual table, the other names the class whose member it runs.
TEST_F(LuaGxuiAutoTest, VirtualEntriesReachOverridesAndDirectOnesTheLayoutMember)
{
    // The pool owns the panel and is not cleared in this test, so the raw pointer can be used for
    // the counter checks.
    RecordingLayout* layout = made<RecordingLayout>();
    // The object is pushed as its registered base, because the recording subclass has no Lua class
    // of its own.
    object_to_luaval(L, "gxui.Layout", static_cast<ui::Layout*>(layout));
    // lua_setglobal pops the pushed value, so the stack is level again before the snippets run.
    lua_setglobal(L, "r");
    EXPECT_EQ(outcome("return tolua.type(r)"), "gxui.Layout");
    // Reading the type back shows that the override passed the call on to the real setter.
    EXPECT_EQ(outcome("return r:setLayoutType(1):getLayoutType()"), "1");
    // Exactly one call went through the override; the getter in the same snippet does not count.
    EXPECT_EQ(layout->overrideCalls, 1);
    // The property must really change, otherwise the unchanged counter below would prove nothing.
    EXPECT_EQ(outcome("return tostring(r:setClippingEnabled(true):isClippingEnabled())"), "true");
    EXPECT_EQ(layout->overrideCalls, 1) << "setClippingEnabled calls the panel's own member";
    // The script's handle on the panel is dropped as soon as the checks are done.
    run("r = nil");
}

// Follows Lua values through conversion into a widget and back out through its getter, since
// several conversions change the value on the way.
TEST_F(LuaGxuiAutoTest, ConversionsReachTheWidgets)
{
    // Both widgets are kept across the rows, and some rows depend on what earlier ones set.
    run("l = gxui.Layout:create() l:retain() w = gxui.Widget:create() w:retain()");
    // Opacities keep the low byte of a positive number: 300 - 256 = 44 and 256 - 256 = 0, while -5
    // gives 0. A boolean parameter refuses the number 1 but takes nil as false. Loading other.png
    // without a type puts the type back to 0 after the row before had set it to 1, so the default
    // is applied anew. The result 10.5 is the two numbers 1 and 0.5 joined, not ten and a half.
    expectRows({
        {"return l:setBackGroundColorOpacity(300):getBackGroundColorOpacity()", "44"},
        {"return l:setBackGroundColorOpacity(256):getBackGroundColorOpacity()", "0"},
        {"return l:setBackGroundColorOpacity(-5):getBackGroundColorOpacity()", "0"},
        {"return l:setBackGroundImageOpacity(300):getBackGroundImageOpacity()", "44"},
        {"return w:setTouchEnabled(1)", "invalid arguments in function 'lua_gx_ui_Widget_setTouchEnabled'"},
        {"w:setTouchEnabled(true) w:setTouchEnabled(nil) return tostring(w:isTouchEnabled())", "false"},
        {"local r = l:getRenderFile() return r.type .. ' [' .. r.file .. '] [' .. r.plist .. ']'", "0 [] []"},
        {"l:setBackGroundImage('absent.png', 1) local r = l:getRenderFile() return r.type .. ' ' .. r.file",
         "1 absent.png"},
        {"l:setBackGroundImage('other.png') return l:getRenderFile().type", "0"},
        {"local v = l:setBackGroundColorVector({x = 1, y = 0.5}):getBackGroundColorVector() return v.x .. v.y",
         "10.5"},
        {"local r = l:setBackGroundImageCapInsets({x = 1, y = 2, width = 3, height = 4}):getBackGroundImageCapInsets()"
         " return r.width",
         "3"},
        {"w:setPositionPercent({x = 0.25, y = 0.5}) return w:getPositionPercent().x", "0.25"},
        {"return w:setCullingHide(true):isCullingHide()", "true"},
    });
    run("l:release() w:release()");
}

// The manifest names what each entry raises; every entry raises exactly that.
TEST_F(LuaGxuiAutoTest, EveryEntryRaisesItsOwnTexts)
{
    // The manifest supplies the entries and their texts, while samples supplies a receiver for
    // each class that needs one.
    test::expectEveryEntryRaisesItsOwnTexts(
        L, GX_LUA_GXUI_MANIFEST,
        [](lua_State* state) {
            // The core module comes first because the widget classes build on its node and
            // reference classes.
            register_core_bindings(state);
            register_ui_bindings(state);
        },
        [this](const std::string& snippet) { return outcome(snippet); }, samples());
    const rapidjson::Document manifest = test::readManifest(GX_LUA_GXUI_MANIFEST);
    // The counts are collected by class name, so the order of the manifest does not matter here;
    // the registration test covers order.
    std::map<std::string, int> counts;
    for (const auto& cls : manifest["classes"].GetArray())
        counts[cls["class"].GetString()] = cls["entries"].GetInt();
    // Comparing whole maps also catches a class that was added or removed, which separate lookups
    // would not. When a class gains an entry, its number here has to change with it.
    EXPECT_EQ(counts, (std::map<std::string, int>{{"gxui.EditBox", 51},
                                                  {"gxui.LayoutComponent", 52},
                                                  {"gxui.TabHeader", 11},
                                                  {"gxui.TabControl", 20},
                                                  {"gxui.Widget", 68},
                                                  {"gxui.Layout", 37},
                                                  {"gxui.Button", 43},
                                                  {"gxui.AbstractCheckButton", 21},
                                                  {"gxui.CheckBox", 4},
                                                  {"gxui.RadioButton", 4},
                                                  {"gxui.RadioButtonGroup", 13},
                                                  {"gxui.ImageView", 13},
                                                  {"gxui.Text", 38},
                                                  {"gxui.TextAtlas", 9},
                                                  {"gxui.LoadingBar", 13},
                                                  {"gxui.ScrollView", 65},
                                                  {"gxui.ListView", 51},
                                                  {"gxui.LayoutParameter", 6},
                                                  {"gxui.LinearLayoutParameter", 4},
                                                  {"gxui.RelativeLayoutParameter", 8},
                                                  {"gxui.Slider", 32},
                                                  {"gxui.TextField", 48},
                                                  {"gxui.TextBMFont", 9},
                                                  {"gxui.PageView", 33},
                                                  {"gxui.Helper", 8},
                                                  {"gxui.RichElement", 6},
                                                  {"gxui.RichElementText", 3},
                                                  {"gxui.RichElementImage", 5},
                                                  {"gxui.RichElementCustomNode", 3},
                                                  {"gxui.RichElementNewLine", 2},
                                                  {"gxui.RichText", 51},
                                                  {"gxui.HBox", 3},
                                                  {"gxui.VBox", 3},
                                                  {"gxui.RelativeBox", 3},
                                                  {"gxui.Scale9Sprite", 33}}));
}

// A list subclass no script class names, counting the calls that reach its override.
class RecordingList : public ui::ListView
{
public:
    // Scripts reach this through the entry of gxui.ScrollView, so a count here shows that a call
    // made by way of the base class still runs the override of the list.
    void jumpToBottom() override
    {
        ++overrideCalls;
        ui::ListView::jumpToBottom();
    }
    // The list test reads this after its rows and expects a single call.
    int overrideCalls = 0;
};

// Defaults fill omitted arguments, overloads are tried in their order, and every miss names its counts.
TEST_F(LuaGxuiAutoTest, OverloadsAndDefaultsAcrossTheWidgetClasses)
{
    // Several rows make calls that are refused with a log line; the capture is in place before
    // them, though its text is not examined here.
    test::LogCapture log;
    // The radios table is numbered from 1 as Lua does, while the group counts from 0, so radios[2]
    // is the button at index 1. red is a complete colour table that the shadow rows share.
    run("b = gxui.Button:create() b:retain() c = gxui.CheckBox:create() c:retain() "
        "t = gxui.Text:create('hi', '', 12) t:retain() s = gxui.ScrollView:create() s:retain() "
        "lv = gxui.ListView:create() lv:retain() g = gxui.RadioButtonGroup:create() g:retain() "
        "radios = {} for i = 1, 3 do radios[i] = gxui.RadioButton:create() g:addRadioButton(radios[i]) end "
        "red = {r = 10, g = 0, b = 0, a = 255}");
    // A Lua table literal for a zero vector, pasted twice into the scrollToItem row so that its
    // first argument is the one that fails to convert.
    const char* const origin = "{x = 0, y = 0}";
    // Where an entry has overloads, a wrong type ends in the count text even if the count fits,
    // which explains "1, was expecting 1". Static overloads print no newline at all. Defaults fill
    // from the right: enableShadow(red) keeps the offset 2,-2. LoadingBar reads a second number as
    // the percentage, but with three arguments the second is the texture type, so ('t', 1, 50)
    // gives type 1 and 50 percent. Refused group indexes 7 and -2 leave 0 selected. The string
    // a\0b keeps its length of 3, so text is not cut at a zero byte.
    expectRows({
        // Button: one name leaves the other images empty with the file type; no argument takes the empty form.
        {"local n = gxui.Button:create('n.png') local a, p, d = n:getNormalFile(), n:getPressedFile(), "
         "n:getDisabledFile() return a.file .. '|' .. p.file .. '|' .. d.file .. '|' .. a.type",
         "n.png|||0"},
        {"return tolua.type(gxui.Button:create())", "gxui.Button"},
        {"return gxui.Button:create('a', 'b', 'c', 0, 5)",
         "gxui.Button:create has wrong number of arguments: 5, was expecting 0"},
        {"return b:loadTextures('a')", "gxui.Button:loadTextures has wrong number of arguments: 1, was expecting 2 \n"},
        {"b:loadTextures('a', 'b') local d = b:getDisabledFile() return '[' .. d.file .. '] ' .. d.type", "[] 0"},
        {"return b:setTitleAlignment('x')",
         "gxui.Button:setTitleAlignment has wrong number of arguments: 1, was expecting 1 \n"},
        {"return rawequal(b:setTitleAlignment(1, 2):setTitleAlignment(0), b)", "true"},
        {"return b:init()", "gxui.Button:init has wrong number of arguments: 0, was expecting 1 \n"},
        {"return b:setTitleLabel(gxui.Button:create())", "invalid arguments in function 'lua_gx_ui_Button_setTitleLabel'"},
        {"return rawequal(b:setTitleLabel(nil), b)", "true"},
        {"return select('#', b:getNormalFile())", "1"},
        // CheckBox tries 5, 6, 0, 2, 3 arguments; a failed conversion falls through to the count text.
        {"local k = gxui.CheckBox:create('bg.png', 'x.png') "
         "return k:getBackNormalFile().file .. ' ' .. k:getCrossNormalFile().file .. ' ' .. k:getCrossNormalFile().type",
         "bg.png x.png 0"},
        {"return gxui.CheckBox:create('a', 'b', 'c', 'd')",
         "gxui.CheckBox:create has wrong number of arguments: 4, was expecting 2"},
        {"return gxui.CheckBox:create('a', 'b', {}, 'd', 'e')",
         "gxui.CheckBox:create has wrong number of arguments: 5, was expecting 2"},
        {"return c:loadTextures('a', 'b', 'c', 'd')",
         "gxui.AbstractCheckButton:loadTextures has wrong number of arguments: 4, was expecting 5 \n"},
        {"return c:getBackNormalFile(1)",
         "gxui.AbstractCheckButton:getBackNormalFile has wrong number of arguments: 1, was expecting 0 \n"},
        {"return tostring(rawget(gxui.AbstractCheckButton, 'create')) .. ' ' .. type(rawget(gxui.CheckBox, 'create'))",
         "nil function"},
        // The group: an index, a button or nil; anything else is a count miss. Indexes past the end are refused.
        {"g:setSelectedButton(2) return g:getSelectedButtonIndex()", "2"},
        {"g:setSelectedButton(radios[2]) return g:getSelectedButtonIndex()", "1"},
        {"return rawequal(g:setSelectedButton(nil), g)", "true"},
        {"return g:setSelectedButton('x')",
         "gxui.RadioButtonGroup:setSelectedButton has wrong number of arguments: 1, was expecting 1 \n"},
        {"return g:setSelectedButton(1, 2)",
         "gxui.RadioButtonGroup:setSelectedButton has wrong number of arguments: 2, was expecting 1 \n"},
        {"g:setSelectedButtonWithoutEvent(0) g:setSelectedButton(7) g:setSelectedButton(-2) "
         "return g:getSelectedButtonIndex()",
         "0"},
        {"return tostring(g:getRadioButtonByIndex(3)) .. ' ' .. tolua.type(g:getRadioButtonByIndex(2))",
         "nil gxui.RadioButton"},
        {"g:addRadioButton(nil) g:removeRadioButton(nil) return g:getNumberOfRadioButtons()", "3"},
        {"return g:addRadioButton(gxui.CheckBox:create())",
         "invalid arguments in function 'lua_gx_ui_RadioButtonGroup_addRadioButton'"},
        // ImageView and LoadingBar creators.
        {"return gxui.ImageView:create({})", "gxui.ImageView:create has wrong number of arguments: 1, was expecting 0"},
        {"return gxui.ImageView:create('i.png'):getRenderFile().type .. gxui.ImageView:create('i.png', 1):getRenderFile().type",
         "01"},
        {"return gxui.ImageView:create():loadTexture()",
         "gxui.ImageView:loadTexture has wrong number of arguments: 0, was expecting 1 \n"},
        {"return gxui.ImageView:create():loadTexture('i.png', {})",
         "invalid arguments in function 'lua_gx_ui_ImageView_loadTexture'"},
        {"return gxui.LoadingBar:create('t'):getPercent() .. ' ' .. gxui.LoadingBar:create('t', 50):getPercent()", "0 50"},
        {"local l = gxui.LoadingBar:create('t', 1, 50) return l:getRenderFile().type .. ' ' .. l:getPercent()", "1 50"},
        {"return gxui.LoadingBar:create('t', 'x')",
         "gxui.LoadingBar:create has wrong number of arguments: 2, was expecting 2"},
        // Text: zero to three shadow arguments take the defaults in order.
        {"t:enableShadow() local c, o = t:getShadowColor(), t:getShadowOffset() "
         "return c.r .. ',' .. c.a .. ' ' .. o.width .. ',' .. o.height .. ' ' .. t:getShadowBlurRadius()",
         "0,255 2,-2 0"},
        {"t:enableShadow(red) local c, o = t:getShadowColor(), t:getShadowOffset() return c.r .. ' ' .. o.width .. ',' .. o.height",
         "10 2,-2"},
        {"t:enableShadow(red, {width = 5, height = 6}, 3) local o = t:getShadowOffset() return o.width .. ',' .. o.height",
         "5,6"},
        {"return t:enableShadow(red, {width = 5, height = 6}, 3, 4)",
         "gxui.Text:enableShadow has wrong number of arguments: 4, was expecting 0 \n"},
        {"return t:enableShadow(5)", "invalid arguments in function 'lua_gx_ui_Text_enableShadow'"},
        {"return t:disableEffect('x')", "gxui.Text:disableEffect has wrong number of arguments: 1, was expecting 0 \n"},
        {"return t:enableOutline()", "gxui.Text:enableOutline has wrong number of arguments: 0, was expecting 1 \n"},
        {"return gxui.Text:create(1)", "gxui.Text:create has wrong number of arguments: 1, was expecting 0"},
        {"return #t:setString('a\\0b'):getString()", "3"},
        {"return gxui.TextAtlas:create():setProperty('1', 'm.png', 8, 8)",
         "gxui.TextAtlas:setProperty has wrong number of arguments: 4, was expecting 5 \n"},
        // ScrollView has no defaults; ListView's scrollToItem abandons a signature on a failed conversion.
        {"return s:scrollToTop(1)", "gxui.ScrollView:scrollToTop has wrong number of arguments: 1, was expecting 2 \n"},
        {"return s:setScrollBarOpacity(300):getScrollBarOpacity()", "44"},
        {"return s:setBounceEnabled(1)", "invalid arguments in function 'lua_gx_ui_ScrollView_setBounceEnabled'"},
        {"return s:scrollToPercentBothDirection(5, 1, true)",
         "invalid arguments in function 'lua_gx_ui_ScrollView_scrollToPercentBothDirection'"},
        {std::string("return lv:scrollToItem({}, ").append(origin).append(", ").append(origin).append(", 1)").c_str(),
         "gxui.ListView:scrollToItem has wrong number of arguments: 4, was expecting 3 \n"},
        {"return lv:setPadding(1, 2, 3)", "gxui.ListView:setPadding has wrong number of arguments: 3, was expecting 4 \n"},
        {"return lv:setShowCenterIndex(-1):getShowCenterIndex()", "-1"},
    });
    // One release for each of the six retained widgets. The radio buttons were not retained by the
    // script, so they get none.
    run("b:release() c:release() t:release() s:release() lv:release() g:release()");
}

// Items arrive under their own classes; indexes outside the list and nil items change nothing.
TEST_F(LuaGxuiAutoTest, ListItemsKeepTheirClassesAndBadIndexesChangeNothing)
{
    test::LogCapture log;
    // The pointer is used for the counter after the script calls, so the pool must not be cleared
    // before those checks.
    RecordingList* list = made<RecordingList>();
    // Filling the list from C++ fixes the positions the rows rely on: the button at 0, the
    // unregistered panel at 1 and the text at 2.
    list->pushBackCustomItem(ui::Button::create());
    // This item has no Lua class under its own type, so it tests what the item getter does with an
    // object it cannot name.
    list->pushBackCustomItem(made<RecordingLayout>());
    list->pushBackCustomItem(ui::Text::create("a", "", 12));
    // The list is handed over as gxui.ListView, the registered class it derives from.
    object_to_luaval(L, "gxui.ListView", static_cast<ui::ListView*>(list));
    lua_setglobal(L, "lv");
    // getItems returns two of the three items, so its Lua index 2 is the text that getItem finds
    // at 2 counting from 0. One valid swap exchanges positions 0 and 2; those with 7 or -1, and
    // the swap of 1 with itself, change nothing. Clearing the item model means that
    // pushBackDefaultItem has nothing to copy, and position 40 lies beyond the end, so the count
    // stays at 3. A widget that is not in the list has index -1.
    expectRows({
        // The unregistered item is left out without a hole.
        {"local items = lv:getItems() return #items .. ' ' .. lv:getItemsCount() .. ' ' .. tolua.type(items[1]) .. "
         "' ' .. tolua.type(items[2]) .. ' ' .. tostring(items[3])",
         "2 3 gxui.Button gxui.Text nil"},
        {"return tolua.type(lv:getItem(0)) .. ' ' .. tostring(lv:getItem(-1)) .. ' ' .. tostring(lv:getItem(3))",
         "gxui.Button nil nil"},
        {"return lv:getIndex(gxui.ListView:create():pushBackDefaultItem():getItem(0) or gxui.Button:create())", "-1"},
        {"lv:swapItem(0, 2) lv:swapItem(0, 7) lv:swapItem(-1, 1) lv:swapItem(1, 1) "
         "return tolua.type(lv:getItem(0)) .. ' ' .. tolua.type(lv:getItem(2))",
         "gxui.Text gxui.Button"},
        {"lv:pushBackCustomItem(nil) lv:insertCustomItem(nil, 0) lv:setItemModel(nil) lv:removeItem(9) "
         "lv:removeItem(-1) lv:insertCustomItem(gxui.Button:create(), 40) lv:pushBackDefaultItem() "
         "return lv:getItemsCount()",
         "3"},
        // Scroll-view entries accept a list; the virtual one runs the list's override.
        {"gxui.ScrollView.jumpToBottom(lv) return tolua.type(lv)", "gxui.ListView"},
        {"return lv:onHierarchyEnd(true):setRenderHint(0):getItemsCount()", "3"},
    });
    // The single call came from gxui.ScrollView.jumpToBottom(lv), which shows that the entry of
    // the base class dispatches virtually.
    EXPECT_EQ(list->overrideCalls, 1);
    // The script call onHierarchyEnd(true) returned the list for chaining but left this flag
    // false.
    EXPECT_FALSE(list->isHierarchyEnd());
    // Each of these classes has to build an instance of itself through createInstance, and not one
    // of the base it inherits from. The class name is both the call target and the expected
    // result.
    for (const char* cls : {"gxui.Button", "gxui.CheckBox", "gxui.RadioButton", "gxui.ImageView", "gxui.Text",
                            "gxui.TextAtlas", "gxui.LoadingBar", "gxui.ScrollView", "gxui.ListView"})
        EXPECT_EQ(outcome(std::string("return tolua.type(") + cls + ":createInstance())"), cls);
    // The script's handle goes first, so no global refers to the list when it is destroyed.
    run("lv = nil");
    // This drops the pool's reference to the list and to the other objects made here, so list must
    // not be used after this line.
    PoolManager::getInstance()->getCurrentPool()->clear();
}

} // namespace
} // namespace gx
