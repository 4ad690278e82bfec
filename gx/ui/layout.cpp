/*
 * Builds a panel widget that arranges its children, draws a colour, gradient or image behind them
 * and can clip them to its bounds. Changes mark the arrangement or the clipping rectangle as
 * stale; visit then arranges the children if needed and picks plain, stencil or scissor drawing.
 * Both clipping paths queue member commands around the children's drawing, so their functions run
 * when the renderer executes the queue, not during the visit. The stencil shape is kept outside
 * the child lists, so the panel forwards enter, exit, drawing order and camera mask to it. The
 * boxes at the end are panels whose init fixes the arrangement.
 */
#include "gx/ui/layout.h"

#include "gx/platform/gl_view.h"
#include "gx/scene/draw_order_merger.h"
#include "gx/renderer/gl.h"
#include "gx/renderer/renderer.h"
#include "gx/renderer/stencil_state_manager.h"
#include "gx/base/create_ref.h"
#include "gx/director/director.h"
#include "gx/scene/draw_node.h"
#include "gx/scene/layer_color.h"
#include "gx/ui/button.h"
#include "gx/ui/check_box.h"
#include "gx/ui/image_view.h"
#include "gx/ui/loading_bar.h"
#include "gx/ui/page_view.h"
#include "gx/ui/radio_button.h"
#include "gx/ui/slider.h"
#include "gx/ui/text.h"
#include "gx/ui/text_atlas.h"
#include "gx/ui/text_bmfont.h"
#include "gx/ui/list_view.h"
#include "gx/ui/scale9_sprite.h"
#include "gx/ui/scroll_view.h"
#include "gx/ui/text_field.h"

#include <algorithm>
#include <new>

