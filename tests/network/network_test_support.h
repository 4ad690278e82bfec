#pragma once
// Helpers of the networking tests: running the main thread's queue until something holds, and a port nobody serves.

#include "gx/base/scheduler.h"
#include "gx/director/director.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>

namespace gx::test {

/** Runs the director scheduler's queue of posted functions until done() holds; false after the timeout. */
inline bool pumpUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds timeout = std::chrono::seconds(20))
{
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        scheduler->update(0.0f);
        if (done())
            return true;
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

/** Runs the queue for a while, for checks that nothing more happens. */
inline void pumpFor(std::chrono::milliseconds span)
{
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    const auto end = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < end) {
        scheduler->update(0.0f);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

/** A loopback port that was free a moment ago and has no listener now. */
inline uint16_t unusedPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

} // namespace gx::test
