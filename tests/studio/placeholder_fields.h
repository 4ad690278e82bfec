#pragma once
// Text fields of a sign-up form whose placeholders are large: four lines of about 40 characters at 36 points, in a
// 600 × 200 box they wrap in. The fixture of a field's placeholder drawn once as its screen loads.

#include <string>

namespace gx::test {

constexpr int kPlaceholderFontSize = 36;
constexpr float kPlaceholderBoxWidth = 600.0f;
constexpr float kPlaceholderBoxHeight = 200.0f;

/** The placeholder's lines, joined by the separator (a line feed, or its escaped form in a file). */
inline std::string largePlaceholder(const std::string& lineBreak = "\n")
{
    const char* const lines[] = {
        "Tell the guild about yourself: your name,",
        "the hours you play, the heroes you like,",
        "the raids you have already cleared and",
        "what you hope to find among us this season.",
    };
    std::string text;
    for (const char* line : lines)
        text += (text.empty() ? "" : lineBreak) + line;
    return text;
}

/** A 1.x UI file (about 6 KB for 16) of `fields` empty fields showing the placeholder, in the box or, unboxed, at
 *  their natural size. */
inline std::string placeholderFieldsUiFile(int fields, bool boxed)
{
    const std::string size = boxed ? R"("ignoreSize": false, "width": 600, "height": 200)" : R"("ignoreSize": true)";
    std::string widgets;
    for (int i = 0; i < fields; ++i) {
        widgets += std::string(i ? "," : "") + R"({"classname": "TextField", "options": {"name": "field)" +
                   std::to_string(i) + R"(", "x": 240, "y": )" + std::to_string(100 + 220 * i) +
                   R"(, "text": "", "placeHolder": ")" + largePlaceholder("\\n") + R"(", "fontSize": )" +
                   std::to_string(kPlaceholderFontSize) + R"(, "maxLengthEnable": true, "maxLength": 200, )" + size +
                   "}}";
    }
    return R"({"version": "1.6.0.0", "designWidth": 640, "designHeight": 960, "widgetTree": {"classname": "Panel", )"
           R"("options": {"name": "form", "width": 640, "height": 960}, "children": [)" +
           widgets + "]}}";
}

} // namespace gx::test
