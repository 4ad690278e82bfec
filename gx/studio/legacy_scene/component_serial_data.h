#pragma once
// studio::ComponentSerialData: what a scene reader hands a component's serialize, from a JSON or a binary file.

#include <rapidjson/fwd.h>

namespace studio {

class BinaryDocument;
struct BinaryNode;

/**
 * One component entry of a scene file; the reader fills the fields of its road and leaves the others null. On the
 * binary road the entry's children are read by position from binaryNode, never at or past binaryChildCount.
 */
struct ComponentSerialData
{
    /** The component entry object (JSON road). */
    const rapidjson::Value* jsonValue = nullptr;
    /** The entry's first child (binary road). */
    const BinaryNode* binaryNode = nullptr;
    /** The loader holding binaryNode (binary road). */
    const BinaryDocument* binaryLoader = nullptr;
    /** The entry's number of children (binary road). */
    int binaryChildCount = 0;
};

} // namespace studio
