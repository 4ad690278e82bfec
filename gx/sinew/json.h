#pragma once
// Json: the sinew runtime's own small JSON parser, used only by the skeleton JSON reader.
//
// Lenient where exported skeletons need it (keys match without regard to ASCII case, text after the root value is
// ignored, a string may end at the end of the text) and strict about trailing commas. It never reads past the
// length it is given, and refuses nesting deeper than kJsonMaxDepth instead of recursing without bound.

#include <cstddef>

enum JsonType {
    Json_False,
    Json_True,
    Json_NULL,
    Json_Number,
    Json_String,
    Json_Array,
    Json_Object,
};

/** One node of a parsed tree; a node owns its children, its following siblings and its two texts. */
struct Json {
    Json* next;  // following sibling
    Json* child; // first child of an array or object
    int type;    // JsonType
    int size;    // children of an array or object
    char* valueString;
    int valueInt; // truncated towards zero (clamped to the int range); 1 for true
    float valueFloat;
    char* name; // the key of an object member
};

/** Arrays and objects nested deeper than this fail to parse. */
constexpr int kJsonMaxDepth = 512;

/** Parses a NUL-terminated text; null text or a parse failure gives null. */
Json* Json_create(const char* text);
/** Parses exactly length bytes of text (no terminator needed). */
Json* Json_createWithLength(const char* text, size_t length);
/** Where the last parse failed, or null after a successful one. */
const char* Json_getError();
/** How many bytes of the text lie from the failure position to its end (0 after a success). */
size_t Json_getErrorRemaining();
/** Frees the node, its children, its following siblings and their texts; null is ignored. */
void Json_dispose(Json* node);

/** The first child of object whose name equals key ignoring ASCII case, else null. */
Json* Json_getItem(Json* object, const char* key);
/** The child's text (null when it is not a string), or defaultValue when the key is absent. */
const char* Json_getString(Json* object, const char* key, const char* defaultValue);
/** The child's number (0 for other kinds), or defaultValue when the key is absent. */
float Json_getFloat(Json* object, const char* key, float defaultValue);
/** The child's integer (1 for true, 0 for other kinds), or defaultValue when the key is absent. */
int Json_getInt(Json* object, const char* key, int defaultValue);
