#pragma once
// gx::ThreadGroup: threads that each run one piece of work and stay joinable, so their owner can end them in order.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <list>
#include <mutex>
#include <string>
#include <thread>

namespace gx {

/**
 * Threads started from any thread, each running one piece of work on its own. A thread's work returning is not its
 * end: the libraries it used free their per-thread state (a TLS library's error queue) only as it exits, and a
 * process that exits meanwhile loses that state or frees it under the thread. So nothing is detached: the owner
 * joins. Threads whose work has returned are joined by the next start and by running(); join waits for all.
 */
class ThreadGroup
{
public:
    ThreadGroup() = default;
    /** Waits for every work and joins its thread. */
    ~ThreadGroup();
    ThreadGroup(const ThreadGroup&) = delete;
    ThreadGroup& operator=(const ThreadGroup&) = delete;

    /** Runs the work on a new thread; false, with the work not run and the system's reason in outReason, when no
     *  thread could be started. */
    bool start(std::function<void()> work, std::string* outReason = nullptr);
    /** Threads that have not ended: those whose work has returned are joined first. */
    size_t running();
    /** Waits up to the limit for every work to return, then joins the threads whose work has; false when some
     *  work still ran at the limit (its thread is joined by a later call). A thread of the group cannot wait for
     *  itself: false at once. */
    bool join(std::chrono::milliseconds limit);

private:
    struct Member
    {
        std::thread thread;
        bool finished = false;
    };

    /** Joins the members whose work has returned; called with the lock held, which it gives up while joining. */
    void joinFinished(std::unique_lock<std::mutex>& lock);
    bool isMember(std::thread::id id) const;

    std::mutex m_mutex;
    std::condition_variable m_finished;
    // A list: each thread marks its own member, which must not move while others come and go.
    std::list<Member> m_members;
    size_t m_working = 0;
    // Members another call took out to join and has not joined yet: a join waits for them too.
    size_t m_joining = 0;
};

} // namespace gx
