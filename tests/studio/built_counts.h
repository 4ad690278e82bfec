#pragma once
// What a build made, counted from its result: an armature's bones and displays, a node tree's nodes.

#include "gx/scene/node.h"
#include "gx/studio/armature/armature.h"
#include "gx/studio/armature/armature_bone.h"
#include "gx/studio/armature/decorative_display.h"
#include "gx/studio/armature/display_manager.h"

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

} // namespace gx::test
