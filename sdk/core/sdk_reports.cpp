// The login-step reports, the attribution text and the event uploads.
#include "sdk/core/sdk_reports.h"

#include "gx/platform/main_dispatch_queue.h"
#include "gx/base/log.h"
#include "sdk/core/input_rules.h"
#include "sdk/core/keychain_slots.h"
#include "sdk/core/project_config.h"
#include "sdk/core/sdk_defaults.h"
#include "sdk/core/sdk_form.h"
#include "sdk/core/sdk_requests.h"
#include "sdk/core/stored_keys.h"
#include "sdk/core/stored_records.h"
#include "sdk/core/text_cipher.h"
#include "sdk/platform/attribution.h"
#include "sdk/platform/foundation.h"
#include "sdk/platform/ui_kit.h"
#include "sdk/platform/url_session.h"

#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

namespace sdk {

namespace {

} // namespace

void SdkReports::reportLoginStep(const std::string& step)
{
    const SdkProjectFields fields = ProjectConfig().projectFieldTexts();
    const std::optional<sdk::SdkValue> version = sdk::Bundle::infoValue("CFBundleShortVersionString");
    const UserRecord record = UserRecord::load();
    const std::optional<sdk::SdkValue> loginId = sdk::SdkDefaults::objectForKey(keys::kLoginId);

    sdk::SdkForm body;
    body.add("gameCode", fields.gameCode)
        .add("onid", KeychainSlots::deviceId())
        .add("deviceInfo", DeviceModel().modelName())
        .add("packageName", fields.packageName)
        .add("os", "ios")
        .add("packageVersion", sdk::SdkValue::textForm(version ? &*version : nullptr))
        .add("version", sdk::Device::systemVersion())
        .add("entype", step);
    if (step != "upd_show_sdk")
        body.add("passport", record.text("passport"));
    if (step != "upd_show_sdk" && step != "upd_login")
        body.add("serverCode", record.text("serverCode"))
            .add("roleid", record.text("roleid"));
    if (step != "upd_show_sdk" && step != "upd_login" && step != "upd_chserver")
        body.add("loginID", sdk::SdkValue::textForm(loginId ? &*loginId : nullptr));
    SdkRequests().postToEndpoint("hn_26", body, nullptr, nullptr);
}

namespace {

constexpr int kUploadAttempts = 3;

/** The text form of a dictionary entry, "" for a blank one (the blank test). */
std::string nonBlankText(const sdk::SdkValue& dictionary, const char* key)
{
    const sdk::SdkValue* value = dictionary.find(key);
    return InputRules().isBlank(value) ? std::string() : value->textForm();
}

/** The attribution event a reply code fires; none for other codes, or a purchase without parameters. */
std::optional<sdk::AttributionEvent> attributionEventFor(const std::string& code, const std::string& eventName,
                                                         const std::optional<sdk::SdkValue>& parameters,
                                                         const UserRecord& record)
{
    const sdk::SdkValue* level = record.find("glevel");
    const sdk::SdkValue* passport = record.find("passport");
    const sdk::SdkValue* server = record.find("serverCode");
    const sdk::SdkValue* role = record.find("roleid");
    sdk::AttributionEvent event;
    const bool purchase = code == "1000" && eventName == "purchase";
    if (purchase) {
        if (!parameters)
            return std::nullopt;
        const sdk::SdkValue* money = parameters->find("money");
        const std::string moneyText = sdk::SdkValue::textForm(money);
        char* end = nullptr;
        double revenue = std::strtod(moneyText.c_str(), &end);
        if (moneyText.empty() || end == moneyText.c_str() || *end != '\0' || !std::isfinite(revenue)) {
            gx::log("Event upload: the purchase amount is not a number; revenue 0");
            revenue = 0.0;
        }
        // The publisher's contract: the amount is in US dollars whatever "Currency" says.
        event.revenue = revenue;
        event.currency = "USD";
        for (const auto& field : {std::make_pair("p1", passport), std::make_pair("s1c", server),
                                  std::make_pair("r1i", role), std::make_pair("l1i", level)})
            event.callbackParameters.emplace_back(field.first, sdk::SdkValue::textForm(field.second));
        const sdk::SdkValue* order = parameters->find("orderID");
        if (!InputRules().isBlank(order))
            event.callbackParameters.emplace_back("oi1", order->textForm());
    } else if (code == "1000" || code == "1001" || code == "1002") {
        for (const auto& field : {std::make_pair("l1i", level), std::make_pair("p1", passport),
                                  std::make_pair("s1c", server), std::make_pair("r1i", role)}) {
            if (!InputRules().isBlank(field.second))
                event.callbackParameters.emplace_back(field.first, field.second->textForm());
        }
    } else {
        return std::nullopt;
    }
    const std::optional<std::string> token = ProjectConfig().projectEntry("adEventName");
    if (!token)
        return std::nullopt;
    event.token = *token;
    return event;
}

/** The attribution's fields in the order they are sent; blank ones empty. */
std::vector<std::pair<std::string, std::string>> attributionFields()
{
    const sdk::SdkValue attribution = sdk::Attribution::attribution();
#ifndef NDEBUG
    // Advertising identifiers: debug builds only.
    gx::log("attribution:%s", attribution.textForm().c_str());
#endif
    return {{"attradid", nonBlankText(attribution, "adid")},
            {"attrnetwork", nonBlankText(attribution, "network")},
            {"attradgroup", nonBlankText(attribution, "adgroup")},
            {"attrcampaign", nonBlankText(attribution, "campaign")},
            {"attrcreative", nonBlankText(attribution, "creative")}};
}

void uploadAttempt(std::string eventName, std::optional<sdk::SdkValue> parameters, int attempt)
{
    SdkReports().uploadEventOnce(eventName, parameters, [eventName, parameters,
                                                                           attempt](bool replied) {
        if (!replied && attempt < kUploadAttempts) {
            uploadAttempt(eventName, parameters, attempt + 1);
            return;
        }
        gx::MainDispatchQueue::async([eventName] { gx::log("EventNameIs:%s", eventName.c_str()); });
    });
}

} // namespace

std::string SdkReports::attributionQuery()
{
    std::string text;
    for (const auto& field : attributionFields())
        text += (text.empty() ? "" : "&") + field.first + "=" + field.second;
    return text;
}

void SdkReports::uploadEvent(const std::string& eventName)
{
    uploadAttempt(eventName, std::nullopt, 1);
}

void SdkReports::uploadEvent(const std::string& eventName, const sdk::SdkValue& parameters)
{
    uploadAttempt(eventName, parameters, 1);
}

void SdkReports::uploadEventOnce(const std::string& eventName,
                                 const std::optional<sdk::SdkValue>& parameters,
                                                    EventResultHandler result)
{
    gx::log("打点事件：%s", eventName.c_str());
    const UserRecord record = UserRecord::load();
    const SdkProjectFields fields = ProjectConfig().projectFieldTexts();
    const std::optional<sdk::SdkValue> version = sdk::Bundle::infoValue("CFBundleShortVersionString");
    const std::string passport = record.text("passport");
    const std::string serverCode = record.text("serverCode");
    const std::string roleId = record.text("roleid");

    sdk::SdkForm body;
    body.add("UUID", KeychainSlots::deviceId())
        .add("gameCode", fields.gameCode)
        .add("packageName", fields.packageName)
        .add("version", sdk::SdkValue::textForm(version ? &*version : nullptr))
        .add("language", fields.language)
        .add("os", "ios")
        .add("eventName", eventName);
    if (parameters || (!InputRules().isBlank(roleId) && !InputRules().isBlank(serverCode)))
        body.add("roleid", roleId).add("serverCode", serverCode);
    if (parameters) {
        body.add("amount", sdk::SdkValue::textForm(parameters->find("money")))
            .add("orderid", sdk::SdkValue::textForm(parameters->find("orderID")))
            .add("currency", sdk::SdkValue::textForm(parameters->find("Currency")));
    }
    body.add("passport", passport);
    for (const auto& field : attributionFields())
        body.add(field.first, field.second);

    SdkRequests().postToEndpoint(
        "ht_32", body,
        [eventName, parameters, record, result](const std::string& reply, const sdk::URLResponse&) {
            if (result)
                result(true);
            const std::optional<sdk::SdkValue> object = SdkRequests::replyObject(reply);
#ifndef NDEBUG
            // A whole reply: debug builds only.
            gx::log("服务器返回打点数据：%s", object ? object->textForm().c_str() : "(null)");
#endif
            const std::string code = sdk::SdkValue::textForm(object ? object->find("code") : nullptr);
            if (const auto event = attributionEventFor(code, eventName, parameters, record))
                sdk::Attribution::trackEvent(*event);
        },
        [result](const std::string&) {
            if (result)
                result(false);
        });
}

} // namespace sdk
