/*
 * Wipes between two scenes by rendering one of them into a texture and running a progress timer
 * over that picture. On entering, setupProgress picks the scene and the percentage range, the
 * scene is drawn off-screen, and createTimerNode turns the picture into a timer whose percentage
 * is then animated until the transition finishes. The variants differ in the timer's shape, and
 * the in-out one also pictures the incoming scene instead of the outgoing one.
 */
#include "gx/actions/transition_progress.h"

#include "gx/actions/action_instant.h"
#include "gx/actions/action_interval.h"
#include "gx/actions/action_progress_timer.h"
#include "gx/base/create_ref.h"
#include "gx/base/log.h"
#include "gx/director/director.h"
#include "gx/scene/progress_timer.h"
#include "gx/scene/render_texture.h"
#include "gx/scene/sprite.h"

#include <new>

namespace gx {
namespace {
using BaseInit = bool (TransitionScene::*)(float, Scene*);
constexpr uint32_t kDepth24Stencil8 = 0x88F0;
} // namespace

TransitionProgress* TransitionProgress::create(float t, Scene* scene)
{
    return detail::finishCreate(new (std::nothrow) TransitionProgress(),
                                static_cast<BaseInit>(&TransitionScene::initWithDuration), t, scene);
}

void TransitionProgress::sceneOrder()
{
    m_isInSceneOnTop = false;
}

// By default the picture shows the outgoing scene and shrinks from 100 to 0 percent, uncovering
// the live incoming scene behind it.
void TransitionProgress::setupProgress()
{
    m_sceneToBeModified = m_outScene;
    m_from = 100;
    m_to = 0;
}

// Returning null makes onEnter hand over at once; a subclass overrides this to get a visible wipe.
ProgressTimer* TransitionProgress::createTimerNode(RenderTexture* /*texture*/)
{
    return nullptr;
}

void TransitionProgress::onEnter()
{
    TransitionScene::onEnter();
    if (!isInitialised())
        return;
    // Must run before the picture is taken and the action is built, since both read what it sets.
    setupProgress();
    const Size s = m_director->getWinSize();
    RenderTexture* texture = RenderTexture::create(static_cast<int>(s.width), static_cast<int>(s.height),
                                                   Texture2D::PixelFormat::RGBA8888, kDepth24Stencil8);
    if (!texture || !m_sceneToBeModified) {
        // No picture to wipe: hand over now so event delivery comes back.
        log("TransitionProgress: could not make the scene picture; switching at once");
        hideOutShowIn();
        finish();
        return;
    }
    texture->getSprite()->setAnchorPoint(Vec2(0.5f, 0.5f));
    texture->setPosition(s.width / 2, s.height / 2);
    texture->setAnchorPoint(Vec2(0.5f, 0.5f));
    texture->beginWithClear(0, 0, 0, 1);
    // The visit has to sit between beginWithClear and end, so that the scene is drawn into the
    // texture and not to the screen.
    m_sceneToBeModified->visit();
    texture->end();
    // Done only after the scene has been pictured. When the incoming scene is the pictured one,
    // the outgoing scene stays in view as the background of the wipe.
    if (m_sceneToBeModified == m_outScene)
        hideOutShowIn();
    ProgressTimer* node = createTimerNode(texture);
    if (!node) {
        // The plain transition has no timer: nothing to run, so it hands over at once.
        hideOutShowIn();
        finish();
        return;
    }
    runTransitionAction(node, Sequence::create(ProgressFromTo::create(m_duration, m_from, m_to),
                                               CallFunc::create([this] { finish(); }), nullptr));
    // The tag is how onExit finds the timer again to remove it.
    addChild(node, 2, kTimerTag);
}

void TransitionProgress::onExit()
{
    // An early return in onEnter adds no timer, so the tag may match no child.
    removeChildByTag(kTimerTag, true);
    TransitionScene::onExit();
}

// Wraps the picture in a timer centred on the window, for example at (480, 320) in a 960 × 640
// one. The texture must not be null, which onEnter checks beforehand.
ProgressTimer* TransitionProgress::makeTimer(RenderTexture* texture) const
{
    ProgressTimer* node = ProgressTimer::create(texture->getSprite());
    if (!node)
        return nullptr;
    texture->getSprite()->setFlippedY(true);
    const Size s = m_director->getWinSize();
    node->setPosition(s.width / 2, s.height / 2);
    node->setAnchorPoint(Vec2(0.5f, 0.5f));
    return node;
}

// The cast picks the two-argument overload of initWithDuration. One initialiser serves every
// variant because their differences lie in virtual methods called later.
#define GX_DEFINE_PROGRESS_CREATE(Name)                                                                           \
    Name* Name::create(float t, Scene* scene)                                                                     \
    {                                                                                                             \
        return detail::finishCreate(new (std::nothrow) Name(), static_cast<BaseInit>(&TransitionScene::initWithDuration), \
                                    t, scene);                                                                    \
    }

GX_DEFINE_PROGRESS_CREATE(TransitionProgressRadialCCW)
GX_DEFINE_PROGRESS_CREATE(TransitionProgressRadialCW)
GX_DEFINE_PROGRESS_CREATE(TransitionProgressHorizontal)
GX_DEFINE_PROGRESS_CREATE(TransitionProgressVertical)
GX_DEFINE_PROGRESS_CREATE(TransitionProgressOutIn)
GX_DEFINE_PROGRESS_CREATE(TransitionProgressInOut)

#undef GX_DEFINE_PROGRESS_CREATE

namespace {

// A full radial reveal, clockwise when reversed; null passes through.
ProgressTimer* radialTimer(ProgressTimer* node, bool reverse)
{
    if (node) {
        node->setType(ProgressTimer::Type::RADIAL);
        node->setReverseDirection(reverse);
        // Starts full to match the default m_from, so the picture is whole when the wipe begins.
        node->setPercentage(100);
    }
    return node;
}

// A bar reveal from its midpoint along the change rate; null passes through.
ProgressTimer* barTimer(ProgressTimer* node, const Vec2& midpoint, const Vec2& rate, float percentage)
{
    if (node) {
        node->setType(ProgressTimer::Type::BAR);
        node->setMidpoint(midpoint);
        node->setBarChangeRate(rate);
        node->setPercentage(percentage);
    }
    return node;
}

} // namespace

ProgressTimer* TransitionProgressRadialCCW::createTimerNode(RenderTexture* texture)
{
    return radialTimer(makeTimer(texture), false);
}

ProgressTimer* TransitionProgressRadialCW::createTimerNode(RenderTexture* texture)
{
    return radialTimer(makeTimer(texture), true);
}

ProgressTimer* TransitionProgressHorizontal::createTimerNode(RenderTexture* texture)
{
    // The rate changes only the width and the midpoint holds the right edge, so at 25 percent the
    // rightmost quarter of the old picture is left.
    return barTimer(makeTimer(texture), Vec2(1, 0), Vec2(1, 0), 100);
}

ProgressTimer* TransitionProgressVertical::createTimerNode(RenderTexture* texture)
{
    // Only the height changes and the bottom edge is held, so the old picture is eaten away from
    // the top down.
    return barTimer(makeTimer(texture), Vec2(0, 0), Vec2(0, 1), 100);
}

ProgressTimer* TransitionProgressOutIn::createTimerNode(RenderTexture* texture)
{
    // Both axes shrink towards the centre; at 50 percent a piece of half the width and half the
    // height remains.
    return barTimer(makeTimer(texture), Vec2(0.5f, 0.5f), Vec2(1, 1), 100);
}

ProgressTimer* TransitionProgressInOut::createTimerNode(RenderTexture* texture)
{
    // Starts empty to match the m_from of 0 set in setupProgress; a full start would show the
    // incoming scene too early.
    return barTimer(makeTimer(texture), Vec2(0.5f, 0.5f), Vec2(1, 1), 0);
}

void TransitionProgressInOut::sceneOrder()
{
    m_isInSceneOnTop = false;
}

void TransitionProgressInOut::setupProgress()
{
    // Since this is not the outgoing scene, onEnter skips the early hideOutShowIn, and the new
    // picture grows from the centre over the old scene.
    m_sceneToBeModified = m_inScene;
    m_from = 0;
    m_to = 100;
}

} // namespace gx
