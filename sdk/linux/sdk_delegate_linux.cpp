#include "sdk/bridge/sdk_delegate.h"

#include "gx/platform/linux/platform_class_registry_linux.h"

namespace sdk {

// This target's class runtime knows only the classes the system registers: the dispatcher's one method is all
// that scripts reach of the SDK.
void SDKDelegate::registerClass()
{
    gx::PlatformClassRegistry::registerClassMethod("SDKDelegate", "proxy:", "v",
                                                   [](const gx::PlatformDictionary* arguments) {
                                                       SDKDelegate::proxy(arguments ? *arguments
                                                                                    : gx::PlatformDictionary());
                                                       return gx::PlatformObject();
                                                   });
}

} // namespace sdk
