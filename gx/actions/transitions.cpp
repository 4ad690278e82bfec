#include "gx/actions/transitions.h"

#include "gx/actions/action_camera.h"
#include "gx/actions/action_ease.h"
#include "gx/actions/action_instant.h"
#include "gx/actions/action_interval.h"
#include "gx/actions/grid_action.h"
#include "gx/actions/property_actions.h"
#include "gx/actions/tiled_grid_effects.h"
#include "gx/base/create_ref.h"
#include "gx/base/log.h"
#include "gx/director/director.h"
#include "gx/scene/layer_color.h"
#include "gx/scene/node_grid.h"
#include "gx/scene/render_texture.h"
#include "gx/scene/sprite.h"

#include <functional>
#include <new>

namespace gx {
namespace {

using BaseInit = bool (TransitionScene::*)(float, Scene*);

template <typename T>
T* createTransition(T* object, float t, Scene* scene)
{
    return detail::finishCreate(object, static_cast<BaseInit>(&TransitionScene::initWithDuration), t, scene);
}

constexpr float kSlideOverlap = 0.5f;

} // namespace

#define GX_DEFINE_TRANSITION_CREATE(Name)                                                                         \
    Name* Name::create(float t, Scene* scene) { return createTransition(new (std::nothrow) Name(), t, scene); }

GX_DEFINE_TRANSITION_CREATE(TransitionRotoZoom)
GX_DEFINE_TRANSITION_CREATE(TransitionJumpZoom)
GX_DEFINE_TRANSITION_CREATE(TransitionMoveInL)
GX_DEFINE_TRANSITION_CREATE(TransitionMoveInR)
GX_DEFINE_TRANSITION_CREATE(TransitionMoveInT)
GX_DEFINE_TRANSITION_CREATE(TransitionMoveInB)
GX_DEFINE_TRANSITION_CREATE(TransitionSlideInL)
GX_DEFINE_TRANSITION_CREATE(TransitionSlideInR)
GX_DEFINE_TRANSITION_CREATE(TransitionSlideInT)
GX_DEFINE_TRANSITION_CREATE(TransitionSlideInB)
GX_DEFINE_TRANSITION_CREATE(TransitionShrinkGrow)
GX_DEFINE_TRANSITION_CREATE(TransitionCrossFade)
GX_DEFINE_TRANSITION_CREATE(TransitionTurnOffTiles)
GX_DEFINE_TRANSITION_CREATE(TransitionSplitCols)
GX_DEFINE_TRANSITION_CREATE(TransitionSplitRows)
GX_DEFINE_TRANSITION_CREATE(TransitionFadeTR)
GX_DEFINE_TRANSITION_CREATE(TransitionFadeBL)
GX_DEFINE_TRANSITION_CREATE(TransitionFadeUp)
GX_DEFINE_TRANSITION_CREATE(TransitionFadeDown)

#undef GX_DEFINE_TRANSITION_CREATE

// ---- RotoZoom, JumpZoom

void TransitionRotoZoom::onEnter()
{
    TransitionScene::onEnter();
    if (!isInitialised())
        return;
    m_inScene->setScale(0.001f);
    m_outScene->setScale(1.0f);
    m_inScene->setAnchorPoint(Vec2(0.5f, 0.5f));
    m_outScene->setAnchorPoint(Vec2(0.5f, 0.5f));
    const float half = m_duration / 2;
    auto* rotoZoom = Sequence::create(Spawn::create(ScaleBy::create(half, 0.001f), RotateBy::create(half, 720.0f),
                                                    nullptr),
                                      DelayTime::create(half), nullptr);
    runTransitionAction(m_outScene, rotoZoom);
    runTransitionAction(m_inScene,
                        Sequence::create(rotoZoom->reverse(), CallFunc::create([this] { finish(); }), nullptr));
}

void TransitionJumpZoom::onEnter()
{
    TransitionScene::onEnter();
    if (!isInitialised())
        return;
    const Size s = m_director->getWinSize();
    m_inScene->setScale(0.5f);
    m_inScene->setPosition(s.width, 0.0f);
    m_inScene->setAnchorPoint(Vec2(0.5f, 0.5f));
    m_outScene->setAnchorPoint(Vec2(0.5f, 0.5f));
    const float quarter = m_duration / 4;
    ActionInterval* jump = JumpBy::create(quarter, Vec2(-s.width, 0.0f), s.width / 4, 2);
    runTransitionAction(m_outScene, Sequence::create(ScaleTo::create(quarter, 0.5f), jump, nullptr));
    runTransitionAction(m_inScene,
                        Sequence::create(DelayTime::create(m_duration / 2),
                                         Sequence::create(jump->clone(), ScaleTo::create(quarter, 1.0f), nullptr),
                                         CallFunc::create([this] { finish(); }), nullptr));
}

// ---- MoveIn

ActionInterval* TransitionMoveInL::action()
{
    return MoveTo::create(m_duration, Vec2(0.0f, 0.0f));
}

ActionInterval* TransitionMoveInL::easeActionWithAction(ActionInterval* action)
{
    return EaseOut::create(action, 2.0f);
}

void TransitionMoveInL::onEnter()
{
    TransitionScene::onEnter();
    if (!isInitialised())
        return;
    placeInScene();
    runTransitionAction(m_inScene, Sequence::create(easeActionWithAction(action()),
                                                    CallFunc::create([this] { finish(); }), nullptr));
}

void TransitionMoveInL::placeInScene()
{
    m_inScene->setPosition(-m_director->getWinSize().width, 0.0f);
}

void TransitionMoveInR::placeInScene()
{
    m_inScene->setPosition(m_director->getWinSize().width, 0.0f);
}

void TransitionMoveInT::placeInScene()
{
    m_inScene->setPosition(0.0f, m_director->getWinSize().height);
}

void TransitionMoveInB::placeInScene()
{
    m_inScene->setPosition(0.0f, -m_director->getWinSize().height);
}

// ---- SlideIn

ActionInterval* TransitionSlideInL::easeActionWithAction(ActionInterval* action)
{
    return EaseOut::create(action, 2.0f);
}

ActionInterval* TransitionSlideInL::action()
{
    return MoveBy::create(m_duration, Vec2(m_director->getWinSize().width - kSlideOverlap, 0.0f));
}

void TransitionSlideInL::onEnter()
{
    TransitionScene::onEnter();
    if (!isInitialised())
        return;
    placeInScene();
    ActionInterval* inMove = action();
    ActionInterval* outMove = action();
    runTransitionAction(m_inScene, easeActionWithAction(inMove));
    runTransitionAction(m_outScene, Sequence::create(easeActionWithAction(outMove),
                                                     CallFunc::create([this] { finish(); }), nullptr));
}

void TransitionSlideInL::sceneOrder()
{
    m_isInSceneOnTop = false;
}

void TransitionSlideInL::placeInScene()
{
    m_inScene->setPosition(-(m_director->getWinSize().width - kSlideOverlap), 0.0f);
}

ActionInterval* TransitionSlideInR::action()
{
    return MoveBy::create(m_duration, Vec2(-(m_director->getWinSize().width - kSlideOverlap), 0.0f));
}

void TransitionSlideInR::sceneOrder()
{
    m_isInSceneOnTop = true;
}

void TransitionSlideInR::placeInScene()
{
    m_inScene->setPosition(m_director->getWinSize().width - kSlideOverlap, 0.0f);
}

ActionInterval* TransitionSlideInT::action()
{
    return MoveBy::create(m_duration, Vec2(0.0f, -(m_director->getWinSize().height - kSlideOverlap)));
}

void TransitionSlideInT::sceneOrder()
{
    m_isInSceneOnTop = false;
}

void TransitionSlideInT::placeInScene()
{
    m_inScene->setPosition(0.0f, m_director->getWinSize().height - kSlideOverlap);
}

ActionInterval* TransitionSlideInB::action()
{
    return MoveBy::create(m_duration, Vec2(0.0f, m_director->getWinSize().height - kSlideOverlap));
}

void TransitionSlideInB::sceneOrder()
{
    m_isInSceneOnTop = true;
}

void TransitionSlideInB::placeInScene()
{
    m_inScene->setPosition(0.0f, -(m_director->getWinSize().height - kSlideOverlap));
}

// ---- ShrinkGrow

ActionInterval* TransitionShrinkGrow::easeActionWithAction(ActionInterval* action)
{
    return EaseOut::create(action, 2.0f);
}

void TransitionShrinkGrow::onEnter()
{
    TransitionScene::onEnter();
    if (!isInitialised())
        return;
    m_inScene->setScale(0.001f);
    m_outScene->setScale(1.0f);
    m_inScene->setAnchorPoint(Vec2(2 / 3.0f, 0.5f));
    m_outScene->setAnchorPoint(Vec2(1 / 3.0f, 0.5f));
    runTransitionAction(m_outScene, Sequence::create(easeActionWithAction(ScaleTo::create(m_duration, 0.01f)),
                                                     CallFunc::create([this] { finish(); }), nullptr));
    runTransitionAction(m_inScene, easeActionWithAction(ScaleTo::create(m_duration, 1.0f)));
}

// ---- Flips

namespace {

struct FlipAngles
{
    float inAngleZ;
    float deltaZ;
};

FlipAngles flipAngles(bool testHolds)
{
    return testHolds ? FlipAngles{270.0f, 90.0f} : FlipAngles{90.0f, -90.0f};
}

// Runs the plain or zooming flip on both scenes; angleXIn/angleXOut are the azimuths.
void runFlip(TransitionScene* transition, Scene* in, Scene* out, float d, bool testHolds, float angleXIn,
             float angleXOut, bool zoom, const std::function<Action*(Node*, Action*)>& run)
{
    const FlipAngles a = flipAngles(testHolds);
    const float half = d / 2;
    in->setVisible(false);
    FiniteTimeAction* inTurn = OrbitCamera::create(half, 1, 0, a.inAngleZ, a.deltaZ, angleXIn, 0);
    FiniteTimeAction* outTurn = OrbitCamera::create(half, 1, 0, 0, a.deltaZ, angleXOut, 0);
    if (zoom) {
        inTurn = Spawn::create(inTurn, ScaleTo::create(half, 1.0f), Show::create(), nullptr);
        outTurn = Spawn::create(outTurn, ScaleTo::create(half, 0.5f), nullptr);
    }
    auto* done = CallFunc::create([transition] { transition->finish(); });
    auto* inAction = zoom ? Sequence::create(DelayTime::create(half), inTurn, done, nullptr)
                          : Sequence::create(DelayTime::create(half), Show::create(), inTurn, done, nullptr);
    auto* outAction = Sequence::create(outTurn, Hide::create(), DelayTime::create(half), nullptr);
    run(in, inAction);
    run(out, outAction);
    if (zoom)
        in->setScale(0.5f);
}

} // namespace

#define GX_DEFINE_FLIP(Name, defaultOrientation, holdsWhen, angleXIn, angleXOut, zoom)                            \
    Name* Name::create(float t, Scene* scene, Orientation o)                                                      \
    {                                                                                                             \
        using Init = bool (TransitionSceneOriented::*)(float, Scene*, Orientation);                               \
        return detail::finishCreate(new (std::nothrow) Name(),                                                    \
                                    static_cast<Init>(&TransitionSceneOriented::initWithDuration), t, scene, o);  \
    }                                                                                                             \
    Name* Name::create(float t, Scene* scene)                                                                     \
    {                                                                                                             \
        return create(t, scene, static_cast<Orientation>(defaultOrientation));                                   \
    }                                                                                                             \
    void Name::onEnter()                                                                                          \
    {                                                                                                             \
        TransitionSceneOriented::onEnter();                                                                       \
        if (!isInitialised())                                                                                     \
            return;                                                                                               \
        runFlip(this, m_inScene, m_outScene, m_duration, static_cast<int>(m_orientation) == (holdsWhen),          \
                angleXIn, angleXOut, zoom, [this](Node* n, Action* a) { return runTransitionAction(n, a); });     \
    }

GX_DEFINE_FLIP(TransitionFlipX, 1, 1, 0.0f, 0.0f, false)
GX_DEFINE_FLIP(TransitionFlipY, 0, 0, 90.0f, 90.0f, false)
GX_DEFINE_FLIP(TransitionFlipAngular, 1, 1, -45.0f, 45.0f, false)
GX_DEFINE_FLIP(TransitionZoomFlipX, 1, 1, 0.0f, 0.0f, true)
GX_DEFINE_FLIP(TransitionZoomFlipY, 0, 0, 90.0f, 90.0f, true)
GX_DEFINE_FLIP(TransitionZoomFlipAngular, 1, 1, -45.0f, 45.0f, true)

#undef GX_DEFINE_FLIP

// ---- Fade

TransitionFade* TransitionFade::create(float duration, Scene* scene, const Color3B& color)
{
    using Init = bool (TransitionFade::*)(float, Scene*, const Color3B&);
    return detail::finishCreate(new (std::nothrow) TransitionFade(), static_cast<Init>(&TransitionFade::initWithDuration),
                                duration, scene, color);
}

TransitionFade* TransitionFade::create(float duration, Scene* scene)
{
    return create(duration, scene, Color3B::BLACK);
}

bool TransitionFade::initWithDuration(float t, Scene* scene, const Color3B& color)
{
    if (!TransitionScene::initWithDuration(t, scene))
        return false;
    m_color = Color4B(color.r, color.g, color.b, 0);
    return true;
}

bool TransitionFade::initWithDuration(float t, Scene* scene)
{
    return initWithDuration(t, scene, Color3B::BLACK);
}

void TransitionFade::onEnter()
{
    TransitionScene::onEnter();
    if (!isInitialised())
        return;
    LayerColor* layer = LayerColor::create(m_color);
    if (!layer) {
        finish();
        return;
    }
    m_inScene->setVisible(false);
    addChild(layer, 2, kFadeTag);
    Node* f = getChildByTag(kFadeTag);
    const float half = m_duration / 2;
    runTransitionAction(f, Sequence::create(FadeIn::create(half), CallFunc::create([this] { hideOutShowIn(); }),
                                            FadeOut::create(half), CallFunc::create([this] { finish(); }), nullptr));
}

void TransitionFade::onExit()
{
    TransitionScene::onExit();
    removeChildByTag(kFadeTag, false);
}

// ---- CrossFade

void TransitionCrossFade::draw(Renderer* /*renderer*/, const Mat4& /*transform*/, uint32_t /*flags*/) {}

void TransitionCrossFade::onEnter()
{
    TransitionScene::onEnter();
    if (!isInitialised())
        return;
    const Size s = m_director->getWinSize();
    LayerColor* layer = LayerColor::create(Color4B(0, 0, 0, 0));
    constexpr uint32_t kDepth24Stencil8 = 0x88F0;
    auto picture = [&](Scene* scene) -> RenderTexture* {
        RenderTexture* texture = RenderTexture::create(static_cast<int>(s.width), static_cast<int>(s.height),
                                                       Texture2D::PixelFormat::RGBA8888, kDepth24Stencil8);
        if (!texture)
            return nullptr;
        texture->getSprite()->setAnchorPoint(Vec2(0.5f, 0.5f));
        texture->setPosition(s.width / 2, s.height / 2);
        texture->setAnchorPoint(Vec2(0.5f, 0.5f));
        texture->begin();
        scene->visit();
        texture->end();
        return texture;
    };
    RenderTexture* inTexture = layer ? picture(m_inScene) : nullptr;
    RenderTexture* outTexture = inTexture ? picture(m_outScene) : nullptr;
    if (!outTexture) {
        // Without both pictures there is nothing to fade; hand over now so events come back.
        log("TransitionCrossFade: could not make the scene pictures; switching at once");
        hideOutShowIn();
        finish();
        return;
    }
    inTexture->getSprite()->setBlendFunc(BlendFunc(detail::kGlOne, detail::kGlZero));
    outTexture->getSprite()->setBlendFunc(BlendFunc(detail::kGlOne, detail::kGlOneMinusSrcAlpha));
    layer->addChild(inTexture);
    layer->addChild(outTexture);
    inTexture->getSprite()->setOpacity(255);
    outTexture->getSprite()->setOpacity(255);
    runTransitionAction(outTexture->getSprite(),
                        Sequence::create(FadeTo::create(m_duration, 0), CallFunc::create([this] { hideOutShowIn(); }),
                                         CallFunc::create([this] { finish(); }), nullptr));
    addChild(layer, 2, TransitionFade::kFadeTag);
}

void TransitionCrossFade::onExit()
{
    removeChildByTag(TransitionFade::kFadeTag, false);
    TransitionScene::onExit();
}

// ---- Grid transitions

TransitionGridScene::TransitionGridScene()
{
    m_outSceneProxy = NodeGrid::create();
    if (m_outSceneProxy)
        m_outSceneProxy->retain();
}

TransitionGridScene::~TransitionGridScene()
{
    if (m_outSceneProxy)
        m_outSceneProxy->release();
}

void TransitionGridScene::onExit()
{
    if (m_outSceneProxy) {
        m_outSceneProxy->setTarget(nullptr);
        if (m_outSceneProxy->isRunning())
            m_outSceneProxy->onExit();
    }
    TransitionScene::onExit();
}

void TransitionGridScene::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    Scene::draw(renderer, transform, flags);
    // Made by a script and never initialised: nothing to show.
    if (!m_outSceneProxy || !m_inScene)
        return;
    if (m_isInSceneOnTop) {
        m_outSceneProxy->visit(renderer, transform, flags);
        m_inScene->visit(renderer, transform, flags);
    } else {
        m_inScene->visit(renderer, transform, flags);
        m_outSceneProxy->visit(renderer, transform, flags);
    }
}

