#include "gx/studio/loader/internal/text_effects.h"

#include "gx/studio/loader/internal/common_options.h"
#include "gx/studio/loader/localization_manager.h"

#include <tinyxml2.h>

#include <cstring>

namespace studio::detail {

std::string storedText(const flatbuffers::String* value, bool localized)
{
    const std::string stored = text(value);
    if (!localized)
        return stored;
    ILocalizationManager* manager = getCurrentLocalizationManager();
    return manager ? manager->getLocalizationString(stored) : stored;
}

bool readTextEffectAttribute(TextEffectValues& values, const char* name, const char* value)
{
    auto is = [name](const char* key) { return std::strcmp(name, key) == 0; };
    if (is("FontName"))
        values.fontName = value;
    else if (is("FontSize"))
        values.fontSize = xmlInt(value);
    else if (is("IsLocalized"))
        values.localized = xmlBool(value);
    else if (is("OutlineEnabled"))
        values.outlineEnabled = xmlBool(value);
    else if (is("OutlineSize"))
        values.outlineSize = xmlInt(value);
    else if (is("ShadowEnabled"))
        values.shadowEnabled = xmlBool(value);
    else if (is("ShadowOffsetX"))
        values.shadowOffsetX = xmlFloat(value);
    else if (is("ShadowOffsetY"))
        values.shadowOffsetY = xmlFloat(value);
    else if (is("ShadowBlurRadius"))
        values.shadowBlurRadius = xmlInt(value);
    else
        return false;
    return true;
}

bool readTextEffectElement(TextEffectValues& values, const tinyxml2::XMLElement* child)
{
    if (std::strcmp(child->Name(), "OutlineColor") == 0)
        values.outlineColor = readColorValue(child, values.outlineColor);
    else if (std::strcmp(child->Name(), "ShadowColor") == 0)
        values.shadowColor = readColorValue(child, values.shadowColor);
    else
        return false;
    return true;
}

} // namespace studio::detail
