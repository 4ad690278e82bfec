#pragma once
// gx::Turn: one entry into the engine from outside it. Counted objects whose last reference goes during a turn, and
// blocks handed to freeAfterTurn, are destroyed when the outermost turn ends.

#include <functional>

namespace gx {

/**
 * Marks a turn of the calling thread for its scope. Turns nest; the end of the outermost one is itself a turn: it
 * runs the work registered to finish the entry (beforeEnd), then destroys what waits in rounds until nothing waits
 * (what destructors release meanwhile waits for the next round), then repeats the purges asked during the turn
 * (repeatAfterDrain) after each round that destroyed something, until each is done. Outside any turn (a worker
 * thread, a test that opens none) a last release destroys at once. docs/ARCHITECTURE.md, "Object lifetime", says
 * where turns are opened.
 */
class Turn
{
public:
    Turn();
    ~Turn();
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;

    /** Whether the calling thread is inside a turn. */
    static bool isOpen();
    /** How many counted objects and blocks wait for the outermost turn's end on the calling thread. */
    static unsigned int waiting();

    /** Runs `work` once when the outermost turn of the calling thread ends, inside it and before what waits is
     *  destroyed: work that must be done before the entry returns (the renderer draws what was queued after its
     *  flush). Registered again under the same owner and kind before then, it replaces the earlier work. Outside
     *  any turn it does nothing. */
    static void beforeEnd(const void* owner, const void* kind, std::function<void()> work);
    /** Runs `purge` again after the outermost turn's end destroyed what waited, and again after each later round
     *  that destroyed something, until it answers false (it can free nothing more): an "unused" purge asked during a
     *  turn also frees what the turn's own releases leave unused. Same owner and kind replace; outside any turn it
     *  does nothing. */
    static void repeatAfterDrain(const void* owner, const void* kind, std::function<bool()> purge);
    /** Drops the work an owner registered (it is going). */
    static void forgetWork(const void* owner);

    /** Arms, on the calling thread, the check that every counted object's last release happens in a turn, outside
     *  the teardown roads: a last release outside any turn, a turn closed out of order and an entry that ends with a
     *  turn still open then stop the process with a report. Off by default; the client built with sanitizers and
     *  the tests that ask turn it on. */
    static void checkReleases(bool on);
    /** Whether the check is armed on the calling thread. */
    static bool checkingReleases();
    /** Called when an entry from outside (a main-loop pass, a platform event) has returned: no turn may still be
     *  open on the calling thread. `entry` names it in the report. */
    static void expectClosed(const char* entry);

    /**
     * A road that tears the engine down outside any turn, each object going as it is let go while the services its
     * destructor reaches still stand: a director purge or restart, the client's end. The check lets its releases
     * pass; `road` names it.
     */
    class Teardown
    {
    public:
        explicit Teardown(const char* road);
        ~Teardown();
        Teardown(const Teardown&) = delete;
        Teardown& operator=(const Teardown&) = delete;

    private:
        const char* m_outer;
    };

private:
    friend class Ref;
    // Lists an object whose last reference went; false outside any turn (the caller destroys it at once).
    static bool destroyAtEnd(class Ref* object);
    // Takes out an object destroyed while it waited (deleted outright rather than released).
    static void forget(class Ref* object);
    static void endOutermost();

    unsigned int m_depth;
};

/** Hands the block to `free` when the outermost turn ends, at once outside any turn; null is ignored. For blocks
 *  that queued work (a render command, a batch) may still read. */
void freeAfterTurn(void* block, void (*free)(void*));

} // namespace gx
