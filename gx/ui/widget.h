#pragma once
// gx::ui::Widget: the base node of the widget set: touches, bright state, percent layout, flipping, focus, cloning.

#include "gx/base/map.h"
#include "gx/scene/protected_node.h"
#include "gx/ui/layout_parameter.h"

#include <cstdint>
#include <functional>

namespace gx {
class Camera;
class Event;
class EventListenerTouchOneByOne;
class GLProgramState;
class Sprite;
class Texture2D;
class Touch;
} // namespace gx

namespace gx::ui {

class Scale9Sprite;

/**
 * Base of every widget. A touch-enabled widget claims touches that hit it through the camera that saw them,
 * highlights while the finger stays on it and reports began, moved, ended or cancelled plus a click; every touch
 * event is also handed to the parent widget, so a scrolling container can take over a drag. Sizes and positions
 * are absolute or fractions of the parent's content size, kept in step on enter and on parent resize.
 * At most one widget in the process has the focus; D-pad keys move it once navigation is enabled.
 * Main thread only.
 */
class Widget : public ProtectedNode, public LayoutParameterProtocol
{
public:
    enum class FocusDirection : std::int32_t
    {
        LEFT = 0,
        RIGHT = 1,
        UP = 2,
        DOWN = 3,
    };

    enum class PositionType : std::int32_t
    {
        ABSOLUTE = 0,
        PERCENT = 1,
    };

    enum class SizeType : std::int32_t
    {
        ABSOLUTE = 0,
        PERCENT = 1,
    };

    enum class TouchEventType : std::int32_t
    {
        BEGAN = 0,
        MOVED = 1,
        ENDED = 2,
        CANCELED = 3,
    };

    /** Where a texture name is looked up; any other value loads nothing. */
    enum class TextureResType : std::int32_t
    {
        LOCAL = 0,
        PLIST = 1,
    };

    enum class BrightStyle : std::int32_t
    {
        NONE = -1,
        NORMAL = 0,
        HIGHLIGHT = 1,
    };

    using TouchCallback = std::function<void(Ref*, TouchEventType)>;
    using ClickCallback = std::function<void(Ref*)>;
    /** The event code belongs to the subclass that sends it. */
    using EventCallback = std::function<void(Ref*, int)>;
    /** Losing widget, getting widget; either may be null. */
    using FocusChangedCallback = std::function<void(Widget*, Widget*)>;
    using NextFocusCallback = std::function<Widget*(FocusDirection)>;

    /** Holds the D-pad keyboard listener while navigation is on; at most one exists. */
    class FocusNavigationController;

    /** An empty widget, autoreleased, or null. */
    static Widget* create();
    /** Shows the named file (LOCAL) or sprite frame (PLIST) on the sprite; other types load nothing. */
    static void loadSpriteTexture(Sprite* sprite, const std::string& name, TextureResType texType);
    /** Initialises the nine-slice renderer from the named file (LOCAL) or sprite frame (PLIST); an empty name
     *  resets it. False only for the empty name (other types load nothing but count as loaded). */
    static bool loadNineSliceTexture(Scale9Sprite* renderer, const std::string& name, TextureResType texType);

    /** A widget on which init has not run (scripts' new); prefer create(). */
    Widget();
    ~Widget() override;

    bool init() override;

    /** "Widget". */
    std::string getDescription() const override;

    // ---- Enabled, bright and highlighted

    /** Touches are taken only while this widget and every ancestor widget is enabled; also sets the bright look. */
    virtual void setEnabled(bool enabled);
    bool isEnabled() const { return m_enabled; }
    /** True shows the normal look (style NORMAL), false the disabled look. */
    void setBright(bool bright);
    bool isBright() const { return m_bright; }
    void setBrightStyle(BrightStyle style);
    /** The pressed look while bright; the disabled look otherwise. */
    void setHighlighted(bool highlight);
    bool isHighlighted() const { return m_highlight; }

    // ---- Touches

    /** Makes or drops the widget's swallowing one-by-one touch listener. */
    virtual void setTouchEnabled(bool enabled);
    bool isTouchEnabled() const { return m_touchEnabled; }
    /** Only while a touch listener exists; the listener made by enabling always swallows. */
    void setSwallowTouches(bool swallow);
    bool isSwallowTouches() const;
    /** Whether touch events are also handed to the parent widget (on by default). */
    void setPropagateTouchEvents(bool propagate) { m_propagateTouchEvents = propagate; }
    bool isPropagateTouchEvents() const { return m_propagateTouchEvents; }

