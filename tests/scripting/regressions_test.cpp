// Faults of the scripting side kept fixed; run under AddressSanitizer too (tools/test).
#include "gx/events/event_touch.h"
#include "gx/files/file_utils.h"
#include "gx/files/linux/file_utils_linux.h"
#include "gx/runtime/base/boxed_dictionary.h"
#include "gx/scripting/lua/component_lua.h"
#include "tests/files/file_test_support.h"
#include "tests/scripting/lua/lua_engine_classes.h"
#include "tests/support/base/log_capture.h"

#include <lua.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gx {
namespace {

// The class table's own entries that a script table must never replace.
std::vector<const void*> classInternals(lua_State* L)
{
    std::vector<const void*> values;
    lua_getfield(L, LUA_REGISTRYINDEX, "gx.ComponentLua"); // stack: class
    for (const char* key : {"__index", "__newindex", "__gc", ".collector", "tolua_ubox"}) {
        lua_getfield(L, -1, key);
        values.push_back(lua_topointer(L, -1));
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return values;
}

TEST(Regression, Issue35_AComponentScriptCannotReplaceTheClassInternals)
{
    test::TempDir root;
    FileUtils::destroyInstance();
    FileUtilsLinux::setResourceRoot(root.path());
    test::LuaEngineScene scene;
    scene.start();
    lua_State* L = scene.L;
    root.write("hostile.lua", "return { __index = 1, __newindex = 2, __gc = 3, ['.collector'] = 4, tolua_ubox = 5,"
                              "  hello = function(self) return 'hello' end }");
    const std::vector<const void*> before = classInternals(L);

    ComponentLua* hostile = ComponentLua::create("hostile.lua");
    ASSERT_TRUE(hostile->isLoaded());
    EXPECT_EQ(classInternals(L), before);
    // The script's own functions still join the class, and every component still works as userdata.
    root.write("other.lua", "return {}");
    scene.pushAs("other", ComponentLua::create("other.lua"), "gx.ComponentLua");
    EXPECT_EQ(scene.outcome("return other:hello()"), "hello");
    scene.run("other = nil collectgarbage()");

    scene.finish();
    FileUtils::destroyInstance();
    FileUtilsLinux::setResourceRoot("");
}

TEST(Regression, Issue35_AFixedPriorityLayerListenerGoesWithTheLayer)
{
    test::LuaEngineScene scene;
    scene.start();
    Layer* layer = Layer::create();
    scene.m_scene->addChild(layer);
    scene.pushAs("layer", layer, "gx.Layer");
    scene.run("layer:registerScriptTouchHandler(function(phase) note(phase) return true end, false, -10) "
              "layer:setTouchEnabled(true)");
    auto* state = dynamic_cast<__Dictionary*>(layer->getUserObject());
    ASSERT_NE(state, nullptr);
    auto* listener = dynamic_cast<EventListener*>(state->objectForKey("touchListenerOneByOne"));
    ASSERT_NE(listener, nullptr);
    ASSERT_EQ(listener->getFixedPriority(), -10);
    listener->retain();

    // The layer dies; no node owns its fixed-priority listener.
    layer->removeFromParent();
    scene.run("layer = nil collectgarbage()");
    scene.m_pool->clear();
    EXPECT_FALSE(listener->isRegistered());

    auto* finger = new Touch();
    finger->setTouchInfo(1, 10, 20);
    EventTouch event;
    event.setTouches({finger});
    scene.m_dispatcher->dispatchEvent(&event);
    EXPECT_EQ(scene.calls(), "");
    finger->release();
    listener->release();
    scene.finish();
}

// A script's release or autorelease of a node the scene held freed it under its parent, and the next visit read
// it: scripts give back only the references they took, counted per object.
TEST(Regression, Issue71_ScriptsReleaseOnlyTheReferencesTheyTook)
{
    test::LuaEngineScene scene;
    scene.start();
    Node* held = Node::create();
    scene.m_scene->addChild(held);
    scene.m_pool->clear();
    ASSERT_EQ(1u, held->getReferenceCount());
    scene.pushAs("n", held, "gx.Node");

    test::LogCapture log;
    EXPECT_EQ(scene.outcome("n:release()"), "invalid arguments in function 'lua_gx_Ref_release'");
    EXPECT_EQ(scene.outcome("n:autorelease()"), "invalid arguments in function 'lua_gx_Ref_autorelease'");
    EXPECT_NE(log.text().find("lua_gx_Ref_release: the receiver is refused (releasable)"), std::string::npos);
    EXPECT_EQ(1u, held->getReferenceCount());

    // What it retained it may give back, by release or autorelease, and no more.
    EXPECT_EQ(scene.outcome("n:retain() n:retain() n:release() return n:getReferenceCount()"), "2");
    EXPECT_EQ(scene.outcome("n:autorelease() return n:release()"),
              "invalid arguments in function 'lua_gx_Ref_release'");
    scene.m_pool->clear();
    EXPECT_EQ(1u, held->getReferenceCount());
    EXPECT_EQ(0u, held->getScriptReferenceCount());

    scene.m_director->setDirtyDraw();
    scene.m_director->drawScene();
    EXPECT_EQ(held->getParent(), scene.m_scene);
    scene.run("n = nil");
    scene.finish();
}

} // namespace
} // namespace gx
