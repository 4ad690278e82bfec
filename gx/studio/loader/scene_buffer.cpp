/*
 * Verifies scene buffers, remembers which one is being read, and meters how much one load may
 * build. SceneLoadBudget objects share one file-level budget: the outermost constructor fills it,
 * the take calls draw from it, and the outermost destructor logs the build summary. Outside a load
 * nothing is charged. SceneBufferScope objects form a separate stack, each holding the one around
 * it. readSceneShape checks just enough of a buffer to count entries and frames, whereas
 * verifiedSceneFile checks all of it unless verification is switched off.
 */
#include "gx/studio/loader/internal/scene_buffer.h"

#include "gx/studio/loader/action_timeline_cache.h"
#include "gx/studio/loader/internal/entry_builds.h"
#include "gx/studio/loader/studio_loader.h"
#include "gx/files/file_utils.h"
#include "gx/base/log.h"

#include <algorithm>
#include <initializer_list>
#include <vector>

namespace studio::detail {
namespace {

// Loading runs on the main thread only.
const SceneBufferScope* s_current = nullptr;
bool s_verify = true;

// The running load's budget: what is left of each kind, and the kinds already refused (logged once per load).
struct LoadBudget
{
    // Number of live SceneLoadBudget objects. At 0 no load is running, and the other fields are
    // leftovers of the last one.
    int scopes = 0;
    size_t nodesLeft = 0;
    // Signed like the file sizes it is compared with.
    int64_t nestedBytesLeft = 0;
    size_t nestedFramesLeft = 0;
    size_t buildBytesLeft = 0;
    bool nodesLogged = false;
    bool bytesLogged = false;
    bool framesLogged = false;
    // Past the build budget every later entry is left out: refusing costs the same however much it would build.
    bool buildSpent = false;
    // Where the build budget ran out (the file and its entry), and the entries left out since.
    std::string cutFile;
    std::string cutEntry;
    size_t builtPlain = 0;
    // The files being loaded, innermost last: build refusals name the file whose entry asked.
    std::vector<std::string> files;
};
LoadBudget s_budget;

// Counts entries depth first, stopping once count passes limit: the walk costs at most the budget.
void countEntries(const schema::SceneObject* tree, unsigned depth, size_t limit, size_t& count)
{
    // The count stops at one past the limit, which is enough for a refusal: with a limit of 5, a
    // tree of 1000 entries ends at 6, and takeNodes refuses 6 when 5 are left.
    if (!tree || depth > kMaxSceneDepth || count > limit)
        return;
    ++count;
    if (const auto* children = tree->children()) {
        for (const schema::SceneObject* child : *children) {
            if (count > limit)
                return;
            countEntries(child, depth + 1, limit, count);
        }
    }
}

// Checks each table it reads before reading it, and reads only what the shape needs.
class ShapeReader
{
public:
    ShapeReader(const uint8_t* data, size_t size, size_t entryLimit)
        : m_data(data), m_verifier(data, size, kMaxSceneDepth), m_entryLimit(entryLimit)
    {
    }

    bool read(SceneShape& out)
    {
        // The root offset is checked before it is added to the data pointer; 0 means that it does
        // not lead to a place inside the buffer.
        const flatbuffers::uoffset_t root = m_verifier.VerifyOffset(0);
        if (root == 0)
            return false;
        const auto* scene = reinterpret_cast<const schema::SceneFile*>(m_data + root);
        if (!start(scene, {schema::SceneFile::VT_NODETREE, schema::SceneFile::VT_ANIMATION}))
            return false;
        if (scene->nodeTree() && !countEntries(scene->nodeTree(), out.entries))
            return false;
        if (scene->animation() && !countFrames(scene->animation(), out.frames))
            return false;
        return m_verifier.EndTable();
    }

private:
    // Starts the table (EndTable closes it) and checks the offsets of the fields read.
    template <typename T>
    bool start(const T* table, std::initializer_list<flatbuffers::voffset_t> fields)
    {
        // Each successful start needs one EndTable, because the verifier counts nesting depth
        // between the two. Failure paths leave without it, as the whole read ends there.
        const auto* plain = reinterpret_cast<const flatbuffers::Table*>(table);
        if (!plain->VerifyTableStart(m_verifier))
            return false;
        for (flatbuffers::voffset_t field : fields)
            if (!plain->VerifyOffset(m_verifier, field))
                return false;
        return true;
    }

    bool countEntries(const schema::SceneObject* tree, size_t& count)
    {
        // The order matters: start checks the offset of the children field, and only then may
        // children() follow it so that the vector's extent can be checked. An absent vector
        // passes.
        if (!start(tree, {schema::SceneObject::VT_CHILDREN}) || !m_verifier.VerifyVector(tree->children()))
            return false;
        ++count;
        if (const auto* children = tree->children()) {
            for (const schema::SceneObject* child : *children) {
                // Past the limit the answer is known, so the remaining children are neither
                // counted nor checked. With a limit of 0, as takeNestedFrames passes, the root
                // entry makes the count 1 and no child is visited.
                if (count > m_entryLimit)
                    break;
                if (!countEntries(child, count))
                    return false;
            }
        }
        return m_verifier.EndTable();
    }

