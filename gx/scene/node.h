#pragma once
// gx::Node: the base of everything placed in a scene: the tree of children, placement, life cycle and visiting.

#include "gx/base/color.h"
#include "gx/base/math/affine_transform.h"
#include "gx/base/math/geometry.h"
#include "gx/base/math/mat4.h"
#include "gx/base/math/quaternion.h"
#include "gx/base/math/vec2.h"
#include "gx/base/math/vec3.h"
#include "gx/base/ref.h"
#include "gx/base/vector.h"

#include <cstdint>
#include <functional>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace gx {

class Action;
class ActionManager;
class Camera;
class Component;
class ComponentContainer;
class Director;
class EventDispatcher;
class GLProgram;
class GLProgramState;
class DrawOrderMerger;
class Renderer;
class Scene;
class Scheduler;
class Touch;

/** Member function of a target called with the delta time in seconds (as declared with the scheduler). */
using ScheduleSelector = void (Ref::*)(float);

namespace detail {
/** Advances at every change of any node's parent, children, local or global z-order or order of arrival: all
 *  that the event dispatcher orders node-bound listeners by. */
uint64_t sceneOrderGeneration();
void advanceSceneOrderGeneration();
} // namespace detail

/**
 * A node of the scene tree. Children are retained and kept ordered by local z-order, then order of arrival;
 * the node holds the director's scheduler, action manager and event dispatcher.
 *
 * Subclasses that draw override draw() and queue render commands there; the visit calls it with the model-view
 * transform. A subclass that shows colour overrides updateColor() and reads getDisplayedColor/Opacity.
 */
class Node : public Ref
{
public:
    /** Tag of a node without a tag. */
    static constexpr int INVALID_TAG = -1;

    // Visit flags handed from parent to child.
    static constexpr uint32_t kFlagsTransformDirty = 1;
    static constexpr uint32_t kFlagsContentSizeDirty = 2;
    /** Asks drawing classes to render as 3D; nothing in the tree sets it. */
    static constexpr uint32_t kFlagsRenderAs3D = 8;
    static constexpr uint32_t kFlagsDirtyMask = kFlagsTransformDirty | kFlagsContentSizeDirty;

    /** Repeat count of a timer that runs until unscheduled. */
    static constexpr unsigned int kRepeatForever = 4294967294u;

    /** Longest enumerateChildren name accepted; longer ones match nothing. */
    static constexpr size_t kMaxNamePatternLength = 256;
    /** Longest child name a pattern segment is matched against; longer names match only literal segments. */
    static constexpr size_t kMaxMatchedNameLength = 128;

    /** A new autoreleased node, or null. */
    static Node* create();
    /** Number of nodes currently running (entered and not exited). */
    static int getAttachedNodeCount();
    /** The installed script engine's type when the last node was made (1 Lua, 2 an engine hearing events first). */
    static int getScriptType() { return s_scriptType; }

    ~Node() override;

    /** "<Node | Tag = %d". */
    virtual std::string getDescription() const;

    // ---- Order

    /** Stores the local z-order; a change reorders the node in its parent and marks listener order dirty. */
    virtual void setLocalZOrder(int localZOrder);
    /** Stores the local z-order and nothing else. */
    virtual void _setLocalZOrder(int z)
    {
        m_localZOrder = z;
        detail::advanceSceneOrderGeneration();
    }
    virtual int getLocalZOrder() const { return m_localZOrder; }
    /** Stores the render-queue order; a change marks listener order dirty. */
    virtual void setGlobalZOrder(float globalZOrder);
    virtual float getGlobalZOrder() const { return m_globalZOrder; }
    /** Takes the next value of the process-wide order-of-arrival counter. */
    void updateOrderOfArrival();

    // ---- Placement

    virtual void setScaleX(float scaleX);
    virtual float getScaleX() const { return m_scaleX; }
    virtual void setScaleY(float scaleY);
    virtual float getScaleY() const { return m_scaleY; }
    virtual void setScaleZ(float scaleZ);
    virtual float getScaleZ() const { return m_scaleZ; }
    /** Sets the X, Y and Z scales. */
    virtual void setScale(float scale);
    /** The X scale. */
    virtual float getScale() const { return m_scaleX; }
    /** Sets the X and Y scales; Z is kept. */
    virtual void setScale(float scaleX, float scaleY);

