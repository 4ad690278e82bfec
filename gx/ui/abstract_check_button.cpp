/*
 * Runs a selectable button made of several sprites: a background, a cross, a pressed background
 * and a disabled form of both. Loading an image or changing the size marks sprites in
 * m_adaptDirty; adaptRenderers later stretches the marked ones and records the background's scale.
 * The press-state handlers choose which sprites show and start from that recorded scale, so a
 * press can enlarge the picture and the return to normal can undo it. Selection is a separate flag
 * that shows or hides the cross.
 */
#include "gx/ui/abstract_check_button.h"

#include "gx/scene/sprite.h"

namespace gx::ui {

namespace {

constexpr int kRendererZOrder = -1;
// The sprites all share this tag, so it cannot tell them apart; the code reaches them through
// m_renderers by Image index.
constexpr int kRendererTag = -1;

} // namespace

AbstractCheckButton::AbstractCheckButton()
{
    setTouchEnabled(true);
}

AbstractCheckButton::~AbstractCheckButton() = default;

bool AbstractCheckButton::init()
{
    if (!Widget::init())
        return false;
    setSelected(false);
    return true;
}

bool AbstractCheckButton::init(const std::string& backGround, const std::string& backGroundSelected,
                               const std::string& cross, const std::string& backGroundDisabled,
                               const std::string& frontCrossDisabled, TextureResType texType)
{
    if (!Widget::init())
        return false;
    setSelected(false);
    loadTextures(backGround, backGroundSelected, cross, backGroundDisabled, frontCrossDisabled, texType);
    return true;
}

void AbstractCheckButton::initRenderer()
{
    // Taken by reference so that the new sprite lands in the array. A failed create leaves null
    // there, which is why later code tests the slots.
    for (Sprite*& renderer : m_renderers) {
        renderer = Sprite::create();
        if (renderer)
            addProtectedChild(renderer, kRendererZOrder, kRendererTag);
    }
}

// ---- Images

void AbstractCheckButton::loadTextures(const std::string& backGround, const std::string& backGroundSelected,
                                       const std::string& cross, const std::string& backGroundDisabled,
                                       const std::string& frontCrossDisabled, TextureResType texType)
{
    loadTextureBackGround(backGround, texType);
    loadTextureBackGroundSelected(backGroundSelected, texType);
    loadTextureFrontCross(cross, texType);
    loadTextureBackGroundDisabled(backGroundDisabled, texType);
    loadTextureFrontCrossDisabled(frontCrossDisabled, texType);
}

void AbstractCheckButton::loadImage(Image image, const std::string& name, TextureResType texType)
{
    // Stored before the sprite check, so fileOf reports the name and type even when there is no
    // sprite to show them.
    m_fileNames[image] = name;
    m_texTypes[image] = texType;
    Sprite* renderer = m_renderers[image];
    if (!renderer)
        return;
    loadSpriteTexture(renderer, name, texType);
    reapplyColorAndOpacity();
    m_adaptDirty[image] = true;
}

void AbstractCheckButton::loadOptionalImage(Image image, bool& loaded, const std::string& name,
                                            TextureResType texType)
{
    m_fileNames[image] = name;
    // True means that a name was given, not that the image was read. An empty name clears the
    // stored name and the flag but leaves the sprite's texture as it is.
    loaded = !name.empty();
    if (loaded)
        loadImage(image, name, texType);
}

void AbstractCheckButton::loadTextureBackGround(const std::string& backGround, TextureResType texType)
{
    loadImage(kBack, backGround, texType);
    // Only the background is offered as the widget's size; adaptRenderers stretches the sprites to
    // whatever the content size becomes.
    if (m_renderers[kBack])
        fitContentSizeToRenderer(m_renderers[kBack]->getContentSize());
}

void AbstractCheckButton::loadTextureFrontCross(const std::string& cross, TextureResType texType)
{
    loadImage(kCross, cross, texType);
}

void AbstractCheckButton::loadTextureBackGroundSelected(const std::string& backGroundSelected,
                                                        TextureResType texType)
{
    loadOptionalImage(kBackSelected, m_isBackgroundSelectedTextureLoaded, backGroundSelected, texType);
}

void AbstractCheckButton::loadTextureBackGroundDisabled(const std::string& backGroundDisabled,
                                                        TextureResType texType)
{
    loadOptionalImage(kBackDisabled, m_isBackgroundDisabledTextureLoaded, backGroundDisabled, texType);
}

void AbstractCheckButton::loadTextureFrontCrossDisabled(const std::string& frontCrossDisabled,
                                                        TextureResType texType)
{
    loadOptionalImage(kCrossDisabled, m_isFrontCrossDisabledTextureLoaded, frontCrossDisabled, texType);
}

ResourceData AbstractCheckButton::fileOf(Image image) const
{
    return {static_cast<int>(m_texTypes[image]), m_fileNames[image], std::string()};
}

// ---- State

void AbstractCheckButton::setSelected(bool selected)
{
    if (selected == m_isSelected)
        return;
    m_isSelected = selected;
    if (m_renderers[kCross])
        m_renderers[kCross]->setVisible(selected);
}

// Selects but never deselects: releasing a selected button ends after the base handling, with no
// selection event. The flag is set before the event goes out, so a listener reads the new state.
void AbstractCheckButton::releaseUpEventSelecting()
{
    Widget::releaseUpEvent();
    if (m_isSelected)
        return;
    setSelected(true);
    dispatchSelectChangedEvent(true);
}

Node* AbstractCheckButton::getVirtualRenderer()
{
    return m_renderers[kBack];
}

Size AbstractCheckButton::getVirtualRendererSize() const
{
    return m_renderers[kBack] ? m_renderers[kBack]->getContentSize() : Size::ZERO;
}

// ---- Press states

void AbstractCheckButton::scaleBackgroundAndCross(float scaleX, float scaleY)
{
    // The press-state handlers call this only after finding every sprite present, so there is no
    // null test.
    for (Image image : {kBack, kCross}) {
        m_renderers[image]->setScaleX(scaleX);
        m_renderers[image]->setScaleY(scaleY);
    }
}

void AbstractCheckButton::onPressStateChangedToNormal()
{
    // With one sprite missing the change is dropped as a whole, so the picture is not left half
    // switched.
    for (Sprite* renderer : m_renderers) {
        if (!renderer)
            return;
    }
    m_renderers[kBack]->setVisible(true);
    m_renderers[kBackSelected]->setVisible(false);
    m_renderers[kBackDisabled]->setVisible(false);
    m_renderers[kCrossDisabled]->setVisible(false);
    for (Image image : {kBack, kCross})
        m_renderers[image]->setGLProgramState(getNormalProgramState(m_renderers[image]->getTexture()));
    scaleBackgroundAndCross(m_backgroundTextureScaleX, m_backgroundTextureScaleY);
    if (m_isSelected) {
        m_renderers[kCross]->setVisible(true);
        // The scaling above gave the cross the background's scale, so it is marked for
        // adaptRenderers to fit it to the content again.
        m_adaptDirty[kCross] = true;
    }
}

void AbstractCheckButton::onPressStateChangedToPressed()
{
    for (Sprite* renderer : m_renderers) {
        if (!renderer)
            return;
    }
    for (Image image : {kBack, kCross})
        m_renderers[image]->setGLProgramState(getNormalProgramState(m_renderers[image]->getTexture()));
    if (!m_isBackgroundSelectedTextureLoaded) {
        // Without a pressed image the press shows as growth. The zoom is added, not multiplied: a
        // scale of 2 with a zoom of 0.1 gives 2.1.
        scaleBackgroundAndCross(m_backgroundTextureScaleX + m_zoomScale, m_backgroundTextureScaleY + m_zoomScale);
        return;
    }
    m_renderers[kBack]->setVisible(false);
    m_renderers[kBackSelected]->setVisible(true);
    m_renderers[kBackDisabled]->setVisible(false);
    m_renderers[kCrossDisabled]->setVisible(false);
}

void AbstractCheckButton::onPressStateChangedToDisabled()
{
    for (Sprite* renderer : m_renderers) {
        if (!renderer)
            return;
    }
    // The disabled background is used only when both disabled images were named; with just one of
    // them, the normal pair gets the gray program instead.
    if (m_isBackgroundDisabledTextureLoaded && m_isFrontCrossDisabledTextureLoaded) {
        m_renderers[kBack]->setVisible(false);
        m_renderers[kBackDisabled]->setVisible(true);
    } else {
        for (Image image : {kBack, kCross})
            m_renderers[image]->setGLProgramState(getGrayProgramState(m_renderers[image]->getTexture()));
    }
    m_renderers[kBackSelected]->setVisible(false);
    m_renderers[kCross]->setVisible(false);
    // Takes back the enlargement left by a press when the button is disabled while held.
    scaleBackgroundAndCross(m_backgroundTextureScaleX, m_backgroundTextureScaleY);
    if (m_isSelected) {
        m_renderers[kCrossDisabled]->setVisible(true);
        m_adaptDirty[kCrossDisabled] = true;
    }
}

// ---- Size

void AbstractCheckButton::onSizeChanged()
{
    Widget::onSizeChanged();
    // The sprites are stretched to the content size, so a new size makes all their scales stale.
    m_adaptDirty.fill(true);
}

void AbstractCheckButton::adaptRenderers()
{
    bool anyDirty = false;
    for (bool dirty : m_adaptDirty)
        anyDirty = anyDirty || dirty;
    if (!anyDirty)
        return;
    markFrameDirty();
    for (int i = 0; i < kImageCount; ++i) {
        if (!m_adaptDirty[i])
            continue;
        m_adaptDirty[i] = false;
        if (!m_renderers[i])
            continue;
        const Vec2 scale = stretchRendererToContent(m_renderers[i]);
        // Kept as the base scale for the press states; the other sprites' scales are not stored.
        if (i == kBack) {
            m_backgroundTextureScaleX = scale.x;
            m_backgroundTextureScaleY = scale.y;
        }
    }
}

// ---- Cloning

void AbstractCheckButton::copySpecialProperties(Widget* widget)
{
    auto* model = dynamic_cast<AbstractCheckButton*>(widget);
    if (!model)
        return;
    for (int i = 0; i < kImageCount; ++i) {
        Sprite* mine = m_renderers[i];
        Sprite* theirs = model->m_renderers[i];
        if (!mine || !theirs)
            continue;
        mine->setSpriteFrame(theirs->getSpriteFrame());
        reapplyColorAndOpacity();
        if (i == kBack)
            fitContentSizeToRenderer(mine->getContentSize());
        // The frame is new to this sprite, so its scale has to be worked out again for this
        // widget's size.
        m_adaptDirty[i] = true;
    }
    setSelected(model->m_isSelected);
    m_zoomScale = model->m_zoomScale;
    m_backgroundTextureScaleX = model->m_backgroundTextureScaleX;
    m_backgroundTextureScaleY = model->m_backgroundTextureScaleY;
    // These flags go with the copied frames: the pressed and disabled handlers use them to choose
    // between a separate image and the zoom or gray effect.
    m_isBackgroundSelectedTextureLoaded = model->m_isBackgroundSelectedTextureLoaded;
    m_isBackgroundDisabledTextureLoaded = model->m_isBackgroundDisabledTextureLoaded;
    m_isFrontCrossDisabledTextureLoaded = model->m_isFrontCrossDisabledTextureLoaded;
}

} // namespace gx::ui