namespace gx::ui {

namespace {

// Steps run once per merged run of batched panels: at its first record, or always when not merged.
bool firstOfRun(int index, int count)
{
    // The direct path passes -1 for both arguments and gets through on the count; in a merged run
    // of five records, index 0 passes and indexes 1 to 4 do nothing.
    return index == 0 || count == -1;
}

} // namespace

ObjectFactory::TInfo Layout::__Type("Layout", &Layout::createInstance);
ObjectFactory::TInfo HBox::__Type("HBox", &HBox::createInstance);

// Call this after static initialisation is over: most of these __Type objects are defined in other
// source files, and C++ does not fix the order in which statics of different files are
// constructed.
void registerObjectTypes()
{
    ObjectFactory::getInstance()->registerType(Layout::__Type);
    ObjectFactory::getInstance()->registerType(HBox::__Type);
    ObjectFactory::getInstance()->registerType(ScrollView::__Type);
    ObjectFactory::getInstance()->registerType(ListView::__Type);
    ObjectFactory::getInstance()->registerType(Button::__Type);
    ObjectFactory::getInstance()->registerType(ImageView::__Type);
    ObjectFactory::getInstance()->registerType(LoadingBar::__Type);
    ObjectFactory::getInstance()->registerType(TextBMFont::__Type);
    ObjectFactory::getInstance()->registerType(TextAtlas::__Type);
    ObjectFactory::getInstance()->registerType(PageView::__Type);
    ObjectFactory::getInstance()->registerType(CheckBox::__Type);
    ObjectFactory::getInstance()->registerType(RadioButton::__Type);
    ObjectFactory::getInstance()->registerType(Slider::__Type);
    ObjectFactory::getInstance()->registerType(Text::__Type);
    ObjectFactory::getInstance()->registerType(TextField::__Type);
}

Layout* Layout::create()
{
    return detail::finishCreate(new (std::nothrow) Layout(), &Layout::init);
}

Ref* Layout::createInstance()
{
    return create();
}

// The commands hold plain pointers to this panel and its stencil manager, and the renderer is
// handed the addresses of the command members. A panel must therefore stay alive from its visit
// until the queued commands have run.
Layout::Layout() : m_stencilStateManager(std::make_unique<StencilStateManager>())
{
    // Bound here, not in init: a panel made without init must not run empty commands.
    StencilStateManager* stencil = m_stencilStateManager.get();
    m_beforeVisitCmdStencil.func = [this, stencil] {
        stencil->beforeVisit();
    };
    m_afterDrawStencilCmd.func = [stencil] { stencil->afterDrawStencil(); };
    m_afterVisitCmdStencil.func = [stencil] { stencil->afterVisit(); };
    m_beforeVisitCmdScissor.func = [this] { onBeforeVisitScissor(); };
    m_afterVisitCmdScissor.func = [this] { onAfterVisitScissor(); };
}

// Balances the retain in setClippingEnabled. The background renderers are protected children, so
// they are not released here.
Layout::~Layout()
{
    if (m_clippingStencil)
        m_clippingStencil->release();
}

bool Layout::init()
{
    if (!Widget::init())
        return false;
    ignoreContentAdaptWithSize(false);
    setContentSize(Size::ZERO);
    setAnchorPoint(Vec2::ZERO);
    // This is the default choice of the child that receives focus; assigning another function to
    // the member replaces it.
    onPassFocusToChild = [this](FocusDirection direction, Widget* base) {
        return findNearestChildWidgetIndex(direction, base);
    };
    return true;
}

std::string Layout::getDescription() const
{
    return "Layout";
}

// The stencil shape is no child, so it needs its own call to stay in the same drawing order as the
// panel. A child that is itself a panel passes the value on to its own children.
void Layout::setGlobalZOrder(float globalZOrder)
{
    Widget::setGlobalZOrder(globalZOrder);
    if (m_clippingStencil)
        m_clippingStencil->setGlobalZOrder(globalZOrder);
    for (Node* child : m_children)
        child->setGlobalZOrder(globalZOrder);
}

// The base call cannot reach the stencil shape, which is in no child list. With a differing mask,
// a camera could draw the content without the shape that clips it.
void Layout::setCameraMask(uint16_t mask, bool applyChildren)
{
    Widget::setCameraMask(mask, applyChildren);
    if (m_clippingStencil)
        m_clippingStencil->setCameraMask(mask, applyChildren);
}

// ---- Children

void Layout::addChildCommon(Node* child)
{
    // Runs before the child is attached, so the child already has a parameter fitting the current
    // arrangement. Plain nodes take none, but their global order is overwritten just like a
    // widget's.
    if (auto* widget = dynamic_cast<Widget*>(child))
        supplyTheLayoutParameterLackToChild(widget);
    child->setGlobalZOrder(m_globalZOrder);
}

void Layout::addChild(Node* child)
{
    if (!child)
        return;
    addChild(child, child->getLocalZOrder(), child->getTag());
}

void Layout::addChild(Node* child, int localZOrder)
{
    if (!child)
        return;
    addChild(child, localZOrder, child->getTag());
}

void Layout::addChild(Node* child, int localZOrder, int tag)
{
    if (!child)
        return;
    addChildCommon(child);
    Widget::addChild(child, localZOrder, tag);
    // Marking instead of arranging at once means that ten children added in a row cost one
    // arrangement, at the next visit.
    m_doLayoutDirty = true;
}

// Repeats the steps of the tag form because the base class attaches by name through a separate
// overload.
void Layout::addChild(Node* child, int localZOrder, const std::string& name)
{
    if (!child)
        return;
    addChildCommon(child);
    Widget::addChild(child, localZOrder, name);
    m_doLayoutDirty = true;
}

void Layout::removeChild(Node* child, bool cleanup)
{
    Widget::removeChild(child, cleanup);
    // The mark is set without asking whether the child was really here; at worst this costs one
    // needless arrangement.
    m_doLayoutDirty = true;
}

void Layout::removeAllChildren()
{
    Widget::removeAllChildren();
    m_doLayoutDirty = true;
}

void Layout::removeAllChildrenWithCleanup(bool cleanup)
{
    Widget::removeAllChildrenWithCleanup(cleanup);
    m_doLayoutDirty = true;
}

// A dynamic_cast of null gives null, so a child without a parameter and one with the wrong kind
// are treated alike: both get a fresh default one. A parameter of the right kind is kept with its
// settings, while replacing one drops what was set on it. The other arrangements leave the child's
// parameter alone.
void Layout::supplyTheLayoutParameterLackToChild(Widget* child)
{
    LayoutParameter* parameter = child->getLayoutParameter();
    switch (m_layoutType) {
    case Type::VERTICAL:
    case Type::HORIZONTAL:
        if (!dynamic_cast<LinearLayoutParameter*>(parameter))
            child->setLayoutParameter(LinearLayoutParameter::create());
        break;
    case Type::RELATIVE:
        if (!dynamic_cast<RelativeLayoutParameter*>(parameter))
            child->setLayoutParameter(RelativeLayoutParameter::create());
        break;
    default:
        break;
    }
}

// ---- Life

void Layout::onEnter()
{
    // While the panel was out of the scene its ancestors may have changed, so neither the cached
    // clipping rectangle nor the cached clipping parent can be relied on, and both are worked out
    // again. The stencil shape is entered by hand because no parent does it.
    Widget::onEnter();
    if (m_clippingStencil)
        m_clippingStencil->onEnter();
    m_doLayoutDirty = true;
    m_clippingRectDirty = true;
}

void Layout::onExit()
{
    Widget::onExit();
    if (m_clippingStencil)
        m_clippingStencil->onExit();
}

// A sliced image follows the panel's size, while a plain one keeps its texture size and is just
// centred again. For a panel of 200 by 100 the image sits at (100, 50); a 64 by 64 picture stays
// that size when plain and becomes 200 by 100 when sliced.
void Layout::onSizeChanged()
{
    Widget::onSizeChanged();
    setStencilClippingSize();
    m_doLayoutDirty = true;
    m_clippingRectDirty = true;
    if (m_backGroundImage) {
        m_backGroundImage->setPosition(m_contentSize.width / 2.0f, m_contentSize.height / 2.0f);
        m_backGroundImage->setPreferredSize(m_backGroundScale9Enabled ? m_contentSize : m_backGroundImageTextureSize);
    }
    if (m_colorRender)
        m_colorRender->setContentSize(m_contentSize);
    if (m_gradientRender)
        m_gradientRender->setContentSize(m_contentSize);
}

Widget* Layout::createCloneInstance()
{
    return create();
}

void Layout::copySpecialProperties(Widget* widget)
{
    auto* model = dynamic_cast<Layout*>(widget);
    // A model that is no panel leaves this one unchanged.
    if (!model)
        return;
    // Slicing goes first so that the image is then loaded with the right rendering type and size,
    // and the cap insets that follow reach the sprite instead of just being stored.
    setBackGroundImageScale9Enabled(model->m_backGroundScale9Enabled);
    setBackGroundImage(model->m_backGroundImageFileName, model->m_bgImageTexType);
    setBackGroundImageCapInsets(model->m_backGroundImageCapInsets);
    // Creates the renderer with the colours held so far; the setters below then update both the
    // stored values and the renderer.
    setBackGroundColorType(model->m_colorType);
    setBackGroundColor(model->m_color);
    setBackGroundColor(model->m_startColor, model->m_endColor);
    setBackGroundColorOpacity(model->m_colorOpacity);
    setBackGroundColorVector(model->m_alongVector);
    // Through the getter: a scroll view keeps its arrangement in its inner container.
    setLayoutType(model->getLayoutType());
    setClippingEnabled(model->m_clippingEnabled);
    // If the model clips by another type, this call takes down whatever the line above built and
    // sets clipping up again under the new type.
    setClippingType(model->m_clippingType);
    m_intercepts = model->m_intercepts;
    m_loopFocus = model->m_loopFocus;
    m_passFocusToChild = model->m_passFocusToChild;
}

// ---- Background

void Layout::setBackGroundColorType(BackGroundColorType type)
{
    // Setting the same type again keeps the existing renderer. Otherwise the first switch removes
    // the old renderer and the second builds the new one, so going from SOLID to GRADIENT drops
    // the LayerColor before the LayerGradient is made.
    if (m_colorType == type)
        return;
    switch (m_colorType) {
    case BackGroundColorType::NONE:
        if (m_colorRender) {
            removeProtectedChild(m_colorRender, true);
            m_colorRender = nullptr;
        }
        if (m_gradientRender) {
            removeProtectedChild(m_gradientRender, true);
            m_gradientRender = nullptr;
        }
        break;
    case BackGroundColorType::SOLID:
        if (m_colorRender) {
            removeProtectedChild(m_colorRender, true);
            m_colorRender = nullptr;
        }
        break;
    case BackGroundColorType::GRADIENT:
        if (m_gradientRender) {
            removeProtectedChild(m_gradientRender, true);
            m_gradientRender = nullptr;
        }
        break;
    default:
        break;
    }
    // The type is stored before the renderer exists. If creation fails the pointer stays null,
    // which is why the colour setters test the pointer.
    m_colorType = type;
    switch (m_colorType) {
    case BackGroundColorType::SOLID:
        m_colorRender = LayerColor::create();
        if (!m_colorRender)
            return;
        m_colorRender->setContentSize(m_contentSize);
        m_colorRender->setOpacity(m_colorOpacity);
        m_colorRender->setColor(m_color);
        // Order -2 puts the colour beneath the background image, which is added at -1. As a
        // protected child it stays out of m_children and so is never arranged.
        addProtectedChild(m_colorRender, -2, -1);
        break;
    case BackGroundColorType::GRADIENT:
        m_gradientRender = LayerGradient::create();
        if (!m_gradientRender)
            return;
        m_gradientRender->setContentSize(m_contentSize);
        m_gradientRender->setOpacity(m_colorOpacity);
        m_gradientRender->setStartColor(m_startColor);
        m_gradientRender->setEndColor(m_endColor);
        m_gradientRender->setVector(m_alongVector);
        addProtectedChild(m_gradientRender, -2, -1);
        break;
    default:
        break;
    }
}

// The colour is remembered even when no solid layer exists, and is applied when the type becomes
// SOLID. The gradient's two colours are stored apart from it, so switching types loses neither.
void Layout::setBackGroundColor(const Color3B& color)
{
    m_color = color;
    if (m_colorRender)
        m_colorRender->setColor(color);
}

void Layout::setBackGroundColor(const Color3B& startColor, const Color3B& endColor)
{
    m_startColor = startColor;
    m_endColor = endColor;
    if (m_gradientRender) {
        m_gradientRender->setStartColor(startColor);
        m_gradientRender->setEndColor(endColor);
    }
}

// One opacity serves both the solid layer and the gradient, so it carries over when the type
// changes.
void Layout::setBackGroundColorOpacity(uint8_t opacity)
{
    m_colorOpacity = opacity;
    if (m_colorType == BackGroundColorType::SOLID && m_colorRender)
        m_colorRender->setOpacity(opacity);
    else if (m_colorType == BackGroundColorType::GRADIENT && m_gradientRender)
        m_gradientRender->setOpacity(opacity);
}

void Layout::setBackGroundColorVector(const Vec2& vector)
{
    m_alongVector = vector;
    if (m_gradientRender)
        m_gradientRender->setVector(vector);
}

// Leaves the pointer null when creation fails, so callers have to test it again afterwards. The
// new sprite has no picture yet.
void Layout::addBackGroundImage()
{
    m_backGroundImage = Scale9Sprite::create();
    if (!m_backGroundImage)
        return;
    m_backGroundImage->setRenderingType(Scale9Sprite::RenderingType::SIMPLE);
    addProtectedChild(m_backGroundImage, -1, -1);
    m_backGroundImage->setPosition(m_contentSize.width / 2.0f, m_contentSize.height / 2.0f);
}

// An empty name keeps the current picture; removeBackGroundImage is the way to drop it. A resource
// type other than the two handled keeps the name but loads nothing.
void Layout::setBackGroundImage(const std::string& fileName, TextureResType texType)
{
    if (fileName.empty())
        return;
    if (!m_backGroundImage) {
        addBackGroundImage();
        if (!m_backGroundImage)
            return;
        m_backGroundImage->setRenderingType(m_backGroundScale9Enabled ? Scale9Sprite::RenderingType::SLICE
                                                                      : Scale9Sprite::RenderingType::SIMPLE);
    }
    m_backGroundImageFileName = fileName;
    m_bgImageTexType = texType;
    switch (texType) {
    case TextureResType::LOCAL:
        m_backGroundImage->initWithFile(fileName);
        break;
    case TextureResType::PLIST:
        m_backGroundImage->initWithSpriteFrameName(fileName);
        break;
    default:
        break;
    }
    // The picture's own size has to be read before setPreferredSize stretches the sprite; it is
    // needed again when slicing is turned off.
    m_backGroundImageTextureSize = m_backGroundImage->getContentSize();
    m_backGroundImage->setPosition(m_contentSize.width / 2.0f, m_contentSize.height / 2.0f);
    m_backGroundImage->setPreferredSize(m_backGroundScale9Enabled ? m_contentSize : m_backGroundImageTextureSize);
    // Colour and opacity live in the panel, so values set before there was any image take effect
    // here.
    m_backGroundImage->setColor(m_backGroundImageColor);
    m_backGroundImage->setOpacity(m_backGroundImageOpacity);
}

void Layout::setBackGroundImageScale9Enabled(bool enabled)
{
    if (m_backGroundScale9Enabled == enabled)
        return;
    m_backGroundScale9Enabled = enabled;
    if (!m_backGroundImage) {
        addBackGroundImage();
        if (!m_backGroundImage)
            return;
        // With no stored name this does nothing and the sprite stays empty until a picture is set.
        setBackGroundImage(m_backGroundImageFileName, m_bgImageTexType);
    }
    if (enabled) {
        m_backGroundImage->setRenderingType(Scale9Sprite::RenderingType::SLICE);
        m_backGroundImage->setPreferredSize(m_contentSize);
    } else {
        m_backGroundImage->setRenderingType(Scale9Sprite::RenderingType::SIMPLE);
        m_backGroundImage->setPreferredSize(m_backGroundImageTextureSize);
    }
    // Insets given while slicing was off were merely stored; turning it on hands them to the
    // sprite here. When slicing is being turned off, the call leaves the sprite alone.
    setBackGroundImageCapInsets(m_backGroundImageCapInsets);
}

void Layout::setBackGroundImageCapInsets(const Rect& capInsets)
{
    m_backGroundImageCapInsets = capInsets;
    if (m_backGroundScale9Enabled && m_backGroundImage)
        m_backGroundImage->setCapInsets(capInsets);
}

void Layout::setBackGroundImageColor(const Color3B& color)
{
    m_backGroundImageColor = color;
    if (m_backGroundImage)
        m_backGroundImage->setColor(color);
}

void Layout::setBackGroundImageOpacity(uint8_t opacity)
{
    m_backGroundImageOpacity = opacity;
    if (m_backGroundImage)
        m_backGroundImage->setOpacity(opacity);
}

void Layout::removeBackGroundImage()
{
    if (!m_backGroundImage)
        return;
    removeProtectedChild(m_backGroundImage, true);
    m_backGroundImage = nullptr;
    // Without clearing the name, a later change of the slicing setting would load the removed
    // picture again. The insets, colour and opacity stay for the next image.
    m_backGroundImageFileName.clear();
    m_backGroundImageTextureSize = Size::ZERO;
}

// ---- Clipping

void Layout::setClippingEnabled(bool enabled)
{
    if (enabled == m_clippingEnabled)
        return;
    m_clippingEnabled = enabled;
    // Scissor clipping needs no object of its own, so the flag is enough for it.
    if (m_clippingType != ClippingType::STENCIL)
        return;
    if (enabled) {
        m_clippingStencil = DrawNode::create(2.0f);
        if (!m_clippingStencil)
            return;
        m_clippingStencil->setGlobalZOrder(m_globalZOrder);
        // On a running panel onEnter has already passed, so the new shape must be entered here. On
        // a panel not yet running, Layout::onEnter does it later.
        if (m_running)
            m_clippingStencil->onEnter();
        // The panel holds its own reference because no parent keeps the shape alive; it is given
        // back on disabling or in the destructor.
        m_clippingStencil->retain();
        setStencilClippingSize();
    } else if (m_clippingStencil) {
        if (m_running)
            m_clippingStencil->onExit();
        m_clippingStencil->release();
        m_clippingStencil = nullptr;
    }
}

void Layout::setClippingType(ClippingType type)
{
    if (type == m_clippingType)
        return;
    // Clipping is switched off under the old type and back on under the new one, so that
    // setClippingEnabled sees the matching type each time. Going from STENCIL to SCISSOR with
    // clipping on, the first call releases the shape and the second just sets the flag.
    const bool enabled = m_clippingEnabled;
    setClippingEnabled(false);
    m_clippingType = type;
    setClippingEnabled(enabled);
}

void Layout::setStencilClippingSize()
{
    if (!m_clippingEnabled || m_clippingType != ClippingType::STENCIL || !m_clippingStencil)
        return;
    const Vec2 rect[4] = {Vec2(0.0f, 0.0f), Vec2(m_contentSize.width, 0.0f),
                          Vec2(m_contentSize.width, m_contentSize.height), Vec2(0.0f, m_contentSize.height)};
    const Color4F green(0.0f, 1.0f, 0.0f, 1.0f);
    // A DrawNode adds to what it already holds, so without the clear the earlier, perhaps larger,
    // rectangle would go on letting content through. The corners are in the panel's own
    // coordinates; the transform passed at visit places them, so a rotated panel clips along its
    // rotated edges.
    m_clippingStencil->clear();
    m_clippingStencil->drawPolygon(rect, 4, green, 0.0f, green);
}

// Walks up through an unbroken chain of panels and ends at the first ancestor of another kind, so
// a clipping panel above a plain node is not found. Panels that do not clip are passed over.
Layout* Layout::findClippingParent() const
{
    for (Node* ancestor = m_parent; ancestor; ancestor = ancestor->getParent()) {
        auto* layout = dynamic_cast<Layout*>(ancestor);
        if (!layout)
            return nullptr;
        if (layout->isClippingEnabled())
            return layout;
    }
    return nullptr;
}

const Rect& Layout::getClippingRect()
{
    // The cached result holds until the size changes, the panel enters the scene or a scissor
    // visit arrives with dirty transform flags.
    if (!m_clippingRectDirty)
        return m_clippingRect;
    const Vec2 worldPos = convertToWorldSpace(Vec2::ZERO);
    const AffineTransform t = getNodeToWorldAffineTransform();
    // For an unrotated panel t.a and t.d are the scale factors, so a width of 100 at scale 2 gives
    // 200.
    const float scissorWidth = m_contentSize.width * t.a;
    const float scissorHeight = m_contentSize.height * t.d;
    Rect rect(worldPos.x - scissorWidth * m_anchorPoint.x, worldPos.y - scissorHeight * m_anchorPoint.y,
              scissorWidth, scissorHeight);
    m_clippingParent = findClippingParent();
    if (m_clippingParent) {
        // Cut the anchored rectangle, not the origin, so any anchor gives the intersection.
        const Rect parentRect = m_clippingParent->getClippingRect();
        // The parent's rectangle is already cut by its own clipping parent, so one intersection
        // covers the whole chain. A panel from x 50 to 250 in a parent from 100 to 200 gives left
        // 100, right 200 and width 100.
        const float left = std::max(rect.getMinX(), parentRect.getMinX());
        const float right = std::min(rect.getMaxX(), parentRect.getMaxX());
        const float bottom = std::max(rect.getMinY(), parentRect.getMinY());
        const float top = std::min(rect.getMaxY(), parentRect.getMaxY());
        rect = Rect(left, bottom, right - left, top - bottom);
    }
    // A panel wholly outside its parent gives a negative size: 50 to 80 against 100 to 200 makes
    // 80 - 100 = -20, which becomes 0 and clips everything away. glScissor rejects negative sizes.
    // The negated test also turns a NaN into 0.
    if (!(rect.size.width > 0.0f))
        rect.size.width = 0.0f;
    if (!(rect.size.height > 0.0f))
        rect.size.height = 0.0f;
    m_clippingRect = rect;
    m_clippingRectDirty = false;
    return m_clippingRect;
}

// Runs as a render command. The previous state goes into members because onAfterVisitScissor is a
// separate command, run after the children's drawing; nested panels each keep their own copy and
// so unwind in reverse order.
void Layout::onBeforeVisitScissor()
{
    GLView* view = m_director ? m_director->getOpenGLView() : nullptr;
    if (!view)
        return;
    m_scissorOldState = view->isScissorEnabled();
    if (!m_scissorOldState)
        glEnable(GL_SCISSOR_TEST);
    const Rect& clip = getClippingRect();
    m_clippingOldRect = view->getScissorRect();
    if (!m_clippingOldRect.equals(clip))
        view->setScissorInPoints(clip.origin.x, clip.origin.y, clip.size.width, clip.size.height);
}

void Layout::onAfterVisitScissor()
{
    GLView* view = m_director ? m_director->getOpenGLView() : nullptr;
    if (!view)
        return;
    // If the test was on before, an outer scissor is in force and its rectangle must come back,
    // unless it equals this one. If it was off, turning it off is enough and the rectangle may
    // stay as it is.
    if (m_scissorOldState) {
        if (!m_clippingOldRect.equals(m_clippingRect))
            view->setScissorInPoints(m_clippingOldRect.origin.x, m_clippingOldRect.origin.y,
                                     m_clippingOldRect.size.width, m_clippingOldRect.size.height);
    } else {
        glDisable(GL_SCISSOR_TEST);
    }
}

void Layout::stencilBegin(Renderer* renderer, int index, int count)
{
    if (!firstOfRun(index, count) || !renderer)
        return;
    m_groupCommand.init(m_globalZOrder);
    // The group command is added before pushGroup, so it lands in the outer queue, while what
    // follows goes into the group's own queue. Sorting by global order thus cannot carry the
    // content away from its stencil set-up and tear-down.
    renderer->addCommand(&m_groupCommand);
    renderer->pushGroup(m_groupCommand.getRenderQueueID());
    m_beforeVisitCmdStencil.init(m_globalZOrder);
    renderer->addCommand(&m_beforeVisitCmdStencil);
}

// Must be queued after the stencil shape's drawing and before the children's, since it ends the
// shape stage.
void Layout::stencilShapeDrawn(Renderer* renderer, int index, int count)
{
    if (!firstOfRun(index, count) || !renderer)
        return;
    m_afterDrawStencilCmd.init(m_globalZOrder);
    renderer->addCommand(&m_afterDrawStencilCmd);
}

void Layout::stencilEnd(Renderer* renderer, int index, int count)
{
    if (!firstOfRun(index, count) || !renderer)
        return;
    m_afterVisitCmdStencil.init(m_globalZOrder);
    // Goes in before popGroup so that the tear-down is the group's last step; after the pop it
    // would land in the outer queue.
    renderer->addCommand(&m_afterVisitCmdStencil);
    renderer->popGroup();
}

void Layout::stencilClippingVisit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    DrawOrderMerger* batching = DrawOrderMerger::getInstance();
    batching->beginVisit(this);
    // Has to come before the push, which uses the model-view transform brought up to date here.
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    m_director->pushMatrix(Director::MATRIX_STACK_TYPE::kModelView, m_modelViewTransform);
    // Asked once for all three steps, so the group's opening and closing take the same path. The
    // recorded lambdas hold this panel and the renderer by pointer, and both must still exist when
    // they are called.
    const bool recording = batching->isRecording();

