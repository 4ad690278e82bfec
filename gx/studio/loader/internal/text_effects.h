#pragma once
// The font, outline, shadow and localisation values that the button's title and the text widget share: read from
// a project element, and applied from their tables.

#include "gx/studio/loader/scene_file_generated.h"
#include "gx/base/color.h"
#include "gx/base/math/geometry.h"

#include <cstdint>
#include <string>

namespace tinyxml2 {
class XMLElement;
}

namespace studio::detail {

/** The shared values at their start values; each reader sets its own start font size. */
struct TextEffectValues
{
    std::string fontName;
    int32_t fontSize = 0;
    bool localized = false;
    bool outlineEnabled = false;
    int32_t outlineSize = 1;
    schema::ColorValue outlineColor{255, 0, 0, 0};
    bool shadowEnabled = false;
    float shadowOffsetX = 2.0f;
    float shadowOffsetY = -2.0f;
    int32_t shadowBlurRadius = 0;
    schema::ColorValue shadowColor{255, 0, 0, 0};
};

/** "FontName", "FontSize", "IsLocalized" and the outline and shadow attributes; true when the name was one. */
bool readTextEffectAttribute(TextEffectValues& values, const char* name, const char* value);
/** An "OutlineColor" or "ShadowColor" child; true when it was one. */
bool readTextEffectElement(TextEffectValues& values, const tinyxml2::XMLElement* child);

inline gx::Color4B colorOf(const schema::ColorValue& c)
{
    return gx::Color4B(c.r(), c.g(), c.b(), c.a());
}

/** The stored text (empty when absent), through the current language table when it is marked localised. */
std::string storedText(const flatbuffers::String* text, bool localized);

/** The 1.x JSON rule of the text widgets: the node's colour becomes the opaque text colour, the node turns white. */
template <typename Target>
void moveNodeColorIntoText(Target* target)
{
    const gx::Color3B color = target->getColor();
    target->setColor(gx::Color3B(255, 255, 255));
    target->setTextColor(gx::Color4B(color.r, color.g, color.b, 255));
}

/** Outline and shadow, each only when the table enables it and holds its colour. */
template <typename Target, typename Props>
void applyTextEffects(Target* target, const Props* options)
{
    if (options->outlineEnabled() && options->outlineColor())
        target->enableOutline(colorOf(*options->outlineColor()), options->outlineSize());
    if (options->shadowEnabled() && options->shadowColor())
        target->enableShadow(colorOf(*options->shadowColor()),
                             gx::Size(options->shadowOffsetX(), options->shadowOffsetY()), options->shadowBlurRadius());
}

} // namespace studio::detail
