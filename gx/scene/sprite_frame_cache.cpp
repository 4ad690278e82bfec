/*
 * Turns sprite sheets, property lists that describe rectangles of one texture, into named
 * SpriteFrame objects and looks them up by name or alias. A load reads the sheet into a ValueMap,
 * gets the texture, builds the frames with the helpers of the unnamed namespace and files them
 * through insertFrame. m_spriteFrames holds the frames, while m_framesOfSheet and m_sheetOfFrame
 * index them in both directions, so insertFrame, eraseFrame and forgetSheet must keep these in
 * step. m_sheetComplete decides whether a load by path alone reads the file again. Loads and
 * lookups also report frames to m_purges, so that a purge asked for earlier leaves them alone.
 */
#include "gx/scene/sprite_frame_cache.h"

#include "gx/files/file_utils.h"
#include "gx/files/path_check.h"
#include "gx/files/unusable_file_report.h"
#include "gx/renderer/image.h"
#include "gx/renderer/nine_patch_image_parser.h"
#include "gx/renderer/texture_2d.h"
#include "gx/renderer/texture_cache.h"
#include "gx/renderer/vertex_types.h"
#include "gx/base/log.h"
#include "gx/base/turn.h"
#include "gx/base/utils.h"
#include "gx/director/director.h"
#include "gx/scene/polygon_info.h"
#include "gx/scene/sprite_frame.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <unordered_map>
#include <vector>

