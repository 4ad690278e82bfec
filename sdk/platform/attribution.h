#pragma once
// The install-attribution service: its current attribution and event tracking. Any thread.

#include "sdk/base/sdk_value.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace sdk {

/** An attribution event as handed to the service. */
struct AttributionEvent
{
    std::string token;
    /** Revenue and its currency; none for a plain event. */
    std::optional<double> revenue;
    std::string currency;
    /** Callback parameters in the order added. */
    std::vector<std::pair<std::string, std::string>> callbackParameters;

    bool operator==(const AttributionEvent& other) const
    {
        return token == other.token && revenue == other.revenue && currency == other.currency
            && callbackParameters == other.callbackParameters;
    }
};

class Attribution
{
public:
    Attribution() = delete;
    /** Starts the service with its configuration. */
    static void start(const SdkValue& config);
    /** The current attribution: a dictionary ("adid", "network", "campaign", "adgroup", "creative"), or null. */
    static SdkValue attribution();
    static void trackEvent(const AttributionEvent& event);
};

} // namespace sdk
