#pragma once
// gx::Turn: one entry into the engine from outside it. Counted objects whose last reference goes during a turn, and
// blocks handed to freeAfterTurn, are destroyed when the outermost turn ends.

namespace gx {

/**
 * Marks a turn of the calling thread for its scope. Turns nest; only the end of the outermost one destroys what
 * waits, in order of release, until nothing waits (destructors that run then may release more). Outside any turn (a
 * worker thread, a test that opens none) a last release destroys at once. docs/ARCHITECTURE.md, "Object lifetime",
 * says where turns are opened.
 */
class Turn
{
public:
    Turn() { open(); }
    ~Turn() { close(); }
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;

    /** Opens a turn that is not a scope (the renderer's, from its first queued command to its flush); each open is
     *  matched by one close. */
    static void open();
    /** Closes the innermost turn; closing the outermost destroys what waits. */
    static void close();
    /** Whether the calling thread is inside a turn. */
    static bool isOpen();
    /** How many counted objects and blocks wait for the outermost turn's end on the calling thread. */
    static unsigned int waiting();

private:
    friend class Ref;
    // Queues an object whose last reference went; false outside any turn (the caller destroys it at once).
    static bool destroyAtEnd(class Ref* object);
    // Takes out an object destroyed while it waited (deleted outright rather than released).
    static void forget(class Ref* object);
    static void endOutermost();
};

/** Hands the block to `free` when the outermost turn ends, at once outside any turn; null is ignored. For blocks
 *  that queued work (a render command, a batch) may still read. */
void freeAfterTurn(void* block, void (*free)(void*));


} // namespace gx
