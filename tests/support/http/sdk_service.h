#pragma once
// SdkService: the publisher's routes the SDK's guest login and web shop call, on a loopback server (over TLS for the
// SDK, whose requests go to https addresses only); a part of gx-patch-server and of the sample's account tests.

#include <functional>
#include <memory>
#include <string>

namespace gx::test {

class LoopbackHttpServer;

/**
 * Answers below prefix ("/sdk" by default): "/config" (status "1": fetch the endpoint list), "/urls.plist" (the
 * endpoint list, every address on this server), "/notice", "/steps" and "/events" (nothing to show or keep), "/guest"
 * and "/session" (a new guest account and its session: the game information with a fresh passport), "/agreement"
 * and "/shop" (the pages, which the stand-in web view does not fetch), "/order" (a new order, every currency taken),
 * "/receipt" (a receipt accepted: the purchase is delivered) and "/queue". Thread-safe; the handlers run on the
 * server's thread and hold the service's state, so they outlive nothing they need.
 */
class SdkService
{
public:
    SdkService(LoopbackHttpServer& server, std::string prefix = "/sdk");
    /** Stops answering; the server keeps running. */
    ~SdkService();
    SdkService(const SdkService&) = delete;
    SdkService& operator=(const SdkService&) = delete;

    /** The bundle's configuration list ("List.plist") that sends the SDK to this service. */
    std::string configurationList() const;
    /** What was answered so far: guest logins, sessions, orders and delivered purchases. */
    int guestLogins() const;
    int orders() const;
    int deliveries() const;
    /** Called on the server's thread with one line for each login, order and delivery. */
    void setObserver(std::function<void(const std::string&)> observer);

    struct State;

private:
    std::shared_ptr<State> m_state;
};

} // namespace gx::test