    // While a list view records its items, the three steps become callback records: merged, the items share
    // one stencil set-up.
    if (recording)
        batching->recordCallback(this, DrawOrderMerger::kLayoutBefore,
                                 [this, renderer](int index, int count) { stencilBegin(renderer, index, count); });
    else
        stencilBegin(renderer, -1, -1);

    // The shape has no parent to visit it, so it is drawn from here with the panel's own
    // transform.
    if (m_clippingStencil)
        m_clippingStencil->visit(renderer, m_modelViewTransform, flags);

    if (recording)
        batching->recordCallback(this, DrawOrderMerger::kLayoutAfterStencil,
                                 [this, renderer](int index, int count) { stencilShapeDrawn(renderer, index, count); });
    else
        stencilShapeDrawn(renderer, -1, -1);

    visitAllChildrenAround(batching, renderer, flags);

    if (recording)
        batching->recordCallback(this, DrawOrderMerger::kLayoutAfterVisit,
                                 [this, renderer](int index, int count) { stencilEnd(renderer, index, count); });
    else
        stencilEnd(renderer, -1, -1);

    m_director->popMatrix(Director::MATRIX_STACK_TYPE::kModelView);
    batching->endVisit(this);
}

void Layout::scissorClippingVisit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    // When an ancestor or the panel itself has moved, its place on the screen is stale. The
    // rectangle is worked out afresh when the queued command asks for it.
    if (parentFlags & kFlagsDirtyMask)
        m_clippingRectDirty = true;
    if (renderer) {
        m_beforeVisitCmdScissor.init(m_globalZOrder);
        renderer->addCommand(&m_beforeVisitCmdScissor);
    }
    // No group is opened on this path, so the two commands enclose the children by queue order.
    // That relies on the children sharing the panel's global order, which adding a child and
    // setGlobalZOrder see to.
    ProtectedNode::visit(renderer, parentTransform, parentFlags);
    if (renderer) {
        m_afterVisitCmdScissor.init(m_globalZOrder);
        renderer->addCommand(&m_afterVisitCmdScissor);
    }
}

