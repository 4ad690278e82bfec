/*
 * Turns one scene over like a page while the other lies flat, drawing both through grid proxies
 * that the transition holds itself. Initialisation fixes the drawing order, entering points the
 * proxies at the two scenes and starts the turn, and a callback after the turn ends the
 * transition. The backwards flag picks the moving scene, the order and the direction of time, so
 * these three must stay in step.
 */
#include "gx/actions/transition_page_turn.h"

#include "gx/actions/action_instant.h"
#include "gx/actions/action_interval.h"
#include "gx/actions/grid_action.h"
#include "gx/actions/page_turn_3d.h"
#include "gx/base/create_ref.h"
#include "gx/director/director.h"
#include "gx/scene/node_grid.h"

#include <new>

namespace gx {

TransitionPageTurn* TransitionPageTurn::create(float t, Scene* scene, bool backwards)
{
    using Init = bool (TransitionPageTurn::*)(float, Scene*, bool);
    return detail::finishCreate(new (std::nothrow) TransitionPageTurn(),
                                static_cast<Init>(&TransitionPageTurn::initWithDuration), t, scene, backwards);
}

TransitionPageTurn::TransitionPageTurn()
{
    // The proxies are not added as children, so these references keep them alive until the
    // destructor releases them.
    m_inSceneProxy = NodeGrid::create();
    m_outSceneProxy = NodeGrid::create();
    if (m_inSceneProxy)
        m_inSceneProxy->retain();
    if (m_outSceneProxy)
        m_outSceneProxy->retain();
}

TransitionPageTurn::~TransitionPageTurn()
{
    if (m_inSceneProxy)
        m_inSceneProxy->release();
    if (m_outSceneProxy)
        m_outSceneProxy->release();
}

bool TransitionPageTurn::initWithDuration(float t, Scene* scene, bool backwards)
{
    // Stored first: the base initialisation asks sceneOrder, which reads it.
    m_back = backwards;
    return TransitionScene::initWithDuration(t, scene);
}

void TransitionPageTurn::sceneOrder()
{
    m_isInSceneOnTop = m_back;
}

ActionInterval* TransitionPageTurn::actionWithSize(const Size& vector)
{
    ActionInterval* turn = PageTurn3D::create(m_duration, vector);
    return m_back ? ReverseTime::create(turn) : turn;
}

Size TransitionPageTurn::gridSize() const
{
    const Size s = m_director->getWinSize();
    return s.width > s.height ? Size(16, 12) : Size(12, 16);
}

void TransitionPageTurn::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    Scene::draw(renderer, transform, flags);
    // The second visit lands over the first: forwards the outgoing page covers the incoming scene,
    // backwards the reverse.
    NodeGrid* first = m_isInSceneOnTop ? m_outSceneProxy : m_inSceneProxy;
    NodeGrid* second = m_isInSceneOnTop ? m_inSceneProxy : m_outSceneProxy;
    if (first)
        first->visit(renderer, transform, flags);
    if (second)
        second->visit(renderer, transform, flags);
}

void TransitionPageTurn::onEnter()
{
    TransitionScene::onEnter();
    if (!isInitialised())
        return;
    if (!m_inSceneProxy || !m_outSceneProxy) {
        finish();
        return;
    }
    m_inSceneProxy->setTarget(m_inScene);
    m_outSceneProxy->setTarget(m_outScene);
    // Entered by hand because they are not children; onExit undoes this.
    m_inSceneProxy->onEnter();
    m_outSceneProxy->onEnter();
    ActionInterval* turn = actionWithSize(gridSize());
    auto* done = CallFunc::create([this] { finish(); });
    if (!m_back) {
        runTransitionAction(m_outSceneProxy, Sequence::create(turn, done, StopGrid::create(), nullptr));
    } else {
        // Hidden until Show runs at the head of the sequence, so the incoming scene does not cover
        // the outgoing one before its turn begins.
        m_inSceneProxy->setVisible(false);
        runTransitionAction(m_inSceneProxy,
                            Sequence::create(Show::create(), turn, done, StopGrid::create(), nullptr));
    }
}

void TransitionPageTurn::onExit()
{
    for (NodeGrid* proxy : {m_outSceneProxy, m_inSceneProxy}) {
        if (!proxy)
            continue;
        proxy->setTarget(nullptr);
        // onEnter can return before the proxies are entered, so only running ones are exited.
        if (proxy->isRunning())
            proxy->onExit();
    }
    TransitionScene::onExit();
}

} // namespace gx
