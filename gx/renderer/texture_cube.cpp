/*
 * Builds one GL cube map from six image files in three passes over the faces: read and check,
 * convert to a common pixel format, upload. create hands a new object and the paths to init, which
 * does the work. Within init, GL is touched only after the first two passes, so a bad face returns
 * before a texture name is generated. setTexParameters works on the name init stored, so init has
 * to succeed first.
 */
#include "gx/renderer/texture_cube.h"

#include "gx/files/file_utils.h"
#include "gx/renderer/gl.h"
#include "gx/renderer/gl_state_cache.h"
#include "gx/renderer/image.h"
#include "gx/renderer/internal/pixel_conversion.h"
#include "gx/base/create_ref.h"
#include "gx/base/log.h"

#include <array>
#include <cstdlib>
#include <memory>
#include <new>

namespace gx {

namespace {

using PixelFormat = Texture2D::PixelFormat;

// Index i means the same face here, in m_imgPath and in the GL target of the upload, so the order
// must not change.
constexpr int kFaceCount = 6;
constexpr const char* kFaceNames[kFaceCount] = {"+X", "-X", "+Y", "-Y", "+Z", "-Z"};

struct FreeDeleter
{
    // Converted pixel buffers are released with std::free; unique_ptr's default delete would not
    // match.
    void operator()(unsigned char* bytes) const { std::free(bytes); }
};

} // namespace

TextureCube* TextureCube::create(const std::string& positive_x, const std::string& negative_x,
                                 const std::string& positive_y, const std::string& negative_y,
                                 const std::string& positive_z, const std::string& negative_z)
{
    return detail::finishCreate(new (std::nothrow) TextureCube(), &TextureCube::init, positive_x, negative_x,
                                positive_y, negative_y, positive_z, negative_z);
}

TextureCube::TextureCube() = default;

TextureCube::~TextureCube() = default;

bool TextureCube::init(const std::string& positive_x, const std::string& negative_x, const std::string& positive_y,
                       const std::string& negative_y, const std::string& positive_z, const std::string& negative_z)
{
    // Stored before any check, so the paths stay readable even when init returns false.
    m_imgPath = {positive_x, negative_x, positive_y, negative_y, positive_z, negative_z};

    // Every face is read and checked before GL sees any: a cube with a face missing would sample black there.
    std::array<Image, kFaceCount> images;
    bool anyAlpha = false;
    for (int i = 0; i < kFaceCount; ++i) {
        const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(m_imgPath[i]);
        if (fullPath.empty() || !images[i].initWithImageFile(fullPath)) {
            log("TextureCube: face %s image \"%s\" cannot be read", kFaceNames[i], m_imgPath[i].c_str());
            return false;
        }
        const Image& image = images[i];
        // Face 0 is compared with itself and so need only be square; it sets the size for the
        // rest. After a 256 x 256 first face, a 128 x 128 one is refused.
        if (image.isCompressed() || image.getWidth() != image.getHeight() ||
            image.getWidth() != images[0].getWidth()) {
            log("TextureCube: face %s image \"%s\" (%d x %d) is not a plain square of the first face's size",
                kFaceNames[i], m_imgPath[i].c_str(), image.getWidth(), image.getHeight());
            return false;
        }
        anyAlpha = anyAlpha || image.hasAlpha();
    }

    // One format for all faces (GL samples a cube only when its faces agree); grey faces are widened to it rather
    // than uploaded as bytes GL would read as colour.
    const PixelFormat format = anyAlpha ? PixelFormat::RGBA8888 : PixelFormat::RGB888;
    // One face with alpha moves all six to RGBA8888; faces already in the chosen format skip the
    // conversion below.
    const GLenum glFormat = anyAlpha ? GL_RGBA : GL_RGB;
    std::array<std::unique_ptr<unsigned char, FreeDeleter>, kFaceCount> converted;
    // Borrowed pointers, into images or into converted; both arrays live until init returns, after
    // the upload has read them.
    std::array<const unsigned char*, kFaceCount> pixels{};
    for (int i = 0; i < kFaceCount; ++i) {
        const Image& image = images[i];
        if (image.getRenderFormat() == format) {
            pixels[i] = image.getData();
            continue;
        }
        int64_t convertedLen = 0;
        converted[i].reset(detail::convertPixels(image.getData(),
                                                 static_cast<int64_t>(image.getWidth()) * image.getHeight(),
                                                 image.getRenderFormat(), format, &convertedLen));
        if (!converted[i]) {
            log("TextureCube: face %s image \"%s\" has a pixel format that cannot be uploaded", kFaceNames[i],
                m_imgPath[i].c_str());
            return false;
        }
        pixels[i] = converted[i].get();
    }

    // Placed after the last check, so a failed call leaves the current GL name alone.
    releaseGLTexture();
    GLuint name = 0;
    glGenTextures(1, &name);
    GL::bindTextureN(0, name, GL_TEXTURE_CUBE_MAP);
    // Rows are tightly packed. An RGB face 5 pixels wide has 15-byte rows, which GL's default
    // alignment of 4 would read as 16.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const GLsizei side = images[0].getWidth();
    for (int i = 0; i < kFaceCount; ++i) {
        // The six face targets are consecutive GL values starting at +X, so i = 3 uploads −Y.
        glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + static_cast<GLenum>(i), 0, static_cast<GLint>(glFormat), side,
                     side, 0, glFormat, GL_UNSIGNED_BYTE, pixels[i]);
    }
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Only level 0 is uploaded, and GL's default minifying filter expects mipmaps; without this
    // the cube would be incomplete.
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    setGLName(name);
    GL::bindTextureN(0, 0, GL_TEXTURE_CUBE_MAP);
    return true;
}

void TextureCube::setTexParameters(const TexParams& texParams)
{
    // Binding goes through the state cache, and unit 0 is left with no cube map bound afterwards.
    GL::bindTextureN(0, getName(), GL_TEXTURE_CUBE_MAP);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(texParams.minFilter));
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(texParams.magFilter));
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, static_cast<GLint>(texParams.wrapS));
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, static_cast<GLint>(texParams.wrapT));
    GL::bindTextureN(0, 0, GL_TEXTURE_CUBE_MAP);
}

} // namespace gx
