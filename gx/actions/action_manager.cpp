#include "gx/actions/action_manager.h"

#include "gx/actions/action.h"
#include "gx/runtime/base/gx_array.h"
#include "gx/runtime/base/log.h"
#include "gx/runtime/base/memory_pool.h"
#include "gx/scene/node.h"

#include <uthash.h>

namespace gx {

/**
 * One node's actions. Zero-filled from the memory pool; the uthash table (system allocator) is keyed by the node
 * pointer and iterates in order of creation. During the node's turn in update, actionIndex and currentAction
 * name the action being stepped; an action removed during its own step gets one extra reference
 * (currentActionSalvaged) that update gives back after the step.
 */
struct ActionManager::TargetEntry
{
    gxArray* actions;
    Node* target;
    int64_t actionIndex;
    Action* currentAction;
    bool currentActionSalvaged;
    bool paused;
    UT_hash_handle hh;
};

namespace {

constexpr int64_t kInitialCapacity = 4;

Action* actionAt(const gxArray* actions, int64_t index)
{
    return static_cast<Action*>(actions->arr[index]);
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
    if (entry->actions)
        gxArrayFree(entry->actions);
    Node* target = entry->target;
    entry->target = nullptr;
    target->release();
    MemoryPool::free(entry);
}

void ActionManager::dropIfEmptied(TargetEntry* entry)
{
    if (entry->actions && entry->actions->num > 0)
        return;
    if (entry == m_currentTarget)
        m_currentTargetSalvaged = true;
    else
        deleteEntry(entry);
}

void ActionManager::removeActionAtIndex(int64_t index, TargetEntry* entry)
{
    Action* action = actionAt(entry->actions, index);
    if (action == entry->currentAction && !entry->currentActionSalvaged) {
        entry->currentAction->retain();
        entry->currentActionSalvaged = true;
    }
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
        if (entry->currentAction && !entry->currentActionSalvaged &&
            gxArrayContainsObject(entry->actions, entry->currentAction)) {
            entry->currentAction->retain();
            entry->currentActionSalvaged = true;
        }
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
    const int64_t limit = entry->actions->num;
    for (int64_t i = 0; i < limit; ++i) {
        Action* action = actionAt(entry->actions, i);
        if (action->getTag() == tag && action->getOriginalTarget() == target) {
            removeActionAtIndex(i, entry);
            break;
        }
    }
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
        if (action->getTag() == tag && action->getOriginalTarget() == target) {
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
        if ((action->getFlags() & flags) != 0 && action->getOriginalTarget() == target) {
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
        if (action->getTag() == tag)
            return action;
    }
    return nullptr;
}

ssize_t ActionManager::getNumberOfRunningActionsInTarget(const Node* target) const
{
    const TargetEntry* entry = findEntry(target);
    return entry && entry->actions ? static_cast<ssize_t>(entry->actions->num) : 0;
}

ssize_t ActionManager::getNumberOfRunningActions() const
{
    ssize_t count = 0;
    for (const TargetEntry* entry = m_targets; entry; entry = static_cast<const TargetEntry*>(entry->hh.next)) {
        if (entry->actions)
            count += static_cast<ssize_t>(entry->actions->num);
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
        if (actionAt(entry->actions, i)->getTag() == tag)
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
                entry->currentActionSalvaged = false;
                entry->currentAction->step(dt);
                if (entry->currentActionSalvaged) {
                    // Removed during its own step: give back the reference that kept it alive.
                    entry->currentAction->release();
                } else if (entry->currentAction->isDone()) {
                    entry->currentAction->stop();
                    Action* finished = entry->currentAction;
                    // Cleared first, so the removal takes no extra reference.
                    entry->currentAction = nullptr;
                    removeAction(finished);
                }
                entry->currentAction = nullptr;
            }
        }
        // Read only now: the steps may have added entries or deleted other ones.
        m_nextTarget = static_cast<TargetEntry*>(entry->hh.next);
        if (m_currentTargetSalvaged && (!entry->actions || entry->actions->num == 0))
            deleteEntry(entry);
        else if (entry->target->getReferenceCount() == 1)
            deleteEntry(entry);
        entry = m_nextTarget;
    }
    m_currentTarget = nullptr;
    m_nextTarget = nullptr;
}

} // namespace gx
