// Menu items reach their script tap handler through a real Lua engine: callback first, then the handler with the
// item's tag and the item.
#include "gx/menu/menu_item.h"

#include "gx/scripting/lua/lua_script_handler_mgr.h"
#include "gx/scripting/lua/tolua_fix.h"
#include "tests/scripting/lua/lua_engine_classes.h"

#include <lua.hpp>

#include <gtest/gtest.h>

namespace gx::test {
namespace {

class LuaMenuTapTest : public LuaEngineClassTest
{
protected:
    void SetUp() override
    {
        LuaEngineClassTest::SetUp();
        tolua_module(L, nullptr, 0);
        tolua_beginmodule(L, nullptr);
        tolua_module(L, "gx", 0);
        tolua_beginmodule(L, "gx");
        detail::registerIfAbsent<MenuItem>(L, "gx.MenuItem", "MenuItem", "gx.Node");
        tolua_endmodule(L);
        tolua_endmodule(L);
    }

    // Registers the global Lua function as the item's tap handler.
    void tapHandler(MenuItem* item, const char* function)
    {
        lua_getglobal(L, function);
        const int handler = toluafix_ref_function(L, -1, 0);
        lua_pop(L, 1);
        ScriptHandlerMgr::getInstance()->addObjectHandler(item, handler, ScriptHandlerMgr::HandlerType::MENU_CLICKED);
    }
};

TEST_F(LuaMenuTapTest, ActivationCallsTheCallbackThenTheHandlerWithTagAndItem)
{
    run("function onTap(tag, item) note('tap', tag, tolua.type(item), item:getTag()) end");
    MenuItem* item = MenuItem::create([this](Ref*) { run("note('callback')"); });
    item->setTag(7);
    tapHandler(item, "onTap");

    item->activate();
    EXPECT_EQ("callback|tap 7 gx.MenuItem 7", calls());

    item->setEnabled(false);
    item->activate();
    EXPECT_EQ("", calls()) << "a disabled item calls nobody";

    // A toggle without sub-items still reaches its handler.
    MenuItemToggle* toggle = MenuItemToggle::create();
    toggle->setTag(3);
    tapHandler(toggle, "onTap");
    toggle->activate();
    EXPECT_EQ("tap 3 gx.MenuItemToggle 3", calls()) << "pushed under its own registered class";
}

} // namespace
} // namespace gx::test