namespace gx {

namespace {

SpriteFrameCache* s_sharedSpriteFrameCache = nullptr;

using PixelFormat = Texture2D::PixelFormat;

// ---- Section: text forms of sheets

// "{a,b}": exactly one brace pair holding two non-empty parts.
bool splitPair(const std::string& text, float* outA, float* outB)
{
    // The outputs are written only on success. A second brace of either kind fails the test, so
    // the nested text "{{1,2},{3,4}}" is refused here and has to go through rectFromString.
    const size_t open = text.find('{');
    const size_t close = text.find('}');
    if (open == std::string::npos || close == std::string::npos || close < open ||
        text.find('{', open + 1) != std::string::npos || text.find('}', close + 1) != std::string::npos)
        return false;
    // For "{12,-5}" open is 0 and close is 6, so inner is the five characters "12,-5".
    const std::string inner = text.substr(open + 1, close - open - 1);
    const size_t comma = inner.find(',');
    if (comma == std::string::npos || inner.find(',', comma + 1) != std::string::npos)
        return false;
    const std::string first = inner.substr(0, comma);
    const std::string second = inner.substr(comma + 1);
    // Only emptiness is checked: "{,4}" fails, but text that is not a number goes on to atof.
    if (first.empty() || second.empty())
        return false;
    *outA = static_cast<float>(utils::atof(first.c_str()));
    *outB = static_cast<float>(utils::atof(second.c_str()));
    return true;
}

// Malformed text gives the zero point, so a caller cannot tell it from a genuine "{0,0}"; where
// that matters, the key has to be tested first.
Vec2 pointFromString(const std::string& text)
{
    float x = 0.0f;
    float y = 0.0f;
    return splitPair(text, &x, &y) ? Vec2(x, y) : Vec2::ZERO;
}

Size sizeFromString(const std::string& text)
{
    float w = 0.0f;
    float h = 0.0f;
    return splitPair(text, &w, &h) ? Size(w, h) : Size::ZERO;
}

// "{{x,y},{w,h}}".
Rect rectFromString(const std::string& text)
{
    const size_t open = text.find('{');
    // Searching from the end finds the outer closing brace. In "{{2,3},{40,50}}" open is 0 and
    // close is 14, which leaves "{2,3},{40,50}" as inner.
    const size_t close = text.rfind('}');
    if (open == std::string::npos || close == std::string::npos || close <= open)
        return Rect::ZERO;
    const std::string inner = text.substr(open + 1, close - open - 1);
    const size_t pointEnd = inner.find('}');
    // The size test comes before the index, so a text that ends at the first pair is refused and
    // not read past. In the example pointEnd is 4, the comma sits at 5 and the second pair starts
    // at 6.
    if (pointEnd == std::string::npos || pointEnd + 1 >= inner.size() || inner[pointEnd + 1] != ',')
        return Rect::ZERO;
    float x = 0.0f;
    float y = 0.0f;
    float w = 0.0f;
    float h = 0.0f;
    if (!splitPair(inner.substr(0, pointEnd + 1), &x, &y) || !splitPair(inner.substr(pointEnd + 2), &w, &h))
        return Rect::ZERO;
    return Rect(x, y, w, h);
}

// Decimal integers separated by single spaces; n spaces give n + 1 entries, an empty entry is 0.
std::vector<long> integerList(const std::string& text)
{
    // The result is never empty: empty text gives the single entry 0, and "1  2" with two spaces
    // gives 1, 0, 2. buildPolygon relies on this, because one entry is neither a whole x y pair
    // nor a whole triangle and so fails its checks.
    std::vector<long> values;
    size_t start = 0;
    while (true) {
        const size_t space = text.find(' ', start);
        const std::string entry = text.substr(start, space == std::string::npos ? std::string::npos : space - start);
        // strtol stops at the first character that is no digit and clamps values too big for a
        // long, so bad entries pass here and have to be caught by range checks in the caller.
        values.push_back(std::strtol(entry.c_str(), nullptr, 10));
        if (space == std::string::npos)
            break;
        start = space + 1;
    }
    return values;
}

std::string stringOf(const ValueMap& map, const char* key)
{
    return valueAt(map, key).asString();
}

// Built once: sheets name the pixel format of their texture.
bool pixelFormatNamed(const std::string& name, PixelFormat* out)
{
    // Several spellings share a format, such as "RGBA5551" with "RGB5A1" and "ALPHA" with "A8".
    // The match is exact and case-sensitive; for any other name the texture is loaded with the
    // default format in force.
    static const std::unordered_map<std::string, PixelFormat> kFormats = {
        {"RGBA8888", PixelFormat::RGBA8888}, {"RGBA4444", PixelFormat::RGBA4444}, {"RGB5A1", PixelFormat::RGB5A1},
        {"RGBA5551", PixelFormat::RGB5A1},   {"RGB565", PixelFormat::RGB565},     {"A8", PixelFormat::A8},
        {"ALPHA", PixelFormat::A8},          {"I8", PixelFormat::I8},             {"AI88", PixelFormat::AI88},
        {"ALPHA_INTENSITY", PixelFormat::AI88}, {"RGB888", PixelFormat::RGB888},
    };
    const auto found = kFormats.find(name);
    if (found == kFormats.end())
        return false;
    *out = found->second;
    return true;
}

// ---- Section: frames of the four formats

struct SheetInfo
{
    // A sheet without "metadata" keeps these defaults, so it is read as format 0 with a zero
    // texture size.
    int format = 0;
    // Needed only as the divisor for polygon texture coordinates; plain frames work without it.
    Size textureSize;
};

// Format and texture size from "metadata"; false (logged) for a format gx does not read.
bool readSheetInfo(const ValueMap& dictionary, const std::string& plist, SheetInfo* out)
{
    const Value& metadata = valueAt(dictionary, "metadata");
    if (metadata.getType() == Value::Type::MAP) {
        out->format = valueAt(metadata.asValueMap(), "format").asInt();
        out->textureSize = sizeFromString(stringOf(metadata.asValueMap(), "size"));
    }
    if (out->format < 0 || out->format > 3) {
        log("SpriteFrameCache: sheet %s has format %d; formats 0 to 3 are read", plist.c_str(), out->format);
        return false;
    }
    return true;
}

// The result points into the dictionary, so the caller must keep the dictionary alive and
// unchanged while it walks the frames.
const ValueMap* framesOf(const ValueMap& dictionary, const std::string& plist)
{
    const Value& frames = valueAt(dictionary, "frames");
    if (frames.getType() != Value::Type::MAP) {
        log("SpriteFrameCache: sheet %s has no \"frames\" dictionary", plist.c_str());
        return nullptr;
    }
    return &frames.asValueMap();
}

// A format-0 original side: whole, and taken by its magnitude; false when that magnitude is not an int (the
// integer 2147483648 reads as the smallest int, whose magnitude is none).
bool originalSide(const Value& value, float* out)
{
    // Written as a negated comparison so that NaN, which compares false with everything, is
    // refused too. The test must come before std::abs, whose result is undefined for the smallest
    // int. A side of -64 passes and becomes 64.
    if (!(std::fabs(value.asDouble()) <= static_cast<double>(std::numeric_limits<int>::max())))
        return false;
    *out = static_cast<float>(std::abs(value.asInt()));
    return true;
}

// The frame a frame dictionary describes, in pixels; format-3 aliases go to aliases. Null (logged) for a frame
// whose sizes cannot be read.
SpriteFrame* buildFrame(const ValueMap& frame, int format, Texture2D* texture, const std::string& frameName,
                        ValueMap* aliases)
{
    // Format 0 spells out each number under its own key and has no rotation; the other formats
    // pack points, sizes and rectangles into brace strings.
    if (format == 0) {
        const Rect rect(valueAt(frame, "x").asFloat(), valueAt(frame, "y").asFloat(),
                        valueAt(frame, "width").asFloat(), valueAt(frame, "height").asFloat());
        const Vec2 offset(valueAt(frame, "offsetX").asFloat(), valueAt(frame, "offsetY").asFloat());
        Size original;
        if (!originalSide(valueAt(frame, "originalWidth"), &original.width) ||
            !originalSide(valueAt(frame, "originalHeight"), &original.height)) {
            log("SpriteFrameCache: frame %s has an original size out of range; not added", frameName.c_str());
            return nullptr;
        }
        return SpriteFrame::createWithTexture(texture, rect, false, offset, original);
    }
    if (format == 1 || format == 2) {
        // Format 1 ignores a "rotated" key even when the sheet carries one.
        const bool rotated = format == 2 && valueAt(frame, "rotated").asBool();
        return SpriteFrame::createWithTexture(texture, rectFromString(stringOf(frame, "frame")), rotated,
                                              pointFromString(stringOf(frame, "offset")),
                                              sizeFromString(stringOf(frame, "sourceSize")));
    }
    // The rectangle takes its origin from "textureRect" but its size from "spriteSize". With
    // "{{10,20},{50,30}}" and "{30,50}" the frame gets the origin 10,20 and the size 30 by 50.
    const Size spriteSize = sizeFromString(stringOf(frame, "spriteSize"));
    const Rect textureRect = rectFromString(stringOf(frame, "textureRect"));
    const Value& aliasList = valueAt(frame, "aliases");
    if (aliasList.getType() == Value::Type::VECTOR) {
        for (const Value& alias : aliasList.asValueVector()) {
            // Entries that are not strings are skipped. An alias known already is redirected to
            // this frame, so the last sheet to name it wins.
            if (alias.getType() == Value::Type::STRING)
                (*aliases)[alias.asString()] = Value(frameName);
        }
    }
    return SpriteFrame::createWithTexture(texture, Rect(textureRect.origin, spriteSize),
                                          valueAt(frame, "textureRotated").asBool(),
                                          pointFromString(stringOf(frame, "spriteOffset")),
                                          sizeFromString(stringOf(frame, "spriteSourceSize")));
}

// A format-3 mesh, checked before any of it is used; false (with the reason) when it does not hold together.
bool buildPolygon(const ValueMap& frame, const Size& textureSize, PolygonInfo* out, const char** outReason)
{
    const std::vector<long> vertices = integerList(stringOf(frame, "vertices"));
    const std::vector<long> uvs = integerList(stringOf(frame, "verticesUV"));
    const std::vector<long> triangles = integerList(stringOf(frame, "triangles"));
    // Halving rounds down, so an odd list gives a count that is one number short; the first check
    // below refuses such a list before the count is used.
    const size_t vertCount = vertices.size() / 2;
    // The order of the tests matters, as later ones build on earlier ones. The limit of 65536
    // exists because indices are stored as unsigned short, which reaches 65535. Negative indices
    // are refused before the cast to size_t would turn them into huge values, and a texture side
    // of zero before it would become a divisor.
    if (vertices.size() % 2 != 0 || vertCount < 3)
        *outReason = "\"vertices\" is not a list of at least 3 x y pairs";
    else if (vertCount > 65536)
        *outReason = "more than 65536 vertices";
    else if (uvs.size() != vertices.size())
        *outReason = "\"verticesUV\" does not match \"vertices\"";
    else if (triangles.size() % 3 != 0)
        *outReason = "\"triangles\" is not a list of whole triangles";
    else if (std::any_of(triangles.begin(), triangles.end(),
                         [&](long index) { return index < 0 || static_cast<size_t>(index) >= vertCount; }))
        *outReason = "\"triangles\" names a vertex that does not exist";
    else if (!(textureSize.width > 0.0f && textureSize.height > 0.0f))
        *outReason = "metadata \"size\" is missing or zero";
    else
        *outReason = nullptr;
    if (*outReason)
        return false;

    const float scale = Director::getInstance()->getContentScaleFactor();
    const Size source = sizeFromString(stringOf(frame, "spriteSourceSize"));
    auto* verts = new (std::nothrow) V3F_C4B_T2F[vertCount];
    auto* indices = new (std::nothrow) unsigned short[triangles.size()];
    // Either allocation can fail alone. delete[] on a null pointer does nothing, so both can be
    // released without asking which one failed.
    if (!verts || !indices) {
        delete[] verts;
        delete[] indices;
        *outReason = "out of memory";
        return false;
    }
    for (size_t i = 0; i < vertCount; ++i) {
        const float x = static_cast<float>(vertices[2 * i]);
        const float y = static_cast<float>(vertices[2 * i + 1]);
        // Sheet y counts down from the top of the untrimmed sprite, mesh y counts up from its
        // bottom, hence the subtraction. With a source height of 100, y of 30 and scale 2 the
        // vertex lies at (100 - 30) / 2 = 35.
        verts[i].vertices = Vec3(x / scale, (source.height - y) / scale, 0.0f);
        verts[i].colors = Color4B::WHITE;
        // Texture coordinates are fractions of the whole texture, so a u of 128 in a texture 512
        // wide becomes 0.25. They are neither flipped nor divided by the content scale, which
        // would cancel out only if both sides were scaled.
        verts[i].texCoords = Tex2F(static_cast<float>(uvs[2 * i]) / textureSize.width,
                                   static_cast<float>(uvs[2 * i + 1]) / textureSize.height);
    }
    // The cast loses nothing, since each index was checked to be below vertCount, which is at most
    // 65536.
    for (size_t i = 0; i < triangles.size(); ++i)
        indices[i] = static_cast<unsigned short>(triangles[i]);
    TrianglesCommand::Triangles mesh;
    mesh.verts = verts;
    mesh.indices = indices;
    mesh.vertCount = static_cast<int>(vertCount);
    mesh.indexCount = static_cast<int>(triangles.size());
    // From this call on the two arrays are no longer released here; the only delete[] in this
    // function is on the path where an allocation failed.
    out->setOwnedTriangles(mesh);
    out->setRect(Rect(0.0f, 0.0f, source.width, source.height));
    return true;
}

} // namespace

// ---- Section: the instance

SpriteFrameCache* SpriteFrameCache::getInstance()
{
    // Null is returned when the allocation fails, and the next call tries again.
    if (!s_sharedSpriteFrameCache) {
        s_sharedSpriteFrameCache = new (std::nothrow) SpriteFrameCache();
        if (s_sharedSpriteFrameCache)
            s_sharedSpriteFrameCache->init();
    }
    return s_sharedSpriteFrameCache;
}

void SpriteFrameCache::destroyInstance()
{
    SpriteFrameCache* cache = s_sharedSpriteFrameCache;
    // Cleared before the release, so that code running during the destruction and calling
    // getInstance does not get the dying cache.
    s_sharedSpriteFrameCache = nullptr;
    if (cache)
        cache->release();
}

SpriteFrameCache::~SpriteFrameCache()
{
    // removeUnusedSpriteFrames hands out a callback that captures this. Work still waiting under
    // this pointer has to be dropped, or it would run on a destroyed cache.
    Turn::forgetWork(this);
}

bool SpriteFrameCache::init()
{
    removeSpriteFrames();
    // The 20 is only a starting capacity for both tables, which grow beyond it as needed.
    m_spriteFramesAliases.reserve(20);
    m_spriteFrames.reserve(20);
    return true;
}

// ---- Section: index of frames and sheets

void SpriteFrameCache::insertFrame(const std::string& plist, const std::string& frameName, SpriteFrame* frame)
{
    // A name moving to another sheet leaves its old sheet, which is then no longer whole.
    const auto previous = m_sheetOfFrame.find(frameName);
    // If "hero" is filed from a.plist and now comes from b.plist, it leaves the set of a.plist,
    // whose flag becomes false. This has to happen before m_sheetOfFrame is overwritten below,
    // because previous still refers to the old sheet name there.
    if (previous != m_sheetOfFrame.end() && previous->second != plist) {
        m_framesOfSheet[previous->second].erase(frameName);
        m_sheetComplete[previous->second] = false;
    }
    // Counts as asking for the frame, so a purge requested earlier in the turn does not free what
    // was just filed.
    m_purges.asked(frame);
    m_spriteFrames.insert(frameName, frame);
    // The first frame of a sheet creates its set. The complete flag is not touched for this sheet,
    // as only a load that went through the whole dictionary can set it.
    m_framesOfSheet[plist].insert(frameName);
    m_sheetOfFrame[frameName] = plist;
}

bool SpriteFrameCache::eraseFrame(const std::string& frameName)
{
    // The name is used again after this erase, so it must not be a reference to a key inside the
    // tables of this class. Callers that walk those tables therefore copy the names out first.
    m_spriteFrames.erase(frameName);
    const auto sheet = m_sheetOfFrame.find(frameName);
    if (sheet == m_sheetOfFrame.end())
        return false;
    // A sheet that lost a frame counts as incomplete, so the next load by path alone reads the
    // file again and puts back what is missing, leaving the frames still present as they are.
    m_sheetComplete[sheet->second] = false;
    m_framesOfSheet[sheet->second].erase(frameName);
    m_sheetOfFrame.erase(sheet);
    return true;
}

void SpriteFrameCache::forgetSheet(const std::string& plist)
{
    // Only the index goes: the frames stay in m_spriteFrames and can still be found by name, but
    // belong to no sheet until they are filed again.
    const auto frames = m_framesOfSheet.find(plist);
    if (frames != m_framesOfSheet.end()) {
        for (const std::string& name : frames->second)
            m_sheetOfFrame.erase(name);
        m_framesOfSheet.erase(frames);
    }
    m_sheetComplete.erase(plist);
}

ValueMap SpriteFrameCache::readSheet(const std::string& plist, const char* caller) const
{
    // The caller name is more than log text: its prefix "add" marks a load, and only then is an
    // unusable file reported. Passing "reloadTexture" or "removeSpriteFramesFromFile" just logs.
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(plist);
    // Only a load needs the sheet; a removal of one that is not there is no problem of the author's.
    const bool load = std::strncmp(caller, "add", 3) == 0;
    if (fullPath.empty()) {
        log("SpriteFrameCache::%s: sheet %s not found", caller, plist.c_str());
        if (load)
            reportUnusableFile(plist);
        return ValueMap();
    }
    ValueMap dictionary = FileUtils::getInstance()->getValueMapFromFile(fullPath);
    // An empty dictionary is the one sign of failure the callers get, so a file that parses to
    // nothing is treated like a missing one.
    if (dictionary.empty()) {
        log("SpriteFrameCache::%s: sheet %s is empty or not a property list", caller, plist.c_str());
        if (load)
            reportUnusableFile(plist, "is empty or not a property list");
    }
    return dictionary;
}

std::string SpriteFrameCache::texturePathOf(const ValueMap& dictionary, const std::string& plist) const
{
    const Value& metadata = valueAt(dictionary, "metadata");
    if (metadata.getType() == Value::Type::MAP) {
        const std::string textureFileName = stringOf(metadata.asValueMap(), "textureFileName");
        // A sheet names its image next to itself; a name climbing out of that folder could read any file.
        if (!textureFileName.empty() && !staysInsideFolder(textureFileName)) {
            log("SpriteFrameCache: sheet %s names the texture \"%s\" outside its folder", plist.c_str(),
                textureFileName.c_str());
            return std::string();
        }
        if (!textureFileName.empty())
            return FileUtils::getInstance()->fullPathFromRelativeFile(textureFileName, plist);
    }
    // The sheet's own name with ".png": the extension is the last dot of the file name, not of a folder.
    const size_t slash = plist.find_last_of('/');
    // "ui/menu.plist" becomes "ui/menu.png". In "ui.v2/menu" the dot at 2 lies before the slash at
    // 5 and belongs to the folder, so the result is "ui.v2/menu.png".
    const size_t dot = plist.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return plist + ".png";
    return plist.substr(0, dot) + ".png";
}

// ---- Section: adding

void SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist)
{
    const auto complete = m_sheetComplete.find(plist);
    if (complete != m_sheetComplete.end() && complete->second) {
        // Loaded already: asked for again, so no purge asked before frees its frames.
        const auto frames = m_purges.anyWaits() ? m_framesOfSheet.find(plist) : m_framesOfSheet.end();
        // The set is looked up only while a purge waits; otherwise frames equals end() and the
        // loop is skipped, which keeps repeated loads cheap.
        if (frames != m_framesOfSheet.end()) {
            for (const std::string& name : frames->second)
                m_purges.asked(m_spriteFrames.at(name));
        }
        return;
    }
    ValueMap dictionary = readSheet(plist, "addSpriteFramesWithFile");
    if (dictionary.empty())
        return;
    // An empty path means the name was refused and logged already, so the sheet is left unread and
    // not marked complete.
    const std::string texturePath = texturePathOf(dictionary, plist);
    if (!texturePath.empty())
        addSpriteFramesWithDictionary(dictionary, texturePath, plist);
}

void SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist, const std::string& textureFileName)
{
    // There is no test for completeness here or in the overload taking a texture, so the file is
    // read on each call. Names already present keep their frame and texture even when another
    // texture is given.
    ValueMap dictionary = readSheet(plist, "addSpriteFramesWithFile");
    if (!dictionary.empty())
        addSpriteFramesWithDictionary(dictionary, textureFileName, plist);
}

void SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist, Texture2D* texture)
{
    ValueMap dictionary = readSheet(plist, "addSpriteFramesWithFile");
    if (!dictionary.empty())
        addSpriteFramesWithDictionary(dictionary, texture, plist);
}

void SpriteFrameCache::addSpriteFramesWithFileContent(const std::string& plistContent, Texture2D* texture)
{
    ValueMap dictionary =
        FileUtils::getInstance()->getValueMapFromData(plistContent.data(), static_cast<int>(plistContent.size()));
    // Text that does not parse needs no check of its own, because framesOf finds no "frames" in it
    // and logs that. Sheets given as text all share this one sheet name.
    addSpriteFramesWithDictionary(dictionary, texture, kSheetOfFileContent);
}

void SpriteFrameCache::addSpriteFramesWithDictionary(ValueMap& dictionary, const std::string& texturePath,
                                                     const std::string& plist)
{
    TextureCache* textures = Director::getInstance()->getTextureCache();
    if (!textures)
        return;
    Texture2D* texture = nullptr;
    PixelFormat format = PixelFormat::AUTO;
    const Value& metadata = valueAt(dictionary, "metadata");
    if (metadata.getType() == Value::Type::MAP &&
        pixelFormatNamed(stringOf(metadata.asValueMap(), "pixelFormat"), &format)) {
        // The default pixel format is global, so it is set just for this load and restored
        // straight afterwards; otherwise later images would be loaded in the format of this sheet.
        const PixelFormat saved = Texture2D::getDefaultAlphaPixelFormat();
        Texture2D::setDefaultAlphaPixelFormat(format);
        texture = textures->addImage(texturePath);
        Texture2D::setDefaultAlphaPixelFormat(saved);
    } else {
        texture = textures->addImage(texturePath);
    }
    if (!texture) {
        log("SpriteFrameCache: texture %s of sheet %s not loaded", texturePath.c_str(), plist.c_str());
        return;
    }
    addSpriteFramesWithDictionary(dictionary, texture, plist);
}

