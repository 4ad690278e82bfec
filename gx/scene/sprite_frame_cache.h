#pragma once
// gx::SpriteFrameCache: the process-wide table of named sprite frames, filled from sprite sheets.

#include "gx/base/cache_purges.h"
#include "gx/base/map.h"
#include "gx/base/ref.h"
#include "gx/base/value.h"

#include <set>
#include <string>
#include <unordered_map>

namespace gx {

class SpriteFrame;
class Texture2D;

/**
 * Named frames, each remembered with the sheet it came from so sheets can be removed or reloaded whole. A sheet is
 * a property list: "frames" (name → frame dictionary in format 0, 1, 2 or 3) and optional "metadata" ("format",
 * "size", "textureFileName", "pixelFormat"); coordinates are texture pixels. Adding never replaces a frame whose
 * name is taken; a sheet already complete is not read again. Main thread only.
 */
class SpriteFrameCache : public Ref
{
public:
    /** Sheet name of frames added one by one. */
    static constexpr const char* kSheetOfAddedFrames = "by#addSpriteFrame()";
    /** Sheet name of sheets given as text. */
    static constexpr const char* kSheetOfFileContent = "by#addSpriteFramesWithFileContent()";

    /** The cache, created on first use. */
    static SpriteFrameCache* getInstance();
    /** Releases the cache; the next getInstance makes a new one. */
    static void destroyInstance();

    ~SpriteFrameCache() override;
    /** Empties every table; true. */
    bool init();

    /** Reads the sheet and its texture ("textureFileName" relative to the sheet, else the sheet's name with
     *  ".png"); nothing when the sheet is complete already. */
    void addSpriteFramesWithFile(const std::string& plist);
    /** Reads the sheet with the given texture file, loaded in the sheet's pixel format. */
    void addSpriteFramesWithFile(const std::string& plist, const std::string& textureFileName);
    /** Reads the sheet with the given texture. */
    void addSpriteFramesWithFile(const std::string& plist, Texture2D* texture);
    /** Reads a sheet given as property-list text, with the given texture. */
    void addSpriteFramesWithFileContent(const std::string& plistContent, Texture2D* texture);
    /** Files the frame under the name, replacing one of that name; null is refused with a log line. */
    void addSpriteFrame(SpriteFrame* frame, const std::string& frameName);
    /** Whether the sheet has frames here and every frame of it was added. */
    bool isSpriteFramesWithFileLoaded(const std::string& plist) const;

    /** The frame of the name, else of the frame the name is an alias of; null (silently) when none. Like a load,
     *  it asks for the frame: a purge asked earlier in the turn leaves it. */
    SpriteFrame* getSpriteFrameByName(const std::string& name) const;

    /** Releases every frame and forgets every sheet and alias. */
    void removeSpriteFrames();
    /** Drops the frames only the cache holds, with their nine-patch insets on their textures. */
    void removeUnusedSpriteFrames();
    /** Drops the frame of the name; an alias name drops the alias and the frame it names. */
    void removeSpriteFrameByName(const std::string& name);
    /** Drops every frame the sheet names and forgets the sheet. */
    void removeSpriteFramesFromFile(const std::string& plist);
    /** Drops every frame the sheet text names. */
    void removeSpriteFramesFromFileContent(const std::string& plistContent);
    /** Drops every frame of the texture. */
    void removeSpriteFramesFromTexture(Texture2D* texture);
    /** Reloads the sheet's texture and rebuilds its frames; false when none of its frames is here. */
    bool reloadTexture(const std::string& plist);

    /** Number of frames held. */
    size_t getSpriteFrameCount() const { return m_spriteFrames.size(); }

protected:
    SpriteFrameCache() = default;

    /** Loads the texture (in the sheet's "pixelFormat") and adds the frames. */
    void addSpriteFramesWithDictionary(ValueMap& dictionary, const std::string& texturePath,
                                       const std::string& plist);
    /** Adds the frames missing from the table and marks the sheet complete. */
    void addSpriteFramesWithDictionary(ValueMap& dictionary, Texture2D* texture, const std::string& plist);
    /** Replaces the sheet's frames by frames of the texture (no polygons, anchors or insets). */
    void reloadSpriteFramesWithDictionary(ValueMap& dictionary, Texture2D* texture, const std::string& plist);

private:
    void insertFrame(const std::string& plist, const std::string& frameName, SpriteFrame* frame);
    // Drops the frames only the cache holds that the purge (if any) may free; whether frames it may free are left.
    bool removeUnused(const CachePurges::Purge* purge);
    // Drops the frame and its sheet entries; whether the name belonged to a sheet.
    bool eraseFrame(const std::string& frameName);
    void eraseFramesOfDictionary(const ValueMap& dictionary);
    void forgetSheet(const std::string& plist);
    // The sheet's root dictionary; empty (with a log line) when the file is missing.
    ValueMap readSheet(const std::string& plist, const char* caller) const;
    // The texture the sheet names beside itself (its own name with ".png" when none); empty (with a log line) when
    // the name leaves the sheet's folder.
    std::string texturePathOf(const ValueMap& dictionary, const std::string& plist) const;

    ValueMap m_spriteFramesAliases;
    Map<std::string, SpriteFrame*> m_spriteFrames;
    std::unordered_map<std::string, std::set<std::string>> m_framesOfSheet;
    std::unordered_map<std::string, std::string> m_sheetOfFrame;
    std::unordered_map<std::string, bool> m_sheetComplete;
    CachePurges m_purges;
};

} // namespace gx
