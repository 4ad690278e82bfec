// NEW_DIndustrious: the login-step reports.
#include "sdk/core/new_d_industrious.h"

#include "sdk/core/new_comet_pricy_phy.h"
#include "sdk/core/new_s_system.h"
#include "sdk/core/sdk_defaults.h"
#include "sdk/core/sdk_form.h"
#include "sdk/platform/foundation.h"
#include "sdk/platform/ui_kit.h"

namespace {

/** The user-verification record's entry in its text form; "(null)" when the record or the entry is missing. */
std::string verificationField(const std::optional<sdk::SdkValue>& record, const char* key)
{
    return sdk::SdkValue::textForm(record ? record->find(key) : nullptr);
}

} // namespace

void NEW_DIndustrious::NF_Sendlogin(const std::string& step)
{
    const std::optional<SdkProjectFields> fields = projectFields();
    const std::optional<sdk::SdkValue> version = sdk::Bundle::infoValue("CFBundleShortVersionString");
    const std::optional<sdk::SdkValue> record = sdk::SdkDefaults::objectForKey("YongHuYanZhengXinXi");
    const std::optional<sdk::SdkValue> loginId = sdk::SdkDefaults::objectForKey("UUID");

    sdk::SdkForm body;
    body.add("gameCode", fields ? fields->gameCode : "(null)")
        .add("onid", NEW_SSystem::deviceId())
        .add("deviceInfo", NEW_UnimportantOld().ConJiXing())
        .add("packageName", fields ? fields->packageName : "(null)")
        .add("os", "ios")
        .add("packageVersion", sdk::SdkValue::textForm(version ? &*version : nullptr))
        .add("version", sdk::Device::systemVersion())
        .add("entype", step);
    if (step != "upd_show_sdk")
        body.add("passport", verificationField(record, "passport"));
    if (step != "upd_show_sdk" && step != "upd_login")
        body.add("serverCode", verificationField(record, "serverCode")).add("roleid", verificationField(record, "roleid"));
    if (step != "upd_show_sdk" && step != "upd_login" && step != "upd_chserver")
        body.add("loginID", sdk::SdkValue::textForm(loginId ? &*loginId : nullptr));
    postToEndpoint("hn_26", body, nullptr, nullptr);
}