void SpriteFrameCache::addSpriteFramesWithDictionary(ValueMap& dictionary, Texture2D* texture,
                                                     const std::string& plist)
{
    if (!texture) {
        log("SpriteFrameCache: sheet %s given no texture", plist.c_str());
        return;
    }
    const ValueMap* frames = framesOf(dictionary, plist);
    SheetInfo sheet;
    // Returning here leaves the complete flag unset, so a sheet that cannot be used is read again
    // on the next request.
    if (!frames || !readSheetInfo(dictionary, plist, &sheet))
        return;
    TextureCache* textures = Director::getInstance()->getTextureCache();
    const std::string texturePath = textures ? textures->getTextureFilePath(texture) : std::string();
    Image* image = nullptr;
    NinePatchImageParser parser;

    for (const auto& entry : *frames) {
        const std::string& frameName = entry.first;
        // A taken name stays with its present frame and its present sheet, even if that is a
        // different one. It still counts as asked for, so a waiting purge leaves it.
        if (SpriteFrame* cached = m_spriteFrames.at(frameName)) {
            m_purges.asked(cached);
            continue;
        }
        if (entry.second.getType() != Value::Type::MAP) {
            log("SpriteFrameCache: frame %s of sheet %s is not a dictionary", frameName.c_str(), plist.c_str());
            continue;
        }
        const ValueMap& description = entry.second.asValueMap();
        SpriteFrame* frame = buildFrame(description, sheet.format, texture, frameName, &m_spriteFramesAliases);
        if (!frame)
            continue;
        if (sheet.format == 3) {
            if (description.count("vertices") != 0) {
                PolygonInfo polygon;
                const char* reason = nullptr;
                // A bad mesh costs only the mesh: the frame is filed anyway, and reason is set
                // whenever the result is false.
                if (buildPolygon(description, sheet.textureSize, &polygon, &reason))
                    frame->setPolygonInfo(polygon);
                else
                    log("SpriteFrameCache: polygon of frame %s in %s dropped (%s); drawn as a quad",
                        frameName.c_str(), plist.c_str(), reason);
            }
            // The key is tested first because pointFromString also gives zero for missing text,
            // which would overwrite the frame's own anchor with 0,0.
            if (description.count("anchor") != 0)
                frame->setAnchorPoint(pointFromString(stringOf(description, "anchor")));
        }
        if (NinePatchImageParser::isNinePatchImage(frameName) && !texturePath.empty()) {
            // The image file is decoded at the first nine-patch frame and shared by those that
            // follow, since the insets are read from its pixels. After a failed decode image is
            // null again, so the next such frame tries once more.
            if (!image) {
                image = new (std::nothrow) Image();
                if (image && !image->initWithImageFile(texturePath)) {
                    image->release();
                    image = nullptr;
                }
            }
            if (image) {
                parser.setSpriteFrameInfo(image, frame->getRectInPixels(), frame->isRotated());
                texture->addSpriteFrameCapInset(frame, parser.parseCapInset());
            }
        }
        insertFrame(plist, frameName, frame);
    }
    // Reached also when "frames" is empty or its names were all taken, so this flag alone does not
    // prove that the sheet owns any frames.
    m_sheetComplete[plist] = true;
    if (image)
        image->release();
}