    /** Position in the parent's space, in points; switches normalized positioning off when it changes. */
    virtual void setPosition(const Vec2& position);
    /** Position as a fraction of the parent's content size, applied at each visit. */
    virtual void setPositionNormalized(const Vec2& position);
    virtual void setNormalizedPosition(const Vec2& position) { setPositionNormalized(position); }
    virtual const Vec2& getPosition() const { return m_position; }
    virtual const Vec2& getPositionNormalized() const { return m_normalizedPosition; }
    virtual const Vec2& getNormalizedPosition() const { return getPositionNormalized(); }
    virtual void setPosition(float x, float y);
    virtual void getPosition(float* x, float* y) const;
    virtual void setPositionX(float x);
    virtual float getPositionX() const { return m_position.x; }
    virtual void setPositionY(float y);
    virtual float getPositionY() const { return m_position.y; }
    /** setPositionZ with z, then setPosition with x and y. */
    virtual void setPosition3D(const Vec3& position);
    virtual Vec3 getPosition3D() const;
    virtual void setPositionZ(float positionZ);
    virtual float getPositionZ() const { return m_positionZ; }

    /** Skew along X, in degrees. */
    virtual void setSkewX(float skewX);
    virtual float getSkewX() const { return m_skewX; }
    virtual void setSkewY(float skewY);
    virtual float getSkewY() const { return m_skewY; }

    /** Normalised anchor point (0..1 of the content size). */
    virtual void setAnchorPoint(const Vec2& anchorPoint);
    virtual const Vec2& getAnchorPoint() const { return m_anchorPoint; }
    virtual const Vec2& getAnchorPointInPoints() const { return m_anchorPointInPoints; }
    /** Untransformed size. */
    virtual void setContentSize(const Size& contentSize);
    virtual const Size& getContentSize() const { return m_contentSize; }
    /** A change marks the frame dirty. */
    virtual void setVisible(bool visible);
    virtual bool isVisible() const { return m_visible; }
    /** True when the node and every ancestor are visible. */
    bool isVisibleInGlobal() const;

    /** Clockwise rotation about Z in degrees (both skew-rotation parts). */
    virtual void setRotation(float rotation);
    virtual float getRotation() const { return m_rotationZ_X; }
    /** Rotation about X, Y and Z in degrees. */
    virtual void setRotation3D(const Vec3& rotation);
    virtual Vec3 getRotation3D() const;
    /** Sets the rotation from a quaternion; the angles follow it. */
    virtual void setRotationQuat(const Quaternion& quat);
    virtual Quaternion getRotationQuat() const { return m_rotationQuat; }
    /** Z rotation of the X axis only, in degrees. */
    virtual void setRotationSkewX(float rotationX);
    virtual float getRotationSkewX() const { return m_rotationZ_X; }
    /** Z rotation of the Y axis only, in degrees. */
    virtual void setRotationSkewY(float rotationY);
    virtual float getRotationSkewY() const { return m_rotationZ_Y; }

    /** When set, the position places the content's corner rather than the anchor point. */
    virtual void setIgnoreAnchorPointForPosition(bool ignore);
    virtual bool isIgnoreAnchorPointForPosition() const { return m_ignoreAnchorPointForPosition; }

    /** Mask of camera flags that draw the node; 1 by default. */
    virtual void setCameraMask(uint16_t mask, bool applyChildren = true);
    uint16_t getCameraMask() const { return m_cameraMask; }

    // ---- Children

