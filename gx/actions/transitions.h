#pragma once
// The concrete scene transitions: moves, slides, zooms, flips, colour fades, cross-fade and grid transitions.

#include "gx/actions/transition_scene.h"
#include "gx/base/color.h"
#include "gx/base/math/geometry.h"

namespace gx {

class FiniteTimeAction;
class NodeGrid;

// Declares create(t, scene) and the default constructor (public: scripts make uninitialised ones) every transition shares.
#define GX_TRANSITION_CREATE(Name)                                                                                \
public:                                                                                                           \
    static Name* create(float t, Scene* scene);                                                                   \
    Name() = default;                                                                                             \
                                                                                                                  \
public:

/** Scales the outgoing scene away while turning it twice; the incoming one comes back the same way. */
class TransitionRotoZoom : public TransitionScene
{
    GX_TRANSITION_CREATE(TransitionRotoZoom)
    void onEnter() override;
};

/** The outgoing scene shrinks and jumps out to the left; the incoming one jumps in and grows. */
class TransitionJumpZoom : public TransitionScene
{
    GX_TRANSITION_CREATE(TransitionJumpZoom)
    void onEnter() override;
};

/** The incoming scene moves in from the left over the still outgoing one. */
class TransitionMoveInL : public TransitionScene, public TransitionEaseScene
{
    GX_TRANSITION_CREATE(TransitionMoveInL)
    /** A new move of the incoming scene to (0, 0). */
    virtual ActionInterval* action();
    /** EaseOut with rate 2. */
    ActionInterval* easeActionWithAction(ActionInterval* action) override;
    void onEnter() override;

protected:
    /** Puts the incoming scene at its start: (−w, 0). */
    virtual void placeInScene();
};

/** Moves in from the right. */
class TransitionMoveInR : public TransitionMoveInL
{
    GX_TRANSITION_CREATE(TransitionMoveInR)
protected:
    void placeInScene() override;
};

/** Moves in from the top. */
class TransitionMoveInT : public TransitionMoveInL
{
    GX_TRANSITION_CREATE(TransitionMoveInT)
protected:
    void placeInScene() override;
};

/** Moves in from the bottom. */
class TransitionMoveInB : public TransitionMoveInL
{
    GX_TRANSITION_CREATE(TransitionMoveInB)
protected:
    void placeInScene() override;
};

/** Both scenes slide right by the width less half a point; the outgoing scene stays on top. */
class TransitionSlideInL : public TransitionScene, public TransitionEaseScene
{
    GX_TRANSITION_CREATE(TransitionSlideInL)
    /** EaseOut with rate 2. */
    ActionInterval* easeActionWithAction(ActionInterval* action) override;
    /** A new slide move. */
    virtual ActionInterval* action();
    void onEnter() override;

protected:
    void sceneOrder() override;
    virtual void placeInScene();
};

/** Slides in from the right, the incoming scene on top. */
class TransitionSlideInR : public TransitionSlideInL
{
    GX_TRANSITION_CREATE(TransitionSlideInR)
    ActionInterval* action() override;

protected:
    void sceneOrder() override;
    void placeInScene() override;
};

/** Slides in from the top, the outgoing scene on top. */
class TransitionSlideInT : public TransitionSlideInL
{
    GX_TRANSITION_CREATE(TransitionSlideInT)
    ActionInterval* action() override;

protected:
    void sceneOrder() override;
    void placeInScene() override;
};

/** Slides in from the bottom, the incoming scene on top. */
class TransitionSlideInB : public TransitionSlideInL
{
    GX_TRANSITION_CREATE(TransitionSlideInB)
    ActionInterval* action() override;

protected:
    void sceneOrder() override;
    void placeInScene() override;
};

/** The outgoing scene shrinks towards a third of the width while the incoming one grows from two thirds. */
class TransitionShrinkGrow : public TransitionScene, public TransitionEaseScene
{
    GX_TRANSITION_CREATE(TransitionShrinkGrow)
    /** EaseOut with rate 2. */
    ActionInterval* easeActionWithAction(ActionInterval* action) override;
    void onEnter() override;
};

// Flips: the outgoing scene turns away in the first half, the incoming one turns in during the second half.
#define GX_FLIP_TRANSITION(Name)                                                                                  \
    class Name : public TransitionSceneOriented                                                                   \
    {                                                                                                             \
    public:                                                                                                       \
        static Name* create(float t, Scene* scene, Orientation o);                                                \
        /** With the class's default orientation. */                                                              \
        static Name* create(float t, Scene* scene);                                                               \
        void onEnter() override;                                                                                  \
        Name() = default;                                                                                         \
    }

GX_FLIP_TRANSITION(TransitionFlipX);
GX_FLIP_TRANSITION(TransitionFlipY);
GX_FLIP_TRANSITION(TransitionFlipAngular);
GX_FLIP_TRANSITION(TransitionZoomFlipX);
GX_FLIP_TRANSITION(TransitionZoomFlipY);
GX_FLIP_TRANSITION(TransitionZoomFlipAngular);

#undef GX_FLIP_TRANSITION

/** Fades to a colour over the outgoing scene, swaps the scenes under it and fades back. */
class TransitionFade : public TransitionScene
{
public:
    static constexpr int kFadeTag = static_cast<int>(0xFADEFADE);

