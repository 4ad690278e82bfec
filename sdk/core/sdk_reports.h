#pragma once
// The login-step reports, the attribution text and the event uploads.

#include "sdk/base/sdk_value.h"

#include <functional>
#include <optional>
#include <string>

namespace sdk {

/** Fire-and-forget reports to the publisher's servers. */
class SdkReports
{
public:
    /** Learns whether an upload attempt got a reply. */
    using EventResultHandler = std::function<void(bool replied)>;

    /** One login-step report to "hn_26" ("upd_show_sdk", "upd_login", "upd_chserver", "upd_game"; other names get
     *  the longest body). Fire and forget: failures are ignored, nothing is retried. */
    void reportLoginStep(const std::string& step);
    /** "attradid=...&attrnetwork=...&attradgroup=...&attrcampaign=...&attrcreative=..." from the
     *  install-attribution service; missing or blank fields are empty. */
    std::string attributionQuery();
    /** Uploads the event; a transfer failure is retried, three attempts in all. */
    void uploadEvent(const std::string& eventName);
    /** The same with parameters ("money", "orderID", "Currency"). */
    void uploadEvent(const std::string& eventName, const SdkValue& parameters);
    /** One attempt to "ht_32"; the handler runs first when a reply comes, then the reply's "code" fires the
     *  attribution event. */
    void uploadEventOnce(const std::string& eventName, const std::optional<SdkValue>& parameters,
                         EventResultHandler result);
};

} // namespace sdk
