#include "sdk/platform/notification_center.h"

#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

// The default notification centre: observers by id (ids grow, so iteration is registration order), each with its
// name. A post copies the matching observers under the lock and runs them after releasing it.

namespace sdk {

namespace {

struct Entry
{
    std::string name;
    std::shared_ptr<const NotificationCenter::Observer> observer;
};

struct CenterState
{
    std::mutex mutex;
    std::map<uint64_t, Entry> observers;
    uint64_t lastId = 0;
};

// Never destroyed: observers may post from threads that outlive static destruction.
CenterState& center()
{
    static CenterState* s_center = new CenterState();
    return *s_center;
}

void removeObserver(uint64_t id)
{
    std::shared_ptr<const NotificationCenter::Observer> dropped;
    CenterState& c = center();
    std::lock_guard<std::mutex> lock(c.mutex);
    const auto it = c.observers.find(id);
    if (it == c.observers.end())
        return;
    dropped = std::move(it->second.observer);
    c.observers.erase(it);
}

} // namespace

NotificationCenter::Token::~Token()
{
    reset();
}

NotificationCenter::Token::Token(Token&& other) noexcept : m_id(other.m_id)
{
    other.m_id = 0;
}

NotificationCenter::Token& NotificationCenter::Token::operator=(Token&& other) noexcept
{
    if (this != &other) {
        reset();
        m_id = other.m_id;
        other.m_id = 0;
    }
    return *this;
}

void NotificationCenter::Token::reset()
{
    if (m_id != 0)
        removeObserver(m_id);
    m_id = 0;
}

NotificationCenter::Token NotificationCenter::addObserver(const std::string& name, Observer observer)
{
    if (!observer)
        return Token();
    CenterState& c = center();
    std::lock_guard<std::mutex> lock(c.mutex);
    const uint64_t id = ++c.lastId;
    c.observers.emplace(id, Entry{name, std::make_shared<const Observer>(std::move(observer))});
    return Token(id);
}

void NotificationCenter::post(const std::string& name, const std::optional<SdkValue>& userInfo)
{
    std::vector<std::shared_ptr<const Observer>> matching;
    {
        CenterState& c = center();
        std::lock_guard<std::mutex> lock(c.mutex);
        for (const auto& entry : c.observers) {
            if (entry.second.name == name)
                matching.push_back(entry.second.observer);
        }
    }
    const Notification notification{name, userInfo};
    for (const auto& observer : matching)
        (*observer)(notification);
}

} // namespace sdk
