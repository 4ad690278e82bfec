#include "gx/scripting/lua/lua_qkrand.h"

#include <lua.hpp>

#include <cmath>
#include <cstdint>
#include <memory>
#include <unordered_map>

namespace gx {

namespace {

constexpr int kWords = 624;
constexpr int kShift = 397;
constexpr uint32_t kUpperBit = 0x80000000u;
constexpr uint32_t kLowerBits = 0x7FFFFFFFu;
constexpr uint32_t kMatrix = 0x9908B0DFu;
constexpr uint32_t kDefaultSeed = 4357u;

uint32_t temper(uint32_t y)
{
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    return y ^ (y >> 18);
}

uint32_t twist(uint32_t word, uint32_t nextWord, uint32_t far)
{
    const uint32_t y = (word & kUpperBit) | (nextWord & kLowerBits);
    return far ^ (y >> 1) ^ ((nextWord & 1u) ? kMatrix : 0u);
}

// A generator of the module with its draw count.
struct Generator
{
    QkrandGenerator mersenne;
    uint32_t count = 0;
};

// Default generators by the address of the state that opened the module; objects by id. Two maps, so no script
// id can name (or delete) a state's default generator. Main thread only, like every script call.
std::unordered_map<const void*, std::unique_ptr<Generator>>& defaultGenerators()
{
    static auto* s_generators = new std::unordered_map<const void*, std::unique_ptr<Generator>>();
    return *s_generators;
}

std::unordered_map<int64_t, std::unique_ptr<Generator>>& objectGenerators()
{
    static auto* s_generators = new std::unordered_map<int64_t, std::unique_ptr<Generator>>();
    return *s_generators;
}

int64_t s_nextObjectId = 1;

// Arguments never raise: numbers and numeric texts count, anything else is 0.
double numberArg(lua_State* L, int index)
{
    return lua_isnumber(L, index) ? lua_tonumber(L, index) : 0.0;
}

// Truncated toward zero, saturated; NaN is 0.
int64_t integerArg(lua_State* L, int index)
{
    const double number = numberArg(L, index);
    if (std::isnan(number))
        return 0;
    if (number >= 9223372036854775807.0)
        return INT64_MAX;
    if (number <= -9223372036854775808.0)
        return INT64_MIN;
    return static_cast<int64_t>(number);
}

uint32_t seedArg(lua_State* L, int index)
{
    const double number = numberArg(L, index);
    if (std::isnan(number) || number <= 0.0)
        return 0;
    if (number >= 4294967296.0)
        return 0xFFFFFFFFu;
    return static_cast<uint32_t>(number);
}

// The state's default generator, named by the upvalue the opening stored: coroutines of the state share it.
Generator* defaultGenerator(lua_State* L)
{
    const auto found = defaultGenerators().find(lua_touserdata(L, lua_upvalueindex(1)));
    return found == defaultGenerators().end() ? nullptr : found->second.get();
}

Generator* objectGenerator(lua_State* L, int index)
{
    const auto found = objectGenerators().find(integerArg(L, index));
    return found == objectGenerators().end() ? nullptr : found->second.get();
}

uint32_t draw(Generator& generator)
{
    ++generator.count;
    return generator.mersenne.next();
}

// The forms of random by the number of arguments from `first` on: a real, 1..m, or a..b.
int pushDraw(lua_State* L, Generator& generator, int first)
{
    const int arguments = lua_gettop(L) - first + 1;
    if (arguments <= 0) {
        lua_pushnumber(L, draw(generator) / 4294967296.0);
        return 1;
    }
    if (arguments == 1) {
        const uint32_t m = static_cast<uint32_t>(integerArg(L, first));
        const uint32_t r = draw(generator);
        lua_pushnumber(L, static_cast<uint32_t>((m == 0 ? r : r % m) + 1u));
        return 1;
    }
    const uint32_t a = static_cast<uint32_t>(integerArg(L, first));
    const uint32_t b = static_cast<uint32_t>(integerArg(L, first + 1));
    const uint32_t d = b - a + 1u;
    const uint32_t r = draw(generator);
    lua_pushinteger(L, static_cast<int32_t>(a + (d == 0 ? r : r % d)));
    return 1;
}

void seedGenerator(Generator& generator, uint32_t seed)
{
    generator.count = 0;
    generator.mersenne.seed(seed);
}

int randomseed(lua_State* L)
{
    if (Generator* generator = defaultGenerator(L))
        seedGenerator(*generator, seedArg(L, 1));
    return 0;
}

int randomDraw(lua_State* L)
{
    Generator* generator = defaultGenerator(L);
    return generator ? pushDraw(L, *generator, 1) : 0;
}

int randomcount(lua_State* L)
{
    Generator* generator = defaultGenerator(L);
    if (!generator)
        return 0;
    lua_pushinteger(L, static_cast<int32_t>(generator->count));
    return 1;
}

int objNew(lua_State* L)
{
    auto& objects = objectGenerators();
    int64_t id = s_nextObjectId++;
    while (objects.count(id)) {
        id = s_nextObjectId++;
        if (s_nextObjectId == 2147483647)
            s_nextObjectId = 1;
    }
    objects[id] = std::make_unique<Generator>();
    lua_pushinteger(L, static_cast<lua_Integer>(id));
    return 1;
}

int objDelete(lua_State* L)
{
    objectGenerators().erase(integerArg(L, 1));
    return 0;
}

int objRandomseed(lua_State* L)
{
    if (Generator* generator = objectGenerator(L, 1))
        seedGenerator(*generator, seedArg(L, 2));
    return 0;
}

int objRandom(lua_State* L)
{
    Generator* generator = objectGenerator(L, 1);
    return generator ? pushDraw(L, *generator, 2) : 0;
}

int objRandomcount(lua_State* L)
{
    Generator* generator = objectGenerator(L, 1);
    if (!generator)
        return 0;
    lua_pushinteger(L, static_cast<int32_t>(generator->count));
    return 1;
}

constexpr luaL_Reg kQkrandFunctions[] = {
    {"randomseed", randomseed},
    {"random", randomDraw},
    {"randomcount", randomcount},
    {"obj_new", objNew},
    {"obj_delete", objDelete},
    {"obj_randomseed", objRandomseed},
    {"obj_random", objRandom},
    {"obj_randomcount", objRandomcount},
    {nullptr, nullptr},
};

} // namespace

void QkrandGenerator::seed(uint32_t seed)
{
    uint32_t x = seed | 1u;
    m_state[0] = x;
    for (int i = 1; i < kWords; ++i) {
        x *= 69069u;
        m_state[i] = x;
    }
    m_left = 0;
}

uint32_t QkrandGenerator::next()
{
    if (--m_left < 0)
        return regenerate();
    return temper(m_state[m_cursor++]);
}

uint32_t QkrandGenerator::regenerate()
{
    if (m_left < -1)
        seed(kDefaultSeed);
    m_left = kWords - 1;
    m_cursor = 1;
    uint32_t* s = m_state;
    int k = 0;
    for (; k < kWords - kShift; ++k)
        s[k] = twist(s[k], s[k + 1], s[k + kShift]);
    for (; k < kWords - 1; ++k)
        s[k] = twist(s[k], s[k + 1], s[k + kShift - kWords]);
    // The last word pairs with the first one, already renewed above.
    s[k] = twist(s[k], s[0], s[kShift - 1]);
    return temper(s[0]);
}

} // namespace gx

int luaopen_qkrand(lua_State* L)
{
    // The opening state names the default generator; each function carries it as an upvalue.
    lua_pushlightuserdata(L, L);                        // stack: key
    luaL_openlib(L, "qkrand", gx::kQkrandFunctions, 1);        // stack: qkrand
    lua_pushliteral(L, "LuaRandom 2.0");                // stack: qkrand, version
    lua_setfield(L, -2, "_VERSION");
    lua_pushliteral(L, "Copyright (C) the gx developers");
    lua_setfield(L, -2, "_COPYRIGHT");
    lua_pushliteral(L, "the gx developers");
    lua_setfield(L, -2, "_AUTHORS");
    gx::defaultGenerators()[L] = std::make_unique<gx::Generator>();
    return 1;
}