void TransitionGridScene::runOnProxy(ActionInterval* action)
{
    if (!m_outSceneProxy || !action) {
        finish();
        return;
    }
    m_outSceneProxy->setTarget(m_outScene);
    m_outSceneProxy->onEnter();
    runTransitionAction(m_outSceneProxy,
                        Sequence::create(action, CallFunc::create([this] { finish(); }), StopGrid::create(), nullptr));
}

Size TransitionGridScene::tileGridSize() const
{
    const Size s = m_director->getWinSize();
    const float aspect = s.height > 0 ? s.width / s.height : 1.0f;
    return Size(static_cast<float>(static_cast<int>(12 * aspect)), 12.0f);
}

ActionInterval* TransitionTurnOffTiles::easeActionWithAction(ActionInterval* action)
{
    return action;
}

void TransitionTurnOffTiles::onEnter()
{
    TransitionScene::onEnter();
    if (!isInitialised())
        return;
    runOnProxy(easeActionWithAction(TurnOffTiles::create(m_duration, tileGridSize())));
}

void TransitionTurnOffTiles::sceneOrder()
{
    m_isInSceneOnTop = false;
}

ActionInterval* TransitionSplitCols::action()
{
    return SplitCols::create(m_duration / 2, 3);
}

ActionInterval* TransitionSplitCols::easeActionWithAction(ActionInterval* action)
{
    return EaseInOut::create(action, 3.0f);
}

