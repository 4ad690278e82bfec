#pragma once
// Verification of scene buffers: the buffer being loaded, and each reader's check of its own table against it.

#include "gx/studio/loader/scene_file_generated.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace studio::detail {

/** Nesting that a scene buffer's verifier and the loader's tree walk accept (a 100-level tree loads). */
constexpr flatbuffers::uoffset_t kMaxSceneDepth = 512;

/** While alive, tables handed to readers are checked against this buffer (scopes nest for nested files). */
class SceneBufferScope
{
public:
    SceneBufferScope(const uint8_t* data, size_t size);
    ~SceneBufferScope();
    SceneBufferScope(const SceneBufferScope&) = delete;
    SceneBufferScope& operator=(const SceneBufferScope&) = delete;

    /** The innermost live scope, or null. */
    static const SceneBufferScope* current();
    bool contains(const void* pointer) const;
    const uint8_t* data() const { return m_data; }
    size_t size() const { return m_size; }

private:
    const uint8_t* m_data;
    size_t m_size;
    const SceneBufferScope* m_outer;
};

/** What a scene buffer would build: entries counted at every reference, and the frames of its action section. */
struct SceneShape
{
    size_t entries = 0;
    size_t frames = 0;
};

/**
 * Reads the shape through a verifier that checks only the tables it reads (the node tree's entries and child lists,
 * the action's timelines and frame lists), so a buffer whose tables are shared is measured before the whole of it
 * is verified at every reference. Entries are counted up to one past entryLimit, frames up to one past
 * ActionTimelineCache's cap. False when those tables are damaged, which the whole verification refuses too.
 */
bool readSceneShape(const uint8_t* data, size_t size, size_t entryLimit, SceneShape& out);

/**
 * One load's budget, which the files it nests share: the outermost scope starts it, the scopes of nested files draw
 * on it. Sharing (a table reached from many parents) and nesting (a file named many times) make many nodes from few
 * bytes, and entries within their own caps add up, so what a load may build is counted here: its nodes, the bytes
 * of the files it nests and of what its entries build, taken in file order as the entries are built. A refusal logs
 * one line per load and kind; the line of the entries' build, when the outermost scope ends, names the file and the
 * first entry left out and counts the entries built plain. Main thread only.
 */
class SceneLoadBudget
{
public:
    /** A scope for the file named in the log lines of what its entries build; unnamed, the file around it. */
    explicit SceneLoadBudget(const std::string& file = std::string());
    ~SceneLoadBudget();
    SceneLoadBudget(const SceneLoadBudget&) = delete;
    SceneLoadBudget& operator=(const SceneLoadBudget&) = delete;

    /** Takes the nodes a scene buffer's entries make; false when fewer are left or its tables are damaged. */
    static bool takeBuffer(const uint8_t* data, size_t size, const std::string& file);
    /** The same for a tree the caller holds (its tables already checked or built by the caller). */
    static bool takeEntries(const schema::SceneObject* tree, const std::string& file);
    /** Takes nodes an entry builds beyond itself (an armature's bones and displays); false when fewer are left.
     *  Outside a load always true. */
    static bool takeNodes(size_t count, const std::string& file);
    /** Inside a load, takes the bytes of a file it nests before the file is read; false when fewer are left.
     *  Outside one (the file is the load's own) always true. */
    static bool takeNestedFile(const std::string& fullPath, const std::string& file);
    /** Takes the frames a nested file's timeline copy makes; false when fewer are left. */
    static bool takeNestedFrames(const uint8_t* data, size_t size, const std::string& file);
    /** Inside a load, takes the bytes an entry will build (StudioLoader::kMaxBuildBytesPerLoad in all) before it
     *  builds them; false when fewer are left, and for every entry after that one, which leave them out. The entry
     *  (as the log line names it: "a Text named \"title\""), asked only of the first refused, is the first left
     *  out. Outside a load always true. */
    static bool takeBuild(size_t bytes, const std::function<std::string()>& entry);
    /** Whether the running load refused what an entry would build: later entries are left out unbuilt. */
    static bool buildSpent();
    /** Counts entries built plain (a stand-in, a widget without its text, or nothing) once the build budget is
     *  spent, for the log line; nothing before. */
    static void noteBuiltPlain(size_t entries = 1);
    /** Whether the running load refused a tree or an entry for the nodes it would make. */
    static bool nodesRefused();
    /** Whether a load is running. */
    static bool inLoad();
};

/** False only while a benchmark measures loading without verification. */
bool sceneVerificationEnabled();

/** The whole SceneFile at the start of the buffer, or null when it is not a valid scene buffer. */
const schema::SceneFile* verifiedSceneFile(const uint8_t* data, size_t size);

/**
 * The table as T when it verifies as a T within the buffer being loaded; null otherwise. A table outside every
 * live scope did not come from a loaded file (the caller built it) and is taken as it is.
 */
template <typename T>
const T* verifiedOptions(const flatbuffers::Table* table)
{
    if (!table)
        return nullptr;
    const auto* typed = reinterpret_cast<const T*>(table);
    const SceneBufferScope* scope = SceneBufferScope::current();
    if (!scope || !scope->contains(table) || !sceneVerificationEnabled())
        return typed;
    flatbuffers::Verifier verifier(scope->data(), scope->size(), kMaxSceneDepth);
    return typed->Verify(verifier) ? typed : nullptr;
}

} // namespace studio::detail
