#pragma once
// What a build made, counted from its result: an armature's bones and displays, a node tree's nodes, and what a
// scene's texts, tile maps and particle systems hold.

#include "gx/director/director.h"
#include "gx/particles/particle_system_quad.h"
#include "gx/renderer/texture_atlas.h"
#include "gx/scene/label.h"
#include "gx/scene/node.h"
#include "gx/studio/armature/armature.h"
#include "gx/studio/armature/armature_bone.h"
#include "gx/studio/armature/decorative_display.h"
#include "gx/studio/armature/display_manager.h"
#include "gx/studio/loader/studio_loader.h"
#include "gx/tilemap/tmx_layer.h"
#include "gx/tilemap/tmx_tiled_map.h"
#include "gx/ui/button.h"
#include "gx/ui/scroll_view.h"
#include "gx/ui/tab_control.h"
#include "gx/ui/text.h"
#include "gx/ui/text_field.h"
#include "gx/ui/text_atlas.h"
#include "gx/ui/text_bmfont.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>

namespace gx::test {

/** The armature's bones and display entries, and those of the armatures its displays show. */
inline size_t partsOf(studio::Armature* armature)
{
    size_t parts = 0;
    for (const auto& entry : armature->getBoneDic()) {
        ++parts;
        for (studio::DecorativeDisplay* display : entry.second->getDisplayManager()->getDecorativeDisplayList()) {
            ++parts;
            if (auto* nested = dynamic_cast<studio::Armature*>(display->getDisplay()))
                parts += partsOf(nested);
        }
    }
    return parts;
}

/** The nodes of the tree under node, node included. */
inline size_t nodesUnder(Node* node)
{
    size_t nodes = 1;
    for (Node* child : node->getChildren())
        nodes += nodesUnder(child);
    return nodes;
}

/** Whether a text field shows something: its text, or its placeholder without one. */
inline bool showsText(const ui::TextField* field)
{
    return !field->getString().empty() || !field->getPlaceHolder().empty();
}

/** What a system-font label showing a text holds, as a load's budget weighs it: its bitmap in points (its size
 *  with the ink past it, 4 bytes a point; once drawn, the size it was drawn at; twice with a shadow), 96 bytes a
 *  letter it shaped, and its sprite's StudioLoader::kBuildBytesPerNode. */
inline size_t bitmapBytesOf(const Label* label, bool shows, size_t bitmaps = 1)
{
    if (!label || !shows)
        return 0;
    const Size size = label->getSystemFontBitmapSize();
    const size_t letters = Label::characterCount(label->Label::getString());
    return static_cast<size_t>(size.width) * static_cast<size_t>(size.height) * 4 * bitmaps + letters * 96 +
           StudioLoader::kBuildBytesPerNode;
}

/** What a load weighs a label showing the text at (in the box at its first draw, when one is given): its letters,
 *  its bitmap in points (its pixels over the square of the content scale, counted between 1 and
 *  StudioLoader::kMaxWeighedContentScale) and the node drawing them. */
inline size_t textWeight(const Label* label, const std::string& text, const Size& box = Size::ZERO)
{
    const float scale = std::min(std::max(Director::getInstance()->getContentScaleFactor(), 1.0f),
                                 StudioLoader::kMaxWeighedContentScale);
    const double bitmap = static_cast<double>(label->bitmapBytesFor(text, box)) / (scale * scale);
    return label->letterBytesFor(text) + static_cast<size_t>(std::ceil(bitmap)) + StudioLoader::kBuildBytesPerNode;
}

/** The nodes a widget holds below itself besides the entries it holds (a button's images and title label, a scroll
 *  view's inner container, scroll bars and background). */
inline size_t madeNodesOf(const ui::Widget* container)
{
    constexpr size_t kAll = ~size_t{0};
    size_t entries = 0;
    for (const Node* child : container->getChildren())
        entries += 1 + child->countNodesBelow(kAll);
    return container->countNodesBelow(kAll) - entries;
}

/** What the entries under node built, as a load's budget weighs it: a system-font text's bitmap and letters
 *  (bitmapBytesOf: a text, a button's title, what a text field or a tab header shows, a map's message label),
 *  96 bytes a glyph of a bitmap-font text or character map, a tile map's quads and the cells its layers copy, a
 *  particle system's particles, and StudioLoader::kBuildBytesPerNode for each node they make (a text's sprite or
 *  letter batch, a map and its layers, a particle system, what any other widget holds below itself: a button's
 *  images and title label, a scroll view's inner container and scroll bars, a tab control's headers). Counted after a
 *  draw, a text's bitmap is the one its first draw made. */
inline size_t bytesBuiltUnder(Node* node)
{
    constexpr size_t kNode = StudioLoader::kBuildBytesPerNode;
    size_t bytes = 0;
    if (auto* text = dynamic_cast<ui::Text*>(node)) {
        // A shadow draws the text's bitmap again.
        bytes += bitmapBytesOf(dynamic_cast<Label*>(text->getVirtualRenderer()), !text->getString().empty(),
                               text->isShadowEnabled() ? 2 : 1);
    } else if (auto* button = dynamic_cast<ui::Button*>(node)) {
        bytes += bitmapBytesOf(button->getTitleRenderer(), !button->getTitleText().empty()) +
                 madeNodesOf(button) * kNode;
    } else if (auto* field = dynamic_cast<ui::TextField*>(node)) {
        bytes += bitmapBytesOf(dynamic_cast<Label*>(field->getVirtualRenderer()), showsText(field)) +
                 madeNodesOf(field) * kNode;
    } else if (auto* tabs = dynamic_cast<ui::TabControl*>(node)) {
        // Each header, the nodes it holds and its title.
        for (int i = 0; i < tabs->getTabCount(); ++i) {
            const ui::TabHeader* header = tabs->getTabHeader(i);
            bytes += bitmapBytesOf(header->getTitleRenderer(), !header->getTitleText().empty()) +
                     (1 + header->countNodesBelow(~size_t{0})) * kNode;
        }
    } else if (auto* label = dynamic_cast<Label*>(node)) {
        bytes += bitmapBytesOf(label, !label->getString().empty());
    } else if (auto* widget = dynamic_cast<ui::Widget*>(node);
               widget && !dynamic_cast<ui::TextBMFont*>(node) && !dynamic_cast<ui::TextAtlas*>(node)) {
        bytes += madeNodesOf(widget) * kNode;
    } else if (auto* bitmapText = dynamic_cast<ui::TextBMFont*>(node)) {
        if (!bitmapText->getString().empty())
            bytes += Label::glyphQuadBytes(bitmapText->getString()) + kNode;
    } else if (auto* atlasText = dynamic_cast<ui::TextAtlas*>(node)) {
        if (!atlasText->getString().empty())
            bytes += Label::glyphQuadBytes(atlasText->getString()) + kNode;
    } else if (dynamic_cast<TMXTiledMap*>(node)) {
        bytes += kNode;
    } else if (auto* layer = dynamic_cast<TMXLayer*>(node)) {
        // Its children are tile sprites drawn through its own quads.
        const Size& cells = layer->getLayerSize();
        return static_cast<size_t>(layer->getTextureAtlas()->getTotalQuads()) * 96 +
               static_cast<size_t>(cells.width) * static_cast<size_t>(cells.height) * 4 + kNode;
    } else if (auto* particles = dynamic_cast<ParticleSystemQuad*>(node)) {
        bytes += static_cast<size_t>(particles->getTotalParticles()) * ParticleSystemQuad::kBytesPerParticle + kNode;
    }
    for (Node* child : node->getChildren())
        bytes += bytesBuiltUnder(child);
    return bytes;
}

/** The entries under node that were built, not left out: texts, buttons, text fields and tab headers showing their
 *  text, maps' message labels, scroll, list and page views, maps, particle systems. */
inline size_t entriesBuiltUnder(Node* node)
{
    size_t built = 0;
    if (auto* text = dynamic_cast<ui::Text*>(node))
        built += text->getString().empty() ? 0 : 1;
    else if (auto* button = dynamic_cast<ui::Button*>(node))
        built += button->getTitleText().empty() ? 0 : 1;
    else if (auto* field = dynamic_cast<ui::TextField*>(node))
        built += showsText(field) ? 1 : 0;
    else if (auto* tabs = dynamic_cast<ui::TabControl*>(node))
        for (int i = 0; i < tabs->getTabCount(); ++i)
            built += tabs->getTabHeader(i)->getTitleText().empty() ? 0 : 1;
    else if (auto* label = dynamic_cast<Label*>(node))
        built += label->getString().empty() ? 0 : 1;
    else if (dynamic_cast<ui::ScrollView*>(node))
        built += 1;
    else if (auto* bitmapText = dynamic_cast<ui::TextBMFont*>(node))
        built += bitmapText->getString().empty() ? 0 : 1;
    else if (auto* atlasText = dynamic_cast<ui::TextAtlas*>(node))
        built += atlasText->getString().empty() ? 0 : 1;
    else if (dynamic_cast<TMXTiledMap*>(node) || dynamic_cast<ParticleSystemQuad*>(node))
        built += 1;
    for (Node* child : node->getChildren())
        built += entriesBuiltUnder(child);
    return built;
}

} // namespace gx::test
