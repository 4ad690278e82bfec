/*
 * Builds a push button from three Scale9Sprite images and an optional Label, and keeps its size,
 * press look and title in step. A loader fills one image and hands over to its setup method, which
 * records the texture size and loaded flag and marks the image dirty; adaptRenderers later
 * stretches the dirty images to the content size. The loaded flags steer the press-state methods,
 * which swap images, zoom them or grey them. Title setters create the label on demand, and those
 * that change its text or font refresh the content size. The renderers must exist before anything
 * is loaded, and textures should be in place before cap insets are set.
 */
#include "gx/ui/button.h"

#include "gx/actions/property_actions.h"
#include "gx/base/create_ref.h"
#include "gx/scene/label.h"
#include "gx/ui/scale9_sprite.h"
#include "gx/ui/ui_helper.h"

#include <algorithm>
#include <new>
#include <utility>

namespace gx::ui {

namespace {

// Seconds of the press zoom.
constexpr float kZoomActionTime = 0.05f;
// Lower than the title's order, so that the text draws over whichever image is showing.
constexpr int kRendererZOrder = -2;
constexpr int kTitleZOrder = -1;
// The images and the title share this tag, so a lookup by tag cannot tell them apart.
constexpr int kRendererTag = -1;

// Animates to a uniform scale. Whatever runs on the node is stopped first, so that two zooms never
// pull the scale in different directions; this also ends actions that other code started on it.
void zoom(Node* node, float scale)
{
    node->stopAllActions();
    node->runAction(ScaleTo::create(kZoomActionTime, scale, scale));
}

// The jump counterpart of zoom. Without the stop, a ScaleTo still running would overwrite the new
// scale on its next step.
void scaleAtOnce(Node* node, float scale)
{
    node->stopAllActions();
    node->setScale(scale);
}

/** The size a new font file takes when none is given: the title's own while it uses a system font or a file. */
float currentTitleFontSize(const Label* title)
{
    switch (title->getLabelType()) {
    case Label::LabelType::SYSTEM_FONT:
    case Label::LabelType::TRUE_TYPE:
        return title->getRenderingFontSize();
    default:
        // Bitmap-font labels and labels without a font type end up here and use the size kept in
        // their TrueType settings.
        return title->getTTFConfig().requestedFontSize;
    }
}

} // namespace

ObjectFactory::TInfo Button::__Type("Button", &Button::createInstance);

Button* Button::create()
{
    // The nothrow form yields null when memory runs out, and that null goes to finishCreate. The
    // cast picks the init overload without parameters.
    return detail::finishCreate(new (std::nothrow) Button(), static_cast<bool (Button::*)()>(&Button::init));
}

Button* Button::create(const std::string& normalImage, const std::string& selectedImage,
                       const std::string& disableImage, TextureResType texType)
{
    using Init = bool (Button::*)(const std::string&, const std::string&, const std::string&, TextureResType);
    return detail::finishCreate(new (std::nothrow) Button(), static_cast<Init>(&Button::init), normalImage,
                                selectedImage, disableImage, texType);
}

Ref* Button::createInstance()
{
    return create();
}

Button::Button()
{
    // Set in the constructor, so it holds even for a button on which init has not run yet.
    setTouchEnabled(true);
}

Button::~Button() = default;

bool Button::init()
{
    return Widget::init();
}

bool Button::init(const std::string& normalImage, const std::string& selectedImage, const std::string& disableImage,
                  TextureResType texType)
{
    // The base must be initialised before the images are loaded: each loader returns at once while
    // its renderer is null, and initRenderer is what creates the renderers.
    if (!Widget::init())
        return false;
    loadTextures(normalImage, selectedImage, disableImage, texType);
    return true;
}

std::string Button::getDescription() const
{
    return "Button";
}

// Creates the three image nodes in SIMPLE mode, matching the initial false of m_scale9Enabled. A
// renderer that could not be created stays null, which is why the other methods test for it.
void Button::initRenderer()
{
    m_buttonNormalRenderer = Scale9Sprite::create();
    m_buttonClickedRenderer = Scale9Sprite::create();
    m_buttonDisabledRenderer = Scale9Sprite::create();
    for (Scale9Sprite* renderer : {m_buttonNormalRenderer, m_buttonClickedRenderer, m_buttonDisabledRenderer}) {
        if (renderer) {
            renderer->setRenderingType(Scale9Sprite::RenderingType::SIMPLE);
            addProtectedChild(renderer, kRendererZOrder, kRendererTag);
        }
    }
}

// ---- Images

void Button::loadTextures(const std::string& normal, const std::string& selected, const std::string& disabled,
                          TextureResType texType)
{
    loadTextureNormal(normal, texType);
    loadTexturePressed(selected, texType);
    loadTextureDisabled(disabled, texType);
}

void Button::loadTextureNormal(const std::string& normal, TextureResType texType)
{
    // Without a renderer nothing is recorded either, so the file name and type keep their old
    // values.
    if (!m_buttonNormalRenderer)
        return;
    m_normalFileName = normal;
    m_normalTexType = texType;
    const bool loaded = loadNineSliceTexture(m_buttonNormalRenderer, normal, texType);
    // A button with a fixed size that was never given takes the image's size. For example, a
    // custom size of 0x0 and a 120x40 image give 120x40, while a custom size of 200x60 stays as it
    // is.
    if (!m_ignoreSize && m_customSize.equals(Size::ZERO))
        m_customSize = m_buttonNormalRenderer->getContentSize();
    setupNormalTexture(loaded);
}

// Unlike the normal image, this one never affects the button's content size. Its loaded flag
// decides whether a press swaps images or scales the normal one.
void Button::loadTexturePressed(const std::string& selected, TextureResType texType)
{
    if (!m_buttonClickedRenderer)
        return;
    m_clickedFileName = selected;
    m_pressedTexType = texType;
    setupPressedTexture(loadNineSliceTexture(m_buttonClickedRenderer, selected, texType));
}

void Button::loadTextureDisabled(const std::string& disabled, TextureResType texType)
{
    if (!m_buttonDisabledRenderer)
        return;
    m_disabledFileName = disabled;
    m_disabledTexType = texType;
    setupDisabledTexture(loadNineSliceTexture(m_buttonDisabledRenderer, disabled, texType));
}

// The common last step after a renderer's content has changed. Image holds references, so these
// writes land in the button's own members. It must run after loading, because the texture size is
// read back from the renderer.
void Button::finishTextureSetup(Image& image, bool textureLoaded)
{
    image.textureSize = image.renderer->getContentSize();
    reapplyColorAndOpacity();
    image.loaded = textureLoaded;
    image.adaptDirty = true;
}

void Button::setupNormalTexture(bool textureLoaded)
{
    Image image = normalImage();
    finishTextureSetup(image, textureLoaded);
    if (m_unifySize) {
        // The qualified call runs ProtectedNode's version directly, without virtual dispatch. With
        // slicing on, the size is left alone here, as updateContentSize then uses the custom size.
        if (!m_scale9Enabled)
            ProtectedNode::setContentSize(getNormalSize());
    } else {
        fitContentSizeToRenderer(m_normalTextureSize);
    }
}

void Button::setupPressedTexture(bool textureLoaded)
{
    Image image = pressedImage();
    finishTextureSetup(image, textureLoaded);
}

void Button::setupDisabledTexture(bool textureLoaded)
{
    Image image = disabledImage();
    finishTextureSetup(image, textureLoaded);
}

// Taking Image by value is enough, since the copy still refers to the button's members. Clearing
// the dirty flag makes adaptRenderers skip the emptied image until a load or a size change marks
// it again. The content size is not recomputed here.
void Button::resetImage(Image image)
{
    image.fileName.clear();
    image.texType = TextureResType::LOCAL;
    image.textureSize = Size::ZERO;
    image.loaded = false;
    image.adaptDirty = false;
    if (image.renderer)
        image.renderer->resetRender();
}

void Button::resetNormalRender()
{
    resetImage(normalImage());
}

void Button::resetPressedRender()
{
    resetImage(pressedImage());
}

void Button::resetDisabledRender()
{
    resetImage(disabledImage());
}

// Bundles the members of one image so that shared code can work on any of the three. The renderer
// pointer is copied while the rest are references, so a bundle must be taken after initRenderer
// and must not outlive the button.
Button::Image Button::normalImage()
{
    return {m_buttonNormalRenderer, m_normalFileName, m_normalTexType, m_normalTextureSize, m_normalTextureLoaded,
            m_normalTextureAdaptDirty};
}

Button::Image Button::pressedImage()
{
    return {m_buttonClickedRenderer, m_clickedFileName, m_pressedTexType, m_pressedTextureSize,
            m_pressedTextureLoaded, m_pressedTextureAdaptDirty};
}

Button::Image Button::disabledImage()
{
    return {m_buttonDisabledRenderer, m_disabledFileName, m_disabledTexType, m_disabledTextureSize,
            m_disabledTextureLoaded, m_disabledTextureAdaptDirty};
}

ResourceData Button::getNormalFile() const
{
    // The type travels as its integer value, and the third field stays empty.
    return {static_cast<int>(m_normalTexType), m_normalFileName, std::string()};
}

ResourceData Button::getPressedFile() const
{
    return {static_cast<int>(m_pressedTexType), m_clickedFileName, std::string()};
}

ResourceData Button::getDisabledFile() const
{
    return {static_cast<int>(m_disabledTexType), m_disabledFileName, std::string()};
}

// ---- Nine-slice

void Button::setScale9Enabled(bool enabled)
{
    // A repeated call ends here, before m_prevIgnoreSize is handed on again.
    if (m_scale9Enabled == enabled)
        return;
    m_scale9Enabled = enabled;
    const auto type = enabled ? Scale9Sprite::RenderingType::SLICE : Scale9Sprite::RenderingType::SIMPLE;
    for (Scale9Sprite* renderer : {m_buttonNormalRenderer, m_buttonClickedRenderer, m_buttonDisabledRenderer}) {
        if (renderer)
            renderer->setRenderingType(type);
    }
    applySlicingToContentAdapt(enabled, m_prevIgnoreSize);
    // The setters pass insets to the renderers only while slicing is on, so insets given earlier
    // were merely stored. Applying them again, after the flag and the rendering type have changed,
    // brings them into effect.
    setCapInsetsNormalRenderer(m_capInsetsNormal);
    setCapInsetsPressedRenderer(m_capInsetsPressed);
    setCapInsetsDisabledRenderer(m_capInsetsDisabled);
    // Redraws the press state from scratch.
    m_brightStyle = BrightStyle::NONE;
    setBright(m_bright);
    m_normalTextureAdaptDirty = true;
    m_pressedTextureAdaptDirty = true;
    m_disabledTextureAdaptDirty = true;
}

void Button::setCapInsets(const Rect& capInsets)
{
    setCapInsetsNormalRenderer(capInsets);
    setCapInsetsPressedRenderer(capInsets);
    setCapInsetsDisabledRenderer(capInsets);
}

// Restricts the insets against the texture size known at this moment, so load the image first; a
// later load does not restrict them again. The restricted rectangle is stored even with slicing
// off, and it is what the getter returns.
void Button::setCapInsetsNormalRenderer(const Rect& capInsets)
{
    m_capInsetsNormal = Helper::restrictCapInsetRect(capInsets, m_normalTextureSize);
    if (m_scale9Enabled && m_buttonNormalRenderer)
        m_buttonNormalRenderer->setCapInsets(m_capInsetsNormal);
}

void Button::setCapInsetsPressedRenderer(const Rect& capInsets)
{
    m_capInsetsPressed = Helper::restrictCapInsetRect(capInsets, m_pressedTextureSize);
    if (m_scale9Enabled && m_buttonClickedRenderer)
        m_buttonClickedRenderer->setCapInsets(m_capInsetsPressed);
}

void Button::setCapInsetsDisabledRenderer(const Rect& capInsets)
{
    m_capInsetsDisabled = Helper::restrictCapInsetRect(capInsets, m_disabledTextureSize);
    if (m_scale9Enabled && m_buttonDisabledRenderer)
        m_buttonDisabledRenderer->setCapInsets(m_capInsetsDisabled);
}

// ---- Press states

void Button::onPressStateChangedToNormal()
{
    // The press-state methods act only when all three renderers exist, so the code below needs no
    // further checks on them.
    if (!m_buttonNormalRenderer || !m_buttonClickedRenderer || !m_buttonDisabledRenderer)
        return;
    m_buttonNormalRenderer->setVisible(true);
    m_buttonClickedRenderer->setVisible(false);
    m_buttonDisabledRenderer->setVisible(false);
    // Undoes the grey drawing that onPressStateChangedToDisabled may have set.
    m_buttonNormalRenderer->setState(Scale9Sprite::State::NORMAL);

    if (m_pressedTextureLoaded) {
        // With a pressed image, the images are scaled only when the pressed action is enabled, so
        // only then is there a scale to reset.
        if (m_pressedActionEnabled) {
            scaleAtOnce(m_buttonNormalRenderer, 1.0f);
            scaleAtOnce(m_buttonClickedRenderer, 1.0f);
        }
        if (m_titleRenderer) {
            // The title shrinks back over the zoom time when sizes are unified, and otherwise
            // jumps back at once.
            if (m_unifySize)
                zoom(m_titleRenderer, 1.0f);
            else
                scaleAtOnce(m_titleRenderer, 1.0f);
        }
    } else {
        // Without a pressed image the press scaled the normal image itself, so that one is
        // restored.
        scaleAtOnce(m_buttonNormalRenderer, 1.0f);
        if (m_titleRenderer)
            scaleAtOnce(m_titleRenderer, 1.0f);
    }
}

void Button::onPressStateChangedToPressed()
{
    if (!m_buttonNormalRenderer || !m_buttonClickedRenderer || !m_buttonDisabledRenderer)
        return;
    m_buttonNormalRenderer->setState(Scale9Sprite::State::NORMAL);
    // With the initial m_zoomScale of 0.1 the pressed scale is 1.1; a negative value such as -0.1
    // gives 0.9 and shrinks the button instead.
    const float pressedScale = 1.0f + m_zoomScale;

    if (m_pressedTextureLoaded) {
        m_buttonNormalRenderer->setVisible(false);
        m_buttonClickedRenderer->setVisible(true);
        m_buttonDisabledRenderer->setVisible(false);
        if (m_pressedActionEnabled) {
            // The normal image is hidden in this branch but still takes the pressed scale at once.
            // Its actions are stopped first so that none of them changes that scale afterwards.
            m_buttonNormalRenderer->stopAllActions();
            zoom(m_buttonClickedRenderer, pressedScale);
            m_buttonNormalRenderer->setScale(pressedScale);
            if (m_titleRenderer)
                zoom(m_titleRenderer, pressedScale);
        }
    } else {
        m_buttonNormalRenderer->setVisible(true);
        m_buttonClickedRenderer->setVisible(true);
        m_buttonDisabledRenderer->setVisible(false);
        // Here the scale jumps rather than animates, and m_pressedActionEnabled is not consulted.
        scaleAtOnce(m_buttonNormalRenderer, pressedScale);
        if (m_titleRenderer)
            scaleAtOnce(m_titleRenderer, pressedScale);
    }
}

void Button::onPressStateChangedToDisabled()
{
    if (!m_buttonNormalRenderer || !m_buttonClickedRenderer || !m_buttonDisabledRenderer)
        return;
    // A loaded disabled image replaces the normal one. Failing that, a loaded normal image is
    // drawn grey, and with neither there is nothing to grey.
    if (m_disabledTextureLoaded) {
        m_buttonNormalRenderer->setVisible(false);
        m_buttonDisabledRenderer->setVisible(true);
    } else if (m_normalTextureLoaded) {
        m_buttonNormalRenderer->setState(Scale9Sprite::State::GRAY);
    }
    m_buttonClickedRenderer->setVisible(false);
    m_buttonNormalRenderer->setScale(1.0f);
    m_buttonClickedRenderer->setScale(1.0f);
}

// ---- Size

void Button::adaptRenderers()
{
    // Tested before the loop, because the loop clears the flags.
    if (m_normalTextureAdaptDirty || m_pressedTextureAdaptDirty || m_disabledTextureAdaptDirty)
        markFrameDirty();
    // Images are positioned by this point and stretched to the full content size: a 200x60 button
    // places them at (100, 30).
    const Vec2 centre(m_contentSize.width / 2.0f, m_contentSize.height / 2.0f);
    const struct
    {
        Scale9Sprite* renderer;
        bool* dirty;
    } renderers[] = {
        {m_buttonNormalRenderer, &m_normalTextureAdaptDirty},
        {m_buttonClickedRenderer, &m_pressedTextureAdaptDirty},
        {m_buttonDisabledRenderer, &m_disabledTextureAdaptDirty},
    };
    for (const auto& r : renderers) {
        // A missing renderer keeps its flag set, since nothing was adapted for it.
        if (!*r.dirty || !r.renderer)
            continue;
        r.renderer->setPreferredSize(m_contentSize);
        r.renderer->setPosition(centre);
        *r.dirty = false;
    }
}

// The title is centred right away, while the images are only marked here and stretched when
// adaptRenderers next runs.
void Button::onSizeChanged()
{
    Widget::onSizeChanged();
    centreTitle();
    m_normalTextureAdaptDirty = true;
    m_pressedTextureAdaptDirty = true;
    m_disabledTextureAdaptDirty = true;
}

// Takes the maximum per axis, so the result may match neither part: a 90x20 title over a 64x32
// image gives 90x32. A missing part counts as zero.
Size Button::getNormalSize() const
{
    const Size title = m_titleRenderer ? m_titleRenderer->getContentSize() : Size::ZERO;
    const Size image = m_buttonNormalRenderer ? m_buttonNormalRenderer->getContentSize() : Size::ZERO;
    return Size(std::max(title.width, image.width), std::max(title.height, image.height));
}

Size Button::getVirtualRendererSize() const
{
    if (m_unifySize)
        return getNormalSize();
    // A button with text but no normal image is sized by its text. Once a normal image is loaded,
    // its texture size wins, even if the text is wider.
    if (m_titleRenderer && !m_normalTextureLoaded && !m_titleRenderer->getString().empty())
        return m_titleRenderer->getContentSize();
    return m_normalTextureSize;
}

// Returns the disabled renderer whenever the button is not bright, whether or not a disabled image
// was loaded. A bright button whose style is neither NORMAL nor HIGHLIGHT yields null, so callers
// must be ready for that.
Node* Button::getVirtualRenderer()
{
    if (!m_bright)
        return m_buttonDisabledRenderer;
    switch (m_brightStyle) {
    case BrightStyle::NORMAL:
        return m_buttonNormalRenderer;
    case BrightStyle::HIGHLIGHT:
        return m_buttonClickedRenderer;
    default:
        return nullptr;
    }
}

void Button::ignoreContentAdaptWithSize(bool ignore)
{
    // With unified sizes the argument has no effect; the size is simply computed again.
    if (m_unifySize) {
        updateContentSize();
        return;
    }
    ignoreContentAdaptUnlessSlicing(ignore, m_scale9Enabled, m_prevIgnoreSize);
}

void Button::updateContentSize()
{
    if (m_unifySize) {
        ProtectedNode::setContentSize(m_scale9Enabled ? m_customSize : getNormalSize());
        // Called by hand after the direct ProtectedNode call, so that the title is centred and the
        // images are marked for the new size.
        onSizeChanged();
        return;
    }
    // A button that does not ignore its custom size keeps its present size when its text or font
    // changes.
    if (m_ignoreSize)
        showRendererSize(getVirtualRendererSize());
}

// ---- Title

void Button::createTitleRenderer()
{
    // An override must also store its label in m_titleRenderer, for instance through
    // setTitleLabel, because ensureTitle returns that member.
    setTitleLabel(Label::create());
}

// Can still return null when no label could be created, hence the check in each caller.
Label* Button::ensureTitle()
{
    if (!m_titleRenderer)
        createTitleRenderer();
    return m_titleRenderer;
}

void Button::centreTitle()
{
    if (m_titleRenderer)
        m_titleRenderer->setPosition(Vec2(m_contentSize.width / 2.0f, m_contentSize.height / 2.0f));
}

void Button::setTitleLabel(Label* label)
{
    // Null does not remove the present title. Passing the current label again must stop here, or
    // it would be removed with cleanup and then added back.
    if (!label || label == m_titleRenderer)
        return;
    if (m_titleRenderer)
        removeProtectedChild(m_titleRenderer, true);
    m_titleRenderer = label;
    addProtectedChild(label, kTitleZOrder, kRendererTag);
    // Only the position is updated; the content size does not follow a label set this way until
    // something calls updateContentSize.
    centreTitle();
}

void Button::setTitleText(const std::string& text)
{
    // Without a title the current text counts as empty, so setting an empty text creates no label.
    if (text == getTitleText())
        return;
    Label* title = ensureTitle();
    if (!title)
        return;
    if (getTitleFontSize() <= 0.0f)
        setTitleFontSize(kFirstTitleFontSize);
    // The text goes in before the size is refreshed, because the label's size may decide the
    // button's. Centring comes last, to use the final content size.
    title->setString(text);
    updateContentSize();
    centreTitle();
}

std::string Button::getTitleText() const
{
    return m_titleRenderer ? m_titleRenderer->getString() : std::string();
}

void Button::setTitleColor(const Color3B& color)
{
    // The text is always made fully opaque; alpha is not part of the title colour here, and
    // getTitleColor drops it as well.
    if (Label* title = ensureTitle())
        title->setTextColor(Color4B(color.r, color.g, color.b, 255));
}

Color3B Button::getTitleColor() const
{
    if (!m_titleRenderer)
        return Color3B::WHITE;
    const Color4B& color = m_titleRenderer->getTextColor();
    return Color3B(color.r, color.g, color.b);
}

void Button::setTitleFontSize(float size)
{
    Label* title = ensureTitle();
    if (!title)
        return;
    // The label's present type decides how the size is applied. A bitmap-font title returns early
    // and so skips the size refresh too.
    switch (title->getLabelType()) {
    case Label::LabelType::SYSTEM_FONT:
        title->setSystemFontSize(size);
        break;
    case Label::LabelType::TRUE_TYPE:
        // No font name is passed, as only the size changes.
        setTrueTypeFont(title, nullptr, size);
        break;
    case Label::LabelType::BITMAP_FONT:
        // A bitmap font has the one size it was drawn at.
        return;
    default:
        break;
    }
    updateContentSize();
}

float Button::getTitleFontSize() const
{
    return m_titleRenderer ? m_titleRenderer->getRenderingFontSize() : -1.0f;
}

void Button::setTitleFontName(const std::string& fontName)
{
    applyTitleFont(fontName, nullptr);
}

void Button::setTitleFontNameAndSize(const std::string& fontName, float size)
{
    // The pointer marks the size as given; setTitleFontName passes null instead to say that there
    // is none.
    applyTitleFont(fontName, &size);
}

// Chooses the label's font kind from the name. A size passed with a bitmap font is ignored, and
// with a TrueType font a missing size is taken from the title itself.
void Button::applyTitleFont(const std::string& fontName, const float* size)
{
    Label* title = ensureTitle();
    if (!title)
        return;
    switch (fontNameKind(fontName)) {
    case FontNameKind::BITMAP:
        // A bitmap font has the one size it was drawn at.
        title->setBMFontFilePath(fontName, Vec2::ZERO, 0);
        break;
    case FontNameKind::TRUE_TYPE:
        // A size set while the title used a system font carries over to the font file.
        setTrueTypeFont(title, &fontName, size ? *size : currentTitleFontSize(title));
        break;
    case FontNameKind::SYSTEM:
        title->setSystemFontName(fontName);
        // Runs after the name is set, because setTitleFontSize goes by the label's type at that
        // moment.
        if (size)
            setTitleFontSize(*size);
        break;
    }
    // Keeps the name as given, for copySpecialProperties to apply to a clone.
    m_fontName = fontName;
    updateContentSize();
}

// Asks the label rather than m_fontName, so the answer also fits a label that came in through
// setTitleLabel.
std::string Button::getTitleFontName() const
{
    if (!m_titleRenderer)
        return std::string();
    switch (m_titleRenderer->getLabelType()) {
    case Label::LabelType::TRUE_TYPE:
        return m_titleRenderer->getTTFConfig().fontFilePath;
    case Label::LabelType::BITMAP_FONT:
        return m_titleRenderer->getBMFontFilePath();
    case Label::LabelType::SYSTEM_FONT:
        return m_titleRenderer->getSystemFontName();
    default:
        return std::string();
    }
}

void Button::setTitleAlignment(TextHAlignment hAlignment)
{
    if (Label* title = ensureTitle())
        title->setAlignment(hAlignment, title->getVerticalAlignment());
}

void Button::setTitleAlignment(TextHAlignment hAlignment, TextVAlignment vAlignment)
{
    if (Label* title = ensureTitle())
        title->setAlignment(hAlignment, vAlignment);
}

// ---- Cloning

Widget* Button::createCloneInstance()
{
    // Makes an empty button; copySpecialProperties fills in the images, title and settings.
    return create();
}

void Button::copySpecialProperties(Widget* widget)
{
    auto* model = dynamic_cast<Button*>(widget);
    // A model that is not a Button leaves this one untouched.
    if (!model)
        return;
    // Copied before the next call, because setScale9Enabled hands this value on. Slicing in turn
    // is set before the insets below, which reach the renderers only while it is on.
    m_prevIgnoreSize = model->m_prevIgnoreSize;
    setScale9Enabled(model->m_scale9Enabled);

    const std::pair<Image, Image> images[] = {
        {normalImage(), model->normalImage()},
        {pressedImage(), model->pressedImage()},
        {disabledImage(), model->disabledImage()},
    };
    for (const auto& pair : images) {
        // A copy of the bundle still refers to this button's members, so the assignments below
        // write into the button itself.
        Image mine = pair.first;
        const Image& theirs = pair.second;
        if (!mine.renderer || !theirs.renderer)
            continue;
        theirs.renderer->copyTo(mine.renderer);
        mine.fileName = theirs.fileName;
        mine.textureSize = theirs.textureSize;
        mine.texType = theirs.texType;
        mine.loaded = theirs.loaded;
    }
    // These calls set the loaded flags again, now by whether a file name is present, and read the
    // texture sizes back from the copied renderers.
    setupNormalTexture(!m_normalFileName.empty());
    setupPressedTexture(!m_clickedFileName.empty());
    setupDisabledTexture(!m_disabledFileName.empty());
    // Must follow the setup calls, since the insets are restricted against the texture sizes
    // recorded there.
    setCapInsetsNormalRenderer(model->m_capInsetsNormal);
    setCapInsetsPressedRenderer(model->m_capInsetsPressed);
    setCapInsetsDisabledRenderer(model->m_capInsetsDisabled);
    if (model->m_titleRenderer) {
        // The font comes before the size because setTitleFontSize acts by label type. If the
        // model's text is empty, this first call creates no label and setTitleFontName does so
        // instead.
        setTitleText(model->getTitleText());
        setTitleFontName(model->m_fontName);
        setTitleFontSize(model->getTitleFontSize());
        setTitleColor(model->getTitleColor());
    }
    m_pressedActionEnabled = model->m_pressedActionEnabled;
    m_zoomScale = model->m_zoomScale;
}

} // namespace gx::ui
