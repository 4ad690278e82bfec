/*
 * Puts the shared director over a held view, draws frames of 1/60 s on demand and tears the setup
 * down again. The destructor clears the autorelease pool while the view still stands, then drops
 * the view and purges the director.
 */
#include "tests/support/screen_director.h"

#include "gx/base/autorelease_pool.h"
#include "gx/director/director.h"
#include "gx/scene/scene.h"

namespace gx::test {

ScreenDirector::ScreenDirector(float width, float height) : m_screen(width, height, 1.0f)
{
    m_view.emplace(true);
    m_director = Director::getInstance();
    if (!isValid())
        return;
    if (m_director->isPaused())
        m_director->resume();
    if (!m_director->isValid())
        m_director->startAnimation();
}

ScreenDirector::~ScreenDirector()
{
    PoolManager::getInstance()->getCurrentPool()->clear();
    m_view.reset();
    purgeDirector();
}

void purgeDirector()
{
    // The empty hook is in place while end() and the loop pass after it run; null then removes it.
    Director::setExitHook([] {});
    Director::getInstance()->end();
    Director::getInstance()->mainLoop();
    Director::setExitHook(nullptr);
}

bool ScreenDirector::isValid() const
{
    return m_view->get()->isOpenGLReady();
}

Renderer* ScreenDirector::renderer() const
{
    return m_director->getRenderer();
}

void ScreenDirector::run(Scene* scene)
{
    if (m_director->getRunningScene())
        m_director->replaceScene(scene);
    else
        m_director->runWithScene(scene);
    drawFrame();
}

void ScreenDirector::drawFrame()
{
    m_director->setDirtyDraw();
    m_director->mainLoop(1.0f / 60.0f);
}

} // namespace gx::test
