#pragma once
// Rich text as the layout tests read it: the renderers of its last pass, and its rows as text.

#include "gx/scene/label.h"
#include "gx/ui/rich_text.h"

#include <string>

namespace gx::test {

/** Exposes the renderers of the last pass. */
class OpenRichText : public ui::RichText
{
public:
    static OpenRichText* make()
    {
        auto* richText = new OpenRichText();
        richText->init();
        richText->autorelease();
        return richText;
    }
    static OpenRichText* makeWithXML(const std::string& xml)
    {
        auto* richText = new OpenRichText();
        richText->initWithXML(xml, ValueMap());
        richText->autorelease();
        return richText;
    }
    const Vector<Node*>& renderers() const { return m_protectedChildren; }
};

/** The rows as "text|text" ("[w]" for a node of width w), grouped by the renderers' y positions. */
inline std::string rowsOf(const OpenRichText& richText)
{
    std::string rows;
    float y = 0.0f;
    bool first = true;
    for (Node* renderer : richText.renderers()) {
        if (!first && renderer->getPositionY() != y)
            rows += "|";
        if (auto* label = dynamic_cast<Label*>(renderer))
            rows += label->getString();
        else
            rows += "[" + std::to_string(static_cast<int>(renderer->getContentSize().width)) + "]";
        y = renderer->getPositionY();
        first = false;
    }
    return rows;
}

} // namespace gx::test
