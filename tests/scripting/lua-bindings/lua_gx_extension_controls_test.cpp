// The extension controls from scripts (gx.Control, gx.ControlButton, the three colour pickers, gx.ControlPotentiometer,
// gx.ControlSlider, gx.ControlStepper and gx.ControlSwitch): the manifest's names and overload orders, which overload a
// call takes, chaining, virtual entries reaching overrides, controls made by new, and what the bindings refuse.
#include "gx/extension/control_button.h"
#include "gx/extension/control_colour_picker.h"
#include "gx/extension/control_slider.h"
#include "gx/scene/sprite_frame_cache.h"
#include "gx/scripting/lua-bindings/generated/lua_extension_auto.h"
#include "tests/files/file_test_support.h"
#include "tests/scene/sprite_test_support.h"
#include "tests/scripting/lua-bindings/binding_manifest_checks.h"
#include "tests/scripting/lua-bindings/lua_screen_test.h"
#include "tests/support/base/log_capture.h"
#include "tests/support/base/requirements.h"
#include "tests/support/colour_picker_sheet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gx {
namespace {

// A button subclass no script class names, counting the calls that reach its override.
class RecordingButton : public extension::ControlButton
{
public:
    // The call is counted first and then passed on to ControlButton, so the button really changes
    // its enabled state. Without that forwarding the script's isEnabled() would still answer true,
    // and a test could not tell a reached override from a broken one.
    void setEnabled(bool enabled) override
    {
        ++overrideCalls;
        ControlButton::setEnabled(enabled);
    }
    // Public and writable, because the test sets it back to 0 after init() has made calls of its
    // own.
    int overrideCalls = 0;
};

// This is a plain TEST without a fixture: it compares names, orders and counts read from the
// manifest file and runs no script. A renamed, moved or dropped entry shows up here before a
// behaviour test has to explain it.
TEST(LuaGxExtensionControlsManifest, NamesOrdersAndCounts)
{
    const rapidjson::Document manifest = test::readManifest(GX_LUA_EXTENSION_MANIFEST);
    test::ManifestIndex index = test::indexManifest(manifest);
    auto& keysOf = index.keysOf;
    // Comparing whole vectors checks positions too, so two swapped names fail just as a missing
    // one does. "new" leads the list and "create" closes it; the larger classes below are held to
    // the same frame.
    EXPECT_EQ(keysOf["gx.Control"],
              (std::vector<std::string>{"new", "setEnabled", "getState", "sendActionsForControlEvents", "setSelected",
                                        "isEnabled", "needsLayout", "hasVisibleParents", "isSelected", "isTouchInside",
                                        "setHighlighted", "getTouchLocation", "isHighlighted", "create"}));
    // getcolourPicker and setcolourPicker have a small c after the prefix, and the snippets
    // further down call them by exactly that spelling. Changing the case is a change to the script
    // interface, not a tidy-up.
    EXPECT_EQ(keysOf["gx.ControlColourPicker"],
              (std::vector<std::string>{"new", "hueSliderValueChanged", "getHuePicker", "getcolourPicker",
                                        "setBackground", "setcolourPicker", "colourSliderValueChanged", "setHuePicker",
                                        "getBackground", "create"}));
    // The list has no setEnabled, so a script that disables a switch goes through the entry of
    // gx.Control. That is why the chaining test below checks that this entry reaches the switch's
    // own override.
    EXPECT_EQ(keysOf["gx.ControlSwitch"], (std::vector<std::string>{"new", "setOn", "locationFromTouch", "isOn",
                                                                    "initWithMaskSprite", "hasMoved", "create"}));
    // The longer classes are checked by size and by the names near both ends instead of by a full
    // list. For gx.ControlButton with 40 entries, index 0 is "new", index 1 "isPushed", index 38
    // "getTitleForState" and index 39 "create"; a swap between indexes 2 and 37 would not be
    // noticed by this table.
    const struct
    {
        const char* cls;
        // Counts the whole key list, "new" and "create" included, so adding one method to a class
        // raises its number here by one.
        size_t entries;
        // The name at index 1, directly after "new".
        const char* first;
        // The name at index entries - 2, directly before "create".
        const char* last;
    } sizes[] = {
        {"gx.ControlButton", 40, "isPushed", "getTitleForState"},
        {"gx.ControlHuePicker", 12, "initWithTargetAndPos", "setSlider"},
        {"gx.ControlSaturationBrightnessPicker", 10, "getShadow", "getBrightness"},
        {"gx.ControlPotentiometer", 20, "setPreviousLocation", "potentiometerMoved"},
        {"gx.ControlSlider", 22, "getMaximumAllowedValue", "setMaximumAllowedValue"},
        {"gx.ControlStepper", 22, "getMinusSprite", "setMinusSprite"},
    };
    for (const auto& s : sizes) {
        const std::vector<std::string>& keys = keysOf[s.cls];
        // A fatal check, because the lines below index the list by position: with a shorter list
        // keys[s.entries - 2] would read past its end. The class name is printed since the rows
        // share one loop.
        ASSERT_EQ(keys.size(), s.entries) << s.cls;
        EXPECT_EQ(keys[0], "new") << s.cls;
        EXPECT_EQ(keys[1], s.first) << s.cls;
        EXPECT_EQ(keys[s.entries - 2], s.last) << s.cls;
        EXPECT_EQ(keys.back(), "create") << s.cls;
    }
    // A row holds the script name, the C++ function, the name used in the error text, the argument
    // count that text states, how the text ends, and the argument count of each overload in trial
    // order. "SpaceNewline" ends in a space and a line feed, "NewlineSpace" in the reverse, "Bare"
    // in neither. In these rows the stated count is that of the last overload:
    // ControlSlider:initWithSprites with {4, 3} says 3, ControlSlider:create with {3, 3, 4, 4}
    // says 4.
    test::expectStatedEntries(index, {
        {"gx.Control:setEnabled", "lua_gx_extension_Control_setEnabled", "gx.Control:setEnabled", 1, "SpaceNewline",
         {1}},
        {"gx.Control:new", "lua_gx_extension_Control_constructor", "gx.Control:Control", 0, "SpaceNewline", {0}},
        {"gx.Control:create", "lua_gx_extension_Control_create", "gx.Control:create", 0, "NewlineSpace", {0}},
        {"gx.ControlButton:create", "lua_gx_extension_ControlButton_create", "gx.ControlButton:create", 3, "Bare",
         {1, 0, 2, 3, 3}},
        {"gx.ControlButton:getCurrentTitle", "lua_gx_extension_ControlButton_getCurrentTitle",
         "gx.ControlButton:getCurrentTitle", 0, "SpaceNewline", {0}},
        {"gx.ControlHuePicker:create", "lua_gx_extension_ControlHuePicker_create", "gx.ControlHuePicker:create", 2,
         "NewlineSpace", {2}},
        {"gx.ControlColourPicker:create", "lua_gx_extension_ControlColourPicker_create",
         "gx.ControlColourPicker:create", 0, "NewlineSpace", {0}},
        {"gx.ControlPotentiometer:create", "lua_gx_extension_ControlPotentiometer_create",
         "gx.ControlPotentiometer:create", 3, "NewlineSpace", {3}},
        {"gx.ControlSlider:initWithSprites", "lua_gx_extension_ControlSlider_initWithSprites",
         "gx.ControlSlider:initWithSprites", 3, "SpaceNewline", {4, 3}},
        {"gx.ControlSlider:create", "lua_gx_extension_ControlSlider_create", "gx.ControlSlider:create", 4, "Bare",
         {3, 3, 4, 4}},
        {"gx.ControlStepper:create", "lua_gx_extension_ControlStepper_create", "gx.ControlStepper:create", 2,
         "NewlineSpace", {2}},
        {"gx.ControlSwitch:setOn", "lua_gx_extension_ControlSwitch_setOn", "gx.ControlSwitch:setOn", 2,
         "SpaceNewline", {1, 2}},
        {"gx.ControlSwitch:initWithMaskSprite", "lua_gx_extension_ControlSwitch_initWithMaskSprite",
         "gx.ControlSwitch:initWithMaskSprite", 4, "SpaceNewline", {6, 4}},
        {"gx.ControlSwitch:create", "lua_gx_extension_ControlSwitch_create", "gx.ControlSwitch:create", 6, "Bare",
         {4, 6}},
    });
}

// A 480 × 320 screen running a scene (the script global scene), a white image w.png as the only search path, and
// the colour picker's sheet there; its frames are in the sprite-frame cache.
class LuaGxExtensionControlsTest : public test::LuaScreenTest
{
protected:
    // The order matters: the base fixture first, then the screen, then the files, then the search
    // path that finds them, and last the sheet, the scene and the helper functions, which rely on
    // the earlier steps.
    void SetUp() override
    {
        LuaScreenTest::SetUp();
        GX_REQUIRE_GL(openScreen(480, 320));
        // The generator ignores its coordinates and gives one colour for the whole 16 × 16 image,
        // so a single file can stand in as background, progress, thumb, mask or label sprite. The
        // tests look at types and values, not at pixels.
        m_dir.write("w.png", test::rgbaPng(16, 16, [](int, int) { return Color4B::WHITE; }));
        // Fatal, because the frame cache is about to load the sheet written here; going on without
        // it would only produce failures that hide the cause.
        ASSERT_TRUE(test::writeColourPickerSheet(m_dir));
        FileUtils::getInstance()->setSearchPaths({m_dir.path()});
        // The sheet exists only in m_dir, so this load has to come after setSearchPaths.
        SpriteFrameCache::getInstance()->addSpriteFramesWithFile(extension::ControlColourPicker::kSheetPlist);
        runSceneGlobal();
        // sprite() makes a new node on each call, so a control that takes three or four sprites
        // gets distinct ones. chained() uses rawequal, which asks for the very same Lua value and
        // ignores any __eq metamethod; a method that returned another wrapper for the same control
        // would fail.
        run("function sprite() return gx.Sprite:create('w.png') end "
            "function chained(o, r) return rawequal(o, r) end");
    }

