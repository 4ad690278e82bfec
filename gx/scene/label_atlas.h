#pragma once
// gx::LabelAtlas: text drawn one item per byte from a character-map texture.

#include "gx/scene/atlas_node.h"

#include <string>

namespace gx {

class Texture2D;

/** One item per byte of its string, from a map whose cells hold consecutive character codes. */
class LabelAtlas : public AtlasNode
{
public:
    /** An empty label; autoreleased. */
    static LabelAtlas* create();

    ~LabelAtlas() override;

    /** Uses the texture's cells of the given size, the first holding startCharMap; then shows the text. */
    bool initWithString(const std::string& string, Texture2D* texture, int itemWidth, int itemHeight,
                        int startCharMap);

    /** Shows the text: content size n × item width by item height. */
    virtual void setString(const std::string& label);
    virtual const std::string& getString() const { return m_string; }

    /** "<LabelAtlas | Tag = %d, Label = '%s'>". */
    std::string getDescription() const override;

protected:
    LabelAtlas();

    std::string m_string;
    char m_mapStartChar = 0;
};

} // namespace gx
