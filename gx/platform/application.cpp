/*
 * Registers the most recently constructed Application as the shared instance and runs it: the
 * launch handler first, then the main loop of GXDirectorCaller, which also receives the frame
 * interval.
 */
#include "gx/platform/application.h"

#include "gx/base/turn.h"
#include "gx/platform/gx_director_caller.h"
#include "gx/base/utils.h"

namespace gx {

namespace {

Application* s_sharedApplication = nullptr;

} // namespace

Application::Application()
{
    s_sharedApplication = this;
}

Application::~Application()
{
    // An older instance destroyed after a newer one was constructed must not clear the newer one's
    // registration.
    if (s_sharedApplication == this)
        s_sharedApplication = nullptr;
}

Application* Application::getInstance()
{
    return s_sharedApplication;
}

int Application::run()
{
    // Declared outside the block because the launch turn must close before the main loop starts.
    bool launched = false;
    {
        // The launch and its start scripts are one turn; the frames each open their own.
        const Turn turn;
        launched = applicationDidFinishLaunching();
    }
    if (launched)
        GXDirectorCaller::getInstance()->startMainLoop();
    return 0;
}

void Application::setAnimationInterval(float interval)
{
    GXDirectorCaller::getInstance()->setAnimationInterval(static_cast<double>(interval));
}

Language Application::getCurrentLanguage()
{
    return utils::getLanguageTypeByISO2(getCurrentLanguageCode());
}

void Application::applicationScreenSizeChanged(int32_t, int32_t) {}

} // namespace gx
