#include "sdk/linux/sdk_stand_in_control.h"

#include "gx/runtime/base/log.h"
#include "sdk/linux/internal/sdk_stand_in_state.h"

#include <chrono>
#include <mutex>

namespace {

// The SDK calls back on other threads on the device; the record is locked so a stand-in may do the same.
struct StandInState
{
    std::mutex mutex;
    std::vector<std::string> calls;
    std::optional<std::string> launchState;
    bool openURLAnswer = true;
    std::vector<unsigned char> trustAnchor;
    double timeoutOverride = 0.0;
    bool foregroundWindow = true;
};

// Never destroyed: transfer threads may still read the settings while the process exits.
StandInState& state()
{
    static StandInState* s_state = new StandInState();
    return *s_state;
}

} // namespace

void SdkStandInControl::reset()
{
    // A transfer still on its way would finish into the next test, or into a process tearing down its statics.
    if (!sdk_stand_in::waitForUrlSessionIdle(std::chrono::seconds(10)))
        gx::log("SdkStandInControl: URL-session transfers still running after 10 s");
    {
        StandInState& s = state();
        std::lock_guard<std::mutex> lock(s.mutex);
        s.calls.clear();
        s.launchState.reset();
        s.openURLAnswer = true;
        s.trustAnchor.clear();
        s.timeoutOverride = 0.0;
        s.foregroundWindow = true;
    }
    forgetAlerts();
    sdk_stand_in::resetAttribution();
}

std::vector<std::string> SdkStandInControl::calls()
{
    StandInState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.calls;
}

void SdkStandInControl::setLaunchState(const std::optional<std::string>& tag)
{
    StandInState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.launchState = tag;
}

void SdkStandInControl::setOpenURLAnswer(bool answer)
{
    StandInState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.openURLAnswer = answer;
}

void SdkStandInControl::setTrustAnchor(const std::vector<unsigned char>& der)
{
    StandInState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.trustAnchor = der;
}

void SdkStandInControl::setTimeoutOverride(double seconds)
{
    StandInState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.timeoutOverride = seconds > 0.0 ? seconds : 0.0;
}

void SdkStandInControl::setForegroundWindow(bool present)
{
    StandInState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.foregroundWindow = present;
}

namespace sdk_stand_in {

void record(const char* call)
{
    StandInState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.calls.emplace_back(call);
}

std::optional<std::string> launchState()
{
    StandInState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.launchState;
}

bool openURLAnswer()
{
    StandInState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.openURLAnswer;
}

std::vector<unsigned char> trustAnchor()
{
    StandInState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.trustAnchor;
}

double timeoutOverride()
{
    StandInState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.timeoutOverride;
}

bool hasForegroundWindow()
{
    StandInState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.foregroundWindow;
}

} // namespace sdk_stand_in