void Layout::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    if (!m_visible)
        return;
    // Sizes and positions are settled before anything is drawn, so a change shows in the same
    // frame. A hidden panel returns earlier and keeps its marks until it is visible again; a
    // culled one is still arranged.
    adaptRenderers();
    doLayout();
    if (isCullingHide())
        return;
    if (!m_clippingEnabled) {
        Widget::visit(renderer, parentTransform, parentFlags);
        return;
    }
    switch (m_clippingType) {
    case ClippingType::STENCIL:
        stencilClippingVisit(renderer, parentTransform, parentFlags);
        break;
    case ClippingType::SCISSOR:
        scissorClippingVisit(renderer, parentTransform, parentFlags);
        break;
    default:
        break;
    }
}

// ---- Arrangement

void Layout::setLayoutType(Type type)
{
    // Children already present get a parameter fitting the new type here; later ones get theirs
    // when added. Setting the same type again still asks for a new arrangement.
    m_layoutType = type;
    for (Node* child : m_children) {
        if (auto* widget = dynamic_cast<Widget*>(child))
            supplyTheLayoutParameterLackToChild(widget);
    }
    m_doLayoutDirty = true;
}

void Layout::requestDoLayout()
{
    m_doLayoutDirty = true;
}

// For callers that need the children's positions before the next visit; it also works on a hidden
// panel.
void Layout::forceDoLayout()
{
    requestDoLayout();
    doLayout();
}

