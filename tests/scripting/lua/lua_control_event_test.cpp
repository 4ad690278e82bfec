// Control events reach Lua handlers registered on the control through a real Lua engine: each handler of a set bit
// runs once per dispatch, with the control and the whole mask, after the native targets.
#include "gx/extension/control.h"

#include "gx/scripting/lua/lua_script_handler_mgr.h"
#include "gx/scripting/lua/tolua_fix.h"
#include "tests/scripting/lua/lua_engine_classes.h"

#include <lua.hpp>

#include <gtest/gtest.h>

namespace gx::test {
namespace {

using extension::Control;

class LuaControlEventTest : public LuaEngineClassTest
{
protected:
    void SetUp() override
    {
        LuaEngineClassTest::SetUp();
        tolua_module(L, nullptr, 0);
        tolua_beginmodule(L, nullptr);
        tolua_module(L, "gx", 0);
        tolua_beginmodule(L, "gx");
        detail::registerIfAbsent<Control>(L, "gx.Control", "Control", "gx.Layer");
        tolua_endmodule(L);
        tolua_endmodule(L);
    }

    // Registers the global Lua function for one event bit of the control.
    void handle(Control* control, int bit, const char* function)
    {
        lua_getglobal(L, function);
        const int handler = toluafix_ref_function(L, -1, 0);
        lua_pop(L, 1);
        const auto type = static_cast<ScriptHandlerMgr::HandlerType>(
            static_cast<int>(ScriptHandlerMgr::HandlerType::CONTROL_EVENT_FIRST) + bit);
        ScriptHandlerMgr::getInstance()->addObjectHandler(control, handler, type);
    }
};

// Notes each native call in the script's log, so both kinds of handler share one order.
class NotingTarget : public Ref
{
public:
    explicit NotingTarget(LuaEngineScene* scene) : m_scene(scene) {}
    void onEvent(Ref* /*sender*/, Control::EventType event)
    {
        m_scene->run("note('native', " + std::to_string(static_cast<int>(event)) + ")");
    }

private:
    LuaEngineScene* m_scene;
};

TEST_F(LuaControlEventTest, EachHandlerRunsOncePerDispatchWithTheWholeMask)
{
    run("function onDown(control, mask) note('down', tolua.type(control), mask) end "
        "function onUp(control, mask) note('up', mask) end");
    Control* control = Control::create();
    ASSERT_NE(nullptr, control);
    m_scene->addChild(control);
    handle(control, 0, "onDown");
    handle(control, 5, "onUp");
    NotingTarget target(this);
    control->addTargetWithActionForControlEvents(&target, GX_CONTROL_SELECTOR(NotingTarget::onEvent),
                                                 Control::EventType::TOUCH_DOWN | Control::EventType::TOUCH_UP_INSIDE);

    const struct
    {
        int mask;
        const char* calls;
    } cases[] = {
        {33, "native 1|native 32|down gx.Control 33|up 33"},
        {1, "native 1|down gx.Control 1"},
        {32, "native 32|up 32"},
        {2, ""},
        {0, ""},
    };
    for (const auto& c : cases) {
        control->sendActionsForControlEvents(static_cast<Control::EventType>(c.mask));
        EXPECT_EQ(c.calls, calls()) << "mask " << c.mask;
    }
    control->removeTargetWithActionForControlEvents(nullptr, nullptr, Control::EventType::TOUCH_DOWN);
    control->removeTargetWithActionForControlEvents(nullptr, nullptr, Control::EventType::TOUCH_UP_INSIDE);
}

} // namespace
} // namespace gx::test
