#pragma once
// gx::Node: the base of everything placed in a scene: the tree of children, placement, life cycle and visiting.

#include "gx/runtime/base/math/affine_transform.h"
#include "gx/runtime/base/math/geometry.h"
#include "gx/runtime/base/math/mat4.h"
#include "gx/runtime/base/math/vec2.h"
#include "gx/runtime/base/ref.h"
#include "gx/runtime/base/vector.h"

#include <cstdint>
#include <functional>
#include <string>

namespace gx {

class ActionManager;
class Director;
class EventDispatcher;
class Renderer;
class Scene;
class Scheduler;

namespace detail {
/** Advances at every change of any node's parent, children, local or global z-order or order of arrival: all
 *  that the event dispatcher orders node-bound listeners by. */
uint64_t sceneOrderGeneration();
void advanceSceneOrderGeneration();
} // namespace detail

/**
 * A node of the scene tree. Children are retained and kept ordered by local z-order, then order of arrival;
 * the node holds the director's scheduler, action manager and event dispatcher.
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

    /** A new autoreleased node, or null. */
    static Node* create();
    /** Number of nodes currently running (entered and not exited). */
    static int getAttachedNodeCount();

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
    /** Sets both scales. */
    virtual void setScale(float scale);
    /** The X scale. */
    virtual float getScale() const { return m_scaleX; }
    virtual void setScale(float scaleX, float scaleY);
    /** Position in the parent's space, in points. */
    virtual void setPosition(const Vec2& position);
    virtual const Vec2& getPosition() const { return m_position; }
    virtual void setPosition(float x, float y);
    /** Distance along Z, for 3D placement such as a perspective camera's eye. */
    virtual void setPositionZ(float positionZ);
    virtual float getPositionZ() const { return m_positionZ; }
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
    /** Clockwise rotation in degrees. */
    virtual void setRotation(float rotation);
    virtual float getRotation() const { return m_rotationZ_X; }
    /** When set, the position places the anchor point's corner of the content rather than the anchor point. */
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
     * Calls the callback for every node matching the name path until it returns true.
     * Segments are literal names separated by "/"; a leading "//" searches the whole subtree; "x/.." is searched
     * as "any alphanumeric name, then x". Other regular-expression segments are not supported yet.
     */
    virtual void enumerateChildren(const std::string& name, std::function<bool(Node* node)> callback) const;
    /** The children, in their current order. */
    virtual Vector<Node*>& getChildren() { return m_children; }
    virtual const Vector<Node*>& getChildren() const { return m_children; }
    virtual size_t getChildrenCount() const { return m_children.size(); }
    /** Sets the parent (not retained). */
    virtual void setParent(Node* parent);
    virtual Node* getParent() { return m_parent; }
    virtual const Node* getParent() const { return m_parent; }
    /** The root of the tree when it is a scene, else null. */
    virtual Scene* getScene() const;

    /** removeFromParentAndCleanup with true. */
    virtual void removeFromParent();
    virtual void removeFromParentAndCleanup(bool cleanup);
    /** Detaches the child (exit calls when running, cleanup when asked); nothing when it is not a child. */
    virtual void removeChild(Node* child, bool cleanup = true);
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
    /** Scratch word owned by the event dispatcher while it orders listeners; do not rely on its value. */
    virtual void* getUserData() { return m_userData; }
    virtual const void* getUserData() const { return m_userData; }
    virtual void setUserData(void* userData) { m_userData = userData; }

    // ---- Life cycle

    /** True between onEnter and onExit. */
    virtual bool isRunning() const { return m_running; }
    /** Enters the running scene: children enter, the node resumes, the script hears "enter". */
    virtual void onEnter();
    /** The transition that brought the node in has finished. */
    virtual void onEnterTransitionDidFinish();
    /** The node is about to leave through a transition. */
    virtual void onExitTransitionDidStart();
    /** Leaves the running scene: the node pauses, children exit, the script hears "exit". */
    virtual void onExit();
    /** Stops the node's actions and scheduled callbacks, recursively. */
    virtual void cleanup();

