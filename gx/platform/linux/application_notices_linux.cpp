#include "gx/platform/application_notices.h"

#include <map>
#include <utility>
#include <vector>

namespace gx {
namespace {

struct Observer
{
    ApplicationNotices::Notice notice;
    std::function<void()> function;
};

struct NoticesState
{
    std::map<int, Observer> observers;
    int nextID = 1;
    bool active = true;
};

// Never destroyed: observers held by other statics (the audio manager) leave during exit, in any order.
NoticesState& notices()
{
    static NoticesState* s_notices = new NoticesState();
    return *s_notices;
}

} // namespace

int ApplicationNotices::addObserver(Notice notice, const std::function<void()>& observer)
{
    NoticesState& s = notices();
    const int id = s.nextID++;
    s.observers.emplace(id, Observer{notice, observer});
    return id;
}

void ApplicationNotices::removeObserver(int observerID)
{
    notices().observers.erase(observerID);
}

void ApplicationNotices::post(Notice notice)
{
    NoticesState& s = notices();
    if (notice == Notice::DID_BECOME_ACTIVE)
        s.active = true;
    // Observers may add or remove observers: call a copy.
    std::vector<std::function<void()>> called;
    for (auto& entry : s.observers) {
        if (entry.second.notice == notice)
            called.push_back(entry.second.function);
    }
    for (auto& function : called)
        function();
    if (notice == Notice::WILL_RESIGN_ACTIVE)
        s.active = false;
}

bool ApplicationNotices::isActive()
{
    return notices().active;
}

} // namespace gx
