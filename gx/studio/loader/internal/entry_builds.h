#pragma once
// What one load's entries build, each entry taking it from the load's budget before building: texts, and the tile
// maps and particle lists entries name, each file read and parsed once a load and shared by every entry naming it.

#include <string>

namespace gx {
class Node;
class TMXMapInfo;
} // namespace gx

namespace studio::detail {

/** How an entry that names a file came out. */
enum class FileEntry
{
    Built,   // the node was made
    Failed,  // the file does not read or parse, or the node could not be made: null
    LeftOut, // the load's budget refused the file or what it builds (logged by the budget): a stand-in node
};

/** A tile map file as one load reads it: parsed once, and what the entries ask of it found once. */
struct LoadedMap
{
    gx::TMXMapInfo* info = nullptr; // held by the load; null when the file does not read or parse
    bool leftOut = false;           // the load's nested files could not take the file
    size_t buildBytes = 0;          // what each map of it builds
    int gidCheck = -1;              // -1 not made yet; else 1 when some visible layer has no tile of any tileset
    std::string badLayer;           // the first such layer
};

/** The map file as this load reads it, read and parsed at the first entry that names it; outside a load, read
 *  again at each call (the answer lives until the next). The file's bytes count toward the load's nested files. */
LoadedMap& loadedMap(const std::string& path);

/** A map of the loaded file when the load's budget takes what it builds (Built); LeftOut or Failed otherwise. */
FileEntry buildMap(LoadedMap& map, const std::string& path, gx::Node*& outNode);

/** A particle system of the file, read and parsed once a load, with at least `total` particles, when the load's
 *  budget takes its particles (Built); LeftOut or Failed otherwise. */
FileEntry buildParticles(const std::string& path, int total, gx::Node*& outNode);

/** The text when what its label (a widget's renderer) would build showing it fits the load's budget, taken from the
 *  budget; the empty text (the widget shows none; logged by the budget) when it does not. Outside a load the text. */
std::string textWithinBudget(gx::Node* renderer, const std::string& text);

/** The same for a text shown in a character map's cells: its glyph quads. */
std::string glyphsWithinBudget(const std::string& text);

/** Forgets what the load read; the budget calls it when its outermost scope ends. */
void forgetFilesOfLoad();

} // namespace studio::detail
