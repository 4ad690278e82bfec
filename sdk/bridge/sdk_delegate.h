#pragma once
// SDKDelegate: the scripts' one door to the SDK. A script call becomes a pending request, goes to the handler of its
// function name, and gets at most one text answer, delivered to its Lua callback on the main thread.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace gx {
class PlatformDictionary;
} // namespace gx

namespace sdk {

/** A pending request's handle: never 0, and never reused for a later request, so a handle kept after its request
 *  ended matches nothing. */
using SDKRequestHandle = uint64_t;

/** One script call waiting for its answer. */
struct SDKProxyRequest
{
    /** The bridge id of the script's callback; 0 when it gave none. */
    int32_t callbackId = 0;
    std::string funcName;
    /** A JSON text whose keys the handler reads. */
    std::string bundle;
};

/**
 * Class-level state and operations only. The pending requests are one locked set: an answer claims its request
 * under the lock, so a request is delivered at most once however many threads answer it, and the delivery (main
 * thread) calls the callback, releases its id and frees the request.
 */
class SDKDelegate
{
public:
    SDKDelegate() = delete;

    /** Makes "SDKDelegate" and its "proxy:" reachable through the scripts' static-method bridge, and nothing else of
     *  the SDK. Main thread, before the first script. */
    static void registerClass();

    /** proxy: reads "funcName", "bundle" and "callback", registers the request and hands it to the handler of its
     *  function name. A name without handler stays pending. Main thread. */
    static void proxy(const gx::PlatformDictionary& arguments);
    /** proxyCallback:withData: answers the request once: at once on the main thread, else from the main dispatch
     *  queue. A request already answered or deleted drops the answer. Any thread. */
    static void proxyCallback(SDKRequestHandle handle, const std::string& answer);
    /** proxyCallbackDelete: ends the request without an answer; its callback is released. Any thread. */
    static void proxyCallbackDelete(SDKRequestHandle handle);
    /** getProxyCallbackByName: the pending requests of the function name. Any thread. */
    static std::vector<SDKRequestHandle> getProxyCallbackByName(const std::string& funcName);
    /** A copy of the pending request; nothing when it has ended. Any thread. */
    static std::optional<SDKProxyRequest> getRequest(SDKRequestHandle handle);
    /** callLua:withData: calls the global script function with the text, on the main thread. Any thread. */
    static void callLua(const std::string& functionName, const std::string& text);

    /** The passport of the last login success. Any thread. */
    static std::string keptPassport();
    static void setKeptPassport(const std::string& passport);
};

} // namespace sdk
