#pragma once
// gx::Application: the device application singleton: runs the launch handler, then the display-link frame loop.

#include "gx/platform/application_protocol.h"

namespace gx {

/** The one application of the process; the game's delegate derives from it. */
class Application : public ApplicationProtocol
{
public:
    /** Becomes the process's application. */
    Application();
    /** Stops being the process's application. */
    ~Application() override;

    /** The process's application, or null. */
    static Application* getInstance();

    /** Runs the launch handler and, when it succeeds, starts the display link; 0. */
    int run();

    /** Hands the interval to the display link. */
    void setAnimationInterval(float interval) override;
    /** The language of getCurrentLanguageCode. */
    Language getCurrentLanguage() override;
    /** The system's preferred language code (at most two letters). */
    const char* getCurrentLanguageCode() override;
    /** Phone or pad. */
    Platform getTargetPlatform() override;
    /** The application's short version text. */
    std::string getVersion() override;
    /** Opens the URL through the system. */
    bool openURL(const std::string& url) override;
    /** Nothing: the game does not follow size changes. */
    void applicationScreenSizeChanged(int32_t newWidth, int32_t newHeight) override;
};

} // namespace gx
