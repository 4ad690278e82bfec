/*
 * Turns JSON text into a tree of linked nodes by recursive descent, then answers lookups by
 * scanning an object's children. One cursor carries the position, the end, the first failure and
 * the nesting depth through the parse functions, and a false result unwinds them all. Nodes are
 * hooked into the tree before they are filled, so a failed parse can be freed whole from the root.
 * The failure position is kept in two file-wide variables that the next parse overwrites.
 */
#include "gx/sinew/json.h"

#include "gx/sinew/internal/memory.h"
#include "gx/sinew/internal/text.h"

#include <cmath>
#include <cstring>

namespace {

// Points into the caller's text, not into a copy, so it can be read only while that text is alive.
const char* s_error = nullptr;
size_t s_errorRemaining = 0;

struct Cursor {
    const char* p;
    const char* end;
    const char* failure; // set once, at the first failure
    int depth;

    bool atEnd() const { return p >= end; }
    // Gives NUL at the end, so a test for a syntax character needs no bounds check of its own. A
    // real NUL byte in the text looks the same, which is why end tests use atEnd.
    char peek() const { return p < end ? *p : '\0'; }
    // The false result lets callers fail in one return statement. The innermost function reports
    // first, and its position survives the unwinding.
    bool fail(const char* at)
    {
        if (failure == nullptr)
            failure = at;
        return false;
    }
    void skipSpace()
    {
        // Every byte from 1 to 32 counts as space. NUL does not, so it stops the skipping and is
        // left to the caller.
        while (p < end && static_cast<unsigned char>(*p) >= 1 && static_cast<unsigned char>(*p) <= 32)
            ++p;
    }
};

Json* newNode()
{
    // The zero fill matters: null links and texts let Json_dispose free a node that was only
    // partly parsed.
    return sinew::detail::allocZeroed<Json>();
}

bool parseValue(Cursor& in, Json* node);

/** Up to four hexadecimal digits at the cursor; stops at the end of the text or a non-digit. */
unsigned readHex4(Cursor& in)
{
    unsigned value = 0;
    // A closing quote is not a hexadecimal digit, so a short escape cannot run past its string.
    for (int i = 0; i < 4 && !in.atEnd(); ++i) {
        const int digit = gx::hexDigitValue(*in.p);
        if (digit < 0)
            break;
        value = value * 16 + static_cast<unsigned>(digit);
        ++in.p;
    }
    return value;
}

// Writes one to four bytes, without a terminator, and returns the position after them. For example
// 0x20AC takes the three-byte branch and gives E2 82 AC.
char* writeUtf8(char* out, unsigned code)
{
    if (code < 0x80) {
        *out++ = static_cast<char>(code);
    } else if (code < 0x800) {
        *out++ = static_cast<char>(0xC0 | (code >> 6));
        *out++ = static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        *out++ = static_cast<char>(0xE0 | (code >> 12));
        *out++ = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (code & 0x3F));
    } else {
        *out++ = static_cast<char>(0xF0 | (code >> 18));
        *out++ = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        *out++ = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (code & 0x3F));
    }
    return out;
}

/** The escape after a backslash (the cursor is past it); writes what it stands for. */
char* readEscape(Cursor& in, char* out)
{
    if (in.atEnd())
        return out;
    const char c = *in.p++;
    switch (c) {
    case 'b': *out++ = '\b'; return out;
    case 'f': *out++ = '\f'; return out;
    case 'n': *out++ = '\n'; return out;
    case 'r': *out++ = '\r'; return out;
    case 't': *out++ = '\t'; return out;
    case 'u': break;
    default: *out++ = c; return out;
    }
    unsigned code = readHex4(in);
    // A zero would end the C string early, and a low surrogate without its high half stands for no
    // character, so both write nothing.
    if (code == 0 || (code >= 0xDC00 && code <= 0xDFFF))
        return out;
    if (code >= 0xD800 && code <= 0xDBFF) {
        if (in.end - in.p < 2 || in.p[0] != '\\' || in.p[1] != 'u')
            return out;
        in.p += 2;
        const unsigned low = readHex4(in);
        if (low < 0xDC00 || low > 0xDFFF)
            return out;
        // Each half carries ten bits: D83D and DE00 give 0x3D << 10 | 0x200 = 0xF600, plus 0x10000
        // is 0x1F600.
        code = 0x10000 + (((code & 0x3FF) << 10) | (low & 0x3FF));
    }
    return writeUtf8(out, code);
}

