#include "gx/studio/loader/internal/entry_builds.h"

#include "gx/studio/loader/internal/scene_buffer.h"
#include "gx/studio/loader/studio_loader.h"
#include "gx/files/file_utils.h"
#include "gx/base/value.h"
#include "gx/particles/particle_system_quad.h"
#include "gx/scene/label.h"
#include "gx/tilemap/tmx_layer_info.h"
#include "gx/tilemap/tmx_map_info.h"
#include "gx/tilemap/tmx_tiled_map.h"
#include "gx/director/director.h"
#include "gx/renderer/vertex_types.h"
#include "gx/ui/button.h"
#include "gx/ui/layout_component.h"
#include "gx/ui/list_view.h"
#include "gx/ui/page_view.h"
#include "gx/ui/scroll_view.h"
#include "gx/ui/text.h"
#include "gx/ui/text_field.h"
#include "gx/ui/widget.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <unordered_map>
#include <vector>

namespace studio::detail {
namespace {

// A particle list as one load reads it.
struct LoadedParticles
{
    bool leftOut = false; // the load's nested files could not take the file
    gx::ValueMap list;    // empty when the file does not read
};

// What the running load read, by full path (main thread only). Outside a load only the last file is kept.
struct FilesOfLoad
{
    std::unordered_map<std::string, LoadedMap> maps;
    std::unordered_map<std::string, LoadedParticles> particles;
};
FilesOfLoad s_files;

void releaseMaps()
{
    for (auto& entry : s_files.maps) {
        if (entry.second.info)
            entry.second.info->release();
    }
    s_files.maps.clear();
}

// The full path the file layer finds for path, or empty when there is none.
std::string fullPathOf(const std::string& path)
{
    gx::FileUtils* files = gx::FileUtils::getInstance();
    return path.empty() || !files->isFileExist(path) ? std::string() : files->fullPathForFilename(path);
}

} // namespace

LoadedMap& loadedMap(const std::string& path)
{
    if (!SceneLoadBudget::inLoad())
        releaseMaps();
    const std::string fullPath = fullPathOf(path);
    const auto found = s_files.maps.find(fullPath);
    if (found != s_files.maps.end())
        return found->second;
    LoadedMap& map = s_files.maps[fullPath];
    if (fullPath.empty())
        return map;
    // Read once however many entries name it: the file counts once toward the files the load may read.
    if (!SceneLoadBudget::takeNestedFile(fullPath, path)) {
        map.leftOut = true;
        return map;
    }
    map.info = gx::TMXMapInfo::create(path);
    if (map.info) {
        map.info->retain();
        // The map's node and one a visible layer with tiles, besides its quads and cells.
        size_t nodes = 1;
        for (const gx::TMXLayerInfo* layer : map.info->getLayers())
            nodes += layer->m_visible && layer->m_tiles ? 1 : 0;
        map.buildBytes = gx::TMXTiledMap::buildBytes(map.info) + nodes * gx::StudioLoader::kBuildBytesPerNode;
    }
    return map;
}

FileEntry buildMap(LoadedMap& map, const std::string& path, gx::Node*& outNode)
{
    outNode = nullptr;
    if (SceneLoadBudget::buildSpent())
        return FileEntry::LeftOut;
    const auto entry = [&path] { return "the map \"" + path + "\""; };
    if (map.leftOut || (map.info && !SceneLoadBudget::takeBuild(map.buildBytes, entry)))
        return FileEntry::LeftOut;
    outNode = gx::TMXTiledMap::createWithMapInfo(map.info, path);
    return outNode ? FileEntry::Built : FileEntry::Failed;
}

FileEntry buildParticles(const std::string& path, int total, gx::Node*& outNode)
{
    outNode = nullptr;
    if (SceneLoadBudget::buildSpent())
        return FileEntry::LeftOut;
    if (!SceneLoadBudget::inLoad())
        s_files.particles.clear();
    const std::string fullPath = fullPathOf(path);
    if (fullPath.empty())
        return FileEntry::Failed;
    auto found = s_files.particles.find(fullPath);
    if (found == s_files.particles.end()) {
        LoadedParticles& loaded = s_files.particles[fullPath];
        // Read once however many entries name it: the file counts once toward the files the load may read.
        if (SceneLoadBudget::takeNestedFile(fullPath, path))
            loaded.list = gx::FileUtils::getInstance()->getValueMapFromFile(fullPath);
        else
            loaded.leftOut = true;
        found = s_files.particles.find(fullPath);
    }
    const LoadedParticles& loaded = found->second;
    if (loaded.leftOut)
        return FileEntry::LeftOut;
    const auto maxParticles = loaded.list.find("maxParticles");
    const int listed = maxParticles == loaded.list.end() ? 0 : maxParticles->second.asInt();
    // A list that makes no system (unreadable, or a count refused) fails with its own log line, taking nothing.
    if (listed >= 1 && listed <= gx::ParticleSystem::kMaxTotalParticles) {
        const int particles = std::min(std::max(listed, total), gx::ParticleSystem::kMaxTotalParticles);
        const size_t bytes = static_cast<size_t>(particles) * gx::ParticleSystemQuad::kBytesPerParticle +
                             gx::StudioLoader::kBuildBytesPerNode;
        if (!SceneLoadBudget::takeBuild(bytes, [&path] { return "the particles of \"" + path + "\""; }))
            return FileEntry::LeftOut;
    }
    outNode = gx::ParticleSystemQuad::create(path, loaded.list);
    return outNode ? FileEntry::Built : FileEntry::Failed;
}

namespace {

// The entry as the budget's log line names it: "a Text named "title"" (a name from the file, cut at 64 bytes).
std::string entryName(const gx::Node* node)
{
    const auto* widget = dynamic_cast<const gx::ui::Widget*>(node);
    const std::string kind = widget ? widget->getDescription() : std::string("node");
    if (!node || node->getName().empty())
        return "a " + kind;
    constexpr size_t kShown = 64;
    const std::string& name = node->getName();
    size_t end = std::min(name.size(), kShown);
    while (end < name.size() && end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80)
        --end;
    return "a " + kind + " named \"" + name.substr(0, end) + (end < name.size() ? "…" : "") + "\"";
}

// The entry a widget's renderer draws for: the widget, once the renderer is its child.
std::string entryOfRenderer(const gx::Node* renderer)
{
    return entryName(renderer->getParent() ? renderer->getParent() : renderer);
}

// A bitmap's pixel bytes in points: the device's scale multiplies every screen's bitmaps alike.
size_t inPoints(size_t pixelBytes)
{
    float scale = gx::Director::getInstance()->getContentScaleFactor();
    // Not a number, or below 1, counts as 1.
    if (!(scale > 1.0f))
        scale = 1.0f;
    scale = std::min(scale, gx::StudioLoader::kMaxWeighedContentScale);
    return static_cast<size_t>(std::ceil(static_cast<double>(pixelBytes) / (static_cast<double>(scale) * scale)));
}

// Takes a text's letters (known before anything is shaped or made), then, only when they fit, its bitmap: a text
// past the budget costs no shaping however long it is.
bool takeText(size_t letters, const std::function<size_t()>& bitmap, const std::function<std::string()>& entry)
{
    if (!SceneLoadBudget::takeBuild(letters + gx::StudioLoader::kBuildBytesPerNode, entry))
        return false;
    return SceneLoadBudget::takeBuild(bitmap(), entry);
}

// Whether what the label would build showing text (in the box at its first draw) fits the load's budget; taken
// from it when it does.
bool takeText(gx::Node* renderer, const std::string& text, const gx::Size& box)
{
    auto* label = dynamic_cast<gx::Label*>(renderer);
    if (!label || text.empty() || !SceneLoadBudget::inLoad())
        return true;
    // Past the budget a text is left out without being measured: refusing costs the same however long it is.
    if (SceneLoadBudget::buildSpent())
        return false;
    return takeText(label->letterBytesFor(text), [&] { return bitmapWeight(label, text, box); },
                    [renderer] { return entryOfRenderer(renderer); });
}

// The larger bitmap of the two texts a label may show in turn (a field's text and its placeholder).
size_t largerBitmap(const gx::Label* label, const std::string& one, const std::string& other, const gx::Size& box)
{
    const size_t first = bitmapWeight(label, one, box);
    return other.empty() || other == one ? first : std::max(first, bitmapWeight(label, other, box));
}

gx::Size largerOf(const gx::Size& a, const gx::Size& b)
{
    return gx::Size(std::max(a.width, b.width), std::max(a.height, b.height));
}

// The size a node takes as it enters under a parent of the size: a percent size without a layout component is
// applied on entering; a layout component, when the tree is laid out (the larger of both counted).
gx::Size enteringSize(gx::Node* node, const gx::Size& parentSize)
{
    auto* widget = dynamic_cast<gx::ui::Widget*>(node);
    if (widget && !widget->isLayoutComponentEnabled()) {
        const bool percent = widget->getSizeType() == gx::ui::Widget::SizeType::PERCENT;
        return percent && !widget->isIgnoreContentAdaptWithSize() ? widget->customSizeIn(parentSize)
                                                                   : node->getContentSize();
    }
    if (const auto* layout = dynamic_cast<gx::ui::LayoutComponent*>(node->getComponent(gx::ui::LayoutComponent::kName)))
        return largerOf(node->getContentSize(), layout->sizeIn(parentSize));
    return node->getContentSize();
}

// The label of a text or text field drawing in its box, what it shows and, for a field, the placeholder it shows
// once its text is cleared; null for any other node.
gx::Label* boxedLabel(gx::Node* node, std::string& shown, std::string& placeholder)
{
    if (auto* text = dynamic_cast<gx::ui::Text*>(node)) {
        shown = text->getString();
        return text->isIgnoreContentAdaptWithSize() ? nullptr : dynamic_cast<gx::Label*>(text->getVirtualRenderer());
    }
    if (auto* field = dynamic_cast<gx::ui::TextField*>(node)) {
        gx::ui::UIGXTextField* renderer = field->getRenderer();
        // The renderer's own string is the input; the label shows the mask or the placeholder.
        shown = renderer ? renderer->gx::Label::getString() : std::string();
        placeholder = field->getPlaceHolder();
        return field->isIgnoreContentAdaptWithSize() ? nullptr : renderer;
    }
    return nullptr;
}

// Weighs what the text or field draws in the box it enters at, when larger than the box it was weighed in (its
// size as read): what the larger box adds to the bitmap taken already, so the text is weighed once, at what it
// draws. It shows nothing when the budget does not take it.
void weighEnteringBox(gx::Node* node, const gx::Size& box)
{
    std::string shown;
    std::string placeholder;
    gx::Label* label = boxedLabel(node, shown, placeholder);
    const gx::Size& weighed = node->getContentSize();
    if (!label || (shown.empty() && placeholder.empty()) || (box.width <= weighed.width && box.height <= weighed.height))
        return;
    if (!SceneLoadBudget::buildSpent()) {
        const size_t drawn = largerBitmap(label, shown, placeholder, box);
        const size_t taken = largerBitmap(label, shown, placeholder, weighed);
        if (SceneLoadBudget::takeBuild(drawn > taken ? drawn - taken : 0, [node] { return entryName(node); }))
            return;
    }
    if (auto* text = dynamic_cast<gx::ui::Text*>(node)) {
        text->setString(std::string());
    } else if (auto* field = dynamic_cast<gx::ui::TextField*>(node)) {
        field->setString(std::string());
        field->setPlaceHolder(std::string());
    }
    SceneLoadBudget::noteBuiltPlain();
}

// The entries being built, outermost first: the box each takes on entering a scene, and the one its children size
// themselves in (main thread only).
struct EnteringFrame
{
    gx::Size box;
    gx::Size container; // a scroll view's inner container, never smaller than the view
    bool pages = false; // a page view sizes its pages to itself
    bool items = false; // a list view's items take their percent sizes of the view itself
};

struct EnteringBoxes
{
    std::vector<EnteringFrame> frames;
    bool nestedRootGiven = false; // the next entry is a nested file's root, which takes its entry's box
    gx::Size nestedRoot;
};
EnteringBoxes s_entering;

// The box a node takes on entering under the entry of the frame.
gx::Size boxUnder(gx::Node* node, const EnteringFrame& parent)
{
    if (parent.pages)
        return largerOf(enteringSize(node, parent.box), parent.box);
    const auto* widget = dynamic_cast<const gx::ui::Widget*>(node);
    const bool ownPercent = widget && !widget->isLayoutComponentEnabled();
    return enteringSize(node, parent.items && ownPercent ? parent.box : parent.container);
}

// The box of an entry built with no entry around it: a root, under the window, taken at least at the visible size
// (as StudioLoader::createNodeWithVisibleSize gives it).
gx::Size rootBox(gx::Node* node)
{
    const gx::Director* director = gx::Director::getInstance();
    return largerOf(enteringSize(node, director->getWinSize()), director->getVisibleSize());
}

} // namespace

size_t letterWeight(const gx::Label* label, const std::string& text)
{
    return label->letterBytesFor(text) + gx::StudioLoader::kBuildBytesPerNode;
}

size_t bitmapWeight(const gx::Label* label, const std::string& text, const gx::Size& box)
{
    return inPoints(label->bitmapBytesFor(text, box));
}

std::string textWithinBudget(gx::Node* renderer, const std::string& text, const gx::Size& box)
{
    return takeText(renderer, text, box) ? text : std::string();
}

void showTitle(gx::ui::Button* button, const std::string& text)
{
    // setTitleText gives a title without a size its first one before drawing it: weighed at that size.
    if (!text.empty() && text != button->getTitleText() && button->getTitleFontSize() <= 0.0f)
        button->setTitleFontSize(gx::ui::Button::kFirstTitleFontSize);
    button->setTitleText(textWithinBudget(button->getTitleRenderer(), text));
}

void showFieldTexts(gx::ui::TextField* field, const std::string& text, const std::string& placeholder,
                    const gx::Size& box)
{
    gx::ui::UIGXTextField* renderer = field->getRenderer();
    bool fits = true;
    if (renderer && SceneLoadBudget::inLoad() && !(text.empty() && placeholder.empty())) {
        if (SceneLoadBudget::buildSpent()) {
            fits = false;
        } else {
            // What the field can show: its text, masked when a password (the mask's letters known from the two
            // lengths: the text cut at its limit, and the style), and its placeholder once the text is cleared.
            const bool masked = field->isPasswordEnabled() && !text.empty();
            size_t characters = gx::Label::characterCount(text);
            if (masked && field->isMaxLengthEnabled())
                characters = std::min(characters, static_cast<size_t>(std::max(field->getMaxLength(), 0)));
            const size_t textLetters =
                masked ? std::min(renderer->passwordMaskLength(characters),
                                  static_cast<size_t>(gx::Label::kMaxStringLength)) *
                             sizeof(gx::V3F_C4B_T2F_Quad)
                       : renderer->letterBytesFor(text);
            const size_t letters = std::max(textLetters, renderer->letterBytesFor(placeholder));
            fits = takeText(
                letters,
                [&] { return largerBitmap(renderer, masked ? renderer->passwordMask(characters) : text, placeholder, box); },
                [field] { return entryName(field); });
        }
    }
    // The text first: a placeholder given after it is not drawn.
    field->setString(fits ? text : std::string());
    field->setPlaceHolder(fits ? placeholder : std::string());
}

gx::Size customBox(const gx::ui::Widget* widget)
{
    return widget && !widget->isIgnoreContentAdaptWithSize() ? widget->getContentSize() : gx::Size::ZERO;
}

bool madeNodesWithinBudget(const gx::Node* built, bool countsItself)
{
    if (!built || !SceneLoadBudget::inLoad())
        return true;
    if (SceneLoadBudget::buildSpent())
        return false;
    // Counted no further than the budget could take.
    constexpr size_t kMost = gx::StudioLoader::kMaxBuildBytesPerLoad / gx::StudioLoader::kBuildBytesPerNode + 1;
    const size_t nodes = built->countNodesBelow(kMost) + (countsItself ? 1 : 0);
    const size_t bytes = nodes * gx::StudioLoader::kBuildBytesPerNode;
    return SceneLoadBudget::takeBuild(bytes, [built] { return entryName(built); });
}

std::string glyphsWithinBudget(const gx::Node* entry, const std::string& text)
{
    if (text.empty() || !SceneLoadBudget::inLoad())
        return text;
    const size_t bytes = gx::Label::glyphQuadBytes(text) + gx::StudioLoader::kBuildBytesPerNode;
    return SceneLoadBudget::takeBuild(bytes, [entry] { return entryName(entry); }) ? text : std::string();
}

EnteringBox::EnteringBox(gx::Node* entry) : m_open(entry && SceneLoadBudget::inLoad())
{
    if (!m_open)
        return;
    gx::Size box;
    if (s_entering.nestedRootGiven) {
        box = s_entering.nestedRoot;
        s_entering.nestedRootGiven = false;
    } else {
        box = s_entering.frames.empty() ? rootBox(entry) : boxUnder(entry, s_entering.frames.back());
    }
    weighEnteringBox(entry, box);
    EnteringFrame frame;
    frame.box = box;
    frame.container = box;
    if (auto* view = dynamic_cast<gx::ui::ScrollView*>(entry)) {
        frame.container = largerOf(view->getInnerContainerSize(), box);
        frame.pages = dynamic_cast<gx::ui::PageView*>(entry) != nullptr;
        frame.items = dynamic_cast<gx::ui::ListView*>(entry) != nullptr;
    }
    s_entering.frames.push_back(frame);
}

EnteringBox::~EnteringBox()
{
    if (m_open)
        s_entering.frames.pop_back();
}

NestedRootBox::NestedRootBox(const EntryOptions& applyEntryOptions)
    : m_outerGiven(s_entering.nestedRootGiven), m_outer(s_entering.nestedRoot)
{
    // A file's root that is itself a nested file's takes the outermost entry's box, whose options it ends with.
    if (m_outerGiven || !applyEntryOptions || !SceneLoadBudget::inLoad())
        return;
    gx::Node* entry = gx::Node::create();
    if (!entry)
        return;
    applyEntryOptions(entry);
    s_entering.nestedRoot = s_entering.frames.empty() ? rootBox(entry) : boxUnder(entry, s_entering.frames.back());
    s_entering.nestedRootGiven = true;
}

NestedRootBox::~NestedRootBox()
{
    // Also when the file built no root.
    s_entering.nestedRootGiven = m_outerGiven;
    s_entering.nestedRoot = m_outer;
}

void forgetFilesOfLoad()
{
    releaseMaps();
    s_files.particles.clear();
}

} // namespace studio::detail
