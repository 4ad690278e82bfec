#pragma once
// What every node reader does the same way: its one shared instance, and applying or building from a table only
// when it verifies as the reader's own kind.

#include "gx/studio/loader/internal/common_options.h"
#include "gx/studio/loader/internal/entry_builds.h"
#include "gx/studio/loader/internal/scene_buffer.h"
#include "gx/scene/node.h"

#include <cstddef>
#include <new>
#include <type_traits>

namespace studio::detail {

/** The reader's one instance, made on first use and never released; null only when memory ran out. */
template <typename Reader>
Reader* sharedReader()
{
    static Reader* s_instance = new (std::nothrow) Reader();
    return s_instance;
}

/** Applies the table to the node when the node is a Target and the table verifies as Props; nothing otherwise. */
template <typename Target, typename Props>
void applyVerified(gx::Node* node, const flatbuffers::Table* table, void (*apply)(Target*, const Props*))
{
    auto* target = dynamic_cast<Target*>(node);
    const auto* options = verifiedOptions<Props>(table);
    if (target && options)
        apply(target, options);
}

/** A new autoreleased Target with the table applied; null when the table does not verify as Props. */
template <typename Target, typename Props>
gx::Node* createVerified(const flatbuffers::Table* table, void (*apply)(Target*, const Props*))
{
    const auto* options = verifiedOptions<Props>(table);
    if (!options)
        return nullptr;
    Target* target = Target::create();
    if (target)
        apply(target, options);
    return target;
}

/** What an entry of a kind takes from the load's budget. */
enum class Weighed
{
    Texts,         // its texts, which apply weighs (a text kind: its label counts with its text)
    TextsAndNodes, // also the nodes the widget holds below itself once built (a button's images and title label, a
                   // scroll view's inner container, scroll bars and background)
    Parts,         // the parts apply makes and weighs one by one (a tab control's tabs): the entry keeps those that
                   // fit
};

/**
 * createVerified for a widget kind, whose texts and nodes draw on the load's budget; applyBase, when given, then
 * applies the table's common options after the kind's own. An entry the budget leaves out (the one that does not
 * fit, and every entry after it, which are not built at all) gets a plain node with its common options instead, as
 * an entry whose map or particle file is left out does.
 */
template <typename Target, typename Props, typename ApplyBase = std::nullptr_t>
gx::Node* createVerifiedWithinBudget(const flatbuffers::Table* table, void (*apply)(Target*, const Props*),
                                     Weighed weighed, ApplyBase applyBase = nullptr)
{
    const auto* options = verifiedOptions<Props>(table);
    if (!options)
        return nullptr;
    if (!SceneLoadBudget::buildSpent()) {
        Target* target = Target::create();
        if (target) {
            apply(target, options);
            if constexpr (!std::is_same_v<ApplyBase, std::nullptr_t>)
                applyBase(target, options->baseOptions());
            if (weighed == Weighed::TextsAndNodes)
                madeNodesWithinBudget(target);
        }
        if (!SceneLoadBudget::buildSpent() || (target && weighed == Weighed::Parts))
            return target;
    }
    SceneLoadBudget::noteBuiltPlain();
    gx::Node* standIn = gx::Node::create();
    if (standIn)
        applyNodeCommonOptions(standIn, options->baseOptions());
    return standIn;
}

/** The same, then the table's common options applied by applyBase(target, baseOptions), after the kind's own. */
template <typename Target, typename Props, typename ApplyBase>
gx::Node* createVerified(const flatbuffers::Table* table, void (*apply)(Target*, const Props*), ApplyBase applyBase)
{
    const auto* options = verifiedOptions<Props>(table);
    if (!options)
        return nullptr;
    Target* target = Target::create();
    if (!target)
        return nullptr;
    apply(target, options);
    applyBase(target, options->baseOptions());
    return target;
}

} // namespace studio::detail