/** The string after the opening quote (the cursor is on it); the end of the text also ends it. */
char* parseString(Cursor& in)
{
    ++in.p;
    const char* start = in.p;
    const char* scan = start;
    while (scan < in.end && *scan != '"') {
        // Steps over the escaped character too, so that \" does not end the string.
        if (*scan == '\\' && scan + 1 < in.end)
            ++scan;
        ++scan;
    }
    // Escapes never grow: the raw span bounds the decoded bytes.
    auto* text = sinew::detail::allocArray<char>(static_cast<int>(scan - start) + 1);
    if (text == nullptr) {
        in.fail(start);
        return nullptr;
    }
    char* out = text;
    while (in.p < scan) {
        const char c = *in.p++;
        if (c == '\\')
            out = readEscape(in, out);
        else
            *out++ = c;
    }
    *out = '\0';
    in.p = scan < in.end ? scan + 1 : scan;
    return text;
}

// Gathers the digits in a double and scales at the end: -2.5e3 goes through 2, 2.5 and -2.5 to
// -2500. Missing digits count as zero, so a lone minus sign is accepted.
void parseNumber(Cursor& in, Json* node)
{
    double sign = 1;
    if (in.peek() == '-') {
        sign = -1;
        ++in.p;
    }
    double n = 0;
    while (!in.atEnd() && *in.p >= '0' && *in.p <= '9')
        n = n * 10 + (*in.p++ - '0');
    if (in.peek() == '.') {
        ++in.p;
        double fraction = 0;
        int digits = 0;
        while (!in.atEnd() && *in.p >= '0' && *in.p <= '9') {
            fraction = fraction * 10 + (*in.p++ - '0');
            ++digits;
        }
        n += fraction / std::pow(10.0, digits);
    }
    n *= sign;
    if (in.peek() == 'e' || in.peek() == 'E') {
        ++in.p;
        bool negative = false;
        if (in.peek() == '-' || in.peek() == '+')
            negative = *in.p++ == '-';
        int exponent = 0;
        while (!in.atEnd() && *in.p >= '0' && *in.p <= '9') {
            // The exponent stops growing at six digits, so it cannot overflow an int, yet it is
            // already far beyond the range of a double. Further digits are still consumed.
            if (exponent < 100000)
                exponent = exponent * 10 + (*in.p - '0');
            ++in.p;
        }
        n = negative ? n / std::pow(10.0, exponent) : n * std::pow(10.0, exponent);
    }
    node->type = Json_Number;
    node->valueFloat = static_cast<float>(n);
    // Converting an out-of-range double to int is undefined, so the limits are tested before the
    // cast. NaN can arise from 0e999, which is zero times infinity.
    if (n >= 2147483647.0)
        node->valueInt = 2147483647;
    else if (n <= -2147483648.0)
        node->valueInt = -2147483647 - 1;
    else if (std::isnan(n))
        node->valueInt = 0;
    else
        node->valueInt = static_cast<int>(n);
}

bool matchWord(Cursor& in, const char* word)
{
    const size_t length = std::strlen(word);
    // The length test comes first, so the comparison stays inside the text.
    if (static_cast<size_t>(in.end - in.p) < length || std::strncmp(in.p, word, length) != 0)
        return in.fail(in.p);
    in.p += length;
    return true;
}

/** Values separated by commas up to close; members take a key and a colon first. */
bool parseChildren(Cursor& in, Json* node, char close, bool members)
{
    // The limit bounds the stack use of the parser and of Json_dispose alike. Failure paths leave
    // the depth raised, since they end the whole parse.
    if (++in.depth > kJsonMaxDepth)
        return in.fail(in.p);
    ++in.p;
    in.skipSpace();
    // Only here may the closing bracket come without a value before it. After a comma the loop
    // demands another child, so [1,] fails.
    if (in.peek() == close) {
        ++in.p;
        --in.depth;
        return true;
    }
    Json* last = nullptr;
    for (;;) {
        Json* child = newNode();
        if (child == nullptr)
            return in.fail(in.p);
        // Linked before its name and value are parsed, so that freeing the root also reaches a
        // child that fails halfway.
        if (last == nullptr)
            node->child = child;
        else
            last->next = child;
        last = child;
        ++node->size;
        in.skipSpace();
        if (members) {
            if (in.peek() != '"')
                return in.fail(in.p);
            child->name = parseString(in);
            if (child->name == nullptr)
                return false;
            in.skipSpace();
            if (in.peek() != ':')
                return in.fail(in.p);
            ++in.p;
            in.skipSpace();
        }
        if (!parseValue(in, child))
            return false;
        in.skipSpace();
        if (in.peek() == ',') {
            ++in.p;
            continue;
        }
        if (in.peek() == close) {
            ++in.p;
            --in.depth;
            return true;
        }
        return in.fail(in.p);
    }
}

