#pragma once
// gx::ApplicationProtocol: what the engine asks of the running application.

#include "gx/base/language.h"

#include <cstdint>
#include <string>

namespace gx {

/** The application's life-cycle calls and platform questions; the game's delegate implements the first three. */
class ApplicationProtocol
{
public:
    /** Device kinds reported by getTargetPlatform. */
    enum class Platform : int32_t
    {
        OS_IPHONE = 4,
        OS_IPAD = 5,
    };

    /** Destroys the autorelease pools. */
    virtual ~ApplicationProtocol();

    /** The launch handler: sets the engine up and starts the first scripts; true to start the frame loop. */
    virtual bool applicationDidFinishLaunching() = 0;
    /** The application went to the background. */
    virtual void applicationDidEnterBackground() = 0;
    /** The application is coming back to the foreground. */
    virtual void applicationWillEnterForeground() = 0;
    /** Seconds per frame for the display link. */
    virtual void setAnimationInterval(float interval) = 0;
    /** Sets the GL context attributes the view is created with; the defaults when not overridden. */
    virtual void initGLContextAttrs() {}
    /** The system language. */
    virtual Language getCurrentLanguage() = 0;
    /** The system language's two-letter code. */
    virtual const char* getCurrentLanguageCode() = 0;
    /** The kind of device. */
    virtual Platform getTargetPlatform() = 0;
    /** The application's version text; empty when unknown. */
    virtual std::string getVersion() = 0;
    /** Asks the system to open the URL; whether it did. */
    virtual bool openURL(const std::string& url) = 0;
    /** The drawable size changed (pixels). */
    virtual void applicationScreenSizeChanged(int32_t newWidth, int32_t newHeight) = 0;
};

} // namespace gx