void TransitionSplitCols::onEnter()
{
    TransitionScene::onEnter();
    if (!isInitialised())
        return;
    ActionInterval* split = action();
    auto* seq = Sequence::create(split, CallFunc::create([this] { retargetToInScene(); }), split->reverse(), nullptr);
    runOnProxy(easeActionWithAction(seq));
}

void TransitionSplitCols::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    Scene::draw(renderer, transform, flags);
    if (m_outSceneProxy)
        m_outSceneProxy->visit(renderer, transform, flags);
}

void TransitionSplitCols::retargetToInScene()
{
    if (m_outSceneProxy)
        m_outSceneProxy->setTarget(m_inScene);
}

ActionInterval* TransitionSplitRows::action()
{
    return SplitRows::create(m_duration / 2, 3);
}

ActionInterval* TransitionFadeTR::actionWithSize(const Size& size)
{
    return FadeOutTRTiles::create(m_duration, size);
}

ActionInterval* TransitionFadeTR::easeActionWithAction(ActionInterval* action)
{
    return action;
}

void TransitionFadeTR::onEnter()
{
    TransitionScene::onEnter();
    if (!isInitialised())
        return;
    runOnProxy(easeActionWithAction(actionWithSize(tileGridSize())));
}

void TransitionFadeTR::sceneOrder()
{
    m_isInSceneOnTop = false;
}

ActionInterval* TransitionFadeBL::actionWithSize(const Size& size)
{
    return FadeOutBLTiles::create(m_duration, size);
}

ActionInterval* TransitionFadeUp::actionWithSize(const Size& size)
{
    return FadeOutUpTiles::create(m_duration, size);
}

ActionInterval* TransitionFadeDown::actionWithSize(const Size& size)
{
    return FadeOutDownTiles::create(m_duration, size);
}

} // namespace gx
