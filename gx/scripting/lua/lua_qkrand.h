#pragma once
// The script module "qkrand": Mersenne-Twister random numbers whose sequences are the same on every device for the
// same seed, a default generator per Lua state and numbered generator objects.

#include <cstdint>

struct lua_State;

namespace gx {

/** MT19937 with the seeding of the game's earlier builds (x = seed | 1, then x × 69069 per word), so recorded
 *  seeds replay. A generator that was never seeded seeds itself with 4357 at its first draw. */
class QkrandGenerator
{
public:
    /** Seeds the state; the next draw regenerates it. */
    void seed(uint32_t seed);
    /** The next tempered 32-bit output. */
    uint32_t next();

private:
    uint32_t regenerate();

    uint32_t m_state[625] = {};
    int m_cursor = 0;
    // Words still to hand out before the state is regenerated; -1 until the first seeding.
    int32_t m_left = -1;
};

} // namespace gx

/** Opens "qkrand" (global, package.loaded entry and table), with a fresh default generator for this state. 1. */
int luaopen_qkrand(lua_State* L);