    /** Adds with the child's own local z-order and name. */
    virtual void addChild(Node* child);
    /** Adds with the given local z-order and the child's name. */
    virtual void addChild(Node* child, int localZOrder);
    /** Adds with the given local z-order and tag; the name is kept. */
    virtual void addChild(Node* child, int localZOrder, int tag);
    /** Adds with the given local z-order and name; the tag is kept. */
    virtual void addChild(Node* child, int localZOrder, const std::string& name);
    /** The first child with the tag, or null. */
    virtual Node* getChildByTag(int tag) const;
    /** The first child with the name, or null. */
    virtual Node* getChildByName(const std::string& name) const;
    /**
     * Calls the callback for every node the name path reaches until it returns true. Segments separated by "/"
     * are ECMAScript patterns matched against whole names; a leading "//" searches the whole subtree; a trailing
     * "/.." puts "[[:alnum:]]+/" in front. An invalid or too long pattern matches nothing.
     */
    virtual void enumerateChildren(const std::string& name, std::function<bool(Node* node)> callback) const;
    /** A literal name would otherwise pick the bool form below. */
    void enumerateChildren(const char* name, std::function<bool(Node* node)> callback) const
    {
        enumerateChildren(std::string(name ? name : ""), std::move(callback));
    }
    /** Calls the callback for every child (depth first when recursive) until it returns true; that result. */
    virtual bool enumerateChildren(bool recursive, const std::function<bool(Node* node)>& callback) const;
    /** The children, in their current order. */
    virtual Vector<Node*>& getChildren() { return m_children; }
    virtual const Vector<Node*>& getChildren() const { return m_children; }
    virtual size_t getChildrenCount() const { return m_children.size(); }
    /** Sets the parent (not retained); refuses the node itself and its descendants. */
    virtual void setParent(Node* parent);
    /** Whether the child is in one of this node's own child lists: the lists whose removals, and whose owner's
     *  destruction, clear the child's parent link. getChildren may show another node's list instead. */
    virtual bool holdsChild(const Node* child) const;
    /** Whether node is this node or one of its ancestors: a node that may not go below this one. */
    bool isSelfOrAncestor(const Node* node) const;
    /** Levels a tree may have, its root included. Visiting, entering, exiting, cleaning up and freeing a tree recurse
     *  once per level, a few hundred bytes of stack each (several times that under sanitizers), and a device's main
     *  thread may have 1 MB. */
    static constexpr int kMaxTreeDepth = 1000;
    /** Whether the child with its subtree may go below this node: the tree stays within kMaxTreeDepth levels, and
     *  the child's tree does not lead back to this node through a link other than a parent's (a stencil, a grid's
     *  target, a transition's scenes), which would make the walks endless. A tree leading back is a failed check (a
     *  Lua error when a script called), a tree too deep a log line, both under the function's name. The levels a
     *  tree of children has are kept as it grows, so the check walks only the parents and, below the child, the
     *  nodes that hold links of the other kinds. */
    bool hasRoomBelow(const Node* child, const char* function) const;
    /** The nodes that hang below this one, all the way down (children, and what subclasses keep in lists of their
     *  own), counted no further than limit. */
    size_t countNodesBelow(size_t limit) const;
    virtual Node* getParent() { return m_parent; }
    virtual const Node* getParent() const { return m_parent; }
    /** The root of the tree when it is a scene, else null. */
    virtual Scene* getScene() const;

    /** removeFromParentAndCleanup with true. */
    virtual void removeFromParent();
    virtual void removeFromParentAndCleanup(bool cleanup);
    /** Detaches the child (exit calls when running, cleanup when asked); nothing when it is not a child. */
    virtual void removeChild(Node* child, bool cleanup = true);
    /** Removes the first child with the tag; nothing when none has it. */
    virtual void removeChildByTag(int tag, bool cleanup = true);
    /** Removes the first child with the name; nothing when none has it. */
    virtual void removeChildByName(const std::string& name, bool cleanup = true);
    /** removeAllChildrenWithCleanup with true. */
    virtual void removeAllChildren();
    virtual void removeAllChildrenWithCleanup(bool cleanup);
    /** Gives the child a new local z-order and moves it behind its equals at the next sort. */
    virtual void reorderChild(Node* child, int localZOrder);
    /** When a reorder is pending, sorts the children by local z-order then arrival and marks listener order dirty. */
    virtual void sortAllChildren();

