#pragma once
// NEW_SEmitterCommand: the in-game step timer: an invisible view controller that makes a new login id, shows it, and
// reports the login step "upd_game" every 3 seconds for the rest of the process. One per process. Main thread.

#include "sdk/platform/ui_view.h"

#include <cstdint>
#include <memory>

class NEW_DIndustrious;

class NEW_SEmitterCommand : public sdk::ViewController
{
public:
    static constexpr double kIntervalSeconds = 3.0;

    NEW_SEmitterCommand();
    ~NEW_SEmitterCommand() override;

    /** The timer of the process, made on first use; later calls give the same one. */
    static std::shared_ptr<NEW_SEmitterCommand> shared();

    /** NB_Common: the utility object, made on first use. */
    NEW_DIndustrious& NB_Common();
    /** NB_Timers: the repeating timer's id; 0 before it starts. */
    uint64_t NB_Timers = 0;

    /** dingshiqingqiu: a new login id (user-defaults "UUID"), its alert and the repeating timer. */
    void dingshiqingqiu();
    /** dingshiqi: one "upd_game" report. */
    void dingshiqi();

protected:
    void viewDidLoad() override;

private:
    std::unique_ptr<NEW_DIndustrious> m_common;
};
