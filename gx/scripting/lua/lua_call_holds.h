#pragma once
// The references a bound call holds on the objects it read from its receiver and arguments.

#include <vector>

struct lua_State;

namespace gx {

class Ref;

/**
 * One bound call's holds: from the moment an entry reads an object until it returns, a later conversion (a
 * metamethod of the next argument, a table walk) or the engine call itself can run a script that lets the object
 * go. Every generated and hand-written entry opens one for its call; the object reads (luaBindingSelf,
 * luaval_to_object, the generated runtime's conversions) hold into the innermost open one. Closing it releases the
 * holds, on return and when a Lua error unwinds the entry. Main thread only, like every binding.
 */
class LuaCallHolds
{
public:
    // Every bound call opens one: the open and the close are inline, the holds cost a reference each.
    LuaCallHolds() : m_outer(s_innermost) { s_innermost = this; }
    ~LuaCallHolds()
    {
        // Closed before the releases: one may destroy an object whose teardown reaches scripts, whose entries open
        // calls of their own.
        s_innermost = m_outer;
        if (m_count != 0)
            releaseAll();
    }
    LuaCallHolds(const LuaCallHolds&) = delete;
    LuaCallHolds& operator=(const LuaCallHolds&) = delete;

    /** Holds the object until this call returns; nothing for null or for an object being destroyed. */
    void hold(Ref* object);
    /** Holds the object in the innermost open call; nothing outside every call. */
    static void holdInCall(Ref* object)
    {
        if (s_innermost)
            s_innermost->hold(object);
    }
    /** The holds of every open call on the object: references that are no owner's, which a script does not see. */
    static unsigned int heldInCalls(const Ref* object);

private:
    static constexpr int kInline = 4;

    void releaseAll();

    // The innermost open call. Bindings run on the main thread only.
    inline static LuaCallHolds* s_innermost = nullptr;

    LuaCallHolds* m_outer;
    int m_count = 0;
    Ref* m_inline[kInline];
    std::vector<Ref*> m_more;
};

/** Runs a hand-written entry with its call's holds open. */
template <int (*Entry)(lua_State*)>
int luaHeldCall(lua_State* L)
{
    LuaCallHolds holds;
    return Entry(L);
}

} // namespace gx
