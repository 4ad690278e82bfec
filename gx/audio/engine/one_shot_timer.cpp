#include "gx/audio/engine/one_shot_timer.h"

#include "gx/base/scheduler.h"

#include <atomic>
#include <memory>

namespace gx::experimental {
namespace {

// Every one-shot timer shares this target; keys tell them apart.
char s_oneShotTarget;
std::atomic<unsigned long long> s_nextKey{1};

} // namespace

std::string scheduleOneShotTimer(Scheduler* scheduler, double seconds, std::function<void()> callback)
{
    if (!scheduler || !callback)
        return "";
    std::string key = "gx.oneShotTimer." + std::to_string(s_nextKey.fetch_add(1));
    auto pending = std::make_shared<std::function<void()>>(std::move(callback));
    // Cleared before the call, so a callback that reschedules or throws still runs at most once.
    scheduler->schedule(
        [pending](float) {
            std::function<void()> run;
            run.swap(*pending);
            if (run)
                run();
        },
        &s_oneShotTarget, static_cast<float>(seconds), 0, 0.0f, false, key);
    return key;
}

void cancelOneShotTimer(Scheduler* scheduler, const std::string& key)
{
    if (scheduler && !key.empty())
        scheduler->unschedule(key, &s_oneShotTarget);
}

} // namespace gx::experimental
