#pragma once
// Engine classes registered the way generated code does (only those a state lacks, so generated tables are used
// once they exist), and LuaEngineScene (LuaEngineClassTest as a fixture): a running scene, the Lua engine as script
// engine, the core patches applied, and snippets run inside a script call.

#include "gx/base/autorelease_pool.h"
#include "gx/base/script_engine_manager.h"
#include "gx/director/director.h"
#include "gx/events/event.h"
#include "gx/events/event_custom.h"
#include "gx/events/event_dispatcher.h"
#include "gx/events/event_listener.h"
#include "gx/events/event_listener_acceleration.h"
#include "gx/events/event_listener_custom.h"
#include "gx/events/event_listener_keyboard.h"
#include "gx/events/event_listener_mouse.h"
#include "gx/events/event_listener_touch.h"
#include "gx/events/touch.h"
#include "gx/base/autorelease_pool.h"
#include "gx/director/director.h"
#include "gx/scene/component.h"
#include "gx/scene/layer.h"
#include "gx/scene/node.h"
#include "gx/scene/scene.h"
#include "gx/scripting/lua-bindings/handwritten/lua_gx_manual.h"
#include "gx/scripting/lua-bindings/handwritten/lua_module_register.h"
#include "gx/scripting/lua/component_lua.h"
#include "gx/scripting/lua/lua_types.h"
#include "tests/support/lua_engine_host.h"

#include <lua.hpp>
#include <tolua++.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace gx::test {

namespace detail {

inline bool hasLuaClass(lua_State* L, const char* luaName)
{
    lua_getfield(L, LUA_REGISTRYINDEX, luaName); // stack: class (or not)
    const bool present = lua_istable(L, -1);
    lua_pop(L, 1);
    return present;
}

template <typename T>
void registerIfAbsent(lua_State* L, const char* luaName, const char* name, const char* base)
{
    if (!hasLuaClass(L, luaName))
        registerLuaClass<T>(L, luaName, name, base);
}

} // namespace detail

/** Registers gx.Ref, the node, scene and layer, touch and events, the listener kinds and the components, each only
 *  when the state has no class of that name; stack balanced. */
inline void registerLuaEngineClasses(lua_State* L)
{
    using detail::registerIfAbsent;
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    tolua_module(L, "gx", 0);
    tolua_beginmodule(L, "gx");
    registerIfAbsent<Ref>(L, "gx.Ref", "Ref", "");
    registerIfAbsent<Node>(L, "gx.Node", "Node", "gx.Ref");
    registerIfAbsent<Scene>(L, "gx.Scene", "Scene", "gx.Node");
    registerIfAbsent<Layer>(L, "gx.Layer", "Layer", "gx.Node");
    registerIfAbsent<Touch>(L, "gx.Touch", "Touch", "gx.Ref");
    registerIfAbsent<Event>(L, "gx.Event", "Event", "gx.Ref");
    registerIfAbsent<EventCustom>(L, "gx.EventCustom", "EventCustom", "gx.Event");
    registerIfAbsent<EventListener>(L, "gx.EventListener", "EventListener", "gx.Ref");
    registerIfAbsent<EventListenerKeyboard>(L, "gx.EventListenerKeyboard", "EventListenerKeyboard",
                                            "gx.EventListener");
    registerIfAbsent<EventListenerTouchOneByOne>(L, "gx.EventListenerTouchOneByOne", "EventListenerTouchOneByOne",
                                                 "gx.EventListener");
    registerIfAbsent<EventListenerTouchAllAtOnce>(L, "gx.EventListenerTouchAllAtOnce",
                                                  "EventListenerTouchAllAtOnce", "gx.EventListener");
    registerIfAbsent<EventListenerMouse>(L, "gx.EventListenerMouse", "EventListenerMouse", "gx.EventListener");
    registerIfAbsent<EventListenerCustom>(L, "gx.EventListenerCustom", "EventListenerCustom", "gx.EventListener");
    registerIfAbsent<EventListenerAcceleration>(L, "gx.EventListenerAcceleration", "EventListenerAcceleration",
                                                "gx.EventListener");
    registerIfAbsent<Component>(L, "gx.Component", "Component", "gx.Ref");
    registerIfAbsent<ComponentLua>(L, "gx.ComponentLua", "ComponentLua", "gx.Component");
    tolua_endmodule(L);
    tolua_endmodule(L);
}

/** The director running a scene, with the Lua engine as script engine; start() and finish() bracket a test. */
class LuaEngineScene : public LuaEngineHost
{
public:
    void start()
    {
        m_pool = std::make_unique<AutoreleasePool>("lua engine class test");
        m_director = Director::getInstance();
        m_dispatcher = m_director->getEventDispatcher();
        m_dispatcher->setEnabled(true);
        installEngine();
        // Nodes take the script type of the engine installed when they are made.
        runScene(Scene::create());
    }

    void finish()
    {
        EXPECT_EQ(lua_gettop(L), 0) << "the stack must be balanced";
        m_director->popToSceneStackLevel(0);
        m_scene = nullptr;
        m_dispatcher->removeAllEventListeners();
        m_dispatcher->updateListeners();
        m_pool.reset();
        ScriptEngineManager::getInstance()->removeScriptEngine();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }

    /** A new engine with a new state, as the launch makes after the content update: every built module, then the
     *  classes still missing and the core patches again. */
    void installEngine()
    {
        installLuaEngine(registerLuaModules);
        if (::testing::Test::HasFatalFailure())
            return;
        registerLuaEngineClasses(L);
        register_core_manual_extensions(L);
        // note(...) appends its arguments, joined by spaces, to the call log.
        run("calls = {} function note(...) local t = {} for i = 1, select('#', ...) do t[i] = tostring((select(i, "
            "...))) end calls[#calls + 1] = table.concat(t, ' ') end");
    }

    /** Makes the scene the running one, as a drawn frame does. */
    void runScene(Scene* scene)
    {
        m_director->pushScene(scene);
        m_director->setDirtyDraw();
        m_director->drawScene();
        m_scene = m_director->getRunningScene();
    }

    /**
     * Runs the snippet as a function body inside a script call (as the game's scripts run) and answers tostring of
     * its first result, several results joined by spaces, or its error text without the "snippet:<line>: " prefix.
     */
    std::string outcome(const std::string& snippet) { return snippetOutcome(snippet, SnippetResults::all); }

    /** Runs code that must not fail, through the stack. */
    void run(const std::string& code)
    {
        ASSERT_EQ(luaL_loadbuffer(L, code.data(), code.size(), "=run"), 0) << lua_tostring(L, -1);
        m_stack->executeFunction(0);
    }

    /** The calls noted since the last look, joined by "|". */
    std::string calls()
    {
        run("__calls = table.concat(calls, '|') calls = {}");
        lua_getglobal(L, "__calls");
        std::string text = lua_tostring(L, -1);
        lua_pop(L, 1);
        return text;
    }

    /** The number of functions held under handler ids. */
    int heldFunctions()
    {
        lua_getfield(L, LUA_REGISTRYINDEX, "toluafix_refid_function_mapping"); // stack: functions
        int count = 0;
        lua_pushnil(L);
        while (lua_next(L, -2) != 0) {
            ++count;
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
        return count;
    }

    std::unique_ptr<AutoreleasePool> m_pool;
    Director* m_director = nullptr;
    EventDispatcher* m_dispatcher = nullptr;
    Scene* m_scene = nullptr;
};

class LuaEngineClassTest : public ::testing::Test, public LuaEngineScene
{
protected:
    void SetUp() override { start(); }
    void TearDown() override { finish(); }
};

} // namespace gx::test