    void addTouchEventListener(const TouchCallback& callback);
    void addClickEventListener(const ClickCallback& callback);
    /** Never called by the base; subclasses send their own event codes to it. */
    virtual void addGXSEventListener(const EventCallback& callback);

    /** Whether the GL point, cast through the camera, lands on the content rectangle; the hit point goes to
     *  outHit when given. False without a camera or for an empty rectangle. */
    virtual bool hitTest(const Vec2& point, const Camera* camera, Vec3* outHit) const;
    /** Whether every clipping layout above this widget contains the GL point. */
    bool isClippingParentContainsPoint(const Vec2& point);

    virtual bool onTouchBegan(Touch* touch, Event* event);
    virtual void onTouchMoved(Touch* touch, Event* event);
    virtual void onTouchEnded(Touch* touch, Event* event);
    virtual void onTouchCancelled(Touch* touch, Event* event);

    /** Hands a touch event to the parent widget's interceptTouchEvent with this widget's began camera. */
    void propagateTouchEvent(TouchEventType type, Widget* sender, Touch* touch);
    /** Called by child widgets with their touch events; the base hands them on upwards. */
    virtual void interceptTouchEvent(TouchEventType type, Widget* sender, Touch* touch);

    /** Last touch locations in GL coordinates. */
    const Vec2& getTouchBeganPosition() const { return m_touchBeganPosition; }
    const Vec2& getTouchMovePosition() const { return m_touchMovePosition; }
    const Vec2& getTouchEndPosition() const { return m_touchEndPosition; }

    // ---- Size and position

    /** Also stores the size as the custom size, recomputes the size percent and calls onSizeChanged. Nothing
     *  when the size is the current one; NaN or infinite extents become 0. */
    void setContentSize(const Size& contentSize) override;
    /** setContentSize. */
    virtual void setSize(const Size& size);
    /** The size asked for, before the ignore-size rule. */
    const Size& getCustomSize() const { return m_customSize; }
    /** Makes the content size follow the renderer's natural size (true) or the custom size (false). */
    virtual void ignoreContentAdaptWithSize(bool ignore);
    bool isIgnoreContentAdaptWithSize() const { return m_ignoreSize; }
    /** Size as fractions of the parent's content size; applied at once while running. */
    virtual void setSizePercent(const Vec2& percent);
    const Vec2& getSizePercent();
    void setSizeType(SizeType type);
    SizeType getSizeType() const { return m_sizeType; }
    /** Also recomputes the position percent while running under a widget parent. */
    void setPosition(const Vec2& position) override;
    void setPosition(float x, float y) override;
    using ProtectedNode::getPosition;
    void setPositionPercent(const Vec2& percent);
    const Vec2& getPositionPercent();
    void setPositionType(PositionType type);
    PositionType getPositionType() const { return m_positionType; }
    /** Re-applies the size and position rules against the parent size. */
    void updateSizeAndPosition(const Size& parentSize);
    /** Against the node parent's content size; nothing without a parent. */
    void updateSizeAndPosition();
    /** The custom size updateSizeAndPosition gives the widget under a parent of that size: the size percent of it
     *  for a percent size, else the custom size it has. */
    Size customSizeIn(const Size& parentSize) const;
    /** The size the widget's percent size is a fraction of: its node parent's content size, or, under a container
     *  its children size (a list view's inner container), the size of the container's parent; zero without a
     *  parent. */
    Size getPercentParentSize() const;
    /** Marks a container whose size its children make: their percent sizes refer to the container's parent, since
     *  the container cannot size them in turn. */
    void setSizedByChildren(bool sized) { m_sizedByChildren = sized; }
    bool isSizedByChildren() const { return m_sizedByChildren; }
    /** The content size. */
    virtual Size getLayoutSize() { return m_contentSize; }
    /** The node that draws the widget's picture; the widget itself in the base. */
    virtual Node* getVirtualRenderer() { return this; }
    /** The natural size of that node; the content size in the base. */
    virtual Size getVirtualRendererSize() const { return m_contentSize; }
    /** With it set, the content size is the renderer size whatever the ignore-size flag says. */
    void setUnifySizeEnabled(bool enable) { m_unifySize = enable; }
    bool isUnifySizeEnabled() const { return m_unifySize; }
    /** Hands percent size and position requests to the node's layout component instead of the widget's own
     *  rules. */
    void setLayoutComponentEnabled(bool enable) { m_layoutComponentEnabled = enable; }
    bool isLayoutComponentEnabled() const { return m_layoutComponentEnabled; }

