// The install-attribution service on Linux: a recorder. It keeps the configurations it was started with and the
// events it was handed, and answers the attribution a test set.
#include "sdk/platform/attribution.h"

#include "sdk/linux/internal/sdk_stand_in_state.h"
#include "sdk/linux/sdk_stand_in_control.h"

#include <mutex>

namespace {

// The other three fields are touched only with mutex held; starts and events grow in call order
// until resetAttribution.
struct AttributionState
{
    std::mutex mutex;
    std::vector<sdk::SdkValue> starts;
    std::vector<sdk::AttributionEvent> events;
    sdk::SdkValue attribution;
};

AttributionState& attributionState()
{
    // Made on first use and never deleted, so the recorder still works in code that runs while
    // static objects are destroyed at exit.
    static AttributionState* s_state = new AttributionState();
    return *s_state;
}

} // namespace

namespace sdk {

void Attribution::start(const SdkValue& config)
{
    AttributionState& s = attributionState();
    std::lock_guard<std::mutex> lock(s.mutex);
    // A second start adds an entry rather than replacing the first, so a test can count the
    // starts.
    s.starts.push_back(config);
}

SdkValue Attribution::attribution()
{
    AttributionState& s = attributionState();
    std::lock_guard<std::mutex> lock(s.mutex);
    // The return value is copied before the lock is released.
    return s.attribution;
}

void Attribution::trackEvent(const AttributionEvent& event)
{
    AttributionState& s = attributionState();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.events.push_back(event);
}

} // namespace sdk

void sdk_stand_in::resetAttribution()
{
    AttributionState& s = attributionState();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.starts.clear();
    s.events.clear();
    // The set answer goes too, so attribution() gives a default SdkValue again.
    s.attribution = sdk::SdkValue();
}

void SdkStandInControl::setAttribution(const sdk::SdkValue& attribution)
{
    AttributionState& s = attributionState();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.attribution = attribution;
}

std::vector<sdk::SdkValue> SdkStandInControl::attributionStarts()
{
    AttributionState& s = attributionState();
    std::lock_guard<std::mutex> lock(s.mutex);
    // The caller gets a snapshot: starts recorded after this call do not show up in it.
    return s.starts;
}

std::vector<sdk::AttributionEvent> SdkStandInControl::attributionEvents()
{
    AttributionState& s = attributionState();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.events;
}