    virtual int getTag() const { return m_tag; }
    virtual void setTag(int tag) { m_tag = tag; }
    virtual const std::string& getName() const { return m_name; }
    virtual void setName(const std::string& name);
    /** Scratch word of the engine (removal hints, listener sorting); do not rely on its value. */
    virtual void* getUserData() { return m_userData; }
    virtual const void* getUserData() const { return m_userData; }
    virtual void setUserData(void* userData) { m_userData = userData; }
    /** An object kept alive with the node (retained). */
    virtual Ref* getUserObject() { return m_userObject; }
    virtual const Ref* getUserObject() const { return m_userObject; }
    virtual void setUserObject(Ref* userObject);

    // ---- GL program

    /** Uses the shared state of the program; a null program is refused. */
    virtual void setGLProgram(GLProgram* glProgram);
    /** Retains the state and binds it to this node. */
    virtual void setGLProgramState(GLProgramState* glProgramState);
    GLProgramState* getGLProgramState() const { return m_glProgramState; }
    /** The state's program, or null without a state. */
    GLProgram* getGLProgram() const;

    // ---- Life cycle

    /** True between onEnter and onExit. */
    virtual bool isRunning() const { return m_running; }
    /** Enters the running scene: children enter, the node resumes, the script hears "enter". */
    virtual void onEnter();
    /** The transition that brought the node in has finished. */
    virtual void onEnterTransitionDidFinish();
    /** Leaves the running scene: the node pauses, children exit, the script hears "exit". */
    virtual void onExit();
    /** The node is about to leave through a transition. */
    virtual void onExitTransitionDidStart();
    /** Stops the node's actions and scheduled callbacks, recursively. */
    virtual void cleanup();

    void setOnEnterCallback(const std::function<void()>& callback) { m_onEnterCallback = callback; }
    void setOnExitCallback(const std::function<void()>& callback) { m_onExitCallback = callback; }
    void setonEnterTransitionDidFinishCallback(const std::function<void()>& callback)
    {
        m_onEnterTransitionDidFinishCallback = callback;
    }
    void setonExitTransitionDidStartCallback(const std::function<void()>& callback)
    {
        m_onExitTransitionDidStartCallback = callback;
    }

    // ---- Drawing

