#include "gx/sinew/atlas.h"

#include "gx/sinew/internal/memory.h"
#include "gx/sinew/internal/name_table.h"
#include "gx/base/log.h"

#include <climits>
#include <cstdint>
#include <cstring>

namespace {

snAtlasCallbacks s_callbacks = {nullptr, nullptr, nullptr};

// ---- Reading lines

/** A slice of the text; never zero-terminated. */
struct Span {
    const char* begin = nullptr;
    const char* end = nullptr;

    size_t length() const { return static_cast<size_t>(end - begin); }
    bool empty() const { return begin == end; }
};

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

Span trimmed(Span span)
{
    while (span.begin < span.end && isSpace(*span.begin))
        ++span.begin;
    while (span.end > span.begin && isSpace(span.end[-1]))
        --span.end;
    return span;
}

/** Up to 4 items: the fourth takes the rest of the line, commas included. */
struct Tuple {
    static constexpr int kMaxItems = 4;
    Span items[kMaxItems];
    int count = 0; // 0: there was no line, or it had no ':'
};

class LineReader
{
public:
    LineReader(const char* text, int length) : m_position(text), m_end(text + (length > 0 ? length : 0)) {}

    /** The next line, trimmed; false at the end of the text. */
    bool readLine(Span& outLine)
    {
        if (m_position == m_end)
            return false;
        const char* lineEnd = static_cast<const char*>(std::memchr(m_position, '\n', m_end - m_position));
        if (lineEnd == nullptr)
            lineEnd = m_end;
        outLine = trimmed(Span{m_position, lineEnd});
        m_position = lineEnd == m_end ? m_end : lineEnd + 1;
        ++m_lineNumber;
        return true;
    }

    /** What follows the first ':' of the next line, trimmed; false without a line or a ':'. */
    bool readValue(Span& outValue)
    {
        Span line;
        if (!readLine(line))
            return false;
        const char* colon = static_cast<const char*>(std::memchr(line.begin, ':', line.length()));
        if (colon == nullptr)
            return false;
        outValue = trimmed(Span{colon + 1, line.end});
        return true;
    }

    /** The next line's value split at ','; its count is 0 without a line or a ':'. */
    Tuple readTuple()
    {
        Tuple tuple;
        Span rest;
        if (!readValue(rest))
            return tuple;
        while (tuple.count < Tuple::kMaxItems - 1) {
            const char* comma = static_cast<const char*>(std::memchr(rest.begin, ',', rest.length()));
            if (comma == nullptr)
                break;
            tuple.items[tuple.count++] = trimmed(Span{rest.begin, comma});
            rest.begin = comma + 1;
        }
        tuple.items[tuple.count++] = trimmed(rest);
        return tuple;
    }

