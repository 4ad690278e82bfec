/*
 * Draws one image, stretched whole or in nine slices, through a Scale9Sprite kept as a protected
 * child. initRenderer has to create that sprite before an image can be loaded; without it
 * loadTexture does nothing. Each new image, whether loaded or cloned, passes through setupTexture,
 * which records its size and marks the layout as out of date. Size and slicing changes set the
 * same mark, and adaptRenderers later fits the sprite to the widget and clears it.
 */
#include "gx/ui/image_view.h"

#include "gx/base/create_ref.h"
#include "gx/ui/scale9_sprite.h"
#include "gx/ui/ui_helper.h"

#include <new>

namespace gx::ui {

namespace {

// Below zero, so the image is drawn behind children added with the default order.
constexpr int kRendererZOrder = -1;
constexpr int kRendererTag = -1;

} // namespace

// Ties the name to createInstance, so the object factory can make an image view from its name
// alone.
ObjectFactory::TInfo ImageView::__Type("ImageView", &ImageView::createInstance);

ImageView* ImageView::create()
{
    // The nothrow form yields null when memory runs out, and that null goes to finishCreate. The
    // cast chooses between the two init overloads.
    return detail::finishCreate(new (std::nothrow) ImageView(),
                                static_cast<bool (ImageView::*)()>(&ImageView::init));
}

ImageView* ImageView::create(const std::string& imageFileName, TextureResType texType)
{
    using Init = bool (ImageView::*)(const std::string&, TextureResType);
    return detail::finishCreate(new (std::nothrow) ImageView(), static_cast<Init>(&ImageView::init), imageFileName,
                                texType);
}

Ref* ImageView::createInstance()
{
    return create();
}

ImageView::ImageView() = default;

ImageView::~ImageView() = default;

bool ImageView::init()
{
    if (!Widget::init())
        return false;
    m_imageTexType = TextureResType::LOCAL;
    return true;
}

bool ImageView::init(const std::string& imageFileName, TextureResType texType)
{
    if (!Widget::init())
        return false;
    loadTexture(imageFileName, texType);
    return true;
}

std::string ImageView::getDescription() const
{
    return "ImageView";
}

void ImageView::initRenderer()
{
    m_imageRenderer = Scale9Sprite::create();
    if (!m_imageRenderer)
        return;
    m_imageRenderer->setRenderingType(Scale9Sprite::RenderingType::SIMPLE);
    addProtectedChild(m_imageRenderer, kRendererZOrder, kRendererTag);
}

void ImageView::loadTexture(const std::string& fileName, TextureResType texType)
{
    // An empty name is ignored and does not clear the view: the former image and its recorded name
    // stay.
    if (fileName.empty() || !m_imageRenderer)
        return;
    m_textureFile = fileName;
    m_imageTexType = texType;
    switch (texType) {
    case TextureResType::LOCAL:
        m_imageRenderer->initWithFile(fileName);
        break;
    case TextureResType::PLIST:
        m_imageRenderer->initWithSpriteFrameName(fileName);
        break;
    default:
        break;
    }
    // A view that keeps its own size but has none yet takes the image's, for example 64 by 32.
    // This happens before setupTexture fits the content size.
    if (!m_ignoreSize && m_customSize.equals(Size::ZERO))
        m_customSize = m_imageRenderer->getContentSize();
    setupTexture();
}

void ImageView::setupTexture()
{
    // Callers make sure the sprite exists. The recorded size is what setCapInsets later measures
    // its insets against, so it has to be renewed with each image.
    m_imageTextureSize = m_imageRenderer->getContentSize();
    reapplyColorAndOpacity();
    fitContentSizeToRenderer(m_imageTextureSize);
    m_imageRendererAdaptDirty = true;
}

void ImageView::setTextureRect(const Rect& rect)
{
    // The rectangle applies to the single sprite of the SIMPLE type, so it is ignored while
    // slicing is on.
    if (m_scale9Enabled || !m_imageRenderer)
        return;
    if (Sprite* sprite = m_imageRenderer->getSprite())
        sprite->setTextureRect(rect);
}

void ImageView::setScale9Enabled(bool enabled)
{
    // A repeated value stops here, so applySlicingToContentAdapt is not run twice on the same
    // m_prevIgnoreSize.
    if (m_scale9Enabled == enabled)
        return;
    m_scale9Enabled = enabled;
    if (m_imageRenderer) {
        m_imageRenderer->setRenderingType(enabled ? Scale9Sprite::RenderingType::SLICE
                                                  : Scale9Sprite::RenderingType::SIMPLE);
    }
    applySlicingToContentAdapt(enabled, m_prevIgnoreSize);
    // While slicing is off, insets are stored without reaching the sprite, so they are sent again
    // here. This relies on m_scale9Enabled having been updated above.
    setCapInsets(m_capInsets);
    m_imageRendererAdaptDirty = true;
}

void ImageView::ignoreContentAdaptWithSize(bool ignore)
{
    ignoreContentAdaptUnlessSlicing(ignore, m_scale9Enabled, m_prevIgnoreSize);
}

void ImageView::setCapInsets(const Rect& capInsets)
{
    // What is kept is the restricted rectangle, not the one passed in. It depends on the size of
    // the current image, so insets belong after loadTexture.
    m_capInsets = Helper::restrictCapInsetRect(capInsets, m_imageTextureSize);
    if (m_scale9Enabled && m_imageRenderer)
        m_imageRenderer->setCapInsets(m_capInsets);
}

ResourceData ImageView::getRenderFile() const
{
    return {static_cast<int>(m_imageTexType), m_textureFile, std::string()};
}

void ImageView::setBlendFunc(const BlendFunc& blendFunc)
{
    if (m_imageRenderer)
        m_imageRenderer->setBlendFunc(blendFunc);
}

const BlendFunc& ImageView::getBlendFunc() const
{
    // Static because the function returns a reference, which must stay valid after the call when
    // there is no sprite.
    static const BlendFunc none = BlendFunc::ALPHA_PREMULTIPLIED;
    return m_imageRenderer ? m_imageRenderer->getBlendFunc() : none;
}

void ImageView::setGLProgram(GLProgram* glProgram)
{
    // Set on both the widget and the sprite, since it is the sprite that draws the image.
    Widget::setGLProgram(glProgram);
    if (m_imageRenderer)
        m_imageRenderer->setGLProgram(glProgram);
}

void ImageView::setGLProgramState(GLProgramState* glProgramState)
{
    Widget::setGLProgramState(glProgramState);
    if (m_imageRenderer)
        m_imageRenderer->setGLProgramState(glProgramState);
}

Node* ImageView::getVirtualRenderer()
{
    return m_imageRenderer;
}

void ImageView::onSizeChanged()
{
    Widget::onSizeChanged();
    // The sprite is left alone here, so several size changes before the next adaptRenderers cost
    // one layout.
    m_imageRendererAdaptDirty = true;
}

void ImageView::adaptRenderers()
{
    if (!m_imageRendererAdaptDirty)
        return;
    if (m_imageRenderer) {
        m_imageRenderer->setPreferredSize(m_contentSize);
        // The sprite is placed by its middle: in a content size of 200 by 100 it goes to (100,
        // 50).
        m_imageRenderer->setPosition(Vec2(m_contentSize.width / 2.0f, m_contentSize.height / 2.0f));
    }
    m_imageRendererAdaptDirty = false;
    markFrameDirty();
}

Widget* ImageView::createCloneInstance()
{
    return create();
}

void ImageView::copySpecialProperties(Widget* widget)
{
    auto* model = dynamic_cast<ImageView*>(widget);
    if (!model)
        return;
    // Copied before setScale9Enabled, which hands this value to applySlicingToContentAdapt.
    m_prevIgnoreSize = model->m_prevIgnoreSize;
    setScale9Enabled(model->m_scale9Enabled);
    if (m_imageRenderer && model->m_imageRenderer) {
        // The image is taken over as the model's sprite frame, without loading a file again. A
        // model without a frame leaves this view's image as it is.
        if (SpriteFrame* frame = model->m_imageRenderer->getSpriteFrame()) {
            m_imageRenderer->setSpriteFrame(frame);
            setupTexture();
        }
    }
    // Comes last because the insets are restricted by m_imageTextureSize, which setupTexture has
    // just renewed; earlier they would be measured against the former image.
    setCapInsets(model->m_capInsets);
}

} // namespace gx::ui