    /** Queues the node's render commands; nothing in this class. */
    virtual void draw(Renderer* renderer, const Mat4& transform, uint32_t flags);
    /** draw with the director's renderer and the node's model-view transform. */
    virtual void draw();
    /** Sorts the children, visits those behind, draws the node, visits the rest. */
    virtual void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags);
    /** visit with the director's renderer and current model-view matrix. */
    virtual void visit();
    /** The content rectangle in the parent's space (axis-aligned around the transformed corners). */
    virtual Rect getBoundingBox() const;

    // ---- Services

    /** Refuses null: a node always holds a dispatcher. */
    virtual void setEventDispatcher(EventDispatcher* dispatcher);
    virtual EventDispatcher* getEventDispatcher() const { return m_eventDispatcher; }
    /** Refuses null: a node always holds an action manager. */
    virtual void setActionManager(ActionManager* actionManager);
    virtual ActionManager* getActionManager() { return m_actionManager; }
    virtual const ActionManager* getActionManager() const { return m_actionManager; }
    /** Starts the action on this node, paused while the node is not running; returns it (null is ignored). */
    virtual Action* runAction(Action* action);
    /** Refuses null: a node always holds a scheduler. Timers on the old one are cancelled, not moved. */
    virtual void setScheduler(Scheduler* scheduler);
    virtual Scheduler* getScheduler() { return m_scheduler; }
    virtual const Scheduler* getScheduler() const { return m_scheduler; }

    /** Resumes the node's timers, actions and listeners (not its children's). */
    virtual void resume();
    /** Pauses the node's timers, actions and listeners (not its children's). */
    virtual void pause();

    /** Per-frame hook; sends the script update handler its tick when one is set. */
    virtual void update(float delta);
    /** Schedules update every frame at priority 0. */
    void scheduleUpdate();
    /** Schedules update every frame at the priority (lower runs first); paused while not running. */
    void scheduleUpdateWithPriority(int priority);
    /** Schedules update with a script handler that receives each tick. */
    void scheduleUpdateWithPriorityLua(int handler, int priority);
    /** Stops update and releases the script handler. */
    void unscheduleUpdate();
    /** A timer calling the selector every frame, forever; paused while not running. */
    void schedule(ScheduleSelector selector);
    void schedule(ScheduleSelector selector, float interval);
    void schedule(ScheduleSelector selector, float interval, unsigned int repeat, float delay);
    /** Removes the selector's timer; nothing for a null selector. */
    void unschedule(ScheduleSelector selector);
    /** Whether a function timer with the key is scheduled for this node. */
    bool isScheduled(const std::string& key) const;
    /** Removes every timer and the update of this node. */
    void unscheduleAllCallbacks();

    // ---- Actions (forwarded to the action manager)

    /** Removes every action of this node. */
    void stopAllActions();
    /** Removes the action (found through its original target). */
    void stopAction(Action* action);
    /** Removes the first action of this node with the tag. */
    void stopActionByTag(int tag);
    /** Removes every action of this node with the tag. */
    void stopAllActionsByTag(int tag);
    /** Removes the actions of this node sharing a bit with flags; nothing for 0. */
    void stopActionsByFlags(unsigned int flags);
    /** The first action of this node with the tag, or null. */
    Action* getActionByTag(int tag);
    /** The number of actions of this node, paused ones included. */
    ssize_t getNumberOfRunningActions() const;
    /** The number of actions of this node with the tag. */
    size_t getNumberOfRunningActionsByTag(int tag) const;

    // ---- Components

    /** Adds the component under its name and schedules the per-frame update that drives it; false for a name
     *  already present. */
    virtual bool addComponent(Component* component);
    /** Removes the component stored under the name; false when none is. */
    virtual bool removeComponent(const std::string& name);
    /** Removes whatever component is stored under this one's name; false when none is. */
    virtual bool removeComponent(Component* component);
    /** Removes every component and unschedules the per-frame update (with its script handler). */
    virtual void removeAllComponents();
    /** The component stored under the name, or null. */
    Component* getComponent(const std::string& name) const;

    // ---- Transforms

    /** Node space to parent space. */
    virtual const Mat4& getNodeToParentTransform() const;
    virtual AffineTransform getNodeToParentAffineTransform() const;
    /** Node space to the ancestor's space (to world space for null or a node that is not an ancestor). */
    virtual Mat4 getNodeToParentTransform(Node* ancestor) const;
    virtual AffineTransform getNodeToParentAffineTransform(Node* ancestor) const;
    /** Replaces the node-to-parent transform until a placement setter changes it again. */
    virtual void setNodeToParentTransform(const Mat4& transform);
    /** Parent space to node space. */
    virtual const Mat4& getParentToNodeTransform() const;
    virtual AffineTransform getParentToNodeAffineTransform() const;
    /** Node space to world space. */
    virtual Mat4 getNodeToWorldTransform() const;
    virtual AffineTransform getNodeToWorldAffineTransform() const;
    /** World space to node space. */
    virtual Mat4 getWorldToNodeTransform() const;
    virtual AffineTransform getWorldToNodeAffineTransform() const;
    /** Applied after the node's own transform; null removes it. */
    void setAdditionalTransform(const Mat4* additionalTransform);
    void setAdditionalTransform(const Mat4& additionalTransform);
    void setAdditionalTransform(const AffineTransform& additionalTransform);
    /** Asks children that hold vertex data to refresh it; recursive. */
    virtual void updateTransform();

    Vec2 convertToNodeSpace(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpace(const Vec2& nodePoint) const;
    /** convertToNodeSpace minus the anchor point in points. */
    Vec2 convertToNodeSpaceAR(const Vec2& worldPoint) const;
    /** The point plus the anchor point in points, in world space. */
    Vec2 convertToWorldSpaceAR(const Vec2& nodePoint) const;
    /** The touch's location in node space; (0, 0) for a null touch. */
    Vec2 convertTouchToNodeSpace(Touch* touch) const;
    Vec2 convertTouchToNodeSpaceAR(Touch* touch) const;

    /** True without a visiting camera, else when the camera's flag shares a bit with the camera mask. */
    bool isVisitableByVisitingCamera() const;

    // ---- Colour and opacity

    virtual uint8_t getOpacity() const { return m_realOpacity; }
    virtual uint8_t getDisplayedOpacity() const { return m_displayedOpacity; }
    /** Sets the real and displayed opacity, then cascades. */
    virtual void setOpacity(uint8_t opacity);
    /** Displayed opacity = real × parent ÷ 255; passed on to children when cascading. */
    virtual void updateDisplayedOpacity(uint8_t parentOpacity);
    virtual bool isCascadeOpacityEnabled() const { return m_cascadeOpacityEnabled; }
    virtual void setCascadeOpacityEnabled(bool cascadeOpacityEnabled);
    virtual const Color3B& getColor() const { return m_realColor; }
    virtual const Color3B& getDisplayedColor() const { return m_displayedColor; }
    /** Sets the real and displayed colour, then cascades. */
    virtual void setColor(const Color3B& color);
    /** Displayed colour = real × parent ÷ 255 per channel; passed on to children when cascading. */
    virtual void updateDisplayedColor(const Color3B& parentColor);
    virtual bool isCascadeColorEnabled() const { return m_cascadeColorEnabled; }
    virtual void setCascadeColorEnabled(bool cascadeColorEnabled);
    /** Nothing in this class; sprites and labels premultiply with it. */
    virtual void setOpacityModifyRGB(bool /*value*/) {}
    virtual bool isOpacityModifyRGB() const { return false; }
    /** Takes the parent's displayed opacity when it cascades, else 255. */
    virtual void updateCascadeOpacity();
    /** Displayed opacity back to real; children take 255 as the parent's. */
    virtual void disableCascadeOpacity();
    /** Takes the parent's displayed colour when it cascades, else white. */
    virtual void updateCascadeColor();
    /** Children take white as the parent's colour; this node's displayed colour stays. */
    virtual void disableCascadeColor();
    /** Pushes the displayed colour and opacity into what the node draws; marks the frame dirty here. */
    virtual void updateColor();
    /** Runs every re-cascade that adding children put off; each visit starts with it. */
    static void runPendingCascades();

    virtual bool init();

    /** A node as its constructor leaves it; scripts' gx.Node:new() makes one. Prefer create(). */
    Node();

protected:
    // Replays recorded draws with the model-view transform of the node's last visit.
    friend class DrawOrderMerger;
    // Records whether it holds the node's listeners paused.
    friend class EventDispatcher;

    /**
     * Applies normalized positioning, then, for a node the visiting camera sees, combines the parent's flags
     * with the node's own and rebuilds the model-view transform when needed.
     */
    uint32_t processParentFlags(const Mat4& parentTransform, uint32_t parentFlags);
    /** Draws the node with its model-view transform, or records the draw while batching records a frame. */
    void drawOrRecord(DrawOrderMerger* batching, Renderer* renderer, uint32_t flags);
    /** Tells the director the frame must be drawn. */
    void markFrameDirty() const;
    /** Appends the nodes that hang below this one in the tree: the children, and in subclasses those they keep in a
     *  list of their own. */
    virtual void appendTreeChildren(std::vector<Node*>& out) const;
    /** Records that a child just joined one of this node's lists as its parent (its children, a protected node's):
     *  the levels kept for this node and those above it grow to take the child's. */
    void noteChildJoined(const Node* child);
    /** For a kind whose appendTreeChildren gives nodes it is not the parent of (a stencil, a grid's target, child
     *  bones): the depth check walks the trees holding one. Called from the kind's constructor. */
    void holdLinksBeyondChildren() { m_linksBeyondChildren = true; }
    /** Sets the three change flags of the transform caches (dirty, inverse dirty, updated). */
    void setTransformChanged();
    /** parent × local into outProduct (which may be neither); cheaper where both are 2D transforms. */
    static void multiplyTransforms(const Mat4& parent, const Mat4& local, Mat4* outProduct);
    /** Sorts nodes by local z-order, then order of arrival. */
    static void sortNodes(Vector<Node*>& nodes);
    /** The same for a list of a node subclass (a bone's child bones). */
    template <class T>
    static void sortNodes(Vector<T*>& nodes);
    /** Sorts plain node pointers in that order. */
    static void sortNodeOrder(std::vector<Node*>& order);
    /** The visit's middle: sorts the children, visits those with a negative local z-order, calls drawSelf(), then
     *  visits the rest, all under the model-view transform of this visit. Without children, drawSelf() alone. */
    template <typename DrawSelf>
    void visitChildrenAround(Renderer* renderer, uint32_t flags, DrawSelf&& drawSelf);
    /** The same with the visit of each child left to visitChild(child) (a node that visits some children
     *  elsewhere skips them there). */
    template <typename DrawSelf, typename VisitChild>
    void visitChildrenAround(Renderer* renderer, uint32_t flags, DrawSelf&& drawSelf, VisitChild&& visitChild);

    float m_rotationX = 0.0f;
    float m_rotationY = 0.0f;
    float m_rotationZ_X = 0.0f;
    float m_rotationZ_Y = 0.0f;
    Quaternion m_rotationQuat;
    float m_scaleX = 1.0f;
    float m_scaleY = 1.0f;
    float m_scaleZ = 1.0f;
    Vec2 m_position;
    float m_positionZ = 0.0f;
    Vec2 m_normalizedPosition;
    bool m_usingNormalizedPosition = false;
    bool m_normalizedPositionDirty = false;
    float m_skewX = 0.0f;
    float m_skewY = 0.0f;
    Vec2 m_anchorPointInPoints;
    Vec2 m_anchorPoint;
    Size m_contentSize;
    bool m_contentSizeDirty = true;

    Mat4 m_modelViewTransform;
    mutable Mat4 m_transform;
    mutable bool m_transformDirty = true;
    mutable Mat4 m_inverse;
    mutable bool m_inverseDirty = true;
    // [0] the additional matrix, [1] the transform without it; null until first set.
    mutable Mat4* m_additionalTransform = nullptr;
    mutable bool m_additionalTransformDirty = false;
    bool m_transformUpdated = true;

    uint32_t m_orderOfArrival = 0;
    int m_localZOrder = 0;
    float m_globalZOrder = 0.0f;

    Vector<Node*> m_children;
    Node* m_parent = nullptr;
    Director* m_director = nullptr;

    int m_tag = INVALID_TAG;
    std::string m_name;
    size_t m_hashOfName = 0;
    void* m_userData = nullptr;
    Ref* m_userObject = nullptr;
    GLProgramState* m_glProgramState = nullptr;

    Scheduler* m_scheduler = nullptr;
    ActionManager* m_actionManager = nullptr;
    EventDispatcher* m_eventDispatcher = nullptr;

    bool m_running = false;
    bool m_visible = true;
    bool m_ignoreAnchorPointForPosition = false;
    bool m_reorderChildDirty = false;
    bool m_transitionFinished = false;
    // Set by its event dispatcher while it holds the node's listeners paused (pause, onExit), so that a listener
    // filed for the node meanwhile waits too.
    bool m_eventListenersPaused = false;
    // This node, or one below it through the lists it is the parent in, links nodes it is not the parent of.
    bool m_linksBeyondChildren = false;

    int m_updateScriptHandler = 0;
    // Created by the first addComponent.
    ComponentContainer* m_componentContainer = nullptr;

    uint8_t m_displayedOpacity = 255;
    uint8_t m_realOpacity = 255;
    Color3B m_displayedColor{255, 255, 255};
    Color3B m_realColor{255, 255, 255};
    bool m_cascadeColorEnabled = false;
    bool m_cascadeOpacityEnabled = false;

    uint16_t m_cameraMask = 1;

    std::function<void()> m_onEnterCallback;
    std::function<void()> m_onExitCallback;
    std::function<void()> m_onEnterTransitionDidFinishCallback;
    std::function<void()> m_onExitTransitionDidStartCallback;

    // The installed script engine's type when the last node was made: 1 Lua, 2 an engine that hears events first.
    static int s_scriptType;

    /**
     * Gives a child just added the colour and opacity this node passes down and puts off this node's re-cascade
     * over the other children to one pass before the next visit. A node whose passes depend on more than its
     * children list runs them at once instead.
     */
    virtual void cascadeIntoAddedChild(Node* child);
    /** Runs the re-cascade adding children put off, when one is waiting. */
    void runPendingCascade();

private:
    void addChildHelper(Node* child, int localZOrder, int tag, const std::string& name, bool setTag);
    // Levels of the child's tree, counted no further than room + 1 (the levels kept for a tree of children alone
    // when trustKept); -1 when a link in it leads back to this node.
    int levelsOfTree(const Node* child, int room, bool trustKept) const;
    void deferCascade(uint8_t kinds);
    void dropPendingCascade(uint8_t kinds);
    void detachChild(Node* child, size_t slot, bool doCleanup);
    // The child's slot in the children list, found through its hint; -1 when it is not a child.
    std::ptrdiff_t findChildSlot(const Node* child);
    void updateRotationQuat();
    void updateRotation3D();
    void sendNodeEvent(int action);
    bool sendNodeEventFirst(int action);

    // Colour and opacity re-cascades that wait for the next visit (bits), and this node's slot in their list.
    uint8_t m_pendingCascades = 0;
    // Levels of this node's tree through the lists it is the parent in, itself included: grown as children join,
    // left as they go, so at least what the tree has (tightened when a check finds the tree shorter).
    mutable uint16_t m_treeLevels = 1;
    int m_pendingCascadeSlot = -1;
    // Where this node was last seen in its parent's children list (slotAt); checked before every use.
    size_t m_slotInParent = 0;

    static uint32_t s_globalOrderOfArrival;
    static int s_attachedNodeCount;
    // On while removeChildByTag/Name runs: finders leave the found index in the child's user data.
    static bool s_childIndexHintMode;
};

