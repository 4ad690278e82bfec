#include "sdk/bridge/sdk_delegate.h"

#include "gx/platform/main_dispatch_queue.h"
#include "gx/platform/platform_class_runtime.h"
#include "gx/base/log.h"
#include "gx/scripting/lua/lua_objc_bridge.h"
#include "sdk/bridge/script_request_handlers.h"
#include "sdk/platform/ui_kit.h"

#include <cmath>
#include <mutex>
#include <map>
#include <utility>

namespace sdk {

namespace {

// The pending set, its lock and the kept passport. Never destroyed: answers may come from threads that outlive
// static destruction.
struct Registry
{
    std::mutex mutex;
    // Ordered by handle, so by arrival: lookups by name list the oldest request first.
    std::map<SDKRequestHandle, SDKProxyRequest> pending;
    SDKRequestHandle lastHandle = 0;
    std::mutex passportMutex;
    std::string passport;
};

Registry& registry()
{
    static Registry* s_registry = new Registry();
    return *s_registry;
}

// Calls the script's callback with the answer and lets its id go; nothing is called for id 0 or an id that no
// longer names a function. The request itself was claimed already.
void deliver(const SDKProxyRequest& request, const std::string& answer)
{
    if (request.callbackId == 0)
        return;
    gx::LuaObjcBridge::callLuaFunctionById(request.callbackId, answer);
    gx::LuaObjcBridge::releaseLuaFunctionById(request.callbackId);
}

void answerNotchScreen(const ScriptRequest& request)
{
    const SDKRequestHandle handle = request.handle;
    const sdk::EdgeInsets insets = sdk::Window::applicationWindow()->safeAreaInsets();
    SDKDelegate::proxyCallback(handle, insets.bottom > 0.0f ? "1" : "0");
}

// Function names and their handlers, compared in this order.
struct Route
{
    const char* funcName;
    void (*handler)(const ScriptRequest& request);
};

const Route kRoutes[] = {
    {"isHasNotchScreen", &answerNotchScreen},
    {"login", &ScriptRequestHandlers::login},
    {"logout", &ScriptRequestHandlers::logout},
    {"switchAccount", &ScriptRequestHandlers::switchAccount},
    {"commitRoleInfo", &ScriptRequestHandlers::commitRoleInfo},
    {"trackEvent", &ScriptRequestHandlers::trackEvent},
    {"getShenHeState", &ScriptRequestHandlers::reviewState},
    {"pay", &ScriptRequestHandlers::pay},
    {"openSupport", &ScriptRequestHandlers::openSupport},
};

// A text entry of the arguments; empty (logged) when it is missing or not a text.
std::string textArgument(const gx::PlatformDictionary& arguments, const char* key)
{
    const gx::PlatformObject* value = arguments.objectForKey(key);
    if (value && value->kind() == gx::PlatformObject::Kind::Text)
        return value->textValue();
    gx::log("SDKDelegate proxy: \"%s\" is %s; read as empty", key, value ? "not a text" : "missing");
    return std::string();
}

int32_t callbackArgument(const gx::PlatformDictionary& arguments)
{
    const gx::PlatformObject* value = arguments.objectForKey("callback");
    if (!value)
        return 0;
    // A boolean would read as id 1, another script function's.
    if (value->kind() != gx::PlatformObject::Kind::Number || value->numberType() == 'B' ||
        !std::isfinite(value->numberValue()) || std::fabs(value->numberValue()) >= 9.2e18) {
        gx::log("SDKDelegate proxy: \"callback\" is not a function; the request gets no callback");
        return 0;
    }
    // The integer value cut to 32 bits.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(value->numberValue())));
}

} // namespace

void SDKDelegate::proxy(const gx::PlatformDictionary& arguments)
{
    SDKProxyRequest request;
    request.bundle = textArgument(arguments, "bundle");
    request.callbackId = callbackArgument(arguments);
    request.funcName = textArgument(arguments, "funcName");
    const std::string funcName = request.funcName;
    // The bundle is read here, once; the handler gets it with the handle it answers through.
    ScriptRequest parsed;
    parsed.bundle = ScriptRequestHandlers::parseBundleJson(request.bundle);

    SDKRequestHandle handle = 0;
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> lock(r.mutex);
        handle = ++r.lastHandle;
        r.pending.emplace(handle, std::move(request));
    }
    parsed.handle = handle;
    for (const Route& route : kRoutes) {
        if (funcName == route.funcName) {
            route.handler(parsed);
            return;
        }
    }
    // No handler: the request stays pending for the rest of the process.
}

void SDKDelegate::proxyCallback(SDKRequestHandle handle, const std::string& answer)
{
    SDKProxyRequest request;
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> lock(r.mutex);
        const auto it = r.pending.find(handle);
        if (it == r.pending.end())
            return;
        request = std::move(it->second);
        r.pending.erase(it);
    }
    if (gx::detail::isMainThread()) {
        deliver(request, answer);
        return;
    }
    gx::MainDispatchQueue::async(
        [request = std::move(request), answer]() { deliver(request, answer); });
}

void SDKDelegate::proxyCallbackDelete(SDKRequestHandle handle)
{
    int32_t callbackId = 0;
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> lock(r.mutex);
        const auto it = r.pending.find(handle);
        if (it == r.pending.end())
            return;
        callbackId = it->second.callbackId;
        r.pending.erase(it);
    }
    // The script's function is let go as an answer would, so ended requests keep nothing alive in Lua.
    if (callbackId == 0)
        return;
    if (gx::detail::isMainThread())
        gx::LuaObjcBridge::releaseLuaFunctionById(callbackId);
    else
        gx::MainDispatchQueue::async([callbackId] { gx::LuaObjcBridge::releaseLuaFunctionById(callbackId); });
}

std::vector<SDKRequestHandle> SDKDelegate::getProxyCallbackByName(const std::string& funcName)
{
    std::vector<SDKRequestHandle> handles;
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    for (const auto& entry : r.pending) {
        if (entry.second.funcName == funcName)
            handles.push_back(entry.first);
    }
    return handles;
}

std::optional<SDKProxyRequest> SDKDelegate::getRequest(SDKRequestHandle handle)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    const auto it = r.pending.find(handle);
    if (it == r.pending.end())
        return std::nullopt;
    return it->second;
}

void SDKDelegate::callLua(const std::string& functionName, const std::string& text)
{
    if (gx::detail::isMainThread()) {
        gx::LuaObjcBridge::callLuaGlobalFunctionWithString(functionName, text);
        return;
    }
    gx::MainDispatchQueue::async(
        [functionName, text] { gx::LuaObjcBridge::callLuaGlobalFunctionWithString(functionName, text); });
}

std::string SDKDelegate::keptPassport()
{
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.passportMutex);
    return r.passport;
}

void SDKDelegate::setKeptPassport(const std::string& passport)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.passportMutex);
    r.passport = passport;
}

} // namespace sdk
