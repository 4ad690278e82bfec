#include "gx/base/turn.h"

#include "gx/base/ref.h"

#include <cxxabi.h>
#include <execinfo.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <typeinfo>
#include <utility>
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

// Work registered for the outermost end, keyed by owner and kind so that asking again replaces.
template <typename Run>
struct Work
{
    const void* owner;
    const void* kind;
    Run run;
    // Counts replacements: a repeated purge that answers it is done drops its entry only if nobody replaced it
    // while it ran.
    unsigned long serial = 0;
};
using EndWork = Work<std::function<void()>>;
using PurgeWork = Work<std::function<bool()>>;

struct TurnState
{
    unsigned int depth = 0;
    std::vector<Waiting> waiting;
    // The round being destroyed, where forget still finds its objects; kept for its capacity with the spare.
    std::vector<Waiting> walking;
    size_t walked = 0;
    std::vector<Waiting> spare;
    std::vector<EndWork> beforeEnd;
    std::vector<EndWork> running;
    std::vector<PurgeWork> afterDrain;
    // Objects the drain destroyed: the repeated purges run again only after a round that destroyed something.
    unsigned long destroyed = 0;
    bool checked = false;
    const char* teardown = nullptr;
};

thread_local TurnState t_turn;

[[noreturn]] void fail(const char* what, const char* detail)
{
    std::fprintf(stderr, "gx: object lifetime: %s%s%s\n", what, detail ? ": " : "", detail ? detail : "");
    void* frames[64];
    const int count = backtrace(frames, 64);
    backtrace_symbols_fd(frames, count, STDERR_FILENO);
    std::fflush(stderr);
    std::abort();
}

// A check that holds whether or not the release check is armed: a broken nesting is a fault anywhere.
void faultInNesting(const char* what)
{
    if (t_turn.checked)
        fail(what, nullptr);
    static thread_local bool said = false;
    if (!said) {
        said = true;
        std::fprintf(stderr, "gx: object lifetime: %s\n", what);
    }
}

template <typename Run>
void registerWork(std::vector<Work<Run>>& list, const void* owner, const void* kind, Run work)
{
    if (t_turn.depth == 0 || !work)
        return;
    for (Work<Run>& entry : list) {
        if (entry.owner == owner && entry.kind == kind) {
            entry.run = std::move(work);
            ++entry.serial;
            return;
        }
    }
    list.push_back({owner, kind, std::move(work)});
}

template <typename Run>
void forgetOwner(std::vector<Work<Run>>& list, const void* owner)
{
    for (Work<Run>& entry : list) {
        if (entry.owner == owner)
            entry.run = nullptr;
    }
}

// Runs every entry once, taking the list first: what the work registers meanwhile waits for the next call. The
// list keeps its capacity, so an entry that registers every frame does not allocate every frame.
bool runWork(std::vector<EndWork>& list, std::vector<EndWork>& running)
{
    if (list.empty())
        return false;
    running.swap(list);
    for (size_t i = 0; i < running.size(); ++i) {
        // A copy: the work may forget its own entry.
        if (std::function<void()> run = running[i].run)
            run();
    }
    running.clear();
    if (list.empty())
        list.swap(running);
    return true;
}

} // namespace

Turn::Turn() : m_depth(++t_turn.depth) {}

Turn::~Turn()
{
    if (t_turn.depth != m_depth) {
        faultInNesting(t_turn.depth < m_depth ? "a turn closed more often than it was opened"
                                               : "a turn ended while a turn opened inside it was still open");
        // Put right as far as it can be: the depth this turn found when it opened.
        t_turn.depth = m_depth;
    }
    if (m_depth == 1)
        endOutermost();
    t_turn.depth = m_depth - 1;
}

bool Turn::isOpen()
{
    return t_turn.depth != 0;
}

unsigned int Turn::waiting()
{
    return static_cast<unsigned int>(t_turn.waiting.size() + (t_turn.walking.size() - t_turn.walked));
}

