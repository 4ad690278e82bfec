#include "sdk/core/in_game_step_timer.h"

#include "gx/platform/main_dispatch_queue.h"
#include "sdk/core/sdk_alerts.h"
#include "sdk/core/sdk_reports.h"
#include "sdk/core/sdk_defaults.h"
#include "sdk/platform/foundation.h"
#include "sdk/core/stored_keys.h"

namespace sdk {

InGameStepTimer::InGameStepTimer() = default;

InGameStepTimer::~InGameStepTimer()
{
    if (m_timer != 0)
        gx::MainDispatchQueue::invalidateTimer(m_timer);
}

std::shared_ptr<InGameStepTimer> InGameStepTimer::shared()
{
    // Never released: the timer reports for the rest of the process, and a second one would report twice as often.
    static std::shared_ptr<InGameStepTimer>* s_shared = new std::shared_ptr<InGameStepTimer>(
        std::make_shared<InGameStepTimer>());
    return *s_shared;
}

void InGameStepTimer::viewDidLoad()
{
    view()->setFrame(sdk::Rect());
    startReporting();
}

void InGameStepTimer::startReporting()
{
    const std::string loginId = sdk::newUUIDString();
    sdk::SdkDefaults::setObject(keys::kLoginId, sdk::SdkValue::text(loginId));
    SdkAlerts().showAlert("", loginId, "", "OK");
    if (m_timer != 0)
        gx::MainDispatchQueue::invalidateTimer(m_timer);
    const std::weak_ptr<InGameStepTimer> weak =
        std::static_pointer_cast<InGameStepTimer>(weak_from_this().lock());
    m_timer = gx::MainDispatchQueue::scheduleTimer(kIntervalSeconds, true, [weak] {
        if (const auto self = weak.lock())
            self->sendStep();
    });
}

void InGameStepTimer::sendStep()
{
    SdkReports().reportLoginStep("upd_game");
}

} // namespace sdk
