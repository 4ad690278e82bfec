#pragma once
// What one load's entries build, each entry taking it from the load's budget before building: texts, and the tile
// maps and particle lists entries name, each file read and parsed once a load and shared by every entry naming it.

#include "gx/base/math/geometry.h"

#include <functional>
#include <string>

namespace gx {
class Label;
class Node;
class TMXMapInfo;
namespace ui {
class Button;
class TextField;
class Widget;
} // namespace ui
} // namespace gx

namespace studio::detail {

/** How an entry that names a file came out. */
enum class FileEntry
{
    Built,   // the node was made
    Failed,  // the file does not read or parse, or the node could not be made: null
    LeftOut, // the load's budget refused the file or what it builds (logged by the budget): a stand-in node
};

/** A tile map file as one load reads it: parsed once, and what the entries ask of it found once. */
struct LoadedMap
{
    gx::TMXMapInfo* info = nullptr; // held by the load; null when the file does not read or parse
    bool leftOut = false;           // the load's nested files could not take the file
    size_t buildBytes = 0;          // what each map of it builds
    int gidCheck = -1;              // -1 not made yet; else 1 when some visible layer has no tile of any tileset
    std::string badLayer;           // the first such layer
};

/** The map file as this load reads it, read and parsed at the first entry that names it; outside a load, read
 *  again at each call (the answer lives until the next). The file's bytes count toward the load's nested files. */
LoadedMap& loadedMap(const std::string& path);

/** A map of the loaded file when the load's budget takes what it builds (Built); LeftOut or Failed otherwise. */
FileEntry buildMap(LoadedMap& map, const std::string& path, gx::Node*& outNode);

/** A particle system of the file, read and parsed once a load, with at least `total` particles, when the load's
 *  budget takes its particles (Built); LeftOut or Failed otherwise. */
FileEntry buildParticles(const std::string& path, int total, gx::Node*& outNode);

/** What a load weighs a label's letters at: what laying the text out takes (96 bytes a letter shaped or glyph
 *  quad made, known from the text's length) and StudioLoader::kBuildBytesPerNode for the node that draws them. */
size_t letterWeight(const gx::Label* label, const std::string& text);
/** What a load weighs a label's bitmap at: its bytes in points, its pixels divided by the square of the content
 *  scale (counted between 1 and StudioLoader::kMaxWeighedContentScale), the larger of its natural size and the box
 *  counted (Label::bitmapBytesFor). */
size_t bitmapWeight(const gx::Label* label, const std::string& text, const gx::Size& box);

/** The text when what its label (a widget's renderer) would build showing it fits the load's budget, taken from the
 *  budget: its letters first, before the text is shaped, then its bitmap; the empty text (the widget shows none;
 *  logged by the budget) when it does not. Outside a load the text. A box is the custom size the widget gives the
 *  label at its first draw (zero for none): the larger of the bitmap the label draws now and the one it draws in
 *  the box is weighed. */
std::string textWithinBudget(gx::Node* renderer, const std::string& text, const gx::Size& box = gx::Size::ZERO);

/** The box a widget gives its label at its first draw: its content size when it keeps a custom one, else none. */
gx::Size customBox(const gx::ui::Widget* widget);

/** Gives the button its title once its font, size and effects are set, so the title is drawn once: weighed first
 *  at the size it is drawn at (a title without a size takes Button::kFirstTitleFontSize with its text), and left
 *  out (no title) when the load's budget does not take it. */
void showTitle(gx::ui::Button* button, const std::string& text);

/** Gives the text field its text and placeholder once its font, size, limits and password style are set, so what
 *  it shows is drawn once: weighed first in the box at what the field can show, the larger of its text (masked
 *  when a password; a mask's letters known from the two lengths before the mask is made) and its placeholder,
 *  which it shows once the text is cleared; both left out when the load's budget does not take them. */
void showFieldTexts(gx::ui::TextField* field, const std::string& text, const std::string& placeholder,
                    const gx::Size& box);

/** Whether the nodes a widget just built holds below itself (a scroll view's inner container, scroll bars and
 *  background), and itself when it is not an entry of the file (a tab control's header), fit the load's budget,
 *  StudioLoader::kBuildBytesPerNode each: taken from the budget when they do; false (logged by the budget) when
 *  they do not, or when the budget is spent. Outside a load true. */
bool madeNodesWithinBudget(const gx::Node* built, bool countsItself = false);

/** The same for a text shown in a character map's cells (the entry's widget): its glyph quads. */
std::string glyphsWithinBudget(const gx::Node* entry, const std::string& text);

/**
 * While alive, the entries built are children of the entry given, which was just built (its options applied, its
 * children not yet built). The entry first weighs what its text or text field draws, text and placeholder alike, in
 * the box it takes on entering a scene when that is larger than the box it was weighed in; it shows nothing when
 * the budget does not take it. So a load weighs in file order, as its entries are built. The box follows the
 * engine's sizing: a percent size of the parent's box (an item of a list view takes it of the list view itself, a
 * child of a scroll view of its inner container, a page is at least its page view), a layout component's box, and
 * for an entry with none around it (a root) the window, taken at least at the visible size. Outside a load nothing.
 */
class EnteringBox
{
public:
    explicit EnteringBox(gx::Node* entry);
    ~EnteringBox();
    EnteringBox(const EnteringBox&) = delete;
    EnteringBox& operator=(const EnteringBox&) = delete;

private:
    bool m_open;
};

/** While alive, the root of the file an entry nests takes the box the entry takes (its options, which are applied to
 *  that root once it is built, applied to a plain node first); no box without options. Outside a load nothing. */
class NestedRootBox
{
public:
    using EntryOptions = std::function<void(gx::Node*)>;
    explicit NestedRootBox(const EntryOptions& applyEntryOptions);
    ~NestedRootBox();
    NestedRootBox(const NestedRootBox&) = delete;
    NestedRootBox& operator=(const NestedRootBox&) = delete;

private:
    bool m_outerGiven;
    gx::Size m_outer;
};

/** Forgets what the load read; the budget calls it when its outermost scope ends. */
void forgetFilesOfLoad();

} // namespace studio::detail
