#include "gx/actions/transition_scene.h"

#include "gx/actions/action.h"
#include "gx/actions/action_manager.h"
#include "gx/events/event_dispatcher.h"
#include "gx/base/create_ref.h"
#include "gx/base/log.h"
#include "gx/base/scheduler.h"
#include "gx/director/director.h"
#include "gx/scene/node_reach.h"

#include <new>
#include <typeinfo>
#include <utility>
#include <vector>

namespace gx {

TransitionScene* TransitionScene::create(float duration, Scene* scene)
{
    return detail::finishCreate(new (std::nothrow) TransitionScene(), &TransitionScene::initWithDuration, duration,
                              scene);
}

TransitionScene::TransitionScene()
{
    // Its two scenes hang below it without being its children.
    holdLinksBeyondChildren();
}

TransitionScene::~TransitionScene()
{
    stopTransitionActions();
    if (m_inScene)
        m_inScene->release();
    if (m_outScene)
        m_outScene->release();
}

namespace {

// Whether target hangs below node through children and transitions' scenes: a transition showing such a node
// would enter and draw itself for ever.
bool reachesThroughScenes(const Node* node, const Node* target)
{
    return reachesThrough(node, target, [](const Node* next, std::vector<const Node*>& pending) {
        if (const auto* transition = dynamic_cast<const TransitionScene*>(next)) {
            pending.push_back(transition->getInScene());
            pending.push_back(transition->getOutScene());
        }
    });
}

} // namespace

void TransitionScene::appendTreeChildren(std::vector<Node*>& out) const
{
    Scene::appendTreeChildren(out);
    // Entered, drawn and exited with the transition: a transition below either would do so for ever.
    if (m_inScene)
        out.push_back(m_inScene);
    if (m_outScene)
        out.push_back(m_outScene);
}

bool TransitionScene::initWithDuration(float duration, Scene* scene)
{
    if (!scene) {
        log("TransitionScene: the incoming scene is null");
        return false;
    }
    // The director holds its scenes through it as they were when it was asked for: they never change under it.
    if (isInitialised() || isHeldByDirector()) {
        GX_ASSERT(false, "TransitionScene: the transition is initialised already or asked for already");
        return false;
    }
    // The ancestors first: cheap, and the walk would cover their whole subtree.
    if (isSelfOrAncestor(scene) || reachesThroughScenes(scene, this)) {
        GX_ASSERT(false, "TransitionScene: the incoming scene is the transition, an ancestor of it or holds it");
        return false;
    }
    Scene* running = m_director->getRunningScene();
    if (running && reachesThroughScenes(running, this)) {
        GX_ASSERT(false, "TransitionScene: the transition lies inside the running scene");
        return false;
    }
    // Both scenes hang below the transition: through a stencil, a grid's target or a render texture's sprite
    // neither may lead back to it, nor make the tree too deep.
    if (!hasRoomBelow(scene, "TransitionScene::initWithDuration") ||
        (running && !hasRoomBelow(running, "TransitionScene::initWithDuration")))
        return false;
    if (scene == m_director->getRunningScene()) {
        // Both halves of the life cycle would land on one scene, which would exit while it is shown.
        log("TransitionScene: the incoming scene is the running scene");
        return false;
    }
    if (!Scene::init())
        return false;
    m_duration = duration;
    m_inScene = scene;
    m_inScene->retain();
    // Of a running transition it holds nothing: what it leaves is whatever runs when it starts (takeOutScene).
    auto* runningTransition = dynamic_cast<TransitionScene*>(running);
    m_outScene = runningTransition && runningTransition->isInitialised() ? nullptr : running;
    if (m_outScene)
        m_outScene->retain();
    else
        m_outScene = makeStandIn();
    m_outSceneIsStandIn = m_outScene && m_outScene != running;
    sceneOrder();
    return true;
}

Scene* TransitionScene::makeStandIn()
{
    // An empty scene, entered at once so actions on it run; retained for the transition.
    Scene* standIn = Scene::create();
    if (standIn) {
        standIn->onEnter();
        standIn->retain();
    }
    return standIn;
}

void TransitionScene::standInForOutScene()
{
    if (!isInitialised() || m_outSceneIsStandIn || m_running || m_hasRun)
        return;
    Scene* standIn = makeStandIn();
    if (!standIn)
        return;
    std::exchange(m_outScene, standIn)->release();
    m_outSceneIsStandIn = true;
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
    if (!isInitialised())
        return;
    // Nothing is delivered while the transition runs, input or custom.
    if (m_eventDispatcher)
        m_eventDispatcher->setEnabled(false);
    const bool shownAgain = std::exchange(m_hasRun, true);
    m_director->enterTransitionScenes(this, shownAgain);
}

bool TransitionScene::handsOverByItself() const
{
    // The two bases start no animation; every other kind ends its own with finish.
    return isInitialised() && typeid(*this) != typeid(TransitionScene) &&
           typeid(*this) != typeid(TransitionSceneOriented);
}

void TransitionScene::onExit()
{
    Scene::onExit();
    // A scene replaced mid-animation must not keep calling back into this transition.
    stopTransitionActions();
    if (isInitialised() && m_eventDispatcher)
        m_eventDispatcher->setEnabled(true);
}

void TransitionScene::cleanup()
{
    Scene::cleanup();
    stopTransitionActions();
    if (!m_hasRun && m_outSceneIsStandIn) {
        // Never ran: the empty scene it entered in place of a running one ends here.
        m_outSceneIsStandIn = false;
        m_outScene->onExit();
        m_outScene->cleanup();
    }
}

void TransitionScene::putScenesInPlace()
{
    for (Scene* scene : {m_inScene, m_outScene}) {
        if (!scene)
            continue;
        scene->setVisible(scene == m_inScene);
        scene->setPosition(0.0f, 0.0f);
        scene->setScale(1.0f);
        scene->setRotation(0.0f);
        scene->setAdditionalTransform(static_cast<const Mat4*>(nullptr));
    }
}

void TransitionScene::endAnimation()
{
    // No step of the animation may hide or move a scene after this: what the kind started on its scenes, and what
    // runs on the transition itself (a script's gx.TargetedAction among it).
    stopTransitionActions();
    stopAllActions();
    putScenesInPlace();
}

void TransitionScene::finish()
{
    endAnimation();
    // From a later tick, never from inside the action step that called finish.
    if (m_scheduler)
        m_scheduler->schedule(GX_SCHEDULE_SELECTOR(TransitionScene::replaceWithInScene), this, 0.0f, !m_running);
}

void TransitionScene::finishNow()
{
    replaceWithInScene(0.0f);
}

void TransitionScene::hideOutShowIn()
{
    if (m_inScene)
        m_inScene->setVisible(true);
    if (m_outScene)
        m_outScene->setVisible(false);
}

void TransitionScene::takeOutScene(Scene* scene)
{
    if (!isInitialised() || !scene || scene == m_outScene || m_running || m_hasRun)
        return;
    if (scene == m_inScene || reachesThroughScenes(scene, this) ||
        !hasRoomBelow(scene, "TransitionScene::takeOutScene")) {
        log("TransitionScene: the running scene cannot become the outgoing scene; the transition keeps its own");
        return;
    }
    Scene* old = m_outScene;
    m_outScene = scene;
    m_outScene->retain();
    if (m_outSceneIsStandIn) {
        m_outSceneIsStandIn = false;
        old->onExit();
        old->cleanup();
    }
    old->release();
}

void TransitionScene::replaceWithInScene(float /*dt*/)
{
    if (m_scheduler)
        m_scheduler->unschedule(GX_SCHEDULE_SELECTOR(TransitionScene::replaceWithInScene), this);
    // Whatever moved the scenes since finish (their own actions step before this tick), the hand-over leaves them
    // at rest.
    endAnimation();
    // Read before replaceScene sets the director's flag.
    m_isSendCleanupToScene = m_director->isSendCleanupToScene();
    m_director->replaceSceneFromTransition(this, m_inScene);
    if (m_outScene)
        m_outScene->setVisible(true);
}

Action* TransitionScene::runTransitionAction(Node* target, Action* action)
{
    if (!target || !action)
        return action;
    m_transitionActions.pushBack(action);
    return target->runAction(action);
}

void TransitionScene::stopTransitionActions()
{
    if (m_transitionActions.empty())
        return;
    // Swapped out first: a stopped action may release the last hold on something that calls back in here.
    Vector<Action*> actions;
    std::swap(actions, m_transitionActions);
    if (m_actionManager) {
        for (Action* action : actions)
            m_actionManager->removeAction(action);
    }
}

// ---- TransitionSceneOriented

TransitionSceneOriented* TransitionSceneOriented::create(float duration, Scene* scene, Orientation orientation)
{
    using Init = bool (TransitionSceneOriented::*)(float, Scene*, Orientation);
    return detail::finishCreate(new (std::nothrow) TransitionSceneOriented(),
                              static_cast<Init>(&TransitionSceneOriented::initWithDuration), duration, scene,
                              orientation);
}

TransitionSceneOriented::TransitionSceneOriented() = default;

bool TransitionSceneOriented::initWithDuration(float duration, Scene* scene, Orientation orientation)
{
    if (!TransitionScene::initWithDuration(duration, scene))
        return false;
    m_orientation = orientation;
    return true;
}

} // namespace gx