void Turn::beforeEnd(const void* owner, const void* kind, std::function<void()> work)
{
    registerWork(t_turn.beforeEnd, owner, kind, std::move(work));
}

void Turn::repeatAfterDrain(const void* owner, const void* kind, std::function<bool()> purge)
{
    registerWork(t_turn.afterDrain, owner, kind, std::move(purge));
}

void Turn::forgetWork(const void* owner)
{
    forgetOwner(t_turn.beforeEnd, owner);
    forgetOwner(t_turn.running, owner);
    forgetOwner(t_turn.afterDrain, owner);
}

bool Turn::destroyAtEnd(Ref* object)
{
    if (t_turn.depth != 0) {
        t_turn.waiting.push_back({object, nullptr, nullptr});
        return true;
    }
    if (t_turn.checked && !t_turn.teardown) {
        int status = 0;
        char* name = abi::__cxa_demangle(typeid(*object).name(), nullptr, nullptr, &status);
        fail("the last release of an object happened outside any turn on a checked thread",
             status == 0 && name ? name : typeid(*object).name());
    }
    return false;
}

void Turn::forget(Ref* object)
{
    for (Waiting& entry : t_turn.waiting) {
        if (entry.object == object)
            entry.object = nullptr;
    }
    for (size_t i = t_turn.walked; i < t_turn.walking.size(); ++i) {
        if (t_turn.walking[i].object == object)
            t_turn.walking[i].object = nullptr;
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
    // The end is a turn of its own (the depth stays at 1): what the work, the destructors and the purges release
    // waits for the next round, and a script a destructor calls is not an outermost turn that could destroy anew.
    TurnState& t = t_turn;
    unsigned long destroyedAtLastPurge = t.destroyed;
    for (;;) {
        if (runWork(t.beforeEnd, t.running))
            continue;
        if (!t.waiting.empty()) {
            // A destructor that opens a turn nests inside this one; the round walks its own list.
            t.walking.swap(t.spare);
            t.walking.swap(t.waiting);
            t.walked = 0;
            while (t.walked < t.walking.size()) {
                const Waiting entry = t.walking[t.walked++];
                if (entry.object) {
                    if (Ref::destroyIfUnused(entry.object))
                        ++t.destroyed;
                } else if (entry.block) {
                    entry.free(entry.block);
                }
            }
            t.walking.clear();
            t.walked = 0;
            if (t.spare.capacity() < t.walking.capacity())
                t.spare.swap(t.walking);
            continue;
        }
        if (!t.afterDrain.empty() && t.destroyed != destroyedAtLastPurge) {
            destroyedAtLastPurge = t.destroyed;
            // Kept for the rounds to come while they may free more: a purge's own releases may leave more unused.
            // Walked by index: a purge asked again replaces its entry in place.
            for (size_t i = 0; i < t.afterDrain.size(); ++i) {
                // A copy: the purge may forget or replace its own entry.
                std::function<bool()> run = t.afterDrain[i].run;
                const unsigned long serial = t.afterDrain[i].serial;
                if (run && !run() && t.afterDrain[i].serial == serial)
                    t.afterDrain[i].run = nullptr;
            }
            continue;
        }
        break;
    }
    t.afterDrain.clear();
}

void Turn::checkReleases(bool on)
{
    t_turn.checked = on;
}

bool Turn::checkingReleases()
{
    return t_turn.checked;
}

void Turn::expectClosed(const char* entry)
{
    if (t_turn.depth != 0 && t_turn.checked)
        fail("an entry ended with a turn still open", entry);
}

Turn::Teardown::Teardown(const char* road) : m_outer(t_turn.teardown)
{
    t_turn.teardown = road ? road : "teardown";
}

Turn::Teardown::~Teardown()
{
    t_turn.teardown = m_outer;
}

} // namespace gx