    static TransitionFade* create(float duration, Scene* scene, const Color3B& color);
    /** Through black. */
    static TransitionFade* create(float duration, Scene* scene);

    virtual bool initWithDuration(float t, Scene* scene, const Color3B& color);
    bool initWithDuration(float t, Scene* scene) override;

    void onEnter() override;
    void onExit() override;

public:
    // Public so scripts can make an uninitialised one.
    TransitionFade() = default;

protected:
    Color4B m_color;
};

/** Fades a still picture of the outgoing scene away over a still picture of the incoming one. */
class TransitionCrossFade : public TransitionScene
{
    GX_TRANSITION_CREATE(TransitionCrossFade)
    /** Draws nothing: only the two pictures (children) show. */
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    /** When a picture cannot be made, hands over at once so event delivery comes back. */
    void onEnter() override;
    void onExit() override;
};

/** Shared by the grid transitions: a grid proxy that draws the outgoing scene. */
class TransitionGridScene : public TransitionScene
{
public:
    ~TransitionGridScene() override;
    void onExit() override;
    /** Base drawing, then the incoming scene and the proxy, the one on top last. */
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    /** The tile grid for the window: (int(12 · w / h), 12). */
    Size tileGridSize() const;

public:
    // Public so scripts can make an uninitialised one.
    TransitionGridScene();

protected:
    /** Points the proxy at the outgoing scene and enters it, then runs action, finish and StopGrid on it. */
    void runOnProxy(ActionInterval* action);

    NodeGrid* m_outSceneProxy = nullptr;
};

/** Turns the outgoing scene's tiles off in random order over the incoming scene. */
class TransitionTurnOffTiles : public TransitionGridScene, public TransitionEaseScene
{
    GX_TRANSITION_CREATE(TransitionTurnOffTiles)
    /** The action itself. */
    ActionInterval* easeActionWithAction(ActionInterval* action) override;
    void onEnter() override;

protected:
    void sceneOrder() override;
};

/** Splits the outgoing scene into three columns, then closes the incoming scene in from them. */
class TransitionSplitCols : public TransitionGridScene, public TransitionEaseScene
{
    GX_TRANSITION_CREATE(TransitionSplitCols)
    /** A new split over half the duration. */
    virtual ActionInterval* action();
    /** EaseInOut with rate 3. */
    ActionInterval* easeActionWithAction(ActionInterval* action) override;
    void onEnter() override;
    /** Only the proxy is drawn. */
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

protected:
    /** Points the proxy at the incoming scene. */
    void retargetToInScene();
};

/** As TransitionSplitCols, with three rows. */
class TransitionSplitRows : public TransitionSplitCols
{
    GX_TRANSITION_CREATE(TransitionSplitRows)
    ActionInterval* action() override;
};

/** Fades the outgoing scene's tiles out from the bottom-left to the top-right over the incoming scene. */
class TransitionFadeTR : public TransitionGridScene, public TransitionEaseScene
{
    GX_TRANSITION_CREATE(TransitionFadeTR)
    /** A new tile fade over the duration. */
    virtual ActionInterval* actionWithSize(const Size& size);
    /** The action itself. */
    ActionInterval* easeActionWithAction(ActionInterval* action) override;
    void onEnter() override;

protected:
    void sceneOrder() override;
};

/** Fades tiles from the top-right to the bottom-left. */
class TransitionFadeBL : public TransitionFadeTR
{
    GX_TRANSITION_CREATE(TransitionFadeBL)
    ActionInterval* actionWithSize(const Size& size) override;
};

/** Fades tile rows from the bottom up. */
class TransitionFadeUp : public TransitionFadeTR
{
    GX_TRANSITION_CREATE(TransitionFadeUp)
    ActionInterval* actionWithSize(const Size& size) override;
};

/** Fades tile rows from the top down. */
class TransitionFadeDown : public TransitionFadeTR
{
    GX_TRANSITION_CREATE(TransitionFadeDown)
    ActionInterval* actionWithSize(const Size& size) override;
};

#undef GX_TRANSITION_CREATE

} // namespace gx
