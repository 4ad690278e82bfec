#pragma once

#include "gx/renderer/custom_command.h"
#include "gx/renderer/group_command.h"
#include "gx/base/object_factory.h"
#include "gx/ui/layout_manager.h"
#include "gx/ui/resource_data.h"
#include "gx/ui/widget.h"

#include <functional>
#include <memory>

namespace gx {
class DrawNode;
class LayerColor;
class LayerGradient;
class StencilStateManager;
} // namespace gx

namespace gx::ui {

class Scale9Sprite;

/**
 * A panel of widgets: draws a solid, gradient or image background behind its children, can cut everything it holds
 * to its rectangle (stencil or scissor), arranges its children by its layout type once at the next visit after a
 * change, and moves the focus between the widgets it holds. Main thread only.
 */
class Layout : public Widget, public LayoutProtocol
{
public:
    enum class Type : std::int32_t
    {
        ABSOLUTE = 0,
        VERTICAL = 1,
        HORIZONTAL = 2,
        RELATIVE = 3,
    };

    enum class ClippingType : std::int32_t
    {
        STENCIL = 0,
        SCISSOR = 1,
    };

    enum class BackGroundColorType : std::int32_t
    {
        NONE = 0,
        SOLID = 1,
        GRADIENT = 2,
    };

    static Layout* create();
    /** The factory entry under "Layout". */
    static Ref* createInstance();
    static ObjectFactory::TInfo __Type;

    /** A panel on which init has not run (scripts' new): it draws and arranges, its chooser is empty. */
    Layout();
    ~Layout() override;

    bool init() override;
    /** "Layout". */
    std::string getDescription() const override;

    void setGlobalZOrder(float globalZOrder) override;
    void setCameraMask(uint16_t mask, bool applyChildren = true) override;

    void addChild(Node* child) override;
    void addChild(Node* child, int localZOrder) override;
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildren() override;
    void removeAllChildrenWithCleanup(bool cleanup) override;

    void onEnter() override;
    void onExit() override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    using Widget::visit;

    // Background. Types outside 0–2 make no layer.
    void setBackGroundColorType(BackGroundColorType type);
    BackGroundColorType getBackGroundColorType() const { return m_colorType; }
    void setBackGroundColor(const Color3B& color);
    void setBackGroundColor(const Color3B& startColor, const Color3B& endColor);
    const Color3B& getBackGroundColor() const { return m_color; }
    const Color3B& getBackGroundStartColor() const { return m_startColor; }
    const Color3B& getBackGroundEndColor() const { return m_endColor; }
    void setBackGroundColorOpacity(uint8_t opacity);
    uint8_t getBackGroundColorOpacity() const { return m_colorOpacity; }
    void setBackGroundColorVector(const Vec2& vector);
    const Vec2& getBackGroundColorVector() const { return m_alongVector; }
    /** An empty name is ignored; a missing file leaves a zero texture size. */
    void setBackGroundImage(const std::string& fileName, TextureResType texType = TextureResType::LOCAL);
    void setBackGroundImageScale9Enabled(bool enabled);
    bool isBackGroundImageScale9Enabled() const { return m_backGroundScale9Enabled; }
    void setBackGroundImageCapInsets(const Rect& capInsets);
    const Rect& getBackGroundImageCapInsets() const { return m_backGroundImageCapInsets; }
    void setBackGroundImageColor(const Color3B& color);
    const Color3B& getBackGroundImageColor() const { return m_backGroundImageColor; }
    void setBackGroundImageOpacity(uint8_t opacity);
    uint8_t getBackGroundImageOpacity() const { return m_backGroundImageOpacity; }
    void removeBackGroundImage();
    const Size& getBackGroundImageTextureSize() const { return m_backGroundImageTextureSize; }
    const std::string& getBackGroundImageFileName() const { return m_backGroundImageFileName; }
    TextureResType getBackGroundImageTexType() const { return m_bgImageTexType; }
    /** The background image's source (no plist: a background is a file or a cached frame). */
    ResourceData getRenderFile() const
    {
        return {static_cast<int>(m_bgImageTexType), m_backGroundImageFileName, std::string()};
    }
    /** The background nodes, or null while absent. */
    Scale9Sprite* getBackGroundImageRenderer() const { return m_backGroundImage; }
    LayerColor* getColorRenderer() const { return m_colorRender; }
    LayerGradient* getGradientRenderer() const { return m_gradientRender; }