    // ---- Drawing

    /** Queues the node's render commands; nothing in this class. */
    virtual void draw(Renderer* renderer, const Mat4& transform, uint32_t flags);
    /** draw with the director's renderer and the node's model-view transform. */
    virtual void draw();
    /** Sorts the children, visits those behind, draws the node, visits the rest. */
    virtual void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags);
    /** visit with the director's renderer and current model-view matrix. */
    virtual void visit();

    // ---- Services

    virtual void setEventDispatcher(EventDispatcher* dispatcher);
    virtual EventDispatcher* getEventDispatcher() const { return m_eventDispatcher; }
    virtual void setActionManager(ActionManager* actionManager);
    virtual ActionManager* getActionManager() { return m_actionManager; }
    virtual const ActionManager* getActionManager() const { return m_actionManager; }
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
    /** Schedules update every frame at the priority (lower runs first). */
    void scheduleUpdateWithPriority(int priority);
    /** Schedules update with a script handler that receives each tick. */
    void scheduleUpdateWithPriorityLua(int handler, int priority);
    /** Stops update and releases the script handler. */
    void unscheduleUpdate();
    /** Removes every timer and the update of this node. */
    void unscheduleAllCallbacks();
    /** Removes every action of this node. */
    void stopAllActions();

    // ---- Transforms

    /** Node space to parent space. */
    virtual const Mat4& getNodeToParentTransform() const;
    virtual AffineTransform getNodeToParentAffineTransform() const;
    /** Node space to world space. */
    virtual Mat4 getNodeToWorldTransform() const;
    virtual AffineTransform getNodeToWorldAffineTransform() const;

    /** True without a visiting camera, else when the camera's flag shares a bit with the camera mask. */
    bool isVisitableByVisitingCamera() const;

    virtual bool init();

protected:
    Node();

    /** Combines the parent's flags with the node's own and rebuilds the model-view transform when needed; for a
     *  node the visiting camera sees. */
    uint32_t processParentFlags(const Mat4& parentTransform, uint32_t parentFlags);
    /** Tells the director the frame must be drawn. */
    void markFrameDirty();
    /** Sets the three change flags of the transform caches. */
    void setTransformChanged();

    float m_rotationZ_X = 0.0f;
    float m_rotationZ_Y = 0.0f;
    float m_scaleX = 1.0f;
    float m_scaleY = 1.0f;
    Vec2 m_position;
    float m_positionZ = 0.0f;
    Vec2 m_anchorPointInPoints;
    Vec2 m_anchorPoint;
    Size m_contentSize;
    bool m_contentSizeDirty = true;

    Mat4 m_modelViewTransform;
    mutable Mat4 m_transform;
    mutable bool m_transformDirty = true;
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

    Scheduler* m_scheduler = nullptr;
    ActionManager* m_actionManager = nullptr;
    EventDispatcher* m_eventDispatcher = nullptr;

    bool m_running = false;
    bool m_visible = true;
    bool m_ignoreAnchorPointForPosition = false;
    bool m_reorderChildDirty = false;
    bool m_transitionFinished = false;

    int m_updateScriptHandler = 0;
    uint16_t m_cameraMask = 1;

private:
    void addChildHelper(Node* child, int localZOrder, int tag, const std::string& name, bool setTag);
    void detachChild(Node* child, size_t index, bool doCleanup);
    void sendNodeEvent(int action);
    bool sendNodeEventFirst(int action);
    bool enumerateChildrenMatching(const std::string& path, const std::function<bool(Node*)>& callback) const;
    bool enumerateChildrenRecursively(const std::string& path, const std::function<bool(Node*)>& callback) const;

    static uint32_t s_globalOrderOfArrival;
    static int s_attachedNodeCount;
    static int s_scriptType;
};

} // namespace gx
