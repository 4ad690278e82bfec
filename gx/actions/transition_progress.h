#pragma once
// gx::TransitionProgress and its six wipes: a picture of one scene wiped away (or in) by a progress timer.

#include "gx/actions/transition_scene.h"

namespace gx {

class ProgressTimer;
class RenderTexture;

/**
 * Photographs a scene at onEnter and wipes the picture with a ProgressFromTo. The base class has no timer and
 * hands over at once; so does every variant when the picture cannot be made.
 */
class TransitionProgress : public TransitionScene
{
public:
    static constexpr int kTimerTag = 0xC001;

    static TransitionProgress* create(float t, Scene* scene);

    void onEnter() override;
    void onExit() override;

public:
    // Public so scripts can make an uninitialised one.
    TransitionProgress() = default;

protected:
    /** The timer that shows the picture; null here. */
    virtual ProgressTimer* createTimerNode(RenderTexture* texture);
    /** Captures the outgoing scene and wipes it from 100 to 0. */
    virtual void setupProgress();
    void sceneOrder() override;
    /** A timer around the texture's (flipped) sprite, centred on the window. */
    ProgressTimer* makeTimer(RenderTexture* texture) const;

    float m_to = 0.0f;
    float m_from = 0.0f;
    Scene* m_sceneToBeModified = nullptr;
};

/** A counter-clockwise sweep. */
class TransitionProgressRadialCCW : public TransitionProgress
{
public:
    static TransitionProgressRadialCCW* create(float t, Scene* scene);

public:
    // Public so scripts can make an uninitialised one.
    TransitionProgressRadialCCW() = default;

protected:
    ProgressTimer* createTimerNode(RenderTexture* texture) override;
};

/** A clockwise sweep. */
class TransitionProgressRadialCW : public TransitionProgress
{
public:
    static TransitionProgressRadialCW* create(float t, Scene* scene);

public:
    // Public so scripts can make an uninitialised one.
    TransitionProgressRadialCW() = default;

protected:
    ProgressTimer* createTimerNode(RenderTexture* texture) override;
};

/** A wipe from one side. */
class TransitionProgressHorizontal : public TransitionProgress
{
public:
    static TransitionProgressHorizontal* create(float t, Scene* scene);

public:
    // Public so scripts can make an uninitialised one.
    TransitionProgressHorizontal() = default;

protected:
    ProgressTimer* createTimerNode(RenderTexture* texture) override;
};

/** A wipe from the bottom. */
class TransitionProgressVertical : public TransitionProgress
{
public:
    static TransitionProgressVertical* create(float t, Scene* scene);

public:
    // Public so scripts can make an uninitialised one.
    TransitionProgressVertical() = default;

protected:
    ProgressTimer* createTimerNode(RenderTexture* texture) override;
};

/** The picture of the outgoing scene shrinks to the middle. */
class TransitionProgressOutIn : public TransitionProgress
{
public:
    static TransitionProgressOutIn* create(float t, Scene* scene);

public:
    // Public so scripts can make an uninitialised one.
    TransitionProgressOutIn() = default;

protected:
    ProgressTimer* createTimerNode(RenderTexture* texture) override;
};

/** A picture of the incoming scene grows from the middle over both live scenes. */
class TransitionProgressInOut : public TransitionProgress
{
public:
    static TransitionProgressInOut* create(float t, Scene* scene);

public:
    // Public so scripts can make an uninitialised one.
    TransitionProgressInOut() = default;

protected:
    ProgressTimer* createTimerNode(RenderTexture* texture) override;
    void sceneOrder() override;
    void setupProgress() override;
};

} // namespace gx