    float getLeftBoundary() const;
    float getBottomBoundary() const;
    float getRightBoundary() const;
    float getTopBoundary() const;
    /** The anchor point in world space. */
    Vec2 getWorldPosition() const;

    // ---- Flipping and scale (a flip is a negative node scale that the getters hide)

    virtual void setFlippedX(bool flippedX);
    virtual bool isFlippedX() const { return m_flippedX; }
    virtual void setFlippedY(bool flippedY);
    virtual bool isFlippedY() const { return m_flippedY; }
    void setScaleX(float scaleX) override;
    float getScaleX() const override;
    void setScaleY(float scaleY) override;
    float getScaleY() const override;
    /** Also sets the z scale. */
    void setScale(float scale) override;
    void setScale(float scaleX, float scaleY) override;
    float getScale() const override;

    // ---- Layout parameters

    /** Stores the parameter under its own kind and makes that kind current; null is ignored. */
    void setLayoutParameter(LayoutParameter* parameter);
    /** The parameter of the current kind, or null. */
    LayoutParameter* getLayoutParameter() const override;

    // ---- Focus

    static Widget* getCurrentFocusedWidget();
    /** Switches D-pad navigation (key releases 159–162) on or off for the whole process. */
    static void enableDpadNavigation(bool enable);
    /** True also makes this the focused widget. */
    void setFocused(bool focus);
    bool isFocused() const { return m_focused; }
    void setFocusEnabled(bool enable) { m_focusEnabled = enable; }
    bool isFocusEnabled() const { return m_focusEnabled; }
    /** Moves the focus here from the focused widget; nothing when this already is it. */
    void requestFocus();
    /** The default focus-change callback: unfocuses the losing widget and focuses the getting one. */
    void onFocusChange(Widget* widgetLoseFocus, Widget* widgetGetFocus);
    /** Runs both widgets' focus-change callbacks and sends one EventFocus. A losing widget that is not focused
     *  is replaced by the focused widget; nothing when the two are the same. */
    void dispatchFocusEvent(Widget* widgetLoseFocus, Widget* widgetGetFocus);
    /** The widget the focus goes to from current in the direction; layouts search their children. */
    virtual Widget* findNextFocusedWidget(FocusDirection direction, Widget* current);

    /** Called on both widgets when the focus moves; init binds it to onFocusChange. */
    FocusChangedCallback focusChangedCallback;
    /** Lets the game choose the next focused widget for a direction. */
    NextFocusCallback nextFocusedWidgetCallback;

    // ---- Culling, cloning, tags

    /** While set, the visit draws nothing of the widget and its subtree; it stays visible, touchable and laid
     *  out. */
    void setCullingHide(bool cullingHide) { m_cullingHide = cullingHide; }
    bool isCullingHide() const { return m_cullingHide; }
    /** The tag by which studio actions find the widget. */
    void setActionTag(int tag) { m_actionTag = tag; }
    int getActionTag() const { return m_actionTag; }

    /** A new autoreleased widget of this one's class with its properties and clones of its widget children. */
    Widget* clone();
    /** Takes the model's properties (not its culling-hide flag, studio or focus callbacks). Null is ignored. */
    void copyProperties(Widget* model);

    void onEnter() override;
    void onExit() override;
    /** Nothing while invisible; adaptRenderers, then the visit unless the culling-hide flag is set. */
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    using ProtectedNode::visit;

protected:
    /** Re-lays the child widgets' percent rules. Subclasses extend it to re-fit their renderers. */
    virtual void onSizeChanged();
    /** Makes the renderers; called by init. */
    virtual void initRenderer() {}
    virtual void onPressStateChangedToNormal() {}
    virtual void onPressStateChangedToPressed() {}
    virtual void onPressStateChangedToDisabled() {}
    /** The end of a touch that is still on the widget: focus, ENDED, then the click. */
    virtual void releaseUpEvent();
    /** The end of a touch that left the widget: CANCELED. */
    virtual void cancelUpEvent();
    /** Re-fits dirty renderers before each visit. */
    virtual void adaptRenderers() {}
    virtual Widget* createCloneInstance();
    virtual void copySpecialProperties(Widget* /*model*/) {}
    virtual void copyClonedWidgetChildren(Widget* model);

