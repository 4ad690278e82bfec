#include "gx/sinew/internal/name_table.h"

#include <random>

namespace sinew::detail {

namespace {

uint64_t processSeed()
{
    static const uint64_t seed = [] {
        std::random_device device;
        return (static_cast<uint64_t>(device()) << 32) ^ device();
    }();
    return seed;
}

} // namespace

uint32_t hashName(const char* name)
{
    // FNV-1a from the seed, then a 64-bit finaliser so every bit of the state reaches the slot bits.
    uint64_t h = processSeed() ^ 0xcbf29ce484222325ull;
    for (const auto* c = reinterpret_cast<const unsigned char*>(name); *c != 0; ++c)
        h = (h ^ *c) * 0x100000001b3ull;
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ull;
    h ^= h >> 33;
    return static_cast<uint32_t>(h);
}

bool resetNameTable(NameTable& table, int count)
{
    freeNameTable(table);
    uint32_t size = 2;
    while (count > 0 && size < static_cast<uint32_t>(count) * 2u && size < (1u << 31))
        size *= 2;
    table.slots = allocZeroed<int>(static_cast<int>(size));
    if (table.slots == nullptr)
        return false;
    table.mask = size - 1;
    return true;
}

void freeNameTable(NameTable& table)
{
    _snFree(table.slots);
    table.slots = nullptr;
    table.mask = 0;
}

} // namespace sinew::detail