    bool countFrames(const schema::AnimationTimeline* animation, size_t& count)
    {
        // One more than a whole load may copy, so a count that reaches it is refused however much
        // is left. If the maximum were 100, timelines of 60 and 70 frames would give min(101, 130)
        // = 101, and the loop would stop there.
        constexpr size_t kPast = timeline::ActionTimelineCache::kMaxFrames + 1;
        if (!start(animation, {schema::AnimationTimeline::VT_TIMELINES}) ||
            !m_verifier.VerifyVector(animation->timelines()))
            return false;
        if (const auto* timelines = animation->timelines()) {
            for (const schema::TimelineData* data : *timelines) {
                if (count == kPast)
                    break;
                if (!start(data, {schema::TimelineData::VT_FRAMES}) || !m_verifier.VerifyVector(data->frames()))
                    return false;
                if (data->frames())
                    count = std::min(kPast, count + data->frames()->size());
                if (!m_verifier.EndTable())
                    return false;
            }
        }
        return m_verifier.EndTable();
    }

    const uint8_t* m_data;
    flatbuffers::Verifier m_verifier;
    size_t m_entryLimit;
};

// Logs the refusal once per load.
void refuse(bool& logged, const char* format, const std::string& file, unsigned long long cap)
{
    if (!logged)
        gx::log(format, file.c_str(), cap);
    // Besides silencing repeats, the flag for nodes is what nodesRefused reports, so it has to be
    // set on a refusal.
    logged = true;
}

} // namespace

SceneLoadBudget::SceneLoadBudget(const std::string& file)
{
    // The scope of a nested file finds the count above 0 and leaves the allowances alone, so
    // nested scenes draw on what the outer one left. Replacing the whole struct also clears the
    // log flags and the cut entry of the load before.
    if (s_budget.scopes == 0) {
        s_budget = LoadBudget();
        s_budget.nodesLeft = gx::StudioLoader::kMaxNodesPerLoad;
        s_budget.nestedBytesLeft = static_cast<int64_t>(gx::StudioLoader::kMaxNestedBytesPerLoad);
        s_budget.nestedFramesLeft = timeline::ActionTimelineCache::kMaxFrames;
        s_budget.buildBytesLeft = gx::StudioLoader::kMaxBuildBytesPerLoad;
    }
    ++s_budget.scopes;
    // A scope without a name of its own belongs to the file around it.
    if (!file.empty())
        s_budget.files.push_back(file);
    else
        s_budget.files.push_back(s_budget.files.empty() ? std::string("a scene") : s_budget.files.back());
}

SceneLoadBudget::~SceneLoadBudget()
{
    // Both branches of the constructor push exactly one name, so one pop keeps the list in step
    // with the scopes.
    s_budget.files.pop_back();
    // Inner scopes stop here: the remembered files and the summary belong to the load as a whole.
    if (--s_budget.scopes > 0)
        return;
    forgetFilesOfLoad();
    if (s_budget.buildSpent) {
        constexpr auto kBudget = static_cast<unsigned long long>(gx::StudioLoader::kMaxBuildBytesPerLoad);
        gx::log("StudioLoader: \"%s\" builds more than %llu bytes of texts, tiles and particles in one load; the "
                "entries past the budget are left out: from %s on, %zu %s built plain",
                s_budget.cutFile.c_str(), kBudget, s_budget.cutEntry.c_str(), s_budget.builtPlain,
                s_budget.builtPlain == 1 ? "entry is" : "entries are");
    }
}

void SceneLoadBudget::noteBuiltPlain(size_t entries)
{
    if (s_budget.scopes > 0 && s_budget.buildSpent)
        s_budget.builtPlain += entries;
}

bool SceneLoadBudget::inLoad()
{
    return s_budget.scopes > 0;
}

bool SceneLoadBudget::buildSpent()
{
    // The budget keeps its values after a load ends, so the scope count is asked too; without it a
    // past load's spent budget would still answer true.
    return s_budget.scopes > 0 && s_budget.buildSpent;
}

bool SceneLoadBudget::nodesRefused()
{
    return s_budget.scopes > 0 && s_budget.nodesLogged;
}

bool SceneLoadBudget::takeBuild(size_t bytes, const std::function<std::string()>& entry)
{
    if (s_budget.scopes == 0)
        return true;
    if (s_budget.buildSpent)
        return false;
    // The first request that does not fit closes the budget for the rest of the load. With 100
    // bytes left, a request for 150 is refused, and so is a later one for 10.
    if (bytes > s_budget.buildBytesLeft) {
        // Logged when the load ends, with the entries left out after this one.
        s_budget.cutFile = s_budget.files.back();
        // The description comes from a callback so that its text is made only here, at most once
        // per load.
        s_budget.cutEntry = entry();
        s_budget.buildSpent = true;
        return false;
    }
    s_budget.buildBytesLeft -= bytes;
    return true;
}

bool SceneLoadBudget::takeBuffer(const uint8_t* data, size_t size, const std::string& file)
{
    SceneShape shape;
    // A buffer whose shape cannot be read is refused without a log line and without a charge. The
    // count stops just past the nodes left, so a huge tree costs little to refuse.
    return readSceneShape(data, size, s_budget.nodesLeft, shape) && takeNodes(shape.entries, file);
}

bool SceneLoadBudget::takeEntries(const schema::SceneObject* tree, const std::string& file)
{
    size_t count = 0;
    countEntries(tree, 0, s_budget.nodesLeft, count);
    return takeNodes(count, file);
}

bool SceneLoadBudget::takeNodes(size_t count, const std::string& file)
{
    if (s_budget.scopes == 0)
        return true;
    // A refused count takes nothing, so unlike the build budget this one stays open: with 10 nodes
    // left, 11 are refused, and a later 8 still fit and leave 2.
    if (count > s_budget.nodesLeft) {
        refuse(s_budget.nodesLogged, "StudioLoader: \"%s\" builds more than %llu nodes in one load; it is refused",
               file, gx::StudioLoader::kMaxNodesPerLoad);
        return false;
    }
    s_budget.nodesLeft -= count;
    return true;
}

bool SceneLoadBudget::takeNestedFile(const std::string& fullPath, const std::string& file)
{
    if (s_budget.scopes == 0)
        return true;
    // A negative size counts as 0; subtracted below as it is, it would raise the allowance. The
    // size is that of fullPath, while file only names the scene in the log.
    const int64_t bytes = std::max<int64_t>(0, gx::FileUtils::getInstance()->getFileSize(fullPath));
    if (bytes > s_budget.nestedBytesLeft) {
        refuse(s_budget.bytesLogged,
               "StudioLoader: \"%s\" would make one load read more than %llu bytes of nested files; it is left out",
               file, gx::StudioLoader::kMaxNestedBytesPerLoad);
        return false;
    }
    s_budget.nestedBytesLeft -= bytes;
    return true;
}

bool SceneLoadBudget::takeNestedFrames(const uint8_t* data, size_t size, const std::string& file)
{
    if (s_budget.scopes == 0)
        return true;
    SceneShape shape;
    // Only the frames matter here, so the entry limit of 0 keeps the walk of the node tree to its
    // root.
    if (!readSceneShape(data, size, 0, shape))
        return false;
    if (shape.frames > s_budget.nestedFramesLeft) {
        refuse(s_budget.framesLogged,
               "StudioLoader: the timeline of nested scene \"%s\" would make one load copy more than %llu frames; "
               "it runs no timeline",
               file, timeline::ActionTimelineCache::kMaxFrames);
        return false;
    }
    s_budget.nestedFramesLeft -= shape.frames;
    return true;
}

bool readSceneShape(const uint8_t* data, size_t size, size_t entryLimit, SceneShape& out)
{
    // Cleared first because the counting adds to the fields. A true result vouches only for the
    // tables the counting visited, not for the rest of the buffer.
    out = SceneShape();
    if (!data || size < 8 || size > FLATBUFFERS_MAX_BUFFER_SIZE)
        return false;
    return ShapeReader(data, size, entryLimit).read(out);
}

// The bytes are not copied, so they must outlive the scope. Scopes must end in the reverse order
// of their making, since each destructor puts back the scope that was current when its own began.
SceneBufferScope::SceneBufferScope(const uint8_t* data, size_t size) : m_data(data), m_size(size), m_outer(s_current)
{
    s_current = this;
}

SceneBufferScope::~SceneBufferScope()
{
    s_current = m_outer;
}

const SceneBufferScope* SceneBufferScope::current()
{
    return s_current;
}

bool SceneBufferScope::contains(const void* pointer) const
{
    const auto* p = static_cast<const uint8_t*>(pointer);
    // The end is exclusive: for 16 bytes starting at address 1000, 1015 is inside and 1016 is not.
    return p >= m_data && p < m_data + m_size;
}

bool sceneVerificationEnabled()
{
    return s_verify;
}

void setSceneVerificationForBenchmark(bool enabled)
{
    s_verify = enabled;
}

const schema::SceneFile* verifiedSceneFile(const uint8_t* data, size_t size)
{
    // Below 8 bytes there is no room for a root offset and a vtable.
    if (!data || size < 8 || size > FLATBUFFERS_MAX_BUFFER_SIZE)
        return nullptr;
    // Switching verification off skips this block only; the null and size checks above still
    // apply.
    if (s_verify) {
        flatbuffers::Verifier verifier(data, size, kMaxSceneDepth);
        if (!schema::VerifySceneFileBuffer(verifier))
            return nullptr;
    }
    // The result points into data and stays valid only as long as the caller keeps those bytes.
    return schema::GetSceneFile(data);
}

} // namespace studio::detail
