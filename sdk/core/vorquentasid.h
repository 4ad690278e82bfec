#pragma once
// Vorquentasid: the publisher SDK's entry class, the one class code outside the SDK calls: launch set-up, the
// review-state query, incoming URLs and activations, the login screen, the role record and event uploads.

#include "gx/runtime/base/value.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace gx {
class Application;
} // namespace gx

class NEW_InfectionUglyCurrency;
class NEW_AtomebureautiqueNanosGain;
class NEW_ElectricalMercurWrench;
class NEW_FreLegislationProplyd;

/** The SDK entry; callers make a new object per call, as the object keeps nothing between calls. */
class Vorquentasid
{
public:
    /** Called with the review state's tag text and the raw reply. */
    using StateSuccessHandler = std::function<void(const std::string& tag, const std::string& reply)>;
    /** Called with the error text (empty when the server answered without one). */
    using StateFailureHandler = std::function<void(const std::string& error)>;

    /** The user-defaults key of the review state. */
    static constexpr const char kStateKey[] = "State";
    /** Posted with {"access_token", "name"} for an incoming social-login URL. */
    static constexpr const char kFacebookCallbackNotification[] = "FaceBookLoginCallBack";

    /** LoginWihtView: a new login controller, not yet on screen. */
    std::shared_ptr<NEW_InfectionUglyCurrency> LoginWihtView();
    /** XinxiChuanDiSerCe:juese:dengji: rewrites the user-verification record with the role. */
    void XinxiChuanDiSerCe(const std::string& serverCode, const std::string& roleId, const std::string& level);
    /** xieyi: the agreement page of the type, not yet on screen. */
    std::shared_ptr<NEW_ElectricalMercurWrench> xieyi(const std::string& type);
    /** ShiJian: uploads the event. */
    void ShiJian(const std::string& eventName);
    /** ChuangJianJiaoSe:sver: uploads "register". */
    void ChuangJianJiaoSe(const std::string& role, const std::string& server);
    /** FbXinShouTonguo:serCo:juese: uploads "tutorial_complete". */
    void FbXinShouTonguo(const std::string& first, const std::string& serverCode, const std::string& role);
    /** DengJiDiaoYong: uploads "role_level". */
    void DengJiDiaoYong();
    /** AddLevelAchieved: uploads "gc_levelAchieved". */
    void AddLevelAchieved();
    /** ChuShiDingDanHao:pinxiang:serCo:tongchuancanshu:juese:itemName: the shop for the purchase, not yet on
     *  screen; re-delivers undelivered purchases first. */
    std::shared_ptr<NEW_AtomebureautiqueNanosGain> ChuShiDingDanHao(const std::string& passport,
                                                                    const std::string& productId,
                                                                    const std::string& serverCode,
                                                                    const std::string& param,
                                                                    const std::string& roleId,
                                                                    const std::string& itemName);
    /** KeFu: the customer-service page for the VIP level, not yet on screen. */
    std::shared_ptr<NEW_FreLegislationProplyd> KeFu(const std::optional<std::string>& vipLevel);
    /** LoginWithJuese:sver: the server-login report, the in-game step timer (once per process), "role_login" and
     *  a re-delivery. The two values are not used. */
    void LoginWithJuese(const std::string& role, const std::string& server);
    /** LetterBuDan: re-delivers undelivered purchases and checks the payment queue. */
    void LetterBuDan();
    /** HuoquBenDiTime: the local time as "yyyy-MM-dd HH:mm:ss" (the calendar year). */
    std::string HuoquBenDiTime();
    /** The same for a time in seconds since the epoch. */
    static std::string localTimeText(long long secondsSinceEpoch);

    /** ZiDong:Options: launch set-up of the SDK; once per process, before the frame loop starts. Main thread. */
    void ZiDong(gx::Application* application, const gx::ValueMap& launchOptions);
    /** File: the endpoint-list download; a failed transfer installs the built-in list while none is stored. */
    void File();
    /** HuoquJieGuosuccess:failure: asks for the review state; one handler runs later on the URL session's queue. */
    void HuoquJieGuosuccess(const StateSuccessHandler& success, const StateFailureHandler& failure);
    /** SapplicationDidBecomeActive: the tracking-authorisation request on systems that have it. */
    void SapplicationDidBecomeActive(gx::Application* application);
    /** Spplication:openURL:options: always true. */
    bool Spplication(gx::Application* application, const std::string& url, const gx::ValueMap& options);
};
