#include "sdk/linux/sdk_stand_in_control.h"

#include "sdk/linux/internal/sdk_stand_in_state.h"

#include <mutex>

namespace {

// The SDK calls back on other threads on the device; the record is locked so a stand-in may do the same.
struct StandInState
{
    std::mutex mutex;
    std::vector<std::string> calls;
    std::optional<std::string> launchState;
    bool openURLAnswer = true;
};

StandInState& state()
{
    static StandInState s_state;
    return s_state;
}

} // namespace

void SdkStandInControl::reset()
{
    StandInState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.calls.clear();
    s.launchState.reset();
    s.openURLAnswer = true;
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

} // namespace sdk_stand_in
