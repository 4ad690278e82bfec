#include "gx/base/script_event.h"

#include <cstring>

namespace gx {

namespace {

// Copies at most size - 1 bytes and always terminates, so a long text is cut instead of left open.
void copyText(char* destination, const char* source, size_t size)
{
    std::memset(destination, 0, size);
    if (source)
        std::strncpy(destination, source, size - 1);
}

} // namespace

CommonScriptData::CommonScriptData(int handlerId, const char* name, Ref* source, const char* sourceClassName)
    : handler(handlerId), eventSource(source)
{
    copyText(eventName, name, sizeof(eventName));
    copyText(eventSourceClassName, sourceClassName, sizeof(eventSourceClassName));
}

} // namespace gx