void SpriteFrameCache::addSpriteFrame(SpriteFrame* frame, const std::string& frameName)
{
    if (!frame) {
        log("SpriteFrameCache::addSpriteFrame: no frame for %s", frameName.c_str());
        return;
    }
    // Unlike a sheet load this replaces a frame of the same name. If that one came from a sheet,
    // the sheet becomes incomplete, and reading it again keeps the frame added here because its
    // name is taken.
    insertFrame(kSheetOfAddedFrames, frameName, frame);
}

bool SpriteFrameCache::isSpriteFramesWithFileLoaded(const std::string& plist) const
{
    // Both tables are consulted, because a sheet can be marked complete without owning a single
    // frame.
    const auto frames = m_framesOfSheet.find(plist);
    const auto complete = m_sheetComplete.find(plist);
    return frames != m_framesOfSheet.end() && !frames->second.empty() && complete != m_sheetComplete.end() &&
           complete->second;
}

SpriteFrame* SpriteFrameCache::getSpriteFrameByName(const std::string& name) const
{
    if (SpriteFrame* frame = m_spriteFrames.at(name))
        return m_purges.asked(frame);
    // A frame of that very name takes precedence. Aliases are followed one step only: the target
    // is looked up among the frames, never among the aliases.
    const auto alias = m_spriteFramesAliases.find(name);
    if (alias == m_spriteFramesAliases.end())
        return nullptr;
    const std::string target = alias->second.asString();
    return target.empty() ? nullptr : m_purges.asked(m_spriteFrames.at(target));
}

