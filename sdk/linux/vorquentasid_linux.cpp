#include "sdk/vorquentasid.h"

#include "sdk/bridge/sdk_delegate.h"
#include "sdk/linux/internal/sdk_stand_in_state.h"

void Vorquentasid::ZiDong(gx::Application*, const gx::ValueMap&)
{
    sdk_stand_in::record("ZiDong");
    // Before the first script: the scripts' door to the SDK.
    SDKDelegate::registerClass();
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
