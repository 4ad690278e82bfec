/*
 * Keeps a process-wide table of named callbacks behind one mutex and runs those whose name matches
 * a posted notice. post copies the matches under the lock and calls them after releasing it, so a
 * callback may add or remove observers, or post again, without deadlock.
 */
#include "gx/audio/simple/notices.h"

#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace gx::simple_audio {

const char* const kNoticeBadAlContext = "kCDN_BadAlContext";
const char* const kNoticeAsynchLoadComplete = "kCDN_AsynchLoadComplete";
const char* const kNoticeAudioManagerInitialised = "kCDN_AudioManagerInitialised";

namespace {

struct Observers
{
    std::mutex mutex;
    // The ids only grow and the map is sorted by id, so matching observers run in the order they
    // were added.
    std::map<int, std::pair<std::string, std::function<void()>>> entries;
    int nextID = 1;
};

// Never destroyed: observers held by other statics (the audio manager) leave during exit, in any order.
Observers& observers()
{
    static Observers* s_observers = new Observers();
    return *s_observers;
}

} // namespace

int Notices::addObserver(const std::string& name, std::function<void()> observer)
{
    Observers& o = observers();
    std::lock_guard<std::mutex> lock(o.mutex);
    const int id = o.nextID++;
    o.entries.emplace(id, std::make_pair(name, std::move(observer)));
    return id;
}

void Notices::removeObserver(int observerID)
{
    Observers& o = observers();
    std::lock_guard<std::mutex> lock(o.mutex);
    o.entries.erase(observerID);
}

void Notices::post(const std::string& name)
{
    // These are copies: an observer removed by an earlier callback of this round is still called
    // once.
    std::vector<std::function<void()>> called;
    {
        Observers& o = observers();
        std::lock_guard<std::mutex> lock(o.mutex);
        for (auto& entry : o.entries)
            if (entry.second.first == name)
                called.push_back(entry.second.second);
    }
    for (auto& observer : called)
        observer();
}

} // namespace gx::simple_audio
