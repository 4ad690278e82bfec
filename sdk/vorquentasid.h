#pragma once
// Vorquentasid: the publisher SDK's entry class as the application delegate calls it.

#include "gx/runtime/base/value.h"

#include <functional>
#include <string>

namespace gx {
class Application;
} // namespace gx

/** The SDK entry; callers make a new object per call, as the object keeps nothing between calls. */
class Vorquentasid
{
public:
    /** Called with the review state's tag text and the raw reply. */
    using StateSuccessHandler = std::function<void(const std::string& tag, const std::string& reply)>;
    /** Called with the error text (empty when the server answered without one). */
    using StateFailureHandler = std::function<void(const std::string& error)>;

    /** Launch set-up of the SDK; once per process, before the frame loop starts. */
    void ZiDong(gx::Application* application, const gx::ValueMap& launchOptions);
    /** Asks for the review state; answers later through one of the handlers. */
    void HuoquJieGuosuccess(const StateSuccessHandler& success, const StateFailureHandler& failure);
    /** The application became active. */
    void SapplicationDidBecomeActive(gx::Application* application);
    /** The application is asked to open the URL; the SDK's answer is the application's. */
    bool Spplication(gx::Application* application, const std::string& url, const gx::ValueMap& options);
};
