#pragma once
// A main screen set for one test, and a GL view over it held (and optionally installed in the director) for one test.

#include "gx/platform/gl_view_impl.h"
#include "gx/platform/linux/gx_eagl_view_linux.h"
#include "gx/director/director.h"

namespace gx::test {

/** Sets the main screen for the scope, then puts the default (1,136 × 640 points at scale 1) back. */
class ScopedMainScreen
{
public:
    ScopedMainScreen(float widthPoints, float heightPoints, float scale)
    {
        GXMainScreen::set(Size(widthPoints, heightPoints), scale);
    }
    ~ScopedMainScreen() { GXMainScreen::set(Size(1136.0f, 640.0f), 1.0f); }
};

/** A GL view over the main screen, held by one reference for the scope; installed in the director on request and
 *  detached again at the end. */
class HeldGLView
{
public:
    explicit HeldGLView(bool install = false)
    {
        m_view = GLViewImpl::createWithFullScreen("test");
        m_view->retain();
        if (install && m_view->isOpenGLReady())
            Director::getInstance()->setOpenGLView(m_view);
    }
    ~HeldGLView()
    {
        Director* director = Director::getInstance();
        if (director->getOpenGLView() == m_view) {
            // The director forgets the view without releasing it; its reference is given back here.
            director->onCrashDump();
            m_view->release();
        }
        m_view->release();
    }

    GLViewImpl* get() const { return m_view; }
    GXEAGLView* platform() const { return static_cast<GXEAGLView*>(m_view->getEAGLView()); }

private:
    GLViewImpl* m_view = nullptr;
};

} // namespace gx::test