// The first byte alone decides the kind. The cursor must already be past any white space, and it
// ends just after the value.
bool parseValue(Cursor& in, Json* node)
{
    if (in.atEnd())
        return in.fail(in.p);
    const char c = *in.p;
    switch (c) {
    case 'n':
        node->type = Json_NULL;
        return matchWord(in, "null");
    case 'f':
        node->type = Json_False;
        return matchWord(in, "false");
    case 't':
        node->type = Json_True;
        node->valueInt = 1;
        return matchWord(in, "true");
    case '"':
        node->type = Json_String;
        node->valueString = parseString(in);
        return node->valueString != nullptr;
    case '[':
        node->type = Json_Array;
        return parseChildren(in, node, ']', false);
    case '{':
        node->type = Json_Object;
        return parseChildren(in, node, '}', true);
    default:
        if (c == '-' || (c >= '0' && c <= '9')) {
            parseNumber(in, node);
            return true;
        }
        return in.fail(in.p);
    }
}

} // namespace

Json* Json_create(const char* text)
{
    if (text == nullptr)
        return nullptr;
    return Json_createWithLength(text, std::strlen(text));
}

Json* Json_createWithLength(const char* text, size_t length)
{
    s_error = nullptr;
    s_errorRemaining = 0;
    if (text == nullptr)
        return nullptr;
    Cursor in{text, text + length, nullptr, 0};
    Json* root = newNode();
    if (root == nullptr)
        return nullptr;
    in.skipSpace();
    if (!parseValue(in, root)) {
        // The failure position lies in the text, not in the tree, so it stays valid after the tree
        // is freed.
        Json_dispose(root);
        s_error = in.failure != nullptr ? in.failure : in.p;
        s_errorRemaining = static_cast<size_t>(in.end - s_error);
        return nullptr;
    }
    return root;
}

const char* Json_getError()
{
    return s_error;
}

size_t Json_getErrorRemaining()
{
    return s_errorRemaining;
}

void Json_dispose(Json* node)
{
    // Siblings by iteration, children by recursion: the depth is bounded by the parser's limit.
    while (node != nullptr) {
        // Read now, because the node is gone by the end of the pass.
        Json* next = node->next;
        Json_dispose(node->child);
        _snFree(node->valueString);
        _snFree(node->name);
        _snFree(node);
        node = next;
    }
}

Json* Json_getItem(Json* object, const char* key)
{
    if (object == nullptr || key == nullptr)
        return nullptr;
    for (Json* child = object->child; child != nullptr; child = child->next) {
        // Array elements have no name and never match. With duplicate keys, the first one in the
        // text wins.
        if (child->name != nullptr && sinew::detail::sameIgnoringCase(child->name, key))
            return child;
    }
    return nullptr;
}

const char* Json_getString(Json* object, const char* key, const char* defaultValue)
{
    Json* item = Json_getItem(object, key);
    if (item == nullptr)
        return defaultValue;
    // The default stands in only for an absent key, not for a value of another kind.
    return item->type == Json_String ? item->valueString : nullptr;
}

float Json_getFloat(Json* object, const char* key, float defaultValue)
{
    Json* item = Json_getItem(object, key);
    if (item == nullptr)
        return defaultValue;
    // A member "x": "5" gives 0 here, even with a default of 1. True also gives 0, unlike in
    // Json_getInt.
    return item->type == Json_Number ? item->valueFloat : 0.0f;
}

int Json_getInt(Json* object, const char* key, int defaultValue)
{
    Json* item = Json_getItem(object, key);
    if (item == nullptr)
        return defaultValue;
    // True passes because the parser stores 1 in its valueInt; false and null end up as 0.
    return item->type == Json_Number || item->type == Json_True ? item->valueInt : 0;
}
