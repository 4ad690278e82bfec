#include "sdk/vorquentasid.h"

#include "sdk/bridge/sdk_delegate.h"
#include "sdk/core/sdk_settings.h"
#include "sdk/linux/internal/sdk_stand_in_state.h"
#include "sdk/platform/attribution.h"

void Vorquentasid::ZiDong(gx::Application*, const gx::ValueMap&)
{
    sdk_stand_in::record("ZiDong");
    // Before the first script: the scripts' door to the SDK.
    SDKDelegate::registerClass();
    // Install attribution in production, with its log suppression allowed; without an app token it stays off.
    if (const std::optional<std::string> token =
            sdk::SdkSettings::value(sdk::SdkSettings::Setting::AttributionAppToken)) {
        sdk::SdkValue config = sdk::SdkValue::dictionary();
        config.set("appToken", sdk::SdkValue::text(*token));
        config.set("environment", sdk::SdkValue::text("production"));
        config.set("allowSuppressLogLevel", sdk::SdkValue::boolean(true));
        sdk::Attribution::start(config);
    }
}

void Vorquentasid::HuoquJieGuosuccess(const StateSuccessHandler& success, const StateFailureHandler& failure)
{
    sdk_stand_in::record("HuoquJieGuosuccess");
    const std::optional<std::string> tag = sdk_stand_in::launchState();
    if (tag) {
        if (success)
            success(*tag, std::string());
        return;
    }
    // The client names this stand-in in its one start-up notice; the caller hears of it through failure.
    if (failure)
        failure("no review-state service on this target");
}

void Vorquentasid::SapplicationDidBecomeActive(gx::Application*)
{
    sdk_stand_in::record("SapplicationDidBecomeActive");
}

bool Vorquentasid::Spplication(gx::Application*, const std::string&, const gx::ValueMap&)
{
    sdk_stand_in::record("Spplication");
    return sdk_stand_in::openURLAnswer();
}
