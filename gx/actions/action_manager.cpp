#include "gx/actions/action_manager.h"

#include "gx/actions/action.h"
#include "gx/base/gx_array.h"
#include "gx/base/log.h"
#include "gx/base/memory_pool.h"
#include "gx/base/scope_flag.h"
#include "gx/base/turn.h"
#include "gx/scene/node.h"

#include <uthash.h>

#include <unordered_map>
#include <vector>

namespace gx {

namespace {

// A target's actions by tag, kept beside its slots: the tag of each slot's action when indexed, each tag's first
// and last slot, and from each slot the next one with its tag, so neither a stop nor closing the emptied slots reads
// the other actions. Valid while no started action changed its tag.
struct TagIndex
{
    std::vector<int> tagOfSlot;
    std::vector<int64_t> nextOfSlot;
    std::unordered_map<int, std::pair<int64_t, int64_t>> ends;
    uint64_t tagChanges = 0;
};

void linkSlot(TagIndex& index, int64_t slot)
{
    index.nextOfSlot[static_cast<size_t>(slot)] = -1;
    const auto [ends, added] = index.ends.try_emplace(index.tagOfSlot[static_cast<size_t>(slot)], slot, slot);
    if (added)
        return;
    index.nextOfSlot[static_cast<size_t>(ends->second.second)] = slot;
    ends->second.second = slot;
}

// Links every slot again; the tags already listed keep their entries, so a relink after closing slots allocates
// nothing for them.
void relinkSlots(TagIndex& index)
{
    index.nextOfSlot.assign(index.tagOfSlot.size(), -1);
    for (auto& ends : index.ends)
        ends.second.first = -1;
    for (size_t slot = 0; slot < index.tagOfSlot.size(); ++slot) {
        const auto found = index.ends.find(index.tagOfSlot[slot]);
        if (found == index.ends.end() || found->second.first < 0) {
            const int64_t first = static_cast<int64_t>(slot);
            index.ends[index.tagOfSlot[slot]] = {first, first};
            continue;
        }
        index.nextOfSlot[static_cast<size_t>(found->second.second)] = static_cast<int64_t>(slot);
        found->second.second = static_cast<int64_t>(slot);
    }
    for (auto ends = index.ends.begin(); ends != index.ends.end();) {
        if (ends->second.first < 0)
            ends = index.ends.erase(ends);
        else
            ++ends;
    }
}

} // namespace

/**
 * One node's actions. Zero-filled from the memory pool; the uthash table (system allocator) is keyed by the node
 * pointer and iterates in order of creation. During the node's turn in update, actionIndex and currentAction
 * name the action being stepped; an action removed during its own step is marked (currentActionRemoved), so update
 * neither stops nor removes it again; the update's turn keeps it until the turn ends.
 * A removal by tag empties the action's slot instead of moving every later one (emptied counts them; they are
 * squeezed out once they are half the array), and finds the action through tagIndex, so stopping N actions one
 * tag at a time costs O(N) in all. Every other reader skips emptied (null) slots.
 */
struct ActionManager::TargetEntry
{
    gxArray* actions;
    Node* target;
    int64_t actionIndex;
    Action* currentAction;
    int64_t emptied;
    TagIndex* tagIndex;
    bool currentActionRemoved;
    bool paused;
    UT_hash_handle hh;
};

namespace {

constexpr int64_t kInitialCapacity = 4;

// A step reaching a script may call update again: the inner walk would step the action the outer one is in the
// middle of and drop the hold on it.
constexpr const char* kNestedUpdate = "ActionManager::update: called from inside its own update (an action or a "
                                      "callback it steps); an update runs to its end before the next starts";

Action* actionAt(const gxArray* actions, int64_t index)
{
    return static_cast<Action*>(actions->arr[index]);
}

// Templates over the entry, which is private to the manager.
template <class Entry>
void dropTagIndex(Entry* entry)
{
    delete entry->tagIndex;
    entry->tagIndex = nullptr;
}

// Closes the emptied slots, keeping the order; the index by tag moves its slots along.
template <class Entry>
void squeezeEmptied(Entry* entry)
{
    if (!entry->actions || entry->emptied == 0)
        return;
    TagIndex* index = entry->tagIndex;
    if (index && index->tagOfSlot.size() != static_cast<size_t>(entry->actions->num)) {
        dropTagIndex(entry);
        index = nullptr;
    }
    int64_t kept = 0;
    for (int64_t i = 0; i < entry->actions->num; ++i) {
        if (!entry->actions->arr[i])
            continue;
        if (index)
            index->tagOfSlot[static_cast<size_t>(kept)] = index->tagOfSlot[static_cast<size_t>(i)];
        entry->actions->arr[kept++] = entry->actions->arr[i];
    }
    entry->actions->num = kept;
    entry->emptied = 0;
    if (index) {
        index->tagOfSlot.resize(static_cast<size_t>(kept));
        relinkSlots(*index);
    }
}

template <class Entry>
int64_t liveActions(const Entry* entry)
{
    return entry->actions ? entry->actions->num - entry->emptied : 0;
}

// The slot of the first action with the tag whose original target is the target, or -1.
template <class Entry>
int64_t findSlotByTag(Entry* entry, int tag, const Node* target)
{
    const gxArray* actions = entry->actions;
    TagIndex* index = entry->tagIndex;
    if (!index || index->tagChanges != Action::runningTagChanges() ||
        index->tagOfSlot.size() != static_cast<size_t>(actions->num)) {
        dropTagIndex(entry);
        index = entry->tagIndex = new TagIndex();
        index->tagChanges = Action::runningTagChanges();
        index->tagOfSlot.resize(static_cast<size_t>(actions->num));
        for (int64_t i = 0; i < actions->num; ++i) {
            const Action* action = actionAt(actions, i);
            index->tagOfSlot[static_cast<size_t>(i)] = action ? action->getTag() : Action::INVALID_TAG;
        }
        relinkSlots(*index);
    }
    const auto ends = index->ends.find(tag);
    if (ends == index->ends.end())
        return -1;
    // Slots emptied at the front of the tag's run stay behind for good.
    int64_t slot = ends->second.first;
    while (slot >= 0 && !actionAt(actions, slot))
        slot = index->nextOfSlot[static_cast<size_t>(slot)];
    if (slot < 0) {
        index->ends.erase(ends);
        return -1;
    }
    ends->second.first = slot;
    for (; slot >= 0; slot = index->nextOfSlot[static_cast<size_t>(slot)]) {
        const Action* action = actionAt(actions, slot);
        if (action && action->getTag() == tag && action->getOriginalTarget() == target)
            return slot;
    }
    return -1;
}

} // namespace

ActionManager::ActionManager() = default;

ActionManager::~ActionManager()
{
    removeAllActions();
}

ActionManager::TargetEntry* ActionManager::findEntry(const Node* target) const
{
    TargetEntry* entry = nullptr;
    HASH_FIND_PTR(m_targets, &target, entry);
    return entry;
}

void ActionManager::deleteEntry(TargetEntry* entry)
{
    if (entry == m_nextTarget)
        m_nextTarget = static_cast<TargetEntry*>(entry->hh.next);
    // Out of the table first: destructors run by the releases below may call back with this node and must find
    // nothing; ~Node itself asks to remove its actions.
    HASH_DEL(m_targets, entry);
    dropTagIndex(entry);
    if (entry->actions)
        gxArrayFree(entry->actions);
    Node* target = entry->target;
    entry->target = nullptr;
    target->release();
    MemoryPool::free(entry);
}

void ActionManager::dropIfEmptied(TargetEntry* entry)
{
    if (liveActions(entry) > 0)
        return;
    if (entry == m_currentTarget)
        m_currentTargetSalvaged = true;
    else
        deleteEntry(entry);
}

void ActionManager::removeActionAtIndex(int64_t index, TargetEntry* entry)
{
    Action* action = actionAt(entry->actions, index);
    if (action == entry->currentAction)
        entry->currentActionRemoved = true;
    // Later slots move down: the index by tag no longer holds.
    dropTagIndex(entry);
    gxArrayRemoveObjectAtIndex(entry->actions, index, true);
    // The stepping loop must neither skip the action that moved into the place nor step one twice.
    if (entry->actionIndex >= index)
        --entry->actionIndex;
    dropIfEmptied(entry);
}

void ActionManager::addAction(Action* action, Node* target, bool paused)
{
    if (!action || !target)
        return;
    // An action steps one target: started on a second node it would leave the first node's entry stepping it
    // against a node that may be gone.
    Node* running = action->getOriginalTarget();
    if (running && running != target) {
        const TargetEntry* other = findEntry(running);
        if (other && other->actions && gxArrayContainsObject(other->actions, action)) {
            log("ActionManager::addAction: %s> already runs on another node; it is not added",
                action->description().c_str());
            return;
        }
    }
    TargetEntry* entry = findEntry(target);
    if (!entry) {
        entry = static_cast<TargetEntry*>(MemoryPool::callocate(1, sizeof(TargetEntry)));
        if (!entry)
            return;
        entry->paused = paused;
        target->retain();
        entry->target = target;
        HASH_ADD_PTR(m_targets, target, entry);
    }
    if (!entry->actions) {
        entry->actions = gxArrayNew(kInitialCapacity);
    } else if (entry->actions->num == entry->actions->max) {
        gxArrayDoubleCapacity(entry->actions);
    }
    if (!entry->actions || entry->actions->num == entry->actions->max) {
        log("ActionManager::addAction: out of memory; the action is not added");
        dropIfEmptied(entry);
        return;
    }
    gxArrayAppendObject(entry->actions, action);
    if (TagIndex* index = entry->tagIndex) {
        if (index->tagOfSlot.size() + 1 == static_cast<size_t>(entry->actions->num)) {
            index->tagOfSlot.push_back(action->getTag());
            index->nextOfSlot.push_back(-1);
            linkSlot(*index, entry->actions->num - 1);
        } else {
            dropTagIndex(entry);
        }
    }
    action->startWithTarget(target);
}

void ActionManager::removeAllActions()
{
    for (TargetEntry* entry = m_targets; entry;) {
        auto* next = static_cast<TargetEntry*>(entry->hh.next);
        removeAllActionsFromTarget(entry->target);
        entry = next;
    }
}

void ActionManager::removeAllActionsFromTarget(Node* target)
{
    if (!target)
        return;
    TargetEntry* entry = findEntry(target);
    if (!entry)
        return;
    if (entry->actions) {
        if (entry->currentAction && gxArrayContainsObject(entry->actions, entry->currentAction))
            entry->currentActionRemoved = true;
        // Every slot goes, so moving the rest is safe even in the middle of this entry's steps.
        dropTagIndex(entry);
        squeezeEmptied(entry);
        gxArrayRemoveAllObjects(entry->actions);
    }
    dropIfEmptied(entry);
}

void ActionManager::removeAction(Action* action)
{
    if (!action)
        return;
    TargetEntry* entry = findEntry(action->getOriginalTarget());
    if (!entry || !entry->actions)
        return;
    const int64_t index = gxArrayGetIndexOfObject(entry->actions, action);
    if (index >= 0)
        removeActionAtIndex(index, entry);
}

void ActionManager::removeActionByTag(int tag, Node* target)
{
    if (!target)
        return;
    TargetEntry* entry = findEntry(target);
    if (!entry || !entry->actions)
        return;
    const int64_t slot = findSlotByTag(entry, tag, target);
    if (slot < 0)
        return;
    Action* action = actionAt(entry->actions, slot);
    if (action == entry->currentAction)
        entry->currentActionRemoved = true;
    // Emptied before the release, so a destructor never sees the slot it is leaving.
    entry->actions->arr[slot] = nullptr;
    ++entry->emptied;
    action->release();
    // Not while the entry is stepped: its loop holds a slot position.
    if (entry->emptied * 2 > entry->actions->num && entry != m_currentTarget)
        squeezeEmptied(entry);
    dropIfEmptied(entry);
}

void ActionManager::removeAllActionsByTag(int tag, Node* target)
{
    if (!target)
        return;
    TargetEntry* entry = findEntry(target);
    if (!entry || !entry->actions)
        return;
    int64_t limit = entry->actions->num;
    for (int64_t i = 0; i < limit;) {
        Action* action = actionAt(entry->actions, i);
        if (action && action->getTag() == tag && action->getOriginalTarget() == target) {
            removeActionAtIndex(i, entry);
            --limit;
        } else {
            ++i;
        }
    }
}

void ActionManager::removeActionsByFlags(unsigned int flags, Node* target)
{
    if (flags == 0 || !target)
        return;
    TargetEntry* entry = findEntry(target);
    if (!entry || !entry->actions)
        return;
    int64_t limit = entry->actions->num;
    for (int64_t i = 0; i < limit;) {
        Action* action = actionAt(entry->actions, i);
        if (action && (action->getFlags() & flags) != 0 && action->getOriginalTarget() == target) {
            removeActionAtIndex(i, entry);
            --limit;
        } else {
            ++i;
        }
    }
}

Action* ActionManager::getActionByTag(int tag, const Node* target) const
{
    TargetEntry* entry = findEntry(target);
    if (!entry || !entry->actions)
        return nullptr;
    for (int64_t i = 0; i < entry->actions->num; ++i) {
        Action* action = actionAt(entry->actions, i);
        if (action && action->getTag() == tag)
            return action;
    }
    return nullptr;
}

ssize_t ActionManager::getNumberOfRunningActionsInTarget(const Node* target) const
{
    const TargetEntry* entry = findEntry(target);
    return entry ? static_cast<ssize_t>(liveActions(entry)) : 0;
}

ssize_t ActionManager::getNumberOfRunningActions() const
{
    ssize_t count = 0;
    for (const TargetEntry* entry = m_targets; entry; entry = static_cast<const TargetEntry*>(entry->hh.next)) {
        count += static_cast<ssize_t>(liveActions(entry));
    }
    return count;
}

unsigned int ActionManager::getNumberOfRunningActionsInTargetByTag(const Node* target, int tag) const
{
    const TargetEntry* entry = findEntry(target);
    if (!entry || !entry->actions)
        return 0;
    unsigned int count = 0;
    for (int64_t i = 0; i < entry->actions->num; ++i) {
        const Action* action = actionAt(entry->actions, i);
        if (action && action->getTag() == tag)
            ++count;
    }
    return count;
}

void ActionManager::pauseTarget(Node* target)
{
    if (TargetEntry* entry = findEntry(target))
        entry->paused = true;
}

void ActionManager::resumeTarget(Node* target)
{
    if (TargetEntry* entry = findEntry(target))
        entry->paused = false;
}

Vector<Node*> ActionManager::pauseAllRunningActions()
{
    Vector<Node*> paused;
    for (TargetEntry* entry = m_targets; entry; entry = static_cast<TargetEntry*>(entry->hh.next)) {
        if (!entry->paused) {
            entry->paused = true;
            paused.pushBack(entry->target);
        }
    }
    return paused;
}

void ActionManager::resumeTargets(const Vector<Node*>& targetsToResume)
{
    for (Node* node : targetsToResume)
        resumeTarget(node);
}

void ActionManager::update(float dt)
{
    const Turn turn;
    if (m_updating) {
        GX_ASSERT(false, kNestedUpdate);
        return;
    }
    const ScopeFlag updating(m_updating);
    for (TargetEntry* entry = m_targets; entry;) {
        m_currentTarget = entry;
        m_currentTargetSalvaged = false;
        if (!entry->paused) {
            // The count is read afresh on every pass: steps may add or remove actions of this entry.
            for (entry->actionIndex = 0; entry->actions && entry->actionIndex < entry->actions->num;
                 ++entry->actionIndex) {
                entry->currentAction = actionAt(entry->actions, entry->actionIndex);
                if (!entry->currentAction)
                    continue;
                entry->currentActionRemoved = false;
                entry->currentAction->step(dt);
                // Removed during its own step: the turn keeps it, and it is stopped and removed already.
                if (!entry->currentActionRemoved && entry->currentAction->isDone()) {
                    entry->currentAction->stop();
                    Action* finished = entry->currentAction;
                    // Cleared first, so the removal takes no extra reference.
                    entry->currentAction = nullptr;
                    removeAction(finished);
                }
                entry->currentAction = nullptr;
            }
        }
        // Slots its steps emptied by tag go here, where no loop holds a position.
        if (entry->actions && entry->emptied * 2 > entry->actions->num)
            squeezeEmptied(entry);
        // Read only now: the steps may have added entries or deleted other ones.
        m_nextTarget = static_cast<TargetEntry*>(entry->hh.next);
        if (m_currentTargetSalvaged && liveActions(entry) == 0)
            deleteEntry(entry);
        else if (entry->target->getReferenceCount() == 1)
            deleteEntry(entry);
        entry = m_nextTarget;
    }
    m_currentTarget = nullptr;
    m_nextTarget = nullptr;
}

} // namespace gx
