#include "gx/base/turn.h"

#include "gx/base/ref.h"

#include <vector>

namespace gx {

namespace {

// What waits for the end of one thread's outermost turn: an object (block null) or a block with its free function.
struct Waiting
{
    Ref* object;
    void* block;
    void (*free)(void*);
};

struct TurnState
{
    unsigned int depth = 0;
    std::vector<Waiting> waiting;
    // The list the last end walked, kept for its capacity: a frame that drops many objects does not regrow it.
    std::vector<Waiting> spare;
};

thread_local TurnState t_turn;

} // namespace

void Turn::open()
{
    ++t_turn.depth;
}

void Turn::close()
{
    if (t_turn.depth == 0)
        return;
    if (--t_turn.depth == 0 && !t_turn.waiting.empty())
        endOutermost();
}

bool Turn::isOpen()
{
    return t_turn.depth != 0;
}

unsigned int Turn::waiting()
{
    return static_cast<unsigned int>(t_turn.waiting.size());
}

bool Turn::destroyAtEnd(Ref* object)
{
    if (t_turn.depth == 0)
        return false;
    t_turn.waiting.push_back({object, nullptr, nullptr});
    return true;
}

void Turn::forget(Ref* object)
{
    for (Waiting& entry : t_turn.waiting) {
        if (entry.object == object)
            entry.object = nullptr;
    }
}

void freeAfterTurn(void* block, void (*free)(void*))
{
    if (!block)
        return;
    if (t_turn.depth == 0)
        free(block);
    else
        t_turn.waiting.push_back({nullptr, block, free});
}

void Turn::endOutermost()
{
    // Destructors run outside any turn, as a release outside one would: what they release goes at once, in the
    // order it always did. A turn one of them opens and closes ends on its own list: the walked one is taken out.
    while (!t_turn.waiting.empty()) {
        std::vector<Waiting> walking;
        walking.swap(t_turn.spare);
        walking.swap(t_turn.waiting);
        for (const Waiting& entry : walking) {
            if (entry.object)
                Ref::destroyIfUnused(entry.object);
            else if (entry.block)
                entry.free(entry.block);
        }
        walking.clear();
        if (t_turn.spare.capacity() < walking.capacity())
            t_turn.spare.swap(walking);
    }
}

} // namespace gx
