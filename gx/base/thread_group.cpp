#include "gx/base/thread_group.h"

#include <iterator>
#include <system_error>
#include <utility>

namespace gx {

ThreadGroup::~ThreadGroup()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_finished.wait(lock, [this] { return m_working == 0 && m_joining == 0; });
    joinFinished(lock);
}

bool ThreadGroup::start(std::function<void()> work, std::string* outReason)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    joinFinished(lock);
    const auto member = m_members.emplace(m_members.end());
    try {
        // The thread marks its member under the lock, so it cannot finish before its thread is stored.
        member->thread = std::thread([this, member, work = std::move(work)]() mutable {
            work();
            // What the work holds goes before its end is told.
            work = nullptr;
            std::lock_guard<std::mutex> guard(m_mutex);
            member->finished = true;
            --m_working;
            m_finished.notify_all();
        });
    } catch (const std::system_error& error) {
        m_members.erase(member);
        if (outReason)
            *outReason = error.what();
        return false;
    }
    ++m_working;
    return true;
}

size_t ThreadGroup::running()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    joinFinished(lock);
    return m_members.size();
}

bool ThreadGroup::join(std::chrono::milliseconds limit)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (isMember(std::this_thread::get_id()))
        return false;
    bool done = m_finished.wait_for(lock, limit, [this] { return m_working == 0; });
    joinFinished(lock);
    // Threads that another call is joining meanwhile (a start, running) have not ended yet either.
    if (done)
        done = m_finished.wait_for(lock, limit, [this] { return m_joining == 0; });
    return done;
}

void ThreadGroup::joinFinished(std::unique_lock<std::mutex>& lock)
{
    std::list<Member> ended;
    for (auto it = m_members.begin(); it != m_members.end();) {
        const auto next = std::next(it);
        if (it->finished)
            ended.splice(ended.end(), m_members, it);
        it = next;
    }
    if (ended.empty())
        return;
    // A finished thread takes no lock again: joining it unlocked lets the others start and finish meanwhile.
    m_joining += ended.size();
    lock.unlock();
    for (Member& member : ended)
        member.thread.join();
    lock.lock();
    m_joining -= ended.size();
    m_finished.notify_all();
}

bool ThreadGroup::isMember(std::thread::id id) const
{
    for (const Member& member : m_members) {
        if (member.thread.get_id() == id)
            return true;
    }
    return false;
}

} // namespace gx