    // Clipping. A type other than stencil or scissor draws nothing while clipping is on.
    virtual void setClippingEnabled(bool enabled);
    virtual bool isClippingEnabled() const { return m_clippingEnabled; }
    void setClippingType(ClippingType type);
    ClippingType getClippingType() const { return m_clippingType; }
    /** The stencil shape; exists only while clipping is on with the stencil type. */
    DrawNode* getClippingStencil() const { return m_clippingStencil; }
    /** The world rectangle the scissor cuts to, cut to every clipping panel above; cached until marked dirty. */
    const Rect& getClippingRect();

    // Arrangement. Types outside 0–3 arrange nothing.
    virtual void setLayoutType(Type type);
    virtual Type getLayoutType() const { return m_layoutType; }
    /** requestDoLayout, then doLayout. */
    virtual void forceDoLayout();
    /** Arranges at the next visit. */
    virtual void requestDoLayout();
    bool isLayoutDirty() const { return m_doLayoutDirty; }

    LayoutManager* createLayoutManager() override;
    Size getLayoutContentSize() const override;
    const Vector<Node*>& getLayoutElements() const override;
    /** Arranges the children when dirty, clears the mark and marks the frame dirty. */
    void doLayout() override;

    // Focus.
    void setLoopFocus(bool loop) { m_loopFocus = loop; }
    bool isLoopFocus() const { return m_loopFocus; }
    void setPassFocusToChild(bool pass) { m_passFocusToChild = pass; }
    bool isPassFocusToChild() const { return m_passFocusToChild; }
    Widget* findNextFocusedWidget(FocusDirection direction, Widget* current) override;

    /** Picks the child index that gets the focus passed down; init binds the nearest-child search. */
    std::function<int(FocusDirection, Widget*)> onPassFocusToChild;

    /** Set while a scroll view above takes over a touch that began on one of its widgets. */
    void setIntercepts(bool intercepts) { m_intercepts = intercepts; }
    bool isIntercepting() const { return m_intercepts; }

protected:
    void onSizeChanged() override;
    /** Drops the arrangement asked for, for panels that arrange nothing themselves. */
    void clearLayoutDirty() { m_doLayoutDirty = false; }
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;
    bool isLayout() const override { return true; }
    bool isClippingLayout() const override { return m_clippingEnabled; }

