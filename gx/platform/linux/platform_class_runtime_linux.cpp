// The class runtime over the Linux registry: lookups, signatures and invocations of registered class methods.
#include "gx/platform/linux/platform_class_registry_linux.h"

#include "gx/base/log.h"

#include <algorithm>
#include <exception>
#include <map>
#include <mutex>
#include <set>
#include <utility>

namespace gx {

namespace {

struct RegisteredMethod
{
    PlatformMethodSignature signature;
    PlatformClassRegistry::ClassMethod body;
};

struct RegisteredClass
{
    std::map<std::string, RegisteredMethod> classMethods;
    std::set<std::string> instanceMethods;
};

// Registration happens at start-up on the main thread; the lock only keeps a stray caller from tearing the map.
// Methods run unlocked, so one may register others.
struct Registry
{
    std::mutex mutex;
    std::map<std::string, RegisteredClass> classes;
};

Registry& registry()
{
    static Registry s_registry;
    return s_registry;
}

int argumentCountOf(const std::string& selectorName)
{
    return static_cast<int>(std::count(selectorName.begin(), selectorName.end(), ':'));
}

bool isUsableSelector(const std::string& selectorName)
{
    const int arguments = argumentCountOf(selectorName);
    return !selectorName.empty() && selectorName.find('\0') == std::string::npos &&
           (arguments == 0 || (arguments == 1 && selectorName.back() == ':'));
}

// Bytes of a return value by type code, as the platform's signatures report them.
size_t returnLengthOf(const std::string& type)
{
    if (type == "v")
        return 0;
    if (type == "B" || type == "c" || type == "C")
        return 1;
    if (type == "s" || type == "S")
        return 2;
    if (type == "i" || type == "I" || type == "f")
        return 4;
    return 8;
}

} // namespace

bool PlatformClassRegistry::registerClassMethod(const std::string& className, const std::string& selectorName,
                                                const std::string& returnType, ClassMethod method)
{
    if (className.empty() || returnType.empty() || !isUsableSelector(selectorName)) {
        gx::log("PlatformClassRegistry: refused %s %s", className.c_str(), selectorName.c_str());
        return false;
    }
    RegisteredMethod entry;
    entry.signature.argumentCount = argumentCountOf(selectorName);
    entry.signature.returnType = returnType;
    entry.signature.returnLength = returnLengthOf(returnType);
    entry.body = std::move(method);
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.classes[className].classMethods[selectorName] = std::move(entry);
    return true;
}

bool PlatformClassRegistry::registerInstanceMethod(const std::string& className, const std::string& selectorName)
{
    if (className.empty() || !isUsableSelector(selectorName))
        return false;
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.classes[className].instanceMethods.insert(selectorName);
    return true;
}

void PlatformClassRegistry::unregisterClass(const std::string& className)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.classes.erase(className);
}

bool PlatformClassRuntime::hasClass(const std::string& className)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    return r.classes.count(className) != 0;
}

bool PlatformClassRuntime::canMakeSelector(const std::string& selectorName)
{
    return !selectorName.empty() && selectorName.find('\0') == std::string::npos;
}

bool PlatformClassRuntime::getClassMethodSignature(const std::string& className, const std::string& selectorName,
                                                   PlatformMethodSignature* outSignature)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    const auto found = r.classes.find(className);
    if (found == r.classes.end())
        return false;
    const auto method = found->second.classMethods.find(selectorName);
    if (method == found->second.classMethods.end())
        return false;
    if (outSignature)
        *outSignature = method->second.signature;
    return true;
}

PlatformInvocation PlatformClassRuntime::invokeClassMethod(const std::string& className,
                                                           const std::string& selectorName,
                                                           const PlatformDictionary* argument)
{
    PlatformInvocation invocation;
    PlatformClassRegistry::ClassMethod body;
    PlatformMethodSignature signature;
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> lock(r.mutex);
        const auto found = r.classes.find(className);
        if (found != r.classes.end()) {
            const auto method = found->second.classMethods.find(selectorName);
            if (method != found->second.classMethods.end()) {
                body = method->second.body;
                signature = method->second.signature;
            }
        }
    }
    if (!body) {
        invocation.raised = true;
        invocation.exception = "+[" + className + " " + selectorName + "]: unrecognized selector sent to class";
        return invocation;
    }
    // A method's own failures are the platform's exceptions: they end here, never in the script's frames.
    try {
        PlatformObject result = body(signature.argumentCount > 0 ? argument : nullptr);
        if (signature.returnLength > 0)
            invocation.result = std::move(result);
    } catch (const std::exception& exception) {
        invocation.raised = true;
        invocation.exception = exception.what();
    } catch (...) {
        invocation.raised = true;
        invocation.exception = "unknown exception";
    }
    return invocation;
}

void PlatformClassRuntime::log(const std::string& line)
{
    gx::log("%s", line.c_str());
}

} // namespace gx