    /** Layouts answer true; focus searches climb into them. */
    virtual bool isLayout() const { return false; }
    /** Layouts with clipping on answer true; touches below them must also land inside them. */
    virtual bool isClippingLayout() const { return false; }

    /** The BEGAN touch callback. */
    void pushDownEvent();
    /** The MOVED touch callback. */
    void moveEvent();

    /** After a texture load: the content size becomes the renderer size or the custom size. */
    void fitContentSizeToRenderer(const Size& rendererSize);
    /** setContentSize with the renderer's size while ignoring size: a custom size a caller gave survives it. */
    void showRendererSize(const Size& rendererSize);
    /** Nine-slice drawing forces content adaptation off and remembers the setting in force in previousIgnore;
     *  turning slicing off restores it. */
    void applySlicingToContentAdapt(bool slicing, bool& previousIgnore);
    /** The ignore-size request of a widget that may slice: refused (true) while slicing, else applied and
     *  remembered in previousIgnore. */
    void ignoreContentAdaptUnlessSlicing(bool ignore, bool slicing, bool& previousIgnore);
    /** Stretches a renderer over the content size and centres it; while ignoring size it keeps scale 1 and is
     *  centred, and a renderer of no width or height keeps scale 1 where it is. Returns the scale given. */
    Vec2 stretchRendererToContent(Node* renderer);
    /** Hands the widget's colour and opacity to freshly made renderers. */
    void reapplyColorAndOpacity();
    /** The normal and the grey program state for a texture. */
    GLProgramState* getNormalProgramState(Texture2D* texture) const;
    GLProgramState* getGrayProgramState(Texture2D* texture) const;

    /** Takes a reference on the camera; null lets it go. */
    void setTouchBeganCamera(const Camera* camera);

    bool m_layoutComponentEnabled = false;
    bool m_unifySize = false;
    bool m_enabled = true;
    bool m_bright = true;
    bool m_touchEnabled = false;
    bool m_highlight = false;
    bool m_clippedByParent = false;
    bool m_ignoreSize = false;
    bool m_propagateTouchEvents = true;
    bool m_sizedByChildren = false;

    BrightStyle m_brightStyle = BrightStyle::NONE;
    SizeType m_sizeType = SizeType::ABSOLUTE;
    PositionType m_positionType = PositionType::ABSOLUTE;

    int m_actionTag = 0;

    Size m_customSize;
    // Set once a setContentSize call stored the custom size; until then the renderer's size stands in for it.
    bool m_customSizeGiven = false;
    Vec2 m_sizePercent;
    Vec2 m_positionPercent;

    bool m_hit = false;
    // Held from a claimed BEGAN on, so later moves can hit-test through it.
    const Camera* m_touchBeganCamera = nullptr;
    EventListenerTouchOneByOne* m_touchListener = nullptr;
    Vec2 m_touchBeganPosition;
    Vec2 m_touchMovePosition;
    Vec2 m_touchEndPosition;

    bool m_flippedX = false;
    bool m_flippedY = false;

    Map<int, LayoutParameter*> m_layoutParameters;
    LayoutParameter::Type m_layoutParameterType = LayoutParameter::Type::NONE;

    bool m_focused = false;
    bool m_focusEnabled = true;

    TouchCallback m_touchEventCallback;
    ClickCallback m_clickEventCallback;
    EventCallback m_studioEventCallback;

    bool m_cullingHide = false;

private:
    // Whether this widget, every ancestor widget and every ancestor node lets a touch begin.
    bool isTouchable() const;
    // The widget parent (the node parent when it is a widget), or null.
    Widget* getWidgetParent() const;
    // The size rules against sizeParent, the position rules against positionParent.
    void applyParentSizes(const Size& sizeParent, const Size& positionParent);
};

} // namespace gx::ui
