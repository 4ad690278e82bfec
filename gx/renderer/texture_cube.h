#pragma once
// gx::TextureCube: a cube-map texture built from six images, sampled by the sky-box brush.

#include "gx/renderer/texture_2d.h"

#include <string>
#include <vector>

namespace gx {

/** A GL cube map; the Texture2D part holds its GL name. Faces are read through the file lookup. */
class TextureCube : public Texture2D
{
public:
    /**
     * Loads the six faces (+X, −X, +Y, −Y, +Z, −Z) and uploads them; autoreleased. Null, with a log line, when a
     * face is missing or unreadable, when the faces are not square images of one size, or when a face's pixel
     * format cannot be turned into RGBA8888 or RGB888.
     */
    static TextureCube* create(const std::string& positive_x, const std::string& negative_x,
                               const std::string& positive_y, const std::string& negative_y,
                               const std::string& positive_z, const std::string& negative_z);

    ~TextureCube() override;

    /** The body of create; false (and no GL texture) on any of the failures create lists. */
    bool init(const std::string& positive_x, const std::string& negative_x, const std::string& positive_y,
              const std::string& negative_y, const std::string& positive_z, const std::string& negative_z);

    /** Sets the cube map's filters and wrap modes (on texture unit 0). */
    void setTexParameters(const TexParams& texParams);

    /** The six face paths as given, in face order. */
    const std::vector<std::string>& getImagePaths() const { return m_imgPath; }

protected:
    TextureCube();

private:
    std::vector<std::string> m_imgPath;
};

} // namespace gx
