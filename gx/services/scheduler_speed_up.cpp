// Scheduler::setSpeedUp: the ground's scheduler declares it; the engine defines it because it reads a resource file.
#include "gx/base/scheduler.h"

#include "gx/files/file_utils.h"
#include "gx/base/value.h"

namespace gx {

void Scheduler::setSpeedUp(float timeScale)
{
    // Read on every call, through the search paths, so a patched channel file counts.
    const ValueMap channel = FileUtils::getInstance()->getValueMapFromFile("res/channel.plist");
    const auto version = channel.find("version");
    if (version != channel.end() && version->second.asInt() > 2)
        setTimeScale(timeScale);
}

} // namespace gx
