#include "sdk/core/new_s_emitter_command.h"

#include "gx/platform/main_dispatch_queue.h"
#include "sdk/core/new_d_industrious.h"
#include "sdk/core/sdk_defaults.h"
#include "sdk/platform/foundation.h"

NEW_SEmitterCommand::NEW_SEmitterCommand() = default;

NEW_SEmitterCommand::~NEW_SEmitterCommand()
{
    if (NB_Timers != 0)
        gx::MainDispatchQueue::invalidateTimer(NB_Timers);
}

std::shared_ptr<NEW_SEmitterCommand> NEW_SEmitterCommand::shared()
{
    // Never released: the timer reports for the rest of the process, and a second one would report twice as often.
    static std::shared_ptr<NEW_SEmitterCommand>* s_shared = new std::shared_ptr<NEW_SEmitterCommand>(
        std::make_shared<NEW_SEmitterCommand>());
    return *s_shared;
}

NEW_DIndustrious& NEW_SEmitterCommand::NB_Common()
{
    if (!m_common)
        m_common = std::make_unique<NEW_DIndustrious>();
    return *m_common;
}

void NEW_SEmitterCommand::viewDidLoad()
{
    view()->setFrame(sdk::Rect());
    dingshiqingqiu();
}

void NEW_SEmitterCommand::dingshiqingqiu()
{
    const std::string loginId = sdk::newUUIDString();
    sdk::SdkDefaults::setObject("UUID", sdk::SdkValue::text(loginId));
    NB_Common().NF_AlertViewinitWithTitle("", loginId, "", "OK");
    if (NB_Timers != 0)
        gx::MainDispatchQueue::invalidateTimer(NB_Timers);
    const std::weak_ptr<NEW_SEmitterCommand> weak =
        std::static_pointer_cast<NEW_SEmitterCommand>(weak_from_this().lock());
    NB_Timers = gx::MainDispatchQueue::scheduleTimer(kIntervalSeconds, true, [weak] {
        if (const auto self = weak.lock())
            self->dingshiqi();
    });
}

void NEW_SEmitterCommand::dingshiqi()
{
    NB_Common().NF_Sendlogin("upd_game");
}
