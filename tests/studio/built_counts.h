#pragma once
// What a build made, counted from its result: an armature's bones and displays, a node tree's nodes, and what a
// scene's texts, tile maps and particle systems hold.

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
#include "gx/ui/text.h"
#include "gx/ui/text_atlas.h"
#include "gx/ui/text_bmfont.h"

#include <cstddef>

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

/** What the entries under node built, as a load's budget weighs it: a system-font text's bitmap (its size in
 *  pixels, 4 bytes each), 96 bytes a glyph of a bitmap-font text or character map, a tile map's quads and the cells
 *  its layers copy, a particle system's particles, and StudioLoader::kBuildBytesPerNode for each node they make (a
 *  text's sprite or letter batch, a map and its layers, a particle system). */
inline size_t bytesBuiltUnder(Node* node)
{
    constexpr size_t kNode = StudioLoader::kBuildBytesPerNode;
    size_t bytes = 0;
    if (auto* text = dynamic_cast<ui::Text*>(node)) {
        const Size size = text->getVirtualRendererSize();
        if (!text->getString().empty())
            bytes += static_cast<size_t>(size.width) * static_cast<size_t>(size.height) * 4 + kNode;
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

/** The entries under node that were built, not left out: texts showing their text, maps, particle systems. */
inline size_t entriesBuiltUnder(Node* node)
{
    size_t built = 0;
    if (auto* text = dynamic_cast<ui::Text*>(node))
        built += text->getString().empty() ? 0 : 1;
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
