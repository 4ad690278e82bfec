#pragma once
// The first position of each name in one record list of a skeleton's data (bones, slots, skins, …), found in
// constant time: readers resolve every name a file gives through it, so a read costs what the file holds.

#include "gx/sinew/internal/memory.h"

#include <cstdint>

namespace sinew::detail {

/**
 * Open addressing over positions: a slot holds position + 1 (0: empty), and names are compared in the records
 * themselves. The hash is seeded once per process, so no file can choose names that share their slots.
 */
struct NameTable {
    int* slots = nullptr;
    uint32_t mask = 0;
};

uint32_t hashName(const char* name);
/** Room for count names (at most half full); false when out of memory. The old slots are freed. */
bool resetNameTable(NameTable& table, int count);
void freeNameTable(NameTable& table);

/** Files records[position] under its name unless an earlier position has that name: the first stays. */
template <class Record>
void addName(NameTable& table, Record* const* records, int position)
{
    const char* name = records[position] != nullptr ? records[position]->name : nullptr;
    if (table.slots == nullptr || name == nullptr)
        return;
    for (uint32_t at = hashName(name) & table.mask;; at = (at + 1) & table.mask) {
        const int filed = table.slots[at] - 1;
        if (filed < 0) {
            table.slots[at] = position + 1;
            return;
        }
        if (sameName(records[filed]->name, name))
            return;
    }
}

/** The first position of name among the filed records, else -1 (also for a null name). */
template <class Record>
int findName(const NameTable& table, Record* const* records, const char* name)
{
    if (table.slots == nullptr || name == nullptr)
        return -1;
    for (uint32_t at = hashName(name) & table.mask;; at = (at + 1) & table.mask) {
        const int filed = table.slots[at] - 1;
        if (filed < 0)
            return -1;
        if (sameName(records[filed]->name, name))
            return filed;
    }
}

/** Makes table index the count records, the first of each name; false when out of memory. */
template <class Record>
bool indexNames(NameTable& table, Record* const* records, int count)
{
    if (!resetNameTable(table, count))
        return false;
    for (int i = 0; i < count; ++i)
        addName(table, records, i);
    return true;
}

} // namespace sinew::detail

struct snSkeletonData;

/** A table for each record list of one skeleton data, filled by the reader as it reads. */
struct snSkeletonDataNames {
    sinew::detail::NameTable bones, slots, skins, events, animations, ikConstraints, transformConstraints,
        pathConstraints;
};

/** The data's tables, empty ones made on the first call; null when out of memory. */
snSkeletonDataNames* snSkeletonData_indexNames(snSkeletonData* self);
/** Frees the data's tables; its lookups scan again. */
void snSkeletonData_freeNames(snSkeletonData* self);
