#pragma once
// gx::TransitionScene: a scene that runs in place of the next one while it hands over from the outgoing scene.

#include "gx/base/vector.h"
#include "gx/scene/scene.h"

#include <cstdint>
#include <vector>

namespace gx {

class Action;
class ActionInterval;

/**
 * Holds the outgoing and incoming scenes, draws both, and switches event delivery off while it runs.
 *
 * Every event kind stops while a transition runs, custom events included: updater events and "director_reset"
 * sent meanwhile are lost, so scripts should not start a transition while they wait for updater events. Scene
 * changes asked of the director meanwhile wait for the hand-over. A transition runs once. The director sends its
 * two scenes every event of theirs (Director::enterTransitionScenes, at its entry) and cleans them up.
 */
class TransitionScene : public Scene
{
public:
    /** Which side a flip starts from; the flip transitions read it. */
    enum class Orientation : int32_t
    {
        LEFT_OVER = 0,
        RIGHT_OVER = 1,
        UP_OVER = 0,
        DOWN_OVER = 1,
    };

    /** A transition to the scene lasting duration seconds; autoreleased, or null for a null scene or the scene
     *  that is running already. */
    static TransitionScene* create(float duration, Scene* scene);

    ~TransitionScene() override;

    /** Takes the director's running scene (or a new entered one) as the outgoing scene; false for a null scene
     *  or the running scene itself, and (raising in a script) for a scene that is the transition, an ancestor of
     *  it or one holding it, when the running scene holds the transition, or when it is initialised or asked for
     *  already. Made while another transition runs, it holds nothing of that one: a new entered scene stands in
     *  until it starts and leaves the scene that runs then. */
    virtual bool initWithDuration(float duration, Scene* scene);

    /** Draws the two scenes, the one on top last. */
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    /** Switches events off; the director then enters its scenes. */
    void onEnter() override;
    /** Switches events on and stops its own animation; the director exits its scenes. */
    void onExit() override;
    /** Cleans up the transition and, when it never ran, the empty scene that stood in for the outgoing one. */
    void cleanup() override;

    /** Whether the incoming scene is drawn over the outgoing one. */
    bool isInSceneOnTop() const { return m_isInSceneOnTop; }

    /** Ends the animation (endAnimation) and schedules the hand-over to the incoming scene. */
    void finish();
    /** The hand-over at once, as the scheduled one: what the director does when the incoming scene is asked by
     *  replaceScene while the transition runs. */
    void finishNow();
    /** Shows the incoming scene and hides the outgoing one. */
    void hideOutShowIn();
    /** Before it starts: makes scene, which runs now, the outgoing scene in place of the one running when it was
     *  made (or the empty one standing in). Refused (logged, nothing changes) for the incoming scene and a scene
     *  that holds the transition. */
    void takeOutScene(Scene* scene);
    /** Before it starts: an empty entered scene stands in for the outgoing one, which the transition lets go of:
     *  the director files a transition that waits this way, so it leaves whatever runs when it starts. */
    void standInForOutScene();
    /** Whether it ends by itself: every kind but the two plain bases, which end only when finish is called. */
    bool handsOverByItself() const;
    /** Whether it has entered: it never runs again. */
    bool hasRun() const { return m_hasRun; }
    Scene* getInScene() const { return m_inScene; }
    /** The scene being left; null until initialised. */
    Scene* getOutScene() const { return m_outScene; }
    float getDuration() const { return m_duration; }

public:
    // Public so scripts can make an uninitialised one.
    TransitionScene();

protected:
    /** Whether initWithDuration succeeded: a transition a script made and never initialised enters and draws as an
     *  empty scene. */
    bool isInitialised() const { return m_inScene && m_outScene; }
    /** Decides which scene is drawn on top; the incoming one here. */
    virtual void sceneOrder();
    /** The scheduled hand-over: the director replaces the transition with the incoming scene. */
    void replaceWithInScene(float dt);
    // Both scenes back at rest, the outgoing one hidden: the picture the hand-over leaves.
    void putScenesInPlace();
    // A new empty scene, entered and retained, for the outgoing one when nothing it could leave runs.
    static Scene* makeStandIn();
    // Stops the transition's actions (those it started on its scenes and those running on itself) and puts both
    // scenes in place. Actions a script runs on the scenes themselves are the script's: they go on.
    void endAnimation();

    /** Runs an action of the animation on one of the scenes or on a node of the transition. The transition stops
     *  such actions when it exits, cleans up or goes, so a scene held elsewhere never calls back into it. */
    Action* runTransitionAction(Node* target, Action* action);
    /** Stops every action started through runTransitionAction. */
    void stopTransitionActions();
    /** The children, then the incoming and outgoing scenes. */
    void appendTreeChildren(std::vector<Node*>& out) const override;

    Scene* m_inScene = nullptr;
    Scene* m_outScene = nullptr;
    float m_duration = 0.0f;
    bool m_isInSceneOnTop = false;
    bool m_isSendCleanupToScene = false;
    bool m_hasRun = false;
    // The outgoing scene is the empty one made and entered because nothing it could leave ran: the transition
    // ends it when it takes the scene that runs as it starts, or when it never ran.
    bool m_outSceneIsStandIn = false;
    // Retained until stopped; the manager finds them by their target's address without touching the target.
    Vector<Action*> m_transitionActions;
};

/** A transition that also stores a flip orientation. */
class TransitionSceneOriented : public TransitionScene
{
public:
    /** Autoreleased, or null when the base refuses the scene. */
    static TransitionSceneOriented* create(float duration, Scene* scene, Orientation orientation);

    virtual bool initWithDuration(float duration, Scene* scene, Orientation orientation);
    using TransitionScene::initWithDuration;

    Orientation getOrientation() const { return m_orientation; }

public:
    // Public so scripts can make an uninitialised one.
    TransitionSceneOriented();

protected:
    Orientation m_orientation = Orientation::LEFT_OVER;
};

/** Implemented by transitions whose animation can be eased: returns the action the transition really runs. */
class TransitionEaseScene
{
public:
    virtual ~TransitionEaseScene() = default;
    virtual ActionInterval* easeActionWithAction(ActionInterval* action) = 0;
};

} // namespace gx
