#pragma once
// gx::ui::TextAtlas: a widget showing a string from a character map of fixed-size cells.

#include "gx/base/object_factory.h"
#include "gx/ui/resource_data.h"
#include "gx/ui/widget.h"

#include <string>

namespace gx {
class Label;
} // namespace gx

namespace gx::ui {

/**
 * One centred label is its protected renderer. While the widget does not take the label's size, the next visit
 * stretches the label over the widget. Main thread only.
 */
class TextAtlas : public Widget
{
public:
    /** An autoreleased widget with an empty label, or null. */
    static TextAtlas* create();
    /** One showing the string from the map (see setProperty). */
    static TextAtlas* create(const std::string& stringValue, const std::string& charMapFile, int itemWidth,
                             int itemHeight, const std::string& startCharMap);
    /** The factory entry under "TextAtlas". */
    static Ref* createInstance();
    static ObjectFactory::TInfo __Type;

    /** A widget on which init has not run (scripts' new); prefer create(). */
    TextAtlas();
    ~TextAtlas() override;

    /** "TextAtlas". */
    std::string getDescription() const override;

    /** The map's first cell is the character of startCharMap's first byte (0 for an empty one). */
    void setProperty(const std::string& stringValue, const std::string& charMapFile, int itemWidth, int itemHeight,
                     const std::string& startCharMap);
    /** Nothing when the label already shows the text. */
    void setString(const std::string& value);
    /** What the label shows. */
    const std::string& getString() const;
    /** In characters. */
    int getStringLength() const;

    ResourceData getRenderFile() const;
    Node* getVirtualRenderer() override;
    /** The label's size. */
    Size getVirtualRendererSize() const override;
    /** Scripts may fit the char map to the widget's size at once. */
    void adaptRenderers() override;

protected:
    void initRenderer() override;
    void onSizeChanged() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

private:
    Label* m_labelAtlasRenderer = nullptr;
    std::string m_stringValue;
    std::string m_charMapFileName;
    int m_itemWidth = 0;
    int m_itemHeight = 0;
    std::string m_startCharMap;
    bool m_labelAtlasRendererAdaptDirty = true;
};

} // namespace gx::ui
