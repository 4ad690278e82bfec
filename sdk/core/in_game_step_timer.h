#pragma once
// The in-game step timer: an invisible view controller that makes a new login id, shows it, and
// reports the login step "upd_game" every 3 seconds for the rest of the process. One per process. Main thread.

#include "sdk/platform/ui_view.h"

#include <cstdint>
#include <memory>

namespace sdk {

class InGameStepTimer : public sdk::ViewController
{
public:
    static constexpr double kIntervalSeconds = 3.0;

    InGameStepTimer();
    ~InGameStepTimer() override;

    /** The timer of the process, made on first use; later calls give the same one. */
    static std::shared_ptr<InGameStepTimer> shared();

    /** The repeating timer's id; 0 before it starts. */
    uint64_t m_timer = 0;

    /** A new login id (user-defaults "UUID"), its alert and the repeating timer. */
    void startReporting();
    /** One "upd_game" report. */
    void sendStep();

protected:
    void viewDidLoad() override;
};

} // namespace sdk
