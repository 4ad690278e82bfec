#pragma once
// gx::LabelAtlas: text drawn one item per byte from a character-map texture.

#include "gx/scene/atlas_node.h"
#include "gx/scene/label_protocol.h"

#include <string>

namespace gx {

class Texture2D;

/** One quad per byte of its string, from a map whose cells hold consecutive character codes (a byte below the
 *  first code wraps around modulo 256). Strings over kMaxStringLength bytes are refused (logged). */
class LabelAtlas : public AtlasNode, public LabelProtocol
{
public:
    /** Longest string shown: every quad's indices must stay within 16 bits. */
    static constexpr size_t kMaxStringLength = 16384;

    /** An empty label; autoreleased. */
    static LabelAtlas* create();
    /** initWithString on a new label; null when it fails. Autoreleased. */
    static LabelAtlas* create(const std::string& string, const std::string& charMapFile, int itemWidth,
                              int itemHeight, int startCharMap);
    /** initWithString (property-list form) on a new label; null when it fails. Autoreleased. */
    static LabelAtlas* create(const std::string& string, const std::string& fntFile);

    ~LabelAtlas() override;

    /** Loads the map image through the texture cache, then the texture form; false when it does not load. */
    bool initWithString(const std::string& string, const std::string& charMapFile, int itemWidth, int itemHeight,
                        int startCharMap);
    /** Uses the texture's cells of the given size (points), the first holding startCharMap; then shows the text. */
    bool initWithString(const std::string& string, Texture2D* texture, int itemWidth, int itemHeight,
                        int startCharMap);
    /** From a property list ("textureFilename" next to it, "itemWidth" and "itemHeight" in pixels, "firstChar");
     *  false, logged, when the image is missing or outside its folder or an item size is below 1. */
    bool initWithString(const std::string& string, const std::string& fntFile);

    /** Shows the text: one quad per byte, content size n × item width by item height. */
    void setString(const std::string& label) override;
    const std::string& getString() const override { return m_string; }

    /** Writes one quad per byte of the string. */
    void updateAtlasValues() override;
    /** Rewrites the vertex colours of the string's quads. */
    void updateColor() override;
    /** "<LabelAtlas | Tag = %d, Label = '%s'>". */
    std::string getDescription() const override;

    /** Uninitialised; scripts' `new` makes one. */
    LabelAtlas();

protected:

    std::string m_string;
    char m_mapStartChar = 0;
};

} // namespace gx