// ---- Section: removing

void SpriteFrameCache::removeSpriteFrames()
{
    // The tables have to be emptied together. A complete flag left behind would make the next load
    // by path return early and bring back no frames.
    m_spriteFrames.clear();
    m_spriteFramesAliases.clear();
    m_framesOfSheet.clear();
    m_sheetOfFrame.clear();
    m_sheetComplete.clear();
}

void SpriteFrameCache::removeUnusedSpriteFrames()
{
    // Asked during a turn, it runs again when the turn ends, for the frames it found in use that the turn's
    // releases leave unused.
    static const char kKind = 0;
    // The address of kKind, not its value, is passed along with this to identify the work; being
    // static, it is the same on every call.
    m_purges.purge(this, &kKind, [this](const CachePurges::Purge* purge) { return removeUnused(purge); });
}

bool SpriteFrameCache::removeUnused(const CachePurges::Purge* purge)
{
    // Names are collected first, because erasing entries during the walk would invalidate the
    // iterator of the loop.
    std::vector<std::string> unused;
    bool left = false;
    for (const auto& entry : m_spriteFrames) {
        const bool mayFree = !purge || purge->mayFree(entry.second);
        // A count of 1 is the reference of m_spriteFrames itself. A frame also held by a sprite
        // has at least 2 and stays, and left then becomes true if the purge may free it, as it
        // could become unused later in the turn.
        if (entry.second->getReferenceCount() == 1 && mayFree)
            unused.push_back(entry.first);
        else
            left = left || mayFree;
    }
    for (const std::string& name : unused) {
        // The frame is used before eraseFrame, which may drop its last reference and destroy it,
        // so the inset has to be removed first.
        SpriteFrame* frame = m_spriteFrames.at(name);
        // Frames filed without a texture have no insets to forget.
        if (Texture2D* texture = frame->getTexture())
            texture->removeSpriteFrameCapInset(frame);
        eraseFrame(name);
    }
    return left;
}

