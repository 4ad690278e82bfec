#include "gx/actions/transition_scene.h"

#include "gx/events/event_dispatcher.h"
#include "gx/runtime/base/create_ref.h"
#include "gx/runtime/base/scheduler.h"
#include "gx/runtime/director.h"

#include <new>

namespace gx {

TransitionScene* TransitionScene::create(float duration, Scene* scene)
{
    return detail::finishCreate(new (std::nothrow) TransitionScene(), &TransitionScene::initWithDuration, duration,
                              scene);
}

TransitionScene::TransitionScene() = default;

TransitionScene::~TransitionScene()
{
    if (m_inScene)
        m_inScene->release();
    if (m_outScene)
        m_outScene->release();
}

bool TransitionScene::initWithDuration(float duration, Scene* scene)
{
    GX_ASSERT(scene != nullptr, "TransitionScene::initWithDuration: the incoming scene must not be null");
    if (!scene || !Scene::init())
        return false;
    m_duration = duration;
    m_inScene = scene;
    m_inScene->retain();
    m_outScene = m_director->getRunningScene();
    if (!m_outScene) {
        // Nothing runs yet: an empty scene stands in, entered at once so actions on it run.
        m_outScene = Scene::create();
        if (m_outScene)
            m_outScene->onEnter();
    }
    if (m_outScene)
        m_outScene->retain();
    sceneOrder();
    return true;
}

void TransitionScene::sceneOrder()
{
    m_isInSceneOnTop = true;
}

void TransitionScene::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    Scene::draw(renderer, transform, flags);
    Scene* first = m_isInSceneOnTop ? m_outScene : m_inScene;
    Scene* second = m_isInSceneOnTop ? m_inScene : m_outScene;
    if (first)
        first->visit(renderer, transform, flags);
    if (second)
        second->visit(renderer, transform, flags);
}

void TransitionScene::onEnter()
{
    Scene::onEnter();
    // Nothing is delivered while the transition runs, input or custom.
    if (m_eventDispatcher)
        m_eventDispatcher->setEnabled(false);
    if (m_outScene)
        m_outScene->onExitTransitionDidStart();
    if (m_inScene)
        m_inScene->onEnter();
}

void TransitionScene::onExit()
{
    Scene::onExit();
    if (m_eventDispatcher)
        m_eventDispatcher->setEnabled(true);
    if (m_outScene)
        m_outScene->onExit();
    if (m_inScene)
        m_inScene->onEnterTransitionDidFinish();
}

void TransitionScene::cleanup()
{
    Scene::cleanup();
    if (m_isSendCleanupToScene && m_outScene)
        m_outScene->cleanup();
}

void TransitionScene::finish()
{
    for (Scene* scene : {m_inScene, m_outScene}) {
        if (!scene)
            continue;
        scene->setVisible(scene == m_inScene);
        scene->setPosition(0.0f, 0.0f);
        scene->setScale(1.0f);
        scene->setRotation(0.0f);
    }
    // From a later tick, never from inside the action step that called finish.
    if (m_scheduler)
        m_scheduler->schedule(GX_SCHEDULE_SELECTOR(TransitionScene::replaceWithInScene), this, 0.0f, !m_running);
}

void TransitionScene::hideOutShowIn()
{
    if (m_inScene)
        m_inScene->setVisible(true);
    if (m_outScene)
        m_outScene->setVisible(false);
}

void TransitionScene::replaceWithInScene(float /*dt*/)
{
    if (m_scheduler)
        m_scheduler->unschedule(GX_SCHEDULE_SELECTOR(TransitionScene::replaceWithInScene), this);
    // Read before replaceScene sets the director's flag.
    m_isSendCleanupToScene = m_director->isSendCleanupToScene();
    m_director->replaceScene(m_inScene);
    if (m_outScene)
        m_outScene->setVisible(true);
}

} // namespace gx