/**
 * Whether the screen point, cast as a ray through the camera and into the local space given by worldToLocal,
 * hits the rectangle (z = 0); the hit point goes to outHit when given. False without a camera, for an empty
 * rectangle or a ray parallel to its plane.
 */
bool isScreenPointInRect(const Vec2& point, const Camera* camera, const Mat4& worldToLocal, const Rect& rect,
                         Vec3* outHit);

template <class T>
void Node::sortNodes(Vector<T*>& nodes)
{
    std::vector<Node*> order(nodes.begin(), nodes.end());
    sortNodeOrder(order);
    Vector<T*> sorted(order.size());
    for (Node* node : order)
        sorted.pushBack(static_cast<T*>(node));
    // The sorted copy holds its own references before the old list lets go of its.
    nodes = std::move(sorted);
}

template <typename DrawSelf>
void Node::visitChildrenAround(Renderer* renderer, uint32_t flags, DrawSelf&& drawSelf)
{
    visitChildrenAround(renderer, flags, std::forward<DrawSelf>(drawSelf),
                        [&](Node* child) { child->visit(renderer, m_modelViewTransform, flags); });
}

template <typename DrawSelf, typename VisitChild>
void Node::visitChildrenAround(Renderer* /*renderer*/, uint32_t /*flags*/, DrawSelf&& drawSelf,
                               VisitChild&& visitChild)
{
    if (m_children.empty()) {
        drawSelf();
        return;
    }
    sortAllChildren();
    size_t i = 0;
    for (; i < m_children.size(); ++i) {
        Node* child = m_children.at(i);
        if (!child || child->m_localZOrder >= 0)
            break;
        visitChild(child);
    }
    drawSelf();
    for (; i < m_children.size(); ++i)
        visitChild(m_children.at(i));
}

} // namespace gx