LayoutManager* Layout::createLayoutManager()
{
    switch (m_layoutType) {
    case Type::VERTICAL:
        return LinearVerticalLayoutManager::create();
    case Type::HORIZONTAL:
        return LinearHorizontalLayoutManager::create();
    case Type::RELATIVE:
        return RelativeLayoutManager::create();
    // Without a manager, doLayout just sorts the children and leaves them at the positions they
    // were given.
    default:
        return nullptr;
    }
}

Size Layout::getLayoutContentSize() const
{
    return m_contentSize;
}

const Vector<Node*>& Layout::getLayoutElements() const
{
    return m_children;
}

void Layout::doLayout()
{
    if (!m_doLayoutDirty)
        return;
    // The managers are given the elements in the order of m_children, so sorting has to come
    // first.
    sortAllChildren();
    if (LayoutManager* manager = createLayoutManager())
        manager->doLayout(this);
    // Cleared last, so a mark set on this panel by the arrangement itself does not cause another
    // one in the next frame.
    m_doLayoutDirty = false;
    markFrameDirty();
}

// ---- HBox

HBox* HBox::create()
{
    return detail::finishCreate(new (std::nothrow) HBox(), &HBox::init);
}

HBox* HBox::create(const Size& size)
{
    return detail::finishCreate(new (std::nothrow) HBox(), &HBox::initWithSize, size);
}

