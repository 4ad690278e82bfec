#pragma once
// gx::ui::ImageView: one image from a file or a sprite frame, stretched to the widget or drawn as a nine-slice.

#include "gx/base/object_factory.h"
#include "gx/scene/blend_protocol.h"
#include "gx/ui/resource_data.h"
#include "gx/ui/widget.h"

#include <string>

namespace gx::ui {

class Scale9Sprite;

/**
 * The image is a protected nine-slice sprite renderer. Loads and size changes only mark the renderer; the next
 * visit of the visible widget fits it. Main thread only.
 */
class ImageView : public Widget, public BlendProtocol
{
public:
    /** An autoreleased image view, or null. */
    static ImageView* create();
    /** One with the image loaded (an empty name loads nothing). */
    static ImageView* create(const std::string& imageFileName, TextureResType texType = TextureResType::LOCAL);
    /** The factory entry under "ImageView". */
    static Ref* createInstance();
    static ObjectFactory::TInfo __Type;

    /** An image view on which init has not run (scripts' new); prefer create(). */
    ImageView();
    ~ImageView() override;

    bool init() override;
    virtual bool init(const std::string& imageFileName, TextureResType texType = TextureResType::LOCAL);
    /** "ImageView". */
    std::string getDescription() const override;

    /** An empty name does nothing; types other than file and frame keep the name but load nothing. */
    void loadTexture(const std::string& fileName, TextureResType texType = TextureResType::LOCAL);
    /** Shows a part of the texture; ignored while nine-slice drawing is on. */
    void setTextureRect(const Rect& rect);

    /** Slice drawing forces content adaptation off; turning it off restores the setting in force before. */
    void setScale9Enabled(bool enabled);
    bool isScale9Enabled() const { return m_scale9Enabled; }
    /** Restricted to the texture; reaches the renderer only while nine-slice drawing is on. */
    void setCapInsets(const Rect& capInsets);
    const Rect& getCapInsets() const { return m_capInsets; }

    ResourceData getRenderFile() const;
    Scale9Sprite* getImageRenderer() const { return m_imageRenderer; }

    void setBlendFunc(const BlendFunc& blendFunc) override;
    const BlendFunc& getBlendFunc() const override;
    /** Also given to the image renderer. */
    void setGLProgram(GLProgram* glProgram) override;
    void setGLProgramState(GLProgramState* glProgramState) override;

    /** Refused (true) while nine-slice drawing is on. */
    void ignoreContentAdaptWithSize(bool ignore) override;
    Node* getVirtualRenderer() override;
    /** The image's texture size. */
    Size getVirtualRendererSize() const override { return m_imageTextureSize; }

protected:
    void initRenderer() override;
    void onSizeChanged() override;
    void adaptRenderers() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

private:
    // After the renderer got its picture: sizes, colour and the adapt mark.
    void setupTexture();

    bool m_scale9Enabled = false;
    bool m_prevIgnoreSize = true;
    Rect m_capInsets;
    Scale9Sprite* m_imageRenderer = nullptr;
    TextureResType m_imageTexType = TextureResType::LOCAL;
    Size m_imageTextureSize;
    bool m_imageRendererAdaptDirty = true;
    std::string m_textureFile;
};

} // namespace gx::ui
