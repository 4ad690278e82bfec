#pragma once
// gx::ApplicationNotices: the application's life-cycle notices, which subsystems observe without the app controller
// knowing them.

#include <functional>

namespace gx {

/** Main thread only. The application starts active. */
class ApplicationNotices
{
public:
    ApplicationNotices() = delete;

    enum class Notice
    {
        WILL_RESIGN_ACTIVE,
        DID_BECOME_ACTIVE,
        WILL_TERMINATE,
    };

    /** The id removes the observer (never 0). */
    static int addObserver(Notice notice, const std::function<void()>& observer);
    static void removeObserver(int observerID);
    /** Calls the notice's observers; the application is inactive after WILL_RESIGN_ACTIVE and active from
     *  DID_BECOME_ACTIVE on, before its observers run. */
    static void post(Notice notice);
    /** Whether the application is active. */
    static bool isActive();
};

} // namespace gx