    int lineNumber() const { return m_lineNumber; }

private:
    const char* m_position;
    const char* m_end;
    int m_lineNumber = 0;
};

// ---- Values

/** A base-10 integer from the start of the item: optional sign, digits up to the first other character. */
int parseInt(Span item)
{
    const char* p = item.begin;
    bool negative = false;
    if (p < item.end && (*p == '-' || *p == '+')) {
        negative = *p == '-';
        ++p;
    }
    int64_t value = 0;
    for (; p < item.end && *p >= '0' && *p <= '9'; ++p) {
        // Saturate rather than overflow: sizes this large are nonsense, but must not be undefined behaviour.
        if (value < static_cast<int64_t>(INT_MAX) + 1)
            value = value * 10 + (*p - '0');
    }
    if (negative)
        value = -value;
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

/** True when the keyword starts with the value (so an empty value matches every keyword). */
bool keywordStartsWith(const char* keyword, Span value)
{
    return value.length() <= std::strlen(keyword) && std::memcmp(keyword, value.begin, value.length()) == 0;
}

/** The highest index whose name starts with the item; 0 when none does. */
int lookupName(const char* const (&names)[8], Span item)
{
    for (int i = 7; i >= 0; --i) {
        if (keywordStartsWith(names[i], item))
            return i;
    }
    return 0;
}

const char* const kFormatNames[8] = {"",       "Alpha",    "Intensity", "LuminanceAlpha",
                                     "RGB565", "RGBA4444", "RGB888",    "RGBA8888"};
const char* const kFilterNames[8] = {"",
                                     "Nearest",
                                     "Linear",
                                     "MipMap",
                                     "MipMapNearestNearest",
                                     "MipMapLinearNearest",
                                     "MipMapNearestLinear",
                                     "MipMapLinearLinear"};

bool equals(Span value, const char* text)
{
    return value.length() == std::strlen(text) && std::memcmp(value.begin, text, value.length()) == 0;
}

/** a / b in single precision, 0 when b is 0: a page whose size is unknown must not spread inf or NaN. */
float textureCoordinate(int64_t a, int b)
{
    return b != 0 ? static_cast<float>(a) / static_cast<float>(b) : 0.0f;
}

int* copyFour(const Tuple& tuple)
{
    int* values = sinew::detail::allocArray<int>(4);
    if (values != nullptr) {
        for (int i = 0; i < 4; ++i)
            values[i] = parseInt(tuple.items[i]);
    }
    return values;
}

// ---- Blocks

/** Where the page's image is: the directory, a '/' when it has no separator at its end, then the name. */
char* pagePath(const char* directory, const char* name)
{
    const size_t directoryLength = directory != nullptr ? std::strlen(directory) : 0;
    const size_t nameLength = name != nullptr ? std::strlen(name) : 0;
    const bool separated = directoryLength == 0 || directory[directoryLength - 1] == '/' ||
                           directory[directoryLength - 1] == '\\';
    const size_t length = directoryLength + (separated ? 0 : 1) + nameLength;
    auto* path = static_cast<char*>(_snMalloc(length + 1, __FILE__, __LINE__));
    if (path == nullptr)
        return nullptr;
    char* out = path;
    if (directoryLength > 0)
        std::memcpy(out, directory, directoryLength);
    out += directoryLength;
    if (!separated)
        *out++ = '/';
    if (nameLength > 0)
        std::memcpy(out, name, nameLength);
    out[nameLength] = '\0';
    return path;
}

/** Reads the lines after a page line; false when one is missing or has no ':'. */
bool readPageSettings(LineReader& reader, snAtlasPage* page)
{
    Tuple tuple = reader.readTuple();
    if (tuple.count == 2) {
        page->width = parseInt(tuple.items[0]);
        page->height = parseInt(tuple.items[1]);
        tuple = reader.readTuple();
    }
    if (tuple.count == 0)
        return false;
    page->format = static_cast<snAtlasFormat>(lookupName(kFormatNames, tuple.items[0]));

    tuple = reader.readTuple();
    if (tuple.count == 0)
        return false;
    page->minFilter = static_cast<snAtlasFilter>(lookupName(kFilterNames, tuple.items[0]));
    // A filter line with one item names no magnifying filter: the minifying one serves for both.
    page->magFilter = tuple.count > 1 ? static_cast<snAtlasFilter>(lookupName(kFilterNames, tuple.items[1]))
                                      : page->minFilter;

    Span repeat;
    if (!reader.readValue(repeat))
        return false;
    page->uWrap = SN_ATLAS_CLAMP_TO_EDGE;
    page->vWrap = SN_ATLAS_CLAMP_TO_EDGE;
    if (equals(repeat, "x")) {
        page->uWrap = SN_ATLAS_REPEAT;
    } else if (equals(repeat, "y")) {
        page->vWrap = SN_ATLAS_REPEAT;
    } else if (equals(repeat, "xy")) {
        page->uWrap = SN_ATLAS_REPEAT;
        page->vWrap = SN_ATLAS_REPEAT;
    }
    return true;
}

/** Reads the lines after a region line; false when one is missing or malformed. */
bool readRegion(LineReader& reader, snAtlasRegion* region)
{
    Span rotate;
    if (!reader.readValue(rotate))
        return false;
    region->rotate = keywordStartsWith("true", rotate) ? 1 : 0;

    Tuple tuple = reader.readTuple();
    if (tuple.count != 2)
        return false;
    region->x = parseInt(tuple.items[0]);
    region->y = parseInt(tuple.items[1]);

    tuple = reader.readTuple();
    if (tuple.count != 2)
        return false;
    region->width = parseInt(tuple.items[0]);
    region->height = parseInt(tuple.items[1]);

    const snAtlasPage* page = region->page;
    const int64_t x = region->x;
    const int64_t y = region->y;
    region->u = textureCoordinate(x, page->width);
    region->v = textureCoordinate(y, page->height);
    if (region->rotate) {
        region->u2 = textureCoordinate(x + region->height, page->width);
        region->v2 = textureCoordinate(y + region->width, page->height);
    } else {
        region->u2 = textureCoordinate(x + region->width, page->width);
        region->v2 = textureCoordinate(y + region->height, page->height);
    }

    tuple = reader.readTuple();
    if (tuple.count == 4) {
        region->splits = copyFour(tuple);
        tuple = reader.readTuple();
        if (tuple.count == 4) {
            region->pads = copyFour(tuple);
            tuple = reader.readTuple();
        }
    }
    if (tuple.count == 0)
        return false;
    region->originalWidth = parseInt(tuple.items[0]);
    region->originalHeight = tuple.count > 1 ? parseInt(tuple.items[1]) : 0;

    // An offset line must be there like every other; a missing second item counts as 0.
    tuple = reader.readTuple();
    if (tuple.count == 0)
        return false;
    region->offsetX = parseInt(tuple.items[0]);
    region->offsetY = tuple.count > 1 ? parseInt(tuple.items[1]) : 0;

    Span index;
    if (!reader.readValue(index))
        return false;
    region->index = parseInt(index);
    return true;
}

snAtlasPage* newPage(snAtlas* atlas, char* ownedName)
{
    auto* page = sinew::detail::allocZeroed<snAtlasPage>();
    if (page == nullptr) {
        _snFree(ownedName);
        return nullptr;
    }
    page->atlas = atlas;
    page->name = ownedName;
    return page;
}

/** Frees a page whose texture was never loaded. */
void freeUnloadedPage(snAtlasPage* page)
{
    if (page == nullptr)
        return;
    _snFree(page->name);
    _snFree(page);
}

snAtlas* failMalformed(snAtlas* atlas, const LineReader& reader)
{
    gx::log("snAtlas_create: malformed atlas text at line %d", reader.lineNumber());
    snAtlas_dispose(atlas);
    return nullptr;
}

} // namespace

void snAtlas_setCallbacks(const snAtlasCallbacks& callbacks)
{
    s_callbacks = callbacks;
}

snAtlasCallbacks snAtlas_getCallbacks()
{
    return s_callbacks;
}

snAtlasPage* snAtlasPage_create(snAtlas* atlas, const char* name)
{
    return newPage(atlas, sinew::detail::copyText(name));
}

void snAtlasPage_dispose(snAtlasPage* self)
{
    if (self == nullptr)
        return;
    if (s_callbacks.disposePageTexture != nullptr)
        s_callbacks.disposePageTexture(self);
    freeUnloadedPage(self);
}

/** Every skin attachment looks its region up: by name in one probe, not a scan of every region. */
struct snAtlasNames {
    snAtlasRegion** regions = nullptr; // file order
    sinew::detail::NameTable table;
};

namespace {

void freeNames(snAtlasNames* names)
{
    if (names == nullptr)
        return;
    sinew::detail::freeNameTable(names->table);
    _snFree(names->regions);
    _snFree(names);
}

/** The atlas's name index; without memory for it, none (lookups scan). */
void indexRegions(snAtlas* atlas)
{
    int count = 0;
    for (const snAtlasRegion* region = atlas->regions; region != nullptr; region = region->next)
        ++count;
    // Zeroed is its empty state.
    auto* names = sinew::detail::allocZeroed<snAtlasNames>();
    if (names == nullptr)
        return;
    names->regions = sinew::detail::allocArray<snAtlasRegion*>(count + 1);
    if (names->regions == nullptr) {
        freeNames(names);
        return;
    }
    int position = 0;
    for (snAtlasRegion* region = atlas->regions; region != nullptr; region = region->next)
        names->regions[position++] = region;
    if (!sinew::detail::indexNames(names->table, names->regions, count)) {
        freeNames(names);
        return;
    }
    atlas->names = names;
}

} // namespace

snAtlas* snAtlas_create(const char* text, int length, const char* directory, void* rendererObject)
{
    auto* atlas = sinew::detail::allocZeroed<snAtlas>();
    if (atlas == nullptr)
        return nullptr;
    atlas->rendererObject = rendererObject;
    if (text == nullptr)
        return atlas;

    LineReader reader(text, length);
    snAtlasPage** pageLink = &atlas->pages;
    snAtlasRegion** regionLink = &atlas->regions;
    snAtlasPage* page = nullptr;
    Span line;
    while (reader.readLine(line)) {
        if (line.empty()) {
            page = nullptr;
            continue;
        }
        if (page == nullptr) {
            snAtlasPage* loading = newPage(atlas, sinew::detail::copyText(line.begin, line.length()));
            if (loading == nullptr || !readPageSettings(reader, loading)) {
                // Not linked and not loaded yet: the dispose callback must not see it.
                freeUnloadedPage(loading);
                return failMalformed(atlas, reader);
            }
            if (s_callbacks.loadPageTexture != nullptr) {
                char* path = pagePath(directory, loading->name);
                s_callbacks.loadPageTexture(loading, path != nullptr ? path : "");
                _snFree(path);
            }
            *pageLink = loading;
            pageLink = &loading->next;
            page = loading;
            continue;
        }
        auto* region = sinew::detail::allocZeroed<snAtlasRegion>();
        if (region == nullptr)
            return failMalformed(atlas, reader);
        // Linked at once, so disposing the atlas frees it whatever line fails.
        *regionLink = region;
        regionLink = &region->next;
        region->name = sinew::detail::copyText(line.begin, line.length());
        region->page = page;
        if (!readRegion(reader, region))
            return failMalformed(atlas, reader);
    }
    indexRegions(atlas);
    return atlas;
}

snAtlas* snAtlas_createFromFile(const char* path, void* rendererObject)
{
    if (path == nullptr)
        return nullptr;
    // The folder is everything before the later of the last '/' and the last '\\' (the separator itself when it
    // is the first character); a bare name has the empty folder.
    const char* separator = nullptr;
    for (const char* p = path; *p != '\0'; ++p) {
        if (*p == '/' || *p == '\\')
            separator = p;
    }
    const size_t directoryLength =
        separator == nullptr ? 0 : (separator == path ? 1 : static_cast<size_t>(separator - path));
    char* directory = sinew::detail::copyText(path, directoryLength);

    int length = 0;
    char* data = s_callbacks.readFile != nullptr ? s_callbacks.readFile(path, &length) : nullptr;
    snAtlas* atlas = nullptr;
    if (data == nullptr)
        gx::log("snAtlas_createFromFile: cannot read %s", path);
    else if (directory != nullptr)
        atlas = snAtlas_create(data, length, directory, rendererObject);
    _snFree(data);
    _snFree(directory);
    return atlas;
}

snAtlasRegion* snAtlas_findRegion(const snAtlas* self, const char* name)
{
    if (self == nullptr || name == nullptr)
        return nullptr;
    if (snAtlasNames* names = self->names) {
        const int position = sinew::detail::findName(names->table, names->regions, name);
        if (position >= 0)
            return names->regions[position];
    } else {
        for (snAtlasRegion* region = self->regions; region != nullptr; region = region->next) {
            if (sinew::detail::sameName(region->name, name))
                return region;
        }
    }
    for (const snAtlasRegion* region = self->regions; region != nullptr; region = region->next)
        gx::log("%s", region->name != nullptr ? region->name : "");
    return nullptr;
}

void snAtlas_dispose(snAtlas* self)
{
    if (self == nullptr)
        return;
    snAtlasPage* page = self->pages;
    while (page != nullptr) {
        snAtlasPage* next = page->next;
        snAtlasPage_dispose(page);
        page = next;
    }
    snAtlasRegion* region = self->regions;
    while (region != nullptr) {
        snAtlasRegion* next = region->next;
        _snFree(region->name);
        _snFree(region->splits);
        _snFree(region->pads);
        _snFree(region);
        region = next;
    }
    freeNames(self->names);
    _snFree(self);
}
