#pragma once
// gx::TransitionScene: a scene that runs in place of the next one while it hands over from the outgoing scene.

#include "gx/scene/scene.h"

namespace gx {

/** Holds the outgoing and incoming scenes, draws both, and switches event delivery off while it runs. */
class TransitionScene : public Scene
{
public:
    /** A transition to the scene lasting duration seconds; autoreleased, or null. */
    static TransitionScene* create(float duration, Scene* scene);

    ~TransitionScene() override;

    /** Takes the director's running scene (or a new entered one) as the outgoing scene; true. */
    virtual bool initWithDuration(float duration, Scene* scene);

    /** Draws the two scenes, the one on top last. */
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    /** Switches events off, tells the outgoing scene its exit started and enters the incoming scene. */
    void onEnter() override;
    /** Switches events on, exits the outgoing scene and finishes the incoming scene's entry. */
    void onExit() override;
    /** Cleans up the transition, and the outgoing scene when the hand-over asked for it. */
    void cleanup() override;

    /** Puts both scenes back in place and schedules the hand-over to the incoming scene. */
    void finish();
    /** Shows the incoming scene and hides the outgoing one. */
    void hideOutShowIn();
    Scene* getInScene() const { return m_inScene; }
    float getDuration() const { return m_duration; }

protected:
    TransitionScene();

    /** Decides which scene is drawn on top; the incoming one here. */
    virtual void sceneOrder();
    /** The scheduled hand-over: the director replaces the transition with the incoming scene. */
    void replaceWithInScene(float dt);

    Scene* m_inScene = nullptr;
    Scene* m_outScene = nullptr;
    float m_duration = 0.0f;
    bool m_isInSceneOnTop = false;
    bool m_isSendCleanupToScene = false;
};

} // namespace gx
