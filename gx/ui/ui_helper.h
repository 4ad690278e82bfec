#pragma once
// gx::ui::Helper: widget-tree searches, UTF-8 cutting by character, the layout-component switch and re-layout,
// cap-inset clamping and a node's box in screen pixels.

#include "gx/base/math/geometry.h"

#include <string>

namespace gx {
class Label;
class Node;
} // namespace gx

namespace gx::ui {

class Widget;

class Helper
{
public:
    /** The first widget in depth-first pre-order (root first) with the tag; only widget children are searched, so
     *  a widget below a plain node is not found. Null when none or for a null root. */
    static Widget* seekWidgetByTag(Widget* root, int tag);
    /** The same search by exact name. */
    static Widget* seekWidgetByName(Widget* root, const std::string& name);
    /** The same search by the studio action tag. */
    static Widget* seekActionWidgetByActionTag(Widget* root, int tag);

    /** At most length characters (code points) from character start on. Empty for text that is not valid UTF-8
     *  (logged) and for a start past the end. */
    static std::string getSubStringOfUTF8String(const std::string& text, std::string::size_type start,
                                                 std::string::size_type length);

    /** Switches doLayout on or off for the whole process (on at start). */
    static void changeLayoutSystemActiveState(bool active);
    static bool isLayoutSystemActive();
    /** Refreshes the layout component of each direct child, in child order; each refreshed child does the same
     *  for its own children. Nothing while the layout system is off. */
    static void doLayout(Node* node);

    /** Insets that fit the texture: on an axis where the texture is smaller than the insets, the centre becomes 1
     *  point wide in the texture's middle (0 wide at 0 for an empty or negative texture extent). */
    static Rect restrictCapInsetRect(const Rect& capInsets, const Size& textureSize);

    /** The node's box in the GL view's frame pixels, origin top left. The zero rectangle without a GL view. */
    static Rect convertBoundingBoxToScreen(Node* node);
};

enum class FontNameKind
{
    SYSTEM,
    TRUE_TYPE,
    BITMAP,
};

/** How a widget reads a font name: an existing file is a font file (a bitmap font when its lower-case form holds
 *  ".fnt"), any other name a system font. A directory is no font file (logged). */
FontNameKind fontNameKind(const std::string& name);
/** Applies the label's TrueType configuration with the font file (when given) and both its font and rendering size
 *  set to size, rebuilding the label once. */
void setTrueTypeFont(Label* label, const std::string* fontFile, float size);
/** Makes the label draw the named system font; one that drew TrueType (wasTrueType) is asked to render its system
 *  font again, since the name alone may not have changed. */
void setSystemFont(Label* label, const std::string& fontName, bool wasTrueType);

} // namespace gx::ui