void SpriteFrameCache::removeSpriteFrameByName(const std::string& name)
{
    if (name.empty())
        return;
    if (m_spriteFrames.contains(name)) {
        eraseFrame(name);
        return;
    }
    const auto alias = m_spriteFramesAliases.find(name);
    if (alias == m_spriteFramesAliases.end())
        return;
    // Copied before the alias is erased, since the erase destroys the value that holds the target
    // name.
    const std::string target = alias->second.asString();
    m_spriteFramesAliases.erase(alias);
    if (!target.empty())
        eraseFrame(target);
}

void SpriteFrameCache::eraseFramesOfDictionary(const ValueMap& dictionary)
{
    const Value& frames = valueAt(dictionary, "frames");
    if (frames.getType() != Value::Type::MAP)
        return;
    // Frames are matched by name alone. One that was filed from another sheet under a listed name
    // is dropped as well, and that other sheet becomes incomplete.
    for (const auto& entry : frames.asValueMap()) {
        if (m_spriteFrames.contains(entry.first))
            eraseFrame(entry.first);
    }
}

void SpriteFrameCache::removeSpriteFramesFromFile(const std::string& plist)
{
    // The names to drop come from the file and not from the index, so nothing is removed when the
    // sheet cannot be read.
    const ValueMap dictionary = readSheet(plist, "removeSpriteFramesFromFile");
    if (dictionary.empty())
        return;
    eraseFramesOfDictionary(dictionary);
    // eraseFrame leaves an empty set and a false flag for the sheet, and this clears both.
    forgetSheet(plist);
}

