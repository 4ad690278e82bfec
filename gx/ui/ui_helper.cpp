/*
 * Finds widgets in a tree, cuts UTF-8 text, re-runs layout components, and works out rectangles
 * and font choices. The three searches share one recursive template and differ only in the test
 * they hand it. The only state kept here is one process-wide flag, which doLayout consults before
 * each child. The free functions at the end belong together: fontNameKind decides how a name is to
 * be read, and the two setters apply a TrueType or a system font to a label.
 */
#include "gx/ui/ui_helper.h"

#include "gx/files/file_utils.h"
#include "gx/platform/gl_view.h"
#include "gx/base/log.h"
#include "gx/base/string_utils.h"
#include "gx/director/director.h"
#include "gx/scene/label.h"
#include "gx/ui/layout_component.h"
#include "gx/ui/widget.h"

#include <algorithm>
#include <cctype>

namespace gx::ui {

namespace {

// Read and written without locking, so the switch and doLayout have to be used from one thread.
bool layoutSystemActive = true;

// Depth-first pre-order over the widget children only.
template <typename Match>
Widget* seekWidget(Widget* root, const Match& match)
{
    // This also ends the recursion at children that are not widgets: the cast in the loop gives
    // null for them, so their whole subtree is skipped.
    if (!root)
        return nullptr;
    if (match(root))
        return root;
    for (Node* child : root->getChildren()) {
        // The first hit returns through all levels, so with duplicate tags a match deep inside an
        // earlier sibling wins over a later sibling that matches itself.
        if (Widget* found = seekWidget(dynamic_cast<Widget*>(child), match))
            return found;
    }
    return nullptr;
}

// An axis of restrictCapInsetRect: (origin, extent).
void restrictAxis(float textureExtent, float& origin, float& extent)
{
    if (textureExtent >= extent)
        return;
    if (textureExtent > 0.0f) {
        origin = textureExtent / 2.0f;
        extent = 1.0f;
    } else {
        origin = 0.0f;
        extent = 0.0f;
    }
}

} // namespace

Widget* Helper::seekWidgetByTag(Widget* root, int tag)
{
    return seekWidget(root, [tag](Widget* widget) { return widget->getTag() == tag; });
}

Widget* Helper::seekWidgetByName(Widget* root, const std::string& name)
{
    return seekWidget(root, [&name](Widget* widget) { return widget->getName() == name; });
}

Widget* Helper::seekActionWidgetByActionTag(Widget* root, int tag)
{
    return seekWidget(root, [tag](Widget* widget) { return widget->getActionTag() == tag; });
}

std::string Helper::getSubStringOfUTF8String(const std::string& text, std::string::size_type start,
                                             std::string::size_type length)
{
    // Cutting happens on code points, so it cannot split a multi-byte sequence: "añb" with start 1
    // and length 1 gives the two bytes of "ñ". A letter followed by a combining accent counts as
    // two characters.
    std::u32string characters;
    if (!StringUtils::UTF8ToUTF32(text, characters)) {
        log("Helper::getSubStringOfUTF8String: the text is not valid UTF-8");
        return std::string();
    }
    // substr throws for a start beyond the size, hence this check. A start equal to the size is
    // allowed and gives an empty string, and substr shortens a length that runs past the end.
    if (start > characters.size())
        return std::string();
    std::string result;
    if (!StringUtils::UTF32ToUTF8(characters.substr(start, length), result))
        return std::string();
    return result;
}

void Helper::changeLayoutSystemActiveState(bool active)
{
    layoutSystemActive = active;
}

bool Helper::isLayoutSystemActive()
{
    return layoutSystemActive;
}

void Helper::doLayout(Node* node)
{
    if (!node)
        return;
    // A retained copy: a refresh may remove children or add some. The switch is read before each child, since a
    // refresh may turn the system off.
    const Vector<Node*> children = node->getChildren();
    for (Node* child : children) {
        if (!layoutSystemActive)
            return;
        auto* component = dynamic_cast<LayoutComponent*>(child->getComponent(LayoutComponent::kName));
        // Refreshing an earlier sibling may have detached this child; the copied list still holds
        // it, but it no longer has a parent to be laid out in.
        if (!component || !child->getParent())
            continue;
        component->refreshLayout();
    }
}

Rect Helper::restrictCapInsetRect(const Rect& capInsets, const Size& textureSize)
{
    // The axes are handled independently: insets 30 wide and 8 high on a 10 by 20 texture become 1
    // wide at x 5, while y and the height of 8 stay as they were.
    Rect result = capInsets;
    restrictAxis(textureSize.width, result.origin.x, result.size.width);
    restrictAxis(textureSize.height, result.origin.y, result.size.height);
    return result;
}

Rect Helper::convertBoundingBoxToScreen(Node* node)
{
    Director* director = Director::getInstance();
    GLView* view = director->getOpenGLView();
    if (!node || !view)
        return Rect::ZERO;
    const Size& frame = view->getFrameSize();
    const Size& window = director->getWinSize();
    const float sx = view->getScaleX();
    const float sy = view->getScaleY();
    const Size& size = node->getContentSize();
    const Vec2 leftBottom = node->convertToWorldSpace(Vec2::ZERO);
    const Vec2 rightTop = node->convertToWorldSpace(Vec2(size.width, size.height));
    // Offsets are taken from the window's centre, scaled, and applied to the frame's centre; y is
    // subtracted because it grows upwards in the world and downwards in the frame. With a 960x640
    // frame, a 480x320 window and scale 2, a node from (100, 50) to (200, 100) gives x 480 - 280 =
    // 200, y 320 + 120 = 440, width 200 and height 100.
    return Rect(frame.width / 2.0f + (leftBottom.x - window.width / 2.0f) * sx,
                frame.height / 2.0f - (rightTop.y - window.height / 2.0f) * sy, (rightTop.x - leftBottom.x) * sx,
                (rightTop.y - leftBottom.y) * sy);
}

FontNameKind fontNameKind(const std::string& name)
{
    FileUtils* files = FileUtils::getInstance();
    if (!files->isFileExist(name))
        return FontNameKind::SYSTEM;
    if (files->isDirectoryExist(name)) {
        gx::log("font name \"%s\" is a folder, not a font file: taken as a system font name", name.c_str());
        return FontNameKind::SYSTEM;
    }
    std::string lower = name;
    // tolower is undefined for negative values other than EOF, so bytes are taken as unsigned
    // char. "Title.FNT" is thereby recognised as a bitmap font.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower.find(".fnt") != std::string::npos ? FontNameKind::BITMAP : FontNameKind::TRUE_TYPE;
}

void setTrueTypeFont(Label* label, const std::string* fontFile, float size)
{
    // Starting from the label's current configuration keeps its other settings, and its font path
    // too when fontFile is null.
    TTFConfig config = label->getTTFConfig();
    if (fontFile)
        config.fontFilePath = *fontFile;
    config.fontSize = size;
    config.requestedFontSize = size;
    label->setTTFConfig(config);
}

void setSystemFont(Label* label, const std::string& fontName, bool wasTrueType)
{
    label->setSystemFontName(fontName);
    if (wasTrueType)
        label->requestSystemFontRefresh();
}

} // namespace gx::ui