    /** The nearest or farthest focus-enabled child index from the base widget; see findNextFocusedWidget. */
    int findNearestChildWidgetIndex(FocusDirection direction, Widget* baseWidget);
    int findFarthestChildWidgetIndex(FocusDirection direction, Widget* baseWidget);

private:
    void addChildCommon(Node* child);
    void supplyTheLayoutParameterLackToChild(Widget* child);
    void addBackGroundImage();
    void setStencilClippingSize();
    void stencilClippingVisit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags);
    void scissorClippingVisit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags);
    void onBeforeVisitScissor();
    void onAfterVisitScissor();
    // The three stencil steps; each does its work only at the first record of a merged run.
    void stencilBegin(Renderer* renderer, int index, int count);
    void stencilShapeDrawn(Renderer* renderer, int index, int count);
    void stencilEnd(Renderer* renderer, int index, int count);
    Layout* findClippingParent() const;

    // Focus helpers.
    Size getLayoutAccumulatedSize() const;
    Vec2 getWorldCenterPoint(Widget* widget) const;
    float calculateNearestDistance(Widget* baseWidget) const;
    float calculateFarthestDistance(Widget* baseWidget) const;
    void findProperSearchingFunctor(FocusDirection direction, Widget* baseWidget);
    Widget* findFirstNonLayoutWidget();
    int findFirstFocusEnabledWidgetIndex() const;
    Widget* getChildWidgetByIndex(int index) const;
    bool isLastWidgetInContainer(Widget* widget, FocusDirection direction) const;
    bool isWidgetAncestorSupportLoopFocus(Widget* widget, FocusDirection direction) const;
    bool checkFocusEnabledChild() const;
    Widget* passFocusToChild(FocusDirection direction, Widget* current);
    Widget* getNextFocusedWidget(FocusDirection direction, Widget* current);
    Widget* getPreviousFocusedWidget(FocusDirection direction, Widget* current);
    Widget* settleFocus(FocusDirection direction, Widget* current, Widget* next);
    Widget* focusAtEnd(FocusDirection direction, Widget* current);

    bool m_backGroundScale9Enabled = false;
    Scale9Sprite* m_backGroundImage = nullptr;
    std::string m_backGroundImageFileName;
    Rect m_backGroundImageCapInsets;
    BackGroundColorType m_colorType = BackGroundColorType::NONE;
    TextureResType m_bgImageTexType = TextureResType::LOCAL;
    Size m_backGroundImageTextureSize;
    Color3B m_backGroundImageColor = Color3B::WHITE;
    uint8_t m_backGroundImageOpacity = 255;
    LayerColor* m_colorRender = nullptr;
    LayerGradient* m_gradientRender = nullptr;
    Color3B m_color = Color3B::WHITE;
    Color3B m_startColor = Color3B::WHITE;
    Color3B m_endColor = Color3B::WHITE;
    Vec2 m_alongVector{0.0f, -1.0f};
    uint8_t m_colorOpacity = 255;
    bool m_clippingEnabled = false;
    Type m_layoutType = Type::ABSOLUTE;
    ClippingType m_clippingType = ClippingType::STENCIL;
    DrawNode* m_clippingStencil = nullptr;
    bool m_scissorOldState = false;
    Rect m_clippingOldRect;
    Rect m_clippingRect;
    Layout* m_clippingParent = nullptr;
    bool m_clippingRectDirty = true;
    std::unique_ptr<StencilStateManager> m_stencilStateManager;
    GroupCommand m_groupCommand;
    CustomCommand m_beforeVisitCmdStencil;
    CustomCommand m_afterDrawStencilCmd;
    CustomCommand m_afterVisitCmdStencil;
    CustomCommand m_beforeVisitCmdScissor;
    CustomCommand m_afterVisitCmdScissor;
    bool m_doLayoutDirty = true;
    bool m_intercepts = false;
    bool m_loopFocus = false;
    bool m_passFocusToChild = true;
    bool m_isFocusPassing = false;
};

/** A panel that lines its children up from the left. */
class HBox : public Layout
{
public:
    static HBox* create();
    static HBox* create(const Size& size);
    static Ref* createInstance();
    static ObjectFactory::TInfo __Type;

    bool init() override;
    virtual bool initWithSize(const Size& size);
    std::string getDescription() const override;
};

/** A panel that stacks its children from the top; its type may be changed later like any panel's. */
class VBox : public Layout
{
public:
    static VBox* create();
    static VBox* create(const Size& size);

    bool init() override;
    virtual bool initWithSize(const Size& size);
};

/** A panel that places its children relative to itself and to each other. */
class RelativeBox : public Layout
{
public:
    static RelativeBox* create();
    static RelativeBox* create(const Size& size);

    bool init() override;
    virtual bool initWithSize(const Size& size);
};

/** Registers the widget names of this folder with the object factory again (after a director purge). */
void registerObjectTypes();

} // namespace gx::ui
