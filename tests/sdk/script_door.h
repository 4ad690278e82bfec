#pragma once
// The scripts' door to the SDK in a test: a fresh Lua engine with the static-method bridge and the SDK's class
// registered, as at launch. Script callbacks append their answer to the global list "answers".

#include "gx/platform/linux/stand_in_control.h"
#include "gx/base/log.h"
#include "gx/scripting/lua/lua_objc_bridge.h"
#include "sdk/bridge/sdk_delegate.h"
#include "tests/support/lua_engine_host.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <string>
#include <vector>

namespace gx::test {

class ScriptDoor : protected LuaEngineHost
{
protected:
    void openDoor()
    {
        installLuaEngine();
        if (::testing::Test::HasFatalFailure())
            return;
        detail::setMainThread();
        register_objc_bridge(L);
        sdk::SDKDelegate::registerClass();
        StandInControl::setWindowSafeAreaInsets(0, 0, 0, 0);
        run("answers = {}\n"
            "function record(text) answers[#answers + 1] = text end\n"
            "function call(name, bundle, withCallback)\n"
            "  local ok, result = LuaObjcBridge.callStaticMethod('SDKDelegate', 'proxy',\n"
            "    {funcName = name, bundle = bundle or '{}', callback = withCallback ~= false and record or nil})\n"
            "  answers[#answers + 1] = 'returned'\n"
            "  return tostring(ok) .. ' ' .. tostring(result)\n"
            "end");
    }

    /** Ends the requests still pending under the names, and the engine. */
    void closeDoor(const std::vector<std::string>& names = {"probe", "logout", ""})
    {
        for (const std::string& name : names) {
            for (sdk::SDKRequestHandle handle : sdk::SDKDelegate::getProxyCallbackByName(name))
                sdk::SDKDelegate::proxyCallbackDelete(handle);
        }
        StandInControl::setWindowSafeAreaInsets(0, 0, 0, 0);
        removeLuaEngine();
    }

    /** Runs a chunk; its first result as text (nothing for others), or the error. */
    std::string run(const std::string& code) { return chunkResult(code, false); }

    /** The answers so far, joined by ",". */
    std::string answers() { return run("return table.concat(answers, ',')"); }

    /** The one pending request of the name. */
    sdk::SDKRequestHandle pending(const std::string& name)
    {
        const std::vector<sdk::SDKRequestHandle> handles = sdk::SDKDelegate::getProxyCallbackByName(name);
        EXPECT_EQ(handles.size(), 1u) << name;
        return handles.empty() ? 0 : handles.front();
    }
};

} // namespace gx::test