void SpriteFrameCache::removeSpriteFramesFromFileContent(const std::string& plistContent)
{
    const ValueMap dictionary =
        FileUtils::getInstance()->getValueMapFromData(plistContent.data(), static_cast<int>(plistContent.size()));
    if (dictionary.empty()) {
        log("SpriteFrameCache::removeSpriteFramesFromFileContent: the text is not a property list");
        return;
    }
    // The shared sheet name is not forgotten here, because frames of other sheets given as text
    // may still be indexed under it.
    eraseFramesOfDictionary(dictionary);
}

void SpriteFrameCache::removeSpriteFramesFromTexture(Texture2D* texture)
{
    // Copied out first for the same reason as in removeUnused. A null texture matches the frames
    // that have none.
    std::vector<std::string> matching;
    for (const auto& entry : m_spriteFrames) {
        if (entry.second->getTexture() == texture)
            matching.push_back(entry.first);
    }
    for (const std::string& name : matching)
        eraseFrame(name);
}

// ---- Section: reloading

bool SpriteFrameCache::reloadTexture(const std::string& plist)
{
    const auto frames = m_framesOfSheet.find(plist);
    if (frames == m_framesOfSheet.end() || frames->second.empty())
        return false;
    // This invalidates frames, which must not be used below. From here on the result is true even
    // if the sheet or its texture cannot be reloaded: it says that the sheet had frames, not that
    // they were renewed.
    forgetSheet(plist);
    ValueMap dictionary = readSheet(plist, "reloadTexture");
    if (dictionary.empty())
        return true;
    const std::string texturePath = texturePathOf(dictionary, plist);
    TextureCache* textures = Director::getInstance()->getTextureCache();
    if (!texturePath.empty() && textures && textures->reloadTexture(texturePath)) {
        if (Texture2D* texture = textures->getTextureForKey(texturePath))
            reloadSpriteFramesWithDictionary(dictionary, texture, plist);
    }
    return true;
}

void SpriteFrameCache::reloadSpriteFramesWithDictionary(ValueMap& dictionary, Texture2D* texture,
                                                        const std::string& plist)
{
    const ValueMap* frames = framesOf(dictionary, plist);
    SheetInfo sheet;
    if (!frames || !readSheetInfo(dictionary, plist, &sheet))
        return;
    for (const auto& entry : *frames) {
        // An entry that is not a dictionary leaves any frame of that name in place.
        if (entry.second.getType() != Value::Type::MAP)
            continue;
        // The old frame is dropped first because insertFrame is reached only if a new one can be
        // built; otherwise the name is gone. Code holding the old object keeps it, and only new
        // lookups see the replacement. The complete flag is not set again, so the next load by
        // path alone reads the file.
        eraseFrame(entry.first);
        SpriteFrame* frame =
            buildFrame(entry.second.asValueMap(), sheet.format, texture, entry.first, &m_spriteFramesAliases);
        if (frame)
            insertFrame(plist, entry.first, frame);
    }
}

} // namespace gx
