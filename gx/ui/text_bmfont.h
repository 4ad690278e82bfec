#pragma once
// gx::ui::TextBMFont: a widget showing a string in a bitmap font (.fnt).

#include "gx/base/object_factory.h"
#include "gx/ui/resource_data.h"
#include "gx/ui/widget.h"

#include <string>

namespace gx {
class Label;
} // namespace gx

namespace gx::ui {

/**
 * One label is its protected renderer. While the widget does not take the label's size, the next visit stretches
 * the label over the widget. Main thread only.
 */
class TextBMFont : public Widget
{
public:
    /** An autoreleased widget with an empty label, or null. */
    static TextBMFont* create();
    /** One showing the text in the font. */
    static TextBMFont* create(const std::string& text, const std::string& fontFile);
    /** The factory entry under "TextBMFont". */
    static Ref* createInstance();
    static ObjectFactory::TInfo __Type;

    /** A widget on which init has not run (scripts' new); prefer create(). */
    TextBMFont();
    ~TextBMFont() override;

    /** "TextBMFont". */
    std::string getDescription() const override;

    /** An empty name keeps the font there is. The text is not set again. */
    void setFntFile(const std::string& fileName);
    /** Nothing when the label already shows the text (the stored text then stays as it was). */
    void setString(const std::string& value);
    /** The text last stored by setString. */
    const std::string& getString() const { return m_stringValue; }
    /** In characters. */
    int getStringLength() const;
    /** Replaces the label with a fresh, empty one. */
    void resetRender();

    ResourceData getRenderFile() const;
    Node* getVirtualRenderer() override;
    /** The label's size. */
    Size getVirtualRendererSize() const override;

protected:
    void initRenderer() override;
    void onSizeChanged() override;
    void adaptRenderers() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

private:
    Label* m_labelBMFontRenderer = nullptr;
    std::string m_fntFileName;
    std::string m_stringValue;
    bool m_labelBMFontRendererAdaptDirty = true;
};

} // namespace gx::ui
