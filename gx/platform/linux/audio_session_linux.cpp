/*
 * Keeps an audio session purely in memory: the AudioSession and StandInControl functions read and
 * write one process-wide state. Failures, the route and other audio are set up beforehand, and
 * later category, activation and property calls answer from them. Interruptions run the other way,
 * from postAudioInterruption to the registered observers and then to the single legacy listener.
 * Nothing here takes a lock, so calls must not overlap across threads.
 */
#include "gx/platform/audio_session.h"

#include "gx/base/turn.h"
#include "gx/platform/linux/stand_in_control.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace gx {
namespace {

// What the stand-in session remembers; tests set and read it through StandInControl.
struct SessionState
{
    // Stays -1 until a setCategory call succeeds; a refused call leaves the earlier value.
    int category = -1;
    bool routeKnown = true;
    std::string route = "Speaker";
    bool active = false;
    bool otherAudioPlaying = false;
    int activationFailures = 0;
    int activationErrorCode = 0;
    int categoryFailures = 0;
    AudioSession::InterruptionListener legacyListener = nullptr;
    void* legacyUserData = nullptr;
    std::map<int, AudioSession::InterruptionObserver> observers;
    int nextObserverID = 1;
};

// Never destroyed: the audio manager, itself a static, removes its observer during exit, in any order.
SessionState& session()
{
    static SessionState* s_session = new SessionState();
    return *s_session;
}

} // namespace

bool AudioSession::setCategory(Category category)
{
    SessionState& s = session();
    if (s.categoryFailures > 0) {
        --s.categoryFailures;
        return false;
    }
    s.category = static_cast<int>(category);
    return true;
}

bool AudioSession::setActive(bool active, int& errorCode)
{
    SessionState& s = session();
    // The counter is tested before the requested state, so deactivating uses up a failure too and
    // leaves the session as it was. After failAudioSessionActivation(2, 7), two calls return false
    // with 7 and the third succeeds with 0.
    if (s.activationFailures > 0) {
        --s.activationFailures;
        errorCode = s.activationErrorCode;
        return false;
    }
    errorCode = 0;
    s.active = active;
    return true;
}

bool AudioSession::isOtherAudioPlaying()
{
    return session().otherAudioPlaying;
}

int AudioSession::addInterruptionObserver(const InterruptionObserver& observer)
{
    SessionState& s = session();
    // IDs are not reused after removal, so erasing with an old ID cannot hit a newer observer.
    const int id = s.nextObserverID++;
    s.observers.emplace(id, observer);
    return id;
}

void AudioSession::removeInterruptionObserver(int observerID)
{
    session().observers.erase(observerID);
}

int AudioSession::initialize(InterruptionListener listener, void* userData)
{
    // There is one slot: a second call replaces the earlier listener and its user data.
    session().legacyListener = listener;
    session().legacyUserData = userData;
    return 0;
}

int AudioSession::setActiveLegacy(bool active)
{
    int errorCode = 0;
    return setActive(active, errorCode) ? 0 : errorCode;
}

// The status the old interface gives for a property it does not know ('pty?').
constexpr int kUnknownProperty = 0x7074793f;

int AudioSession::getLegacyProperty(std::uint32_t propertyID, std::uint32_t& outValue)
{
    if (propertyID != kPropertyOtherAudioIsPlaying)
        return kUnknownProperty;
    outValue = session().otherAudioPlaying ? 1u : 0u;
    return 0;
}

int AudioSession::getLegacyProperty(std::uint32_t propertyID, std::string& outValue)
{
    const SessionState& s = session();
    // On failure outValue is left untouched.
    if (propertyID != kPropertyAudioRoute || !s.routeKnown)
        return kUnknownProperty;
    outValue = s.route;
    return 0;
}

void StandInControl::resetAudioSession()
{
    // Observers and nextObserverID are left out on purpose of the reset values: holders keep their
    // IDs, and restarting at 1 while ID 1 is registered would make emplace drop the new observer.
    SessionState& s = session();
    s.category = -1;
    s.routeKnown = true;
    s.route = "Speaker";
    s.active = false;
    s.otherAudioPlaying = false;
    s.activationFailures = 0;
    s.activationErrorCode = 0;
    s.categoryFailures = 0;
    s.legacyListener = nullptr;
    s.legacyUserData = nullptr;
}

void StandInControl::postAudioInterruption(bool began)
{
    // The stand-in plays the system delivering an event: an entry, so a turn.
    const Turn turn;
    SessionState& s = session();
    const auto type = began ? AudioSession::Interruption::BEGAN : AudioSession::Interruption::ENDED;
    // Observers may remove themselves: call a copy.
    std::vector<AudioSession::InterruptionObserver> observers;
    for (auto& entry : s.observers)
        observers.push_back(entry.second);
    // Because of the copy, an observer removed by an earlier one still gets this event, and one
    // added now waits for the next.
    for (auto& observer : observers)
        observer(type);
    // Read after the observers ran, so a listener they install or clear already counts for this
    // event.
    if (s.legacyListener)
        s.legacyListener(s.legacyUserData, began ? 1u : 0u);
}

void StandInControl::failAudioSessionActivation(int times, int errorCode)
{
    session().activationFailures = times;
    session().activationErrorCode = errorCode;
}

void StandInControl::failAudioSessionCategory(int times)
{
    session().categoryFailures = times;
}

void StandInControl::setOtherAudioPlaying(bool playing)
{
    session().otherAudioPlaying = playing;
}

bool StandInControl::isAudioSessionActive()
{
    return session().active;
}

bool StandInControl::isAudioSessionAmbient()
{
    return session().category == static_cast<int>(AudioSession::Category::AMBIENT);
}

int StandInControl::audioSessionCategory()
{
    return session().category;
}

void StandInControl::setAudioRoute(const std::string& route, bool known)
{
    session().route = route;
    session().routeKnown = known;
}

bool StandInControl::hasLegacyInterruptionListener()
{
    return session().legacyListener != nullptr;
}

} // namespace gx