    void TearDown() override
    {
        // GoogleTest calls TearDown even when SetUp stopped at a fatal check, so L is tested
        // before a script is run. Setting the globals to nil drops the script's references while
        // the Lua state still exists.
        if (L)
            run("scene = nil sprite = nil chained = nil b = nil cp = nil n = nil");
        // The cache is shared by the whole process; dropping it here keeps the colour picker's
        // frames from being found by the next test. It goes before the base fixture is taken down,
        // the reverse of the order in SetUp.
        SpriteFrameCache::destroyInstance();
        LuaScreenTest::TearDown();
    }

    // Being a member, the folder is destroyed after TearDown has finished, so the images stay
    // readable for as long as a test can load them.
    test::TempDir m_dir;
};

// The overloads are tried in the manifest's order, by argument counts {1, 0, 2, 3, 3}. A trial
// whose count fits but whose arguments do not convert gives way to the next one with the same
// count. Two different errors come out of this: four arguments fit no count and raise the "wrong
// number" text, while a nil sprite fits a count but converts in no trial and raises "invalid
// arguments".
TEST_F(LuaGxExtensionControlsTest, ButtonCreateTakesTheOverloadItsArgumentsFit)
{
    // The second string of a row is either the value the snippet returns, as text, or the error it
    // raises, so accepted and refused calls can share one table. These snippets keep their buttons
    // in locals and do not depend on each other.
    expectRows({
        // (title, font, size): trial 4.
        {"local b = gx.ControlButton:create('Go', 'Courier', 12) return tolua.type(b) .. ' ' .. "
         "b:getTitleForState(1) .. ' ' .. b:getTitleTTFForState(1) .. ' ' .. b:getTitleTTFSizeForState(1)",
         "gx.ControlButton Go Courier 12"},
        // Numbers pass as their text to the first trial of three that converts.
        {"local b = gx.ControlButton:create(1, 2, 3) return b:getTitleForState(1) .. ' ' .. b:getTitleTTFForState(1)",
         "1 2"},
        // (label, sprite, false): trial 4 fails at the label without a word, trial 5 runs.
        {"local b = gx.ControlButton:create(gx.Label:create(), gxui.Scale9Sprite:create('w.png'), false) "
         "return tostring(b:doesAdjustBackgroundImage()) .. ' ' .. tolua.type(b:getTitleLabel()) .. ' ' .. "
         "tolua.type(b:getBackgroundSprite())",
         "false gx.Label gxui.Scale9Sprite"},
        {"local b = gx.ControlButton:create(gx.Label:create(), gxui.Scale9Sprite:create('w.png')) "
         "return tostring(b:doesAdjustBackgroundImage())",
         "true"},
        {"return tolua.type(gx.ControlButton:create(gxui.Scale9Sprite:create('w.png')))", "gx.ControlButton"},
        {"return gx.ControlButton:create():getCurrentTitle()", ""},
        {"return gx.ControlButton:create(1, 2, 3, 4)",
         "gx.ControlButton:create has wrong number of arguments: 4, was expecting 3"},
        {"return gx.ControlButton:create():getCurrentTitle(1)",
         "gx.ControlButton:getCurrentTitle has wrong number of arguments: 1, was expecting 0 \n"},
        // Objects the button needs: nil is refused.
        {"return gx.ControlButton:create(nil)", "invalid arguments in function 'lua_gx_extension_ControlButton_create'"},
        {"return gx.ControlButton:create(gx.Label:create(), nil, false)",
         "invalid arguments in function 'lua_gx_extension_ControlButton_create'"},
        {"return gx.ControlButton:create():setTitleLabelForState(nil, 1)",
         "invalid arguments in function 'lua_gx_extension_ControlButton_setTitleLabelForState'"},
        {"return gx.ControlButton:new():initWithLabelAndBackgroundSprite(gx.Label:create(), nil, true)",
         "invalid arguments in function 'lua_gx_extension_ControlButton_initWithLabelAndBackgroundSprite'"},
        // Where nil is allowed it reaches the engine.
        {"local b = gx.ControlButton:create('a', 'b', 9) b:setTitleLabel(nil) return tostring(b:getTitleLabel())",
         "nil"},
    });
}

// Setters return the object they were called on, which is what lets a script write
// b:setEnabled(false):setSelected(true). The refusals also show which entry answered: the text for
// b:setEnabled(true, 1) names gx.Control, not gx.ControlButton. The count there is 2 because the
// object before the colon is not counted, whereas in "argument #1 is 'gx.Sprite'" the object
// itself is number 1.
TEST_F(LuaGxExtensionControlsTest, VoidEntriesChainAndControlEntriesReachOverrides)
{
    // The button is a global because the rows below work on it in turn. Its title 'Go' belongs to
    // state 1.
    run("b = gx.ControlButton:create('Go', 'Courier', 12)");
    // The order of the first three rows is significant. The first gives state 4 the title 'Stop';
    // the second disables the button and therefore reads state 4 and 'Stop', although it is also
    // selected; the third enables it again and gets 'Go' back while it is still selected.
    expectRows({
        {"return chained(b:setTitleForState('Stop', 4), b)", "true"},
        {"local r = b:setEnabled(false):setSelected(true) return tostring(chained(r, b)) .. ' ' .. "
         "tostring(b:isEnabled()) .. ' ' .. tostring(b:isSelected()) .. ' ' .. b:getState() .. ' ' .. "
         "b:getCurrentTitle()",
         "true false true 4 Stop"},
        {"b:setEnabled(true) return b:getCurrentTitle()", "Go"},
        {"b:setPreferredSize({width = 60, height = 30}) local s = b:getPreferredSize() return s.width .. 'x' .. s.height",
         "60x30"},
        {"b:setTitleColorForState({r = 1, g = 2, b = 3}, 2) local c = b:getTitleColorForState(2) "
         "return c.r .. c.g .. c.b",
         "123"},
        {"return gx.Control.setEnabled(nil, true)", "invalid 'cobj' in function 'lua_gx_extension_Control_setEnabled'"},
        {"return gx.Control.isEnabled(sprite())",
         "error in function 'lua_gx_extension_Control_isEnabled'.\n     argument #1 is 'gx.Sprite'; 'gx.Control' "
         "expected.\n"},
        {"return b:setEnabled(true, 1)", "gx.Control:setEnabled has wrong number of arguments: 2, was expecting 1 \n"},
        {"return b:isTouchInside(nil)", "invalid arguments in function 'lua_gx_extension_Control_isTouchInside'"},
        {"return b:getTouchLocation(nil)", "invalid arguments in function 'lua_gx_extension_Control_getTouchLocation'"},
        // The switch's override dims its sprite and goes through the base, which sets the state to disabled (4).
        {"local s = gx.ControlSwitch:create(sprite(), sprite(), sprite(), sprite()) gx.Control.setEnabled(s, false) "
         "return tostring(s:isEnabled()) .. ' ' .. s:getState()",
         "false 4"},
        // The compound picker disables its parts.
        {"local p = gx.ControlColourPicker:create() gx.Control.setEnabled(p, false) "
         "return tostring(p:getHuePicker():isEnabled()) .. ' ' .. tostring(p:getcolourPicker():isEnabled())",
         "false false"},
        // A result declared as a node arrives under the label's own class.
        {"local l = gx.Label:create() b:setTitleLabelForState(l, 2) return tolua.type(b:getTitleLabelForState(2))",
         "gx.Label"},
    });
}

// The script calls gx.Control.setEnabled by its full name on an object whose real class only C++
// knows. The count goes up only if the binding makes a virtual call; a call fixed to Control's or
// ControlButton's own version would still report the button as disabled but leave the count at 0.
TEST_F(LuaGxExtensionControlsTest, TheControlEntryReachesTheButtonsOverride)
{
    auto* button = new RecordingButton();
    ASSERT_TRUE(button->init());
    // From here on the autorelease pool owns the reference taken by new, so the test does not
    // release the button. No frame is drawn before the last line, which still reads the object.
    button->autorelease();
    button->overrideCalls = 0; // init enables it
    // The type name is passed explicitly because RecordingButton has no script class. The call
    // leaves the value on top of the stack, where lua_setglobal takes it off and stores it as b.
    m_stack->pushObject(button, "gx.ControlButton");
    lua_setglobal(L, "b");
    // isEnabled() is called on the result of setEnabled, so this line also needs the setter to
    // return the button itself.
    EXPECT_EQ(outcome("return tolua.type(b) .. ' ' .. tostring(gx.Control.setEnabled(b, false):isEnabled())"),
              "gx.ControlButton false");
    // Exactly 1: the override was reached, and its forwarding to the base class did not lead back
    // into it.
    EXPECT_EQ(button->overrideCalls, 1);
}

// An object made by new belongs to the autorelease pool and lives until the pool is drained,
// unless something such as a parent node retains it. The Lua variable does not count as an owner:
// afterwards n still holds a value, but its object is gone.
TEST_F(LuaGxExtensionControlsTest, ANewControlNothingRetainsDiesAtTheDrain)
{
    // Global, so that the same Lua value can be asked again after the frame, from a separate
    // snippet.
    run("n = gx.ControlButton:new()");
    EXPECT_EQ(outcome("return tostring(n:isPushed())"), "false");
    // Drawing a frame drains the pool, which destroys the button.
    m_screen->drawFrame();
    // The call has to end in a Lua error. The binding must notice that the object behind n no
    // longer exists instead of using its old address.
    EXPECT_EQ(outcome("return n:isPushed()"), "invalid 'cobj' in function 'lua_gx_extension_ControlButton_isPushed'");
}

// In most of these rows new runs without create or an init call, so the control has no parts when
// its setters are used. Each row calls methods that would normally move or tint sprites and then
// reads a value back: nil for a missing part, or plain state such as the switch's true. The last
// two rows differ: a nil touch is refused by the binding before the engine sees it.
TEST_F(LuaGxExtensionControlsTest, ControlsMadeByNewAreSafeToDrive)
{
    // No sprites: the engine leaves out what they would do.
    expectRows({
        {"local c = gx.ControlButton:new() c:setTitleForState('a', 1) c:needsLayout() c:setEnabled(false) "
         "return c:getCurrentTitle() .. '|' .. tostring(c:getBackgroundSprite())",
         "|nil"},
        {"local c = gx.ControlSlider:new() c:setMaximumValue(2) c:setValue(1) return tostring(c:getThumbSprite())",
         "nil"},
        {"local c = gx.ControlPotentiometer:new() c:setValue(1) return tostring(c:getThumbSprite())", "nil"},
        {"local c = gx.ControlHuePicker:new() c:setHue(90) c:setHuePercentage(0.5) return tostring(c:getSlider())",
         "nil"},
        {"local c = gx.ControlStepper:new() c:setValue(3) c:startAutorepeat() c:stopAutorepeat() "
         "c:updateLayoutUsingTouchLocation({x = 1, y = 1}) return tostring(c:getMinusLabel())",
         "nil"},
        {"local c = gx.ControlSwitch:new() c:setOn(true, true) c:setEnabled(false) return tostring(c:isOn())", "true"},
        {"local c = gx.ControlColourPicker:new() c:setHuePicker(nil) c:setcolourPicker(nil) c:setBackground(nil) "
         "return tostring(c:getHuePicker())",
         "nil"},
        {"local c = gx.ControlSaturationBrightnessPicker:new() return c:getSaturation() .. ' ' .. tostring(c:getShadow())",
         "0 nil"},
        {"return gx.ControlSlider:new():locationFromTouch(nil)",
         "invalid arguments in function 'lua_gx_extension_ControlSlider_locationFromTouch'"},
        {"return gx.ControlSwitch:new():locationFromTouch(nil)",
         "invalid arguments in function 'lua_gx_extension_ControlSwitch_locationFromTouch'"},
    });
}

// A hue is a share of the full circle, so setHue(90) gives 90 / 360 = 0.25. The refusals show that
// nil is judged per entry: as a sender it is an error, while setHuePicker(nil) is a valid way to
// remove the part.
TEST_F(LuaGxExtensionControlsTest, ColourPickers)
{
    // Adding the picker to the scene gives it an owner besides the pool, and the global lets
    // several rows use the same one.
    run("cp = gx.ControlColourPicker:create() scene:addChild(cp)");
    // The last row takes the hue picker out of cp, so rows that call cp:getHuePicker() have to
    // stay above it.
    expectRows({
        {"local h = gx.ControlHuePicker:create(scene, {x = 5, y = 7}) local p = h:getStartPos() "
         "return p.x .. ' ' .. p.y .. ' ' .. h:getHue() .. ' ' .. tolua.type(h:getBackground())",
         "5 7 0 gx.Sprite"},
        {"local h = gx.ControlHuePicker:create(scene, {x = 0, y = 0}) return h:setHue(90):getHuePercentage()", "0.25"},
        {"return gx.ControlHuePicker:create(scene)",
         "gx.ControlHuePicker:create has wrong number of arguments: 1, was expecting 2\n "},
        {"return gx.ControlHuePicker:create(nil, {x = 0, y = 0})",
         "invalid arguments in function 'lua_gx_extension_ControlHuePicker_create'"},
        {"return gx.ControlSaturationBrightnessPicker:new():initWithTargetAndPos(nil, {x = 0, y = 0})",
         "invalid arguments in function 'lua_gx_extension_ControlSaturationBrightnessPicker_initWithTargetAndPos'"},
        {"return tolua.type(cp:getcolourPicker()) .. ' ' .. tolua.type(cp:getHuePicker())",
         "gx.ControlSaturationBrightnessPicker gx.ControlHuePicker"},
        // Senders: the picker class each entry reads, nothing else.
        {"return chained(cp:hueSliderValueChanged(cp:getHuePicker(), 256), cp) and "
         "chained(cp:colourSliderValueChanged(cp:getcolourPicker(), 256), cp)",
         "true"},
        {"return cp:hueSliderValueChanged(cp:getcolourPicker(), 256)",
         "invalid arguments in function 'lua_gx_extension_ControlColourPicker_hueSliderValueChanged'"},
        {"return cp:colourSliderValueChanged(gx.ControlSlider:new(), 256)",
         "invalid arguments in function 'lua_gx_extension_ControlColourPicker_colourSliderValueChanged'"},
        {"return cp:colourSliderValueChanged(nil, 256)",
         "invalid arguments in function 'lua_gx_extension_ControlColourPicker_colourSliderValueChanged'"},
        {"return cp:setHuePicker(gx.ControlButton:new())",
         "invalid arguments in function 'lua_gx_extension_ControlColourPicker_setHuePicker'"},
        {"cp:setHuePicker(nil) return tostring(cp:getHuePicker())", "nil"},
    });
}

TEST_F(LuaGxExtensionControlsTest, DialsAndTracks)
{
    // Three nils are three null sprites, which the engine refuses at once; four nils are four empty file names,
    // which go to the image loader first.
    std::string threeNils;
    // Kept outside the block, like threeNils, because the two logs are compared after both
    // captures have ended.
    std::string fourNils;
    {
        // Each capture has a block of its own, so the second text does not include what the first
        // call logged.
        test::LogCapture log;
        // Two overloads take three arguments and nil suits both, so their order in the manifest
        // decides what nil means. Refusing the sprites is not a script error: create returns nil
        // and the reason goes to the log.
        EXPECT_EQ(outcome("return tostring(gx.ControlSlider:create(nil, nil, nil))"), "nil");
        threeNils = log.text();
    }
    {
        test::LogCapture log;
        // With four arguments the order of the two matching overloads is the other way round: file
        // names are tried first, and nil is accepted as an empty name.
        EXPECT_EQ(outcome("return tostring(gx.ControlSlider:create(nil, nil, nil, nil))"), "nil");
        fourNils = log.text();
    }
    // Comparing the whole log proves that nothing else was written, so no image load was attempted
    // before the refusal.
    EXPECT_EQ(threeNils, "ControlSlider: a slider needs its background, progress, thumb and selected thumb sprites\n");
    // Only the start of the refusal is searched for, since the loader's own messages are in the
    // log too and their wording is not this test's concern.
    EXPECT_NE(fourNils.find("ControlSlider: a slider needs"), std::string::npos) << fourNils;
    // A longer log means that something besides the refusal was written, which is how the test
    // recognises the path through the image loader.
    EXPECT_GT(fourNils.size(), threeNils.size()) << fourNils;
    // Two rows need a closer look. getPreviousLocation hands out a fresh table, so writing a.x = 9
    // does not touch the control and the next read still gives 1. The distance from (0, 0) to (3,
    // 4) is the square root of 9 + 16, which is 5. A slider built from three sprites also has a
    // selected thumb, although none was passed.
    expectRows({
        {"return tolua.type(gx.ControlSlider:create('w.png', 'w.png', 'w.png'))", "gx.ControlSlider"},
        {"local s = gx.ControlSlider:create(sprite(), sprite(), sprite()) "
         "return tolua.type(s:getSelectedThumbSprite()) .. ' ' .. s:getMaximumValue()",
         "gx.Sprite 1"},
        {"return gx.ControlSlider:create(1, 2, 3, 4, 5)",
         "gx.ControlSlider:create has wrong number of arguments: 5, was expecting 4"},
        {"return gx.ControlSlider:new():initWithSprites(1, 2, 3, 4, 5)",
         "gx.ControlSlider:initWithSprites has wrong number of arguments: 5, was expecting 3 \n"},
        {"return tostring(gx.ControlSlider:new():initWithSprites(sprite(), sprite(), sprite(), sprite()))", "true"},
        {"local s = gx.ControlSlider:create(sprite(), sprite(), sprite()) return chained(s:setThumbSprite(nil), s)",
         "true"},
        {"local p = gx.ControlPotentiometer:create('w.png', 'w.png', 'w.png') "
         "return tostring(chained(p:setValue(0.5), p)) .. ' ' .. p:getValue() .. ' ' .. "
         "tolua.type(p:getProgressTimer())",
         "true 0.5 gx.ProgressTimer"},
        {"local p = gx.ControlPotentiometer:new() p:setPreviousLocation({x = 1, y = 2}) local a = "
         "p:getPreviousLocation() a.x = 9 return p:getPreviousLocation().x .. ' ' .. "
         "p:distanceBetweenPointAndPoint({x = 0, y = 0}, {x = 3, y = 4})",
         "1 5"},
        {"return gx.ControlPotentiometer:create('w.png', 'w.png')",
         "gx.ControlPotentiometer:create has wrong number of arguments: 2, was expecting 3\n "},
        {"return gx.ControlSlider:new():setValue('x')",
         "invalid arguments in function 'lua_gx_extension_ControlSlider_setValue'"},
    });
}

// A count between two overloads matches neither: five arguments are refused by both switch
// entries, create stating 6 and initWithMaskSprite stating 4, the count of the last overload in
// each.
TEST_F(LuaGxExtensionControlsTest, StepperAndSwitch)
{
    // Seventeen digits tell a double from a float: 0.1 comes back as 0.10000000000000001, while a
    // value that had passed through a float would print as 0.10000000149011612. With a maximum of
    // 10, setting 12 stops at 10; once wrapping is on, the same 12 goes round to the minimum, 0.
    // The switch row reads isOn() directly after setOn(false, true), with no frame drawn in
    // between.
    expectRows({
        {"local s = gx.ControlStepper:create(sprite(), sprite()) s:setMaximumValue(10) "
         "return string.format('%.17g', s:setValue(0.1):getValue())",
         "0.10000000000000001"},
        {"local s = gx.ControlStepper:create(sprite(), sprite()) s:setMaximumValue(10) s:setValue(12) "
         "local clamped = s:getValue() s:setWraps(true) s:setValue(12) return clamped .. ' ' .. s:getValue()",
         "10 0"},
        {"local s = gx.ControlStepper:create(sprite(), sprite()) s:setMaximumValue(10) "
         "return chained(s:setValueWithSendingEvent(3, false), s) and s:getValue()",
         "3"},
        {"local s = gx.ControlStepper:create(sprite(), sprite()) "
         "return chained(s:startAutorepeat(), s) and chained(s:stopAutorepeat(), s)",
         "true"},
        {"return gx.ControlStepper:create(sprite())",
         "gx.ControlStepper:create has wrong number of arguments: 1, was expecting 2\n "},
        {"local s = gx.ControlSwitch:create(sprite(), sprite(), sprite(), sprite()) s:setOn(true) "
         "local a = s:isOn() s:setOn(false, true) return tostring(a) .. ' ' .. tostring(s:isOn())",
         "true false"},
        {"return tolua.type(gx.ControlSwitch:create(sprite(), sprite(), sprite(), sprite(), gx.Label:create(), "
         "gx.Label:create()))",
         "gx.ControlSwitch"},
        {"return gx.ControlSwitch:new():setOn(true, false, 1)",
         "gx.ControlSwitch:setOn has wrong number of arguments: 3, was expecting 2 \n"},
        {"return gx.ControlSwitch:create(1, 2, 3, 4, 5)",
         "gx.ControlSwitch:create has wrong number of arguments: 5, was expecting 6"},
        {"return gx.ControlSwitch:new():initWithMaskSprite(1, 2, 3, 4, 5)",
         "gx.ControlSwitch:initWithMaskSprite has wrong number of arguments: 5, was expecting 4 \n"},
        // Four sprites and two nil labels take the six-argument form.
        {"return tostring(gx.ControlSwitch:new():initWithMaskSprite(sprite(), sprite(), sprite(), sprite(), nil, nil))",
         "true"},
    });
}

} // namespace
} // namespace gx