Ref* HBox::createInstance()
{
    return create();
}

bool HBox::init()
{
    if (!Layout::init())
        return false;
    // Set in init, before any child can be added, so that each widget added later gets a linear
    // parameter.
    setLayoutType(Type::HORIZONTAL);
    return true;
}

bool HBox::initWithSize(const Size& size)
{
    if (!init())
        return false;
    // The size follows init because Layout::init sets it to zero.
    setContentSize(size);
    return true;
}

std::string HBox::getDescription() const
{
    return "HBox";
}

// ---- VBox and RelativeBox

VBox* VBox::create()
{
    return detail::finishCreate(new (std::nothrow) VBox(), &VBox::init);
}

VBox* VBox::create(const Size& size)
{
    return detail::finishCreate(new (std::nothrow) VBox(), &VBox::initWithSize, size);
}

bool VBox::init()
{
    if (!Layout::init())
        return false;
    // Children get the same linear parameter kind as in an HBox; the difference lies in the
    // manager chosen by createLayoutManager.
    setLayoutType(Type::VERTICAL);
    return true;
}

bool VBox::initWithSize(const Size& size)
{
    if (!init())
        return false;
    setContentSize(size);
    return true;
}

RelativeBox* RelativeBox::create()
{
    return detail::finishCreate(new (std::nothrow) RelativeBox(), &RelativeBox::init);
}

RelativeBox* RelativeBox::create(const Size& size)
{
    return detail::finishCreate(new (std::nothrow) RelativeBox(), &RelativeBox::initWithSize, size);
}

bool RelativeBox::init()
{
    if (!Layout::init())
        return false;
    // Widgets added from here on get a RelativeLayoutParameter, and a linear one they bring along
    // is replaced.
    setLayoutType(Type::RELATIVE);
    return true;
}

bool RelativeBox::initWithSize(const Size& size)
{
    if (!init())
        return false;
    // Triggers onSizeChanged, so the first visit arranges the children within this size.
    setContentSize(size);
    return true;
}

} // namespace gx::ui
