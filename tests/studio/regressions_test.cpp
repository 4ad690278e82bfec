// Regression tests of the studio readers and the other file readers a downloaded patch reaches, named by issue.
#include "gx/base/autorelease_pool.h"
#include "gx/platform/linux/stand_in_control.h"
#include "gx/sinew/skeleton_animation.h"
#include "gx/scene/sprite_frame_cache.h"
#include "gx/studio/armature/armature.h"
#include "gx/studio/armature/armature_data_manager.h"
#include "gx/studio/loader/gui_reader.h"
#include "gx/studio/loader/action_timeline_cache.h"
#include "gx/studio/loader/com_render.h"
#include "gx/studio/loader/scene_reader.h"
#include "gx/studio/loader/studio_loader.h"
#include "gx/studio/loader/studio_object_types.h"
#include "gx/studio/timeline/action_timeline.h"
#include "gx/studio/timeline/node_timeline.h"
#include "gx/scene/scene.h"
#include "gx/ui/list_view.h"
#include "gx/ui/page_view.h"
#include "gx/ui/text.h"
#include "gx/tilemap/tmx_map_info.h"
#include "tests/particles/particle_test_support.h"
#include "tests/scene/bitmap_font_test_support.h"
#include "tests/scene/sprite_test_support.h"
#include "tests/studio/armature_fixture.h"
#include "tests/studio/armature_formats.h"
#include "tests/studio/built_counts.h"
#include "tests/studio/placeholder_fields.h"
#include "tests/studio/timeline_writer.h"
#include "tests/support/base/largest_allocation.h"
#include "tests/support/base/log_capture.h"
#include "tests/support/geometry_checks.h"
#include "tests/tilemap/tmx_test_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace gx {
namespace {

namespace schema = studio::schema;

std::string fixture(const std::string& name)
{
    std::ifstream in(std::string(GX_STUDIO_FIXTURES) + "/" + name, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The first text widget under node, depth first.
ui::Text* findText(Node* node)
{
    if (auto* text = dynamic_cast<ui::Text*>(node))
        return text;
    for (Node* child : node->getChildren()) {
        if (ui::Text* text = findText(child))
            return text;
    }
    return nullptr;
}

// Files a fuzzer made from the project's own fixtures. Each crashed, read past its buffer or made the engine
// allocate hundreds of megabytes; each must end in a log line and a safe result.
TEST(Regression, Issue160_FuzzedFilesEndInALogLineAndASafeResult)
{
    // Readers build widgets, which compile their programs when made: a GL screen.
    test::SpriteScreen screen;
    GX_REQUIRE_GL(screen.isValid());
    const auto write = [&screen](const std::string& name, const std::string& bytes) { screen.write(name, bytes); };
    // The allocations a hostile file may cause at most; the bitmap and glyph files asked for 331 MB and 1 GB.
    constexpr size_t kCeiling = size_t{256} << 20;
    // An atlas whose page image is missing: logged, and its regions draw nothing.
    write("rig.atlas", "page.png\nsize: 64,64\nformat: RGBA8888\nfilter: Linear,Linear\nrepeat: none\n"
                       "quad\n  rotate: false\n  xy: 0, 0\n  size: 32, 32\n  orig: 32, 32\n  offset: 0, 0\n"
                       "  index: -1\n");
    // A scene file's text label loads without its picture.
    const auto textWithoutPicture = [](const std::string& file) {
        Node* node = StudioLoader().createNode(file);
        ui::Text* text = node ? findText(node) : nullptr;
        return text != nullptr && text->getVirtualRendererSize().equals(Size::ZERO);
    };
    // A scene file's text label loads with its outline bounded by its font size (issue 206), and is drawn.
    const auto textWithBoundedOutline = [](const std::string& file) {
        Node* node = StudioLoader().createNode(file);
        ui::Text* text = node ? findText(node) : nullptr;
        return text != nullptr && text->getOutlineSize() == 40 && !text->getVirtualRendererSize().equals(Size::ZERO);
    };
    const struct
    {
        const char* file;
        std::function<bool(const std::string&)> readsSafely;
        const char* logged;
    } cases[] = {
        {"skeleton-bone-timeline-not-object.json",
         [](const std::string& file) {
             return sinew::SkeletonAnimation::createWithJsonFile(file, "rig.atlas") == nullptr;
         },
         "is not loaded: Missing or invalid key: r"},
        {"older-ui-binary-value-past-end.bin",
         [](const std::string& file) {
             return studio::GUIReader::getInstance()->widgetFromBinaryFile(file.c_str()) == nullptr;
         },
         "has no widgetTree"},
        {"scene-text-bitmap-331mb.gsb", textWithoutPicture,
         "font size 8212 makes glyphs beyond the largest text bitmap"},
        {"scene-text-glyph-1gb.gsb", textWithBoundedOutline,
         "an outline of 32768 is wider than 2 times the font size 20: it is drawn 40 wide"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        write(c.file, fixture(c.file));
        test::LogCapture log;
        test::LargestAllocation largest;
        EXPECT_TRUE(c.readsSafely(c.file));
        EXPECT_NE(std::string::npos, log.text().find(c.logged)) << log.text();
        EXPECT_LE(largest.bytes(), kCeiling);
    }
    PoolManager::getInstance()->getCurrentPool()->clear();
}

// The block a bounded build may ask for at most: the unbounded ones asked for hundreds of megabytes in all.
constexpr size_t kBoundedBlock = size_t{64} << 20;

// An armature of one bone whose displays each show the armature itself, in the JSON form of the fuzzed file.
std::string selfShowingJson(const std::string& name, int displays)
{
    std::string list;
    for (int i = 0; i < displays; ++i)
        list += std::string(i ? "," : "") + R"({"displayType":1,"name":")" + name + R"("})";
    return R"({"armature_data":[{"name":")" + name +
           R"(","version":1.2,"bone_data":[{"name":"b","display_data":[)" + list + "]}]}]}";
}

std::string selfShowingXml(const std::string& name, int displays)
{
    std::string list;
    for (int i = 0; i < displays; ++i)
        list += R"(<d name=")" + name + R"(" isArmature="1"/>)";
    return R"(<skeleton name=")" + name + R"(" version="1.0"><armatures><armature name=")" + name +
           R"("><b name="b">)" + list + "</b></armature></armatures></skeleton>";
}

// An armature of top bones without displays.
std::string bonesJson(const std::string& name, int bones)
{
    std::string list;
    for (int i = 0; i < bones; ++i)
        list += std::string(i ? "," : "") + R"({"name":"b)" + std::to_string(i) + R"("})";
    return R"({"armature_data":[{"name":")" + name + R"(","bone_data":[)" + list + "]}]}";
}

// Displays that show armatures multiply what an armature builds (K displays of itself build about K^8 armatures);
// the outermost armature counts what it would build before building anything.
TEST(Regression, Issue170_ArmaturesBuildAtMostTheirBudgetWithTheArmaturesTheyNest)
{
    test::SpriteScreen screen;
    GX_REQUIRE_GL(screen.isValid());
    constexpr size_t kBudget = studio::Armature::kMaxBuildParts;
    // Two displays of itself, eight levels deep: 255 bones and 510 displays.
    constexpr size_t kTwoDisplaysDeep = 255 + 510;
    const struct
    {
        const char* file;
        std::string bytes;
        const char* armature;
        size_t parts; // 0: refused
    } cases[] = {
        {"armature-nested-displays-15s.json", fixture("armature-nested-displays-15s.json"), "A", 0},
        {"nested-five.xml", selfShowingXml("X", 5), "X", 0},
        {"nested-five.gsb", test::armatureBinary(selfShowingJson("B", 5)), "B", 0},
        {"nested-two.json", selfShowingJson("T", 2), "T", kTwoDisplaysDeep},
        {"nested-two.xml", selfShowingXml("U", 2), "U", kTwoDisplaysDeep},
        {"nested-two.gsb", test::armatureBinary(selfShowingJson("V", 2)), "V", kTwoDisplaysDeep},
        {"bones-at-budget.json", bonesJson("full", static_cast<int>(kBudget)), "full", kBudget},
        {"bones-past-budget.json", bonesJson("over", static_cast<int>(kBudget) + 1), "over", 0},
    };
    studio::ArmatureDataManager* manager = studio::ArmatureDataManager::getInstance();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        screen.write(c.file, c.bytes);
        manager->addArmatureFileInfo(c.file);
        ASSERT_NE(nullptr, manager->getArmatureData(c.armature));
        test::LogCapture log;
        test::LargestAllocation largest;
        studio::Armature* armature = studio::Armature::create(c.armature);
        EXPECT_EQ(c.parts, armature ? test::partsOf(armature) : 0);
        const std::string refusal = std::string("\"") + c.armature + "\" builds more than " +
                                    std::to_string(kBudget) + " bones and displays";
        EXPECT_EQ(c.parts == 0, log.text().find(refusal) != std::string::npos) << log.text();
        EXPECT_LE(largest.bytes(), kBoundedBlock);
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
    studio::ArmatureDataManager::destroyInstance();
    SpriteFrameCache::destroyInstance();
}

// A file naming one sheet 24,000 times read and added the sheet at every naming.
TEST(Regression, Issue170_ArmatureFilesReadEachSheetTheyNameOnce)
{
    test::SpriteScreen screen;
    GX_REQUIRE_GL(screen.isValid());
    // The fuzzed file's sheet, under the fuzzed file's name for it.
    screen.write("sheet.plist", test::heroPlist());
    screen.write("sheet.png", test::rgbaPng(8, 8, [](int, int) { return Color4B::WHITE; }));
    const auto listing = [](int times, const std::string& name) {
        std::string list;
        for (int i = 0; i < times; ++i)
            list += std::string(i ? "," : "") + "\"" + name + "\"";
        return R"({"config_file_path":[)" + list + "]}";
    };
    const struct
    {
        const char* file;
        std::string bytes;
    } cases[] = {
        {"armature-config-file-repeated-24000.json", listing(24000, "sheet.png")},
        {"three-spellings.json", R"({"config_file_path":["sheet.png","sheet.plist","sheet","sheet.png"]})"},
    };
    studio::ArmatureDataManager* manager = studio::ArmatureDataManager::getInstance();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        screen.write(c.file, c.bytes);
        test::LargestAllocation largest;
        manager->addArmatureFileInfo(c.file);
        EXPECT_EQ(std::vector<std::string>{"sheet.plist"}, manager->getFileRegistration(c.file).plistFiles);
        EXPECT_NE(nullptr, SpriteFrameCache::getInstance()->getSpriteFrameByName("arm.png"));
        EXPECT_LE(largest.bytes(), kBoundedBlock);
        manager->removeArmatureFileInfo(c.file);
    }
    EXPECT_EQ(size_t{24000 * 12 + 22}, cases[0].bytes.size()) << "the fuzzed file's size";
    studio::ArmatureDataManager::destroyInstance();
    SpriteFrameCache::destroyInstance();
}

// Components of older scene files read their file again at every naming; each naming counts toward the files a
// load may nest, and an armature component's bones and displays toward its nodes.
TEST(Regression, Issue170_OlderScenesReadAtMostTheLoadsNestedFilesThroughTheirComponents)
{
    test::SpriteScreen screen;
    GX_REQUIRE_GL(screen.isValid());
    // A one-bone armature padded past 1 MiB.
    const std::string padded = bonesJson("padded", 1) + std::string(size_t{1} << 20, ' ');
    screen.write("padded.json", padded);
    const size_t fits = StudioLoader::kMaxNestedBytesPerLoad / padded.size();
    // One game object a component: an object keeps only its last render component.
    std::string objects;
    for (size_t i = 0; i < fits + 2; ++i)
        objects += std::string(i ? "," : "") + R"({"classname": "GXNode", "objecttag": )" + std::to_string(i + 1) +
                   R"(, "components": [{"classname": "GXArmature", "name": "shown", )"
                   R"("fileData": {"path": "padded.json", "resourceType": 0}}]})";
    screen.write("older.json", R"({"classname": "GXNode", "gameobjects": [)" + objects + "]}");
    test::LogCapture log;
    test::LargestAllocation largest;
    Node* root = studio::SceneReader::getInstance()->createNodeWithSceneFile("older.json");
    ASSERT_NE(nullptr, root);
    size_t armatures = 0;
    for (Node* object : root->getChildren()) {
        auto* render = dynamic_cast<studio::ComRender*>(object->getComponent("shown"));
        armatures += render && dynamic_cast<studio::Armature*>(render->getNode()) ? 1 : 0;
    }
    EXPECT_EQ(fits, armatures);
    EXPECT_NE(std::string::npos, log.text().find("more than 16777216 bytes of nested files")) << log.text();
    EXPECT_LE(largest.bytes(), kBoundedBlock);
    studio::SceneReader::destroyInstance();
    studio::ArmatureDataManager::destroyInstance();
    PoolManager::getInstance()->getCurrentPool()->clear();
}

// One plain node and an action whose timelines are one table repeated, each listing one frame `frames` times.
std::string sharedFramesBytes(int timelines, int frames)
{
    test::Builder b;
    const test::HolderOffset frame = test::pointFrame(0, 1.0f, 2.0f)(b);
    const std::vector<test::HolderOffset> holders(static_cast<size_t>(frames), frame);
    const auto timeline = test::schema::CreateTimelineData(b, b.CreateString("Position"), 1, b.CreateVector(holders));
    const std::vector<flatbuffers::Offset<test::schema::TimelineData>> list(static_cast<size_t>(timelines), timeline);
    const auto action = test::schema::CreateAnimationTimeline(b, 60, 1.0f, b.CreateVector(list));
    const auto tree = test::writeEntry(b, test::nodeEntry(test::Common{}));
    const std::vector<flatbuffers::Offset<test::schema::AnimationRange>> ranges;
    b.Finish(test::schema::CreateSceneFile(b, b.CreateString("2.1.0.0"), 0, 0, tree, action, b.CreateVector(ranges)));
    return std::string(reinterpret_cast<const char*>(b.GetBufferPointer()), b.GetSize());
}

size_t framesOf(const studio::timeline::ActionTimeline* action)
{
    size_t frames = 0;
    for (const studio::timeline::Timeline* timeline : action->getTimelines())
        frames += timeline->getFrames().size();
    return frames;
}

// A scene whose root nests `file` `times` times.
std::string nestingBytes(const std::string& file, int times)
{
    std::vector<test::Entry> children;
    for (int i = 0; i < times; ++i)
        children.push_back(test::projectNodeEntry(test::Common{}, file));
    return test::sceneBytes(test::nodeEntry(test::Common{}, children));
}

// An armature node of the armature file at path.
test::Entry armatureEntry(const std::string& path)
{
    return {"ArmatureNode",
            [=](test::Builder& b) {
                auto base = test::writeCommon(b, test::Common{});
                auto file = test::schema::CreateFileItemRefDirect(b, 0, path.c_str());
                return test::TableOffset(test::schema::CreateArmatureNodePropsDirect(b, base, file).o);
            },
            {},
            {}};
}

// Tables shared across levels build a node per reference (18 levels of two: 262,143 nodes from 780 bytes), and an
// action's shared timelines a frame per reference; nested files multiply both. A load counts them before building.
TEST(Regression, Issue170_SceneLoadsBuildAtMostTheirBudgetOfNodesFramesAndNestedFiles)
{
    test::SpriteScreen screen;
    GX_REQUIRE_GL(screen.isValid());
    constexpr size_t kNodes = StudioLoader::kMaxNodesPerLoad;
    constexpr size_t kFrames = studio::timeline::ActionTimelineCache::kMaxFrames;
    const std::string nodesLogged = "builds more than " + std::to_string(kNodes) + " nodes in one load";
    // A nested file of one node and one child, padded past 1 MiB by its version text.
    test::Builder padded;
    padded.Finish(test::schema::CreateSceneFile(padded, padded.CreateString(std::string(size_t{1} << 20, 'v')), 0, 0,
                                                test::writeEntry(padded, test::nodeEntry(test::Common{},
                                                                                         {test::nodeEntry({})}))));
    screen.write("padded.gsb", std::string(reinterpret_cast<const char*>(padded.GetBufferPointer()), padded.GetSize()));
    const size_t paddedFits = StudioLoader::kMaxNestedBytesPerLoad / padded.GetSize();
    // Files that entries parse again at every naming count as nested: after as many nested files as fit, a particle
    // entry of a 1 MiB file is a stand-in, its file never parsed.
    screen.write("big.plist", std::string(size_t{1} << 20, ' '));
    std::vector<test::Entry> paddedThenParticle(paddedFits, test::projectNodeEntry(test::Common{}, "padded.gsb"));
    paddedThenParticle.push_back(test::particleEntry(test::Common{}, "big.plist"));
    // A nested file of one node whose action holds a quarter of the frames a load may copy.
    screen.write("quarter.gsb", sharedFramesBytes(1, static_cast<int>(kFrames / 4)));
    // 20 references to a file of 20 references to a file of 101 nodes: 40,841 nodes in all.
    screen.write("leaf.gsb", test::sharedLevelsBytes(2, 100));
    screen.write("wide.gsb", nestingBytes("leaf.gsb", 20));
    // 16,000 plain entries and three of a 256-bone armature: one armature fits beside them.
    screen.write("bones.json", bonesJson("bones", 256));
    std::vector<test::Entry> armatures(16000, test::nodeEntry({}));
    armatures.insert(armatures.end(), 3, armatureEntry("bones.json"));

    const struct
    {
        const char* file;
        std::string bytes;
        size_t nodes;       // in the tree loaded; 0: refused
        const char* logged; // empty: nothing
        int nestedFull;     // nested roots loaded whole (with their children or timeline); -1 where none nests
    } cases[] = {
        {"scene-shared-children-262k-nodes.gsb", fixture("scene-shared-children-262k-nodes.gsb"), 0,
         nodesLogged.c_str(), -1},
        {"shared-twelve-levels.gsb", test::sharedLevelsBytes(12, 2), 4095, "", -1},
        {"shared-at-budget.gsb", test::sharedLevelsBytes(2, static_cast<int>(kNodes) - 1), kNodes, "", -1},
        {"shared-past-budget.gsb", test::sharedLevelsBytes(2, static_cast<int>(kNodes)), 0, nodesLogged.c_str(),
         -1},
        // The root and its 20 entries, 8 files of 21 entries with their 20 leaves (2,041 nodes each), then the 9th
        // file's 21 entries fit; its leaves and the other files are plain nodes.
        {"nested-wide.gsb", nestingBytes("wide.gsb", 20), 1 + 20 + 8 * (20 + 20 * 100) + 20,
         "\"leaf.gsb\" builds more than 16384 nodes", 9},
        {"nested-padded.gsb", nestingBytes("padded.gsb", static_cast<int>(paddedFits) + 2),
         1 + 2 * paddedFits + 2, "more than 16777216 bytes of nested files", static_cast<int>(paddedFits)},
        {"nested-frames.gsb", nestingBytes("quarter.gsb", 6), 7, "copy more than 262144 frames", 4},
        {"nested-then-particle.gsb", test::sceneBytes(test::nodeEntry(test::Common{}, paddedThenParticle)),
         1 + 2 * paddedFits + 1, "\"big.plist\" would make one load read more than 16777216 bytes",
         static_cast<int>(paddedFits)},
        {"armature-entries.gsb", test::sceneBytes(test::nodeEntry(test::Common{}, armatures)),
         1 + 16000 + 3 + 256, "\"bones.json\" builds more than 16384 nodes", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        screen.write(c.file, c.bytes);
        test::LogCapture log;
        test::LargestAllocation largest;
        Node* node = StudioLoader().createNode(c.file);
        EXPECT_LE(largest.bytes(), kBoundedBlock);
        if (std::string(c.logged).empty())
            EXPECT_EQ(std::string::npos, log.text().find("more than")) << log.text();
        else
            EXPECT_NE(std::string::npos, log.text().find(c.logged)) << log.text();
        EXPECT_EQ(c.nodes, node ? test::nodesUnder(node) : 0);
        EXPECT_LE(c.nodes, kNodes);
        if (c.nestedFull < 0 || !node)
            continue;
        int full = 0;
        for (Node* nested : node->getChildren())
            full += nested->getChildrenCount() > 0 || nested->getNumberOfRunningActions() > 0 ? 1 : 0;
        EXPECT_EQ(c.nestedFull, full);
    }
    PoolManager::getInstance()->getCurrentPool()->clear();
    studio::ArmatureDataManager::destroyInstance();
}

// An action section whose timelines share their frames: 490,000 frames from 6 KB.
TEST(Regression, Issue170_ActionsHoldingMoreFramesThanTheCapAreRefused)
{
    constexpr size_t kFrames = studio::timeline::ActionTimelineCache::kMaxFrames;
    const struct
    {
        int timelines, frames;
        size_t built; // 0: refused
    } cases[] = {
        {1000, 490, 0},
        {5, static_cast<int>(kFrames / 5) + 1, 0},
        {10, 49, 490},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.timelines * c.frames);
        const std::string bytes = sharedFramesBytes(c.timelines, c.frames);
        if (c.timelines == 1000) {
            EXPECT_GT(size_t{6400}, bytes.size()) << "the fuzzed file's size";
        }
        Data data;
        data.copy(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int64_t>(bytes.size()));
        test::LogCapture log;
        test::LargestAllocation largest;
        studio::timeline::ActionTimelineCache cache;
        studio::timeline::ActionTimeline* action = cache.createActionWithData(data, "shared-frames.gsb");
        EXPECT_EQ(c.built, action ? framesOf(action) : 0);
        EXPECT_EQ(c.built == 0, log.text().find("\"shared-frames.gsb\" holds more than 262144 frames") !=
                                    std::string::npos)
            << log.text();
        EXPECT_LE(largest.bytes(), kBoundedBlock);
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
}

// The first lines of a JSON scene, an older scene file and a UI file, around their entries.
// A JSON scene whose root (shown: an absent "visible" hides a node) holds the entries.
std::string jsonScene(const std::string& entries)
{
    return R"({"gxVersion": "2.0", "nodeTree": {"classname": "Node", "options": {"visible": true}, "children": [)" +
           entries + "]}}";
}

std::string olderScene(const std::string& objects)
{
    return R"({"classname": "GXNode", "gameobjects": [)" + objects + "]}";
}

std::string uiFile(const std::string& widgets)
{
    return R"({"version": "1.6.0.0", "widgetTree": {"classname": "Panel", "options": {"name": "root"}, )"
           R"("children": [)" +
           widgets + "]}}";
}

// The entry (a text for the JSON forms) `times` times over, separated by commas.
std::string repeated(int times, const std::function<std::string(int)>& entry)
{
    std::string all;
    for (int i = 0; i < times; ++i)
        all += std::string(i ? "," : "") + entry(i);
    return all;
}

// The roads a load takes: a binary scene, a project file, a JSON scene, an older scene and a 1.x UI file.
Node* loadBinary(const std::string& file)
{
    return StudioLoader().createNode(file);
}

Node* loadProject(const std::string& file)
{
    return StudioLoader().createNodeWithFlatBuffersForSimulator(file);
}

Node* loadJson(const std::string& file)
{
    StudioLoader loader;
    loader.init();
    return loader.createNode(file);
}

Node* loadOlder(const std::string& file)
{
    return studio::SceneReader::getInstance()->createNodeWithSceneFile(file);
}

Node* loadUi(const std::string& file)
{
    // The reader finds widgets through the factory, which a test's new director empties.
    studio::registerObjectTypes();
    return studio::GUIReader::getInstance()->widgetFromJsonFile(file.c_str());
}

// A file whose entries draw on one load's budget, and what its load builds.
struct BudgetCase
{
    const char* file;
    std::string bytes;
    std::function<Node*(const std::string&)> load;
    size_t entries; // in the file, counted at every reference
    size_t each;    // what one of them builds
    bool past;      // past the budget, logged once; else every entry is built
};

// Writes and loads each file, drawn once on the screen when drawn (a text draws in its box there), and checks what
// it built: no block above largestBlock, at most the budget, one log line past it and filled to within one entry
// with the other entries left out, and every entry built within it.
void expectBuiltWithinBudget(test::SpriteScreen& screen, const std::vector<BudgetCase>& cases, bool drawn,
                             size_t largestBlock)
{
    constexpr size_t kBudget = StudioLoader::kMaxBuildBytesPerLoad;
    const std::string refusal = "builds more than " + std::to_string(kBudget) + " bytes of texts, tiles and particles";
    for (const BudgetCase& c : cases) {
        SCOPED_TRACE(c.file);
        screen.write(c.file, c.bytes);
        test::LogCapture log;
        test::LargestAllocation largest;
        Node* node = c.load(c.file);
        ASSERT_NE(nullptr, node);
        if (drawn) {
            Scene* scene = Scene::create();
            scene->addChild(node);
            screen.screen.run(scene);
            screen.screen.drawFrame();
        }
        EXPECT_LE(largest.bytes(), largestBlock);
        const size_t built = test::bytesBuiltUnder(node);
        EXPECT_LE(built, kBudget);
        const size_t lines = log.text().find(refusal) == std::string::npos ? 0 : 1;
        EXPECT_EQ(c.past ? 1u : 0u, lines) << log.text();
        EXPECT_EQ(log.text().find(refusal), log.text().rfind(refusal)) << "one line a load";
        if (c.past) {
            // Filled to within one entry of the budget, the others left out.
            EXPECT_GT(built + c.each, kBudget);
            EXPECT_LT(test::entriesBuiltUnder(node), c.entries);
        } else {
            EXPECT_EQ(c.entries, test::entriesBuiltUnder(node));
        }
        if (drawn)
            screen.screen.run(Scene::create());
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
    studio::SceneReader::destroyInstance();
}

// Entries within their own caps added up: 64 texts whose bitmaps are about 65 MB each built 4 GB, 16,383 shared
// entries naming one map parsed and built it 16,383 times (2.5 GB), 2,047 bitmap-font texts of 2,000 characters
// built 4 million glyph quads, and particle entries parsed their file again until the nested files' budget stopped
// them. A load now takes what each entry builds from one budget before building it, and reads a file its entries
// name once; past the budget the rest is left out with one log line. Every road and kind, and scenes within the
// budget, which build all they ask for.
TEST(Regression, Issue175_SceneLoadsBuildAtMostTheirBudgetOfTextsTilesAndParticles)
{
    test::SpriteScreen screen;
    GX_REQUIRE_GL(screen.isValid());
    // A level of 30 × 6 tiles holding 121 tiles, a 60-particle emitter and a bitmap font, as the sample's.
    std::vector<uint32_t> ground(180, 0);
    for (size_t i = 59; i < ground.size(); ++i)
        ground[i] = 1 + static_cast<uint32_t>(i % 4);
    screen.write("tiles.png", test::tilesetPng(16));
    screen.write("level.tmx", test::mapDocument(30, 6, 16, test::tilesetElement("tiles.png", 1, 16, 64, 64) +
                                                               test::layerElement("ground", 30, 6, ground)));
    screen.write("sparks.plist", test::plistFile(test::basicEmitter(60)));
    screen.write("font.fnt", test::textFnt("font.png"));
    screen.write("font.png", test::bitmapFontImage());

    // What one entry of each kind builds, its nodes included.
    constexpr size_t kNode = StudioLoader::kBuildBytesPerNode;
    const std::string huge = "WWWW\nWWWW\nWWWW";
    const auto textBytes = [](const std::string& text, int size) {
        ui::Text* probe = ui::Text::create("", "", static_cast<float>(size));
        return test::textWeight(static_cast<Label*>(probe->getVirtualRenderer()), text);
    };
    const size_t hugeText = textBytes(huge, 1000);
    ASSERT_GT(hugeText, size_t{50} << 20);
    const size_t map = TMXTiledMap::buildBytes(TMXMapInfo::create("level.tmx")) + 2 * kNode;
    ASSERT_EQ(121 * 96 + 180 * 4 + 2 * kNode, map);
    const size_t particles = 60 * ParticleSystemQuad::kBytesPerParticle + kNode;
    const std::string glyphs(2000, 'A');

    const test::Common plain;
    std::vector<test::Entry> hugeTexts(64, test::textEntry(plain, huge, 1000));
    std::vector<test::Entry> mediumTexts(64, test::textEntry(plain, huge, 300));
    // A nested file of 1,000 particle entries, named ten times.
    const std::vector<test::Entry> sparks(1000, test::particleEntry(plain, "sparks.plist"));
    screen.write("sparks-1000.gsb", test::sceneBytes(test::nodeEntry(plain, sparks)));
    std::vector<test::Entry> within;
    within.insert(within.end(), 100, test::textEntry(plain, "Score", 20));
    within.insert(within.end(), 200, test::gameMapEntry(plain, "level.tmx"));
    within.insert(within.end(), 200, test::particleEntry(plain, "sparks.plist"));
    within.insert(within.end(), 100, test::textBMFontEntry(plain, "font.fnt", std::string(20, 'V')));
    const std::string xmlText = R"(<AbstractNodeData Name="t" ctype="TextObjectData" FontSize="1000" )"
                                R"(LabelText="WWWW&#10;WWWW&#10;WWWW"/>)";
    const std::string xmlTexts = R"(<GameFile><PropertyGroup Name="p" Type="Scene" Version="3.10.0.0"/>)"
                                 R"(<Content ctype="GameProjectContent"><Content><ObjectData Name="root" )"
                                 R"(ctype="GameLayerObjectData"><Children>)" +
                                 repeated(64, [&](int) { return xmlText; }) +
                                 "</Children></ObjectData></Content></Content></GameFile>";
    const std::vector<test::Entry> nestings(10, test::projectNodeEntry(plain, "sparks-1000.gsb"));
    const auto jsonMaps = [](int times) {
        return jsonScene(repeated(times, [](int) {
            return std::string(R"({"classname": "TMXTiledMap", "options": {"tmxFile": "level.tmx"}})");
        }));
    };

    const auto gsb = loadBinary;
    const auto xml = loadProject;
    const auto json = loadJson;
    const auto older = loadOlder;
    const auto ui = loadUi;
    const std::vector<BudgetCase> cases = {
        {"scene-64-texts-4gb.gsb", test::sceneBytes(test::nodeEntry(plain, hugeTexts)), gsb, 64, hugeText, true},
        {"scene-shared-map-entries-2.5gb.gsb", test::sharedLevelsBytes(14, 2, test::gameMapEntry(plain, "level.tmx")),
         gsb, 16383, map, true},
        {"scene-shared-bitmap-font-texts-1.5gb.gsb",
         test::sharedLevelsBytes(11, 2, test::textBMFontEntry(plain, "font.fnt", glyphs)), gsb, 2047,
         Label::glyphQuadBytes(glyphs) + kNode, true},
        {"scene-shared-particle-entries-3s.gsb",
         test::sharedLevelsBytes(14, 2, test::particleEntry(plain, "sparks.plist")), gsb, 16383, particles, true},
        {"texts-at-300.gsb", test::sceneBytes(test::nodeEntry(plain, mediumTexts)), gsb, 64, textBytes(huge, 300),
         true},
        {"shared-small-texts.gsb", test::sharedLevelsBytes(14, 2, test::textEntry(plain, "W", 64)), gsb, 16383,
         textBytes("W", 64), true},
        {"nested-particle-files.gsb", test::sceneBytes(test::nodeEntry(plain, nestings)), gsb, 10000, particles, true},
        {"texts.xml", xmlTexts, xml, 64, hugeText, true},
        {"map-entries.json", jsonMaps(5000), json, 5000, map, true},
        {"texts.json",
         jsonScene(repeated(64, [](int) {
             return R"({"classname": "Text", "options": {"classname": "Text", "text": "WWWW\nWWWW\nWWWW", )"
                    R"("fontSize": 1000}})";
         })),
         json, 64, hugeText, true},
        {"older-particles.json", olderScene(repeated(5000, [](int i) {
             return R"({"classname": "GXNode", "objecttag": )" + std::to_string(i + 1) +
                    R"(, "components": [{"classname": "GXParticleSystemQuad", "name": "fire", )"
                    R"("fileData": {"path": "sparks.plist", "resourceType": 0}}]})";
         })),
         older, 5000, particles, true},
        {"ui-texts.json", uiFile(repeated(64, [](int) {
             return R"({"classname": "Label", "options": {"text": "WWWW\nWWWW\nWWWW", "fontSize": 1000}})";
         })),
         ui, 64, hugeText, true},
        {"within.gsb", test::sceneBytes(test::nodeEntry(plain, within)), gsb, within.size(), 0, false},
        {"maps-within.json", jsonMaps(500), json, 500, map, false},
    };
    expectBuiltWithinBudget(screen, cases, false, kBoundedBlock);
}

// An entry of the class in a studio JSON scene, its options given as JSON text.
std::string jsonWidget(const char* classname, const std::string& options)
{
    return std::string(R"({"classname": ")") + classname + R"(", "options": {"classname": ")" + classname + "\"" +
           (options.empty() ? "" : ", " + options) + "}}";
}

// A project file whose root layer holds the elements.
std::string projectFile(const std::string& elements)
{
    return R"(<GameFile><PropertyGroup Name="p" Type="Scene" Version="3.10.0.0"/>)"
           R"(<Content ctype="GameProjectContent"><Content><ObjectData Name="root" )"
           R"(ctype="GameLayerObjectData"><Children>)" +
           elements + "</Children></ObjectData></Content></Content></GameFile>";
}

// Entries of the widget kinds a screen holds, in the binary form.
namespace entries {

test::Entry text(const test::Common& c, const std::string& shown, int size, bool custom, bool effects = false)
{
    return test::propsEntry("Text", c, [=](test::Builder& b, auto base) {
        const schema::ColorValue black(255, 0, 0, 0);
        return test::TableOffset(schema::CreateTextPropsDirect(b, base, 0, "", size, shown.c_str(), 0, 0, 0, 0, false,
                                                               custom, effects, &black, 4, effects, &black)
                                     .o);
    });
}

test::Entry button(const std::string& shown, int size)
{
    return test::propsEntry("Button", {}, [=](test::Builder& b, auto base) {
        return test::TableOffset(schema::CreateButtonPropsDirect(b, base, 0, 0, 0, 0, shown.c_str(), "", size).o);
    });
}

// A text field; a password style makes it a password field.
test::Entry textField(const test::Common& c, const std::string& shown, const std::string& placeholder, int size,
                      const std::string& passwordStyle = "")
{
    return test::propsEntry("TextField", c, [=](test::Builder& b, auto base) {
        return test::TableOffset(schema::CreateTextFieldPropsDirect(b, base, 0, "", size, shown.c_str(),
                                                                    placeholder.c_str(), !passwordStyle.empty(),
                                                                    passwordStyle.c_str())
                                     .o);
    });
}

test::Entry tabs(const std::vector<std::string>& titles, int size)
{
    return test::propsEntry("TabControl", {}, [=](test::Builder& b, auto base) {
        std::vector<flatbuffers::Offset<schema::TabItemProps>> items;
        for (const std::string& shown : titles) {
            const auto header = schema::CreateTabHeaderPropsDirect(b, 0, 0, size, shown.c_str());
            const auto panel = test::writeEntry(b, test::propsEntry("Panel", {}, [](test::Builder& pb, auto pbase) {
                return test::TableOffset(schema::CreateLayoutProps(pb, pbase).o);
            }));
            items.push_back(schema::CreateTabItemProps(b, header, panel));
        }
        return test::TableOffset(schema::CreateTabControlPropsDirect(b, base, 0, 50, 20, 0, 0, true, &items).o);
    });
}

test::Entry container(const char* classname, std::vector<test::Entry> children = {}, const test::Common& c = {})
{
    const std::string kind = classname;
    return test::propsEntry(
        kind, c,
        [kind](test::Builder& b, auto base) {
            if (kind == "ListView")
                return test::TableOffset(schema::CreateListViewProps(b, base).o);
            if (kind == "PageView")
                return test::TableOffset(schema::CreatePageViewProps(b, base).o);
            if (kind == "Panel")
                return test::TableOffset(schema::CreateLayoutProps(b, base).o);
            return test::TableOffset(schema::CreateScrollViewProps(b, base).o);
        },
        std::move(children));
}

} // namespace entries

// Round six: what a load's budget did not weigh, or weighed before its size was known. A text with a custom size
// was weighed at its natural size but drawn in its box at its first draw (16 "a"s in 4096-point boxes: 1.2 GB);
// button titles, what text fields and tab headers show and a map's message label (a layer name from the map file)
// were not weighed at all, and drawn again at each setting the reader gave them; scroll, list and page views
// counted one node and made an inner container and two scroll bars of sprites (16,383 shared entries: 2 GB). Each
// is now weighed at what its first draw makes, or at the nodes it makes, before it is built; past the budget the
// rest is left out with one log line. Every kind, on the roads and forms that build it, and two screens within the
// budget, which build everything they ask for; each drawn once.
TEST(Regression, Issue180_ALoadWeighsWhatItsTextsDrawAndWhatItsContainersMake)
{
    test::SpriteScreen screen;
    GX_REQUIRE_GL(screen.isValid());
    using entries::button, entries::container, entries::tabs, entries::text, entries::textField;
    constexpr size_t kBudget = StudioLoader::kMaxBuildBytesPerLoad;
    constexpr size_t kNode = StudioLoader::kBuildBytesPerNode;
    const std::string lines = "WWWW\nWWWW\nWWWW";
    const std::string xmlLines = "WWWW&#10;WWWW&#10;WWWW";

    // What one entry of each kind builds, as the load weighs it: probes set up as the readers set their entries.
    const auto boxedText = [](const std::string& text, int size, const Size& box, bool effects = false) {
        ui::Text* probe = ui::Text::create("", "", static_cast<float>(size));
        if (effects) {
            probe->enableOutline(Color4B(0, 0, 0, 255), 4);
            probe->enableShadow(Color4B(0, 0, 0, 255), Size(2.0f, -2.0f), 0);
        }
        return test::textWeight(static_cast<Label*>(probe->getVirtualRenderer()), text, box);
    };
    const auto title = [](const std::string& text, int size) {
        ui::Button* probe = ui::Button::create();
        probe->setTitleFontSize(static_cast<float>(size));
        return test::textWeight(probe->getTitleRenderer(), text) + probe->countNodesBelow(~size_t{0}) * kNode;
    };
    const auto header = [](const std::string& text, int size) {
        ui::TabHeader* probe = ui::TabHeader::create();
        probe->setTitleFontSize(static_cast<float>(size));
        return test::textWeight(probe->getTitleRenderer(), text);
    };
    const auto field = [](const std::string& text, int size, const Size& box) {
        ui::TextField* probe = ui::TextField::create("", "", size);
        return test::textWeight(static_cast<Label*>(probe->getVirtualRenderer()), text, box) +
               probe->countNodesBelow(~size_t{0}) * kNode;
    };
    const size_t scrollView = ui::ScrollView::create()->countNodesBelow(~size_t{0}) * kNode;
    const size_t listView = ui::ListView::create()->countNodesBelow(~size_t{0}) * kNode;
    const size_t pageView = ui::PageView::create()->countNodesBelow(~size_t{0}) * kNode;
    ASSERT_GE(scrollView, 5 * kNode) << "an inner container and two scroll bars of sprites";
    const Size huge(4096.0f, 4096.0f);
    const Size large(1024.0f, 1024.0f);
    ASSERT_GT(boxedText("a", 20, huge), kBudget);

    // A map whose one layer has no tile of its tileset shows a message naming the layer: 40 lines long here.
    std::string layerName;
    for (int i = 0; i < 40; ++i)
        layerName += std::string(i ? "&#10;" : "") + "WWWWWWWWWW";
    screen.write("tiles.png", test::tilesetPng(16));
    const std::string emptyLayer = test::layerElement(layerName, 4, 4, std::vector<uint32_t>(16, 0));
    screen.write("bad.tmx", test::mapDocument(4, 4, 16, test::tilesetElement("tiles.png", 1, 16, 64, 64) + emptyLayer));
    std::string shownName;
    for (int i = 0; i < 40; ++i)
        shownName += std::string(i ? "\n" : "") + "WWWWWWWWWW";
    const size_t message =
        test::textWeight(Label::create(), "Some error of gid are in TMX Layer '" + shownName + "'");
    std::vector<uint32_t> ground(180, 0);
    for (size_t i = 59; i < ground.size(); ++i)
        ground[i] = 1 + static_cast<uint32_t>(i % 4);
    screen.write("level.tmx", test::mapDocument(30, 6, 16, test::tilesetElement("tiles.png", 1, 16, 64, 64) +
                                                               test::layerElement("ground", 30, 6, ground)));
    const size_t map = TMXTiledMap::buildBytes(TMXMapInfo::create("level.tmx")) + 2 * kNode;

    // A tab control listing one tab (a header titled "T" and an empty panel) many times.
    const auto sharedTabs = [](size_t times) {
        test::Builder b;
        const auto header = schema::CreateTabHeaderPropsDirect(b, 0, 0, 12, "T");
        const auto panel = test::writeEntry(b, test::propsEntry("Panel", {}, [](test::Builder& pb, auto base) {
            return test::TableOffset(schema::CreateLayoutProps(pb, base).o);
        }));
        const std::vector<flatbuffers::Offset<schema::TabItemProps>> items(
            times, schema::CreateTabItemProps(b, header, panel));
        const auto props =
            schema::CreateTabControlPropsDirect(b, test::writeCommon(b, {}), 0, 50, 20, 0, 0, true, &items);
        const std::vector<flatbuffers::Offset<schema::SceneObject>> none;
        const auto tree = schema::CreateSceneObjectDirect(
            b, "TabControl", &none,
            schema::CreateOptionsHolder(b, flatbuffers::Offset<schema::ReaderOptionsTable>(props.o)));
        b.Finish(schema::CreateSceneFile(b, b.CreateString("2.1.0.0"), 0, 0, tree));
        return std::string(reinterpret_cast<const char*>(b.GetBufferPointer()), b.GetSize());
    };
    test::Common boxedIn;
    boxedIn.width = boxedIn.height = 4096.0f;
    test::Common boxedLarge;
    boxedLarge.width = boxedLarge.height = 1024.0f;
    test::Common fieldBox;
    fieldBox.width = 300.0f;
    fieldBox.height = 40.0f;
    const auto many = [](int times, const test::Entry& entry) {
        return test::sceneBytes(test::nodeEntry({}, std::vector<test::Entry>(static_cast<size_t>(times), entry)));
    };
    screen.write("fields-8.gsb", many(8, textField({}, lines, "", 300)));

    // Two screens within the budget: a menu on the binary road, a form on the JSON road.
    std::vector<test::Entry> menu;
    for (const char* shown : {"Play", "Options", "Shop", "Friends", "Mail", "Quit"})
        menu.push_back(button(shown, 24));
    menu.push_back(textField(fieldBox, "", "your name", 20));
    menu.push_back(textField(fieldBox, "secret", "", 20));
    test::Common note;
    note.width = 400.0f;
    note.height = 200.0f;
    menu.push_back(text(note, "Welcome back!\nYour daily reward is waiting.", 20, true, true));
    menu.push_back(tabs({"Heroes", "Items", "Quests"}, 20));
    menu.push_back(container("ScrollView", std::vector<test::Entry>(30, text({}, "Quest log entry", 18, false))));
    menu.push_back(container("ListView", std::vector<test::Entry>(20, button("Buy", 18))));
    menu.push_back(container("PageView", std::vector<test::Entry>(3, container("Panel"))));
    test::Common mapAt;
    menu.push_back(test::gameMapEntry(mapAt, "level.tmx"));
    const size_t menuEntries = 6 + 2 + 1 + 3 + 1 + 30 + 1 + 20 + 1 + 1;
    const std::string form =
        jsonScene(repeated(8, [](int i) { return jsonWidget("Button", R"("text": "Go )" + std::to_string(i) + '"'); }) +
                  "," + jsonWidget("TextField", R"("placeHolder": "email", "fontSize": 20, "text": "")") + "," +
                  jsonWidget("Text", R"("text": "Terms", "fontSize": 16, "ignoreSize": false, "width": 300, )"
                                     R"("height": 120)") +
                  "," + repeated(4, [](int) { return jsonWidget("ScrollView", ""); }));
    const size_t formEntries = 8 + 1 + 1 + 4;

    const auto gsb = loadBinary;
    const auto xml = loadProject;
    const auto json = loadJson;
    const auto ui = loadUi;
    const std::vector<BudgetCase> cases = {
        // Texts drawn in their boxes, with outlines and shadows.
        {"scene-16-custom-size-texts-1.2gb.gsb", many(16, text(boxedIn, "a", 20, true)), gsb, 16,
         boxedText("a", 20, huge), true},
        {"custom-size-texts.xml",
         projectFile(repeated(64,
                              [](int) {
                                  return std::string(R"(<AbstractNodeData Name="t" ctype="TextObjectData" )"
                                                     R"(FontSize="20" LabelText="a" IsCustomSize="True">)"
                                                     R"(<Size X="1024" Y="1024"/></AbstractNodeData>)");
                              })),
         xml, 64, boxedText("a", 20, large), true},
        {"custom-size-texts.json",
         jsonScene(repeated(64,
                            [](int) {
                                return jsonWidget("Text", R"("text": "a", "fontSize": 20, "ignoreSize": false, )"
                                                          R"("width": 1024, "height": 1024)");
                            })),
         json, 64, boxedText("a", 20, large), true},
        {"custom-size-ui-texts.json", uiFile(repeated(64, [](int) {
             return R"({"classname": "Label", "options": {"text": "a", "fontSize": 20, "ignoreSize": false, )"
                    R"("width": 1024, "height": 1024}})";
         })),
         ui, 64, boxedText("a", 20, large), true},
        {"outlined-shadowed-texts.gsb", many(16, text(boxedLarge, "a", 20, true, true)), gsb, 16,
         boxedText("a", 20, large, true), true},
        // Button titles.
        {"scene-32-button-titles-432mb.gsb", many(32, button(lines, 300)), gsb, 32, title(lines, 300), true},
        {"button-titles.xml", projectFile(repeated(32, [&](int) {
             return R"(<AbstractNodeData Name="b" ctype="ButtonObjectData" FontSize="300" ButtonText=")" + xmlLines +
                    R"("/>)";
         })),
         xml, 32, title(lines, 300), true},
        {"button-titles.json",
         jsonScene(repeated(32,
                            [](int) {
                                return jsonWidget("Button", R"("text": "WWWW\nWWWW\nWWWW", "fontSize": 300)");
                            })),
         json, 32, title(lines, 300), true},
        // What text fields show: their text, their placeholder, in their box.
        {"scene-8-text-fields-2.2gb.gsb", many(8, textField({}, lines, "", 1000)), gsb, 8,
         field(lines, 1000, Size::ZERO), true},
        {"text-field-boxes.gsb", many(8, textField(boxedIn, "a", "", 20)), gsb, 8, field("a", 20, huge), true},
        {"text-field-placeholders.gsb", many(8, textField({}, "", lines, 1000)), gsb, 8,
         field(lines, 1000, Size::ZERO), true},
        {"text-fields.xml", projectFile(repeated(64, [&](int) {
             return R"(<AbstractNodeData Name="f" ctype="TextFieldObjectData" FontSize="300" LabelText=")" +
                    xmlLines + R"("/>)";
         })),
         xml, 64, field(lines, 300, Size::ZERO), true},
        {"text-fields.json", jsonScene(repeated(64, [](int) {
             return jsonWidget("TextField", R"("text": "WWWW\nWWWW\nWWWW", "fontSize": 300)");
         })),
         json, 64, field(lines, 300, Size::ZERO), true},
        {"nested-text-fields.gsb", many(64, test::projectNodeEntry({}, "fields-8.gsb")), gsb, 512,
         field(lines, 300, Size::ZERO), true},
        // Tab headers.
        {"scene-8-tab-headers-1.2gb.gsb",
         test::sceneBytes(test::nodeEntry({}, {tabs(std::vector<std::string>(8, lines), 1000)})), gsb, 8,
         header(lines, 1000), true},
        {"tab-headers.xml", projectFile(R"(<AbstractNodeData Name="tabs" ctype="TabControlObjectData"><Children>)" +
                                        repeated(64, [&](int) {
                                            return R"(<AbstractNodeData Name="tab" ctype="TabItemObjectData">)"
                                                   R"(<Header Name="h" FontSize="300" TitleText=")" +
                                                   xmlLines +
                                                   R"(" ctype="TabHeaderObjectData"/><Container Name="p" )"
                                                   R"(ctype="PanelObjectData"/><Children/></AbstractNodeData>)";
                                        }) +
                                        "</Children></AbstractNodeData>"),
         xml, 64, header(lines, 300), true},
        {"shared-tab-items.gsb", sharedTabs(100000), gsb, 100000,
         header("T", 12) + (1 + ui::TabHeader::create()->countNodesBelow(~size_t{0})) * kNode, true},
        // A map's message naming a layer of the map file.
        {"shared-map-messages.gsb", test::sharedLevelsBytes(14, 2, test::gameMapEntry({}, "bad.tmx")), gsb, 16383,
         message, true},
        // Containers: what they make below themselves.
        {"scene-shared-scroll-views-2gb.gsb", test::sharedLevelsBytes(14, 2, container("ScrollView")), gsb, 16383,
         scrollView, true},
        {"shared-list-views.gsb", test::sharedLevelsBytes(14, 2, container("ListView")), gsb, 16383, listView, true},
        {"shared-page-views.gsb", test::sharedLevelsBytes(14, 2, container("PageView")), gsb, 16383, pageView, true},
        {"scroll-views.json", jsonScene(repeated(2000, [](int) { return jsonWidget("ScrollView", ""); })), json,
         2000, scrollView, true},
        {"ui-list-views.json",
         uiFile(repeated(2000, [](int) { return std::string(R"({"classname": "ListView", "options": {}})"); })), ui,
         2000, listView, true},
        // Shared map entries through the file road.
        {"scene-shared-map-entries-2.5gb.gsb", test::sharedLevelsBytes(14, 2, test::gameMapEntry({}, "level.tmx")),
         gsb, 16383, map, true},
        // Within the budget.
        {"menu.gsb", test::sceneBytes(test::nodeEntry({}, menu)), gsb, menuEntries, 0, false},
        {"form.json", form, json, formEntries, 0, false},
    };
    // Texts draw in their boxes at their first draw.
    expectBuiltWithinBudget(screen, cases, true, kBudget);

    // A title given last keeps what the stored order gave it: a size of 0 stored after it still hides it.
    screen.write("hidden-title.gsb", many(1, button("Go", 0)));
    screen.write("hidden-title.json", jsonScene(jsonWidget("Button", R"("text": "Go", "fontSize": 0)")));
    for (const auto& [file, load] :
         {std::pair{"hidden-title.gsb", loadBinary}, std::pair{"hidden-title.json", loadJson}}) {
        SCOPED_TRACE(file);
        Node* root = load(file);
        ASSERT_NE(nullptr, root);
        auto* hidden = dynamic_cast<ui::Button*>(root->getChildren().at(0));
        ASSERT_NE(nullptr, hidden);
        EXPECT_EQ("Go", hidden->getTitleText());
        EXPECT_FLOAT_EQ(0.0f, hidden->getTitleFontSize());
    }
}

// The device's content scale for the length of a scope.
class ContentScale
{
public:
    explicit ContentScale(float scale) { Director::getInstance()->setContentScaleFactor(scale); }
    ~ContentScale() { Director::getInstance()->setContentScaleFactor(1.0f); }
    ContentScale(const ContentScale&) = delete;
    ContentScale& operator=(const ContentScale&) = delete;
};

// A named entry of the size.
test::Common sized(const std::string& name, float width, float height)
{
    test::Common c;
    c.name = name;
    c.width = width;
    c.height = height;
    return c;
}

// A leaderboard as a game ships it: a list of `rows` panels of 460 × 64 points, each a nine-slice bar, the player
// in a 300 × 40 box and the score at its natural size, at 22 points; in the binary, project and JSON forms.
std::string leaderboardScene(int rows)
{
    std::vector<test::Entry> panels;
    for (int i = 0; i < rows; ++i) {
        const test::Common row = sized("row" + std::to_string(i), 460.0f, 64.0f);
        test::Common bar = row;
        bar.name = "bar";
        const test::Common title = sized("title", 300.0f, 40.0f);
        test::Common score;
        score.name = "score";
        const test::Entry image = test::propsEntry("ImageView", bar, [](test::Builder& b, auto base) {
            const schema::CapInsetsValue insets(4, 4, 8, 8);
            const auto file = schema::CreateResourceRefDirect(b, "bar.png", "", 0);
            return test::TableOffset(schema::CreateImageViewProps(b, base, file, &insets, nullptr, true).o);
        });
        panels.push_back(entries::container(
            "Panel",
            {image, entries::text(title, "Leaderboard entry " + std::to_string(i), 22, true),
             entries::text(score, std::to_string(i * 37) + " pts", 22, false)},
            row));
    }
    const float inner = 64.0f * static_cast<float>(rows);
    const test::Entry view = test::propsEntry(
        "ListView", sized("list", 480.0f, 320.0f),
        [inner](test::Builder& b, auto base) {
            const schema::SizeValue size(480.0f, inner);
            return test::TableOffset(schema::CreateListViewProps(b, base, 0, false, nullptr, nullptr, nullptr, 0, 255,
                                                                 nullptr, nullptr, nullptr, false, &size, 1)
                                         .o);
        },
        std::move(panels));
    return test::sceneBytes(test::nodeEntry({}, {view}));
}

std::string leaderboardProject(int rows)
{
    const std::string bar = R"(<AbstractNodeData Name="bar" ctype="ImageViewObjectData" Scale9Enable="True" )"
                            R"(Scale9OriginX="4" Scale9OriginY="4" Scale9Width="8" Scale9Height="8">)"
                            R"(<Size X="460" Y="64"/><FileData Type="Normal" Path="bar.png"/></AbstractNodeData>)";
    std::string panels;
    for (int i = 0; i < rows; ++i) {
        panels += R"(<AbstractNodeData Name="row)" + std::to_string(i) +
                  R"(" ctype="PanelObjectData"><Size X="460" Y="64"/><Children>)" + bar +
                  R"(<AbstractNodeData Name="title" ctype="TextObjectData" FontSize="22" )"
                  R"(LabelText="Leaderboard entry )" +
                  std::to_string(i) + R"(" IsCustomSize="True"><Size X="300" Y="40"/></AbstractNodeData>)" +
                  R"(<AbstractNodeData Name="score" ctype="TextObjectData" FontSize="22" LabelText=")" +
                  std::to_string(i * 37) + R"( pts"/></Children></AbstractNodeData>)";
    }
    return projectFile(R"(<AbstractNodeData Name="list" ctype="ListViewObjectData" DirectionType="Vertical">)"
                       R"(<Size X="480" Y="320"/><InnerNodeSize Width="480" Height=")" +
                       std::to_string(64 * rows) + R"("/><Children>)" + panels + "</Children></AbstractNodeData>");
}

std::string leaderboardJson(int rows)
{
    const std::string panels = repeated(rows, [](int i) {
        return R"({"classname": "Panel", "options": {"classname": "Panel", "name": "row)" + std::to_string(i) +
               R"(", "width": 460, "height": 64, "ignoreSize": false}, "children": [)" +
               jsonWidget("ImageView", R"("name": "bar", "width": 460, "height": 64, "ignoreSize": false, )"
                                       R"("fileNameData": {"path": "bar.png", "resourceType": 0}, )"
                                       R"("scale9Enable": true, "capInsetsX": 4, "capInsetsY": 4, )"
                                       R"("capInsetsWidth": 8, "capInsetsHeight": 8)") +
               "," +
               jsonWidget("Text", R"("name": "title", "width": 300, "height": 40, "ignoreSize": false, )"
                                  R"("text": "Leaderboard entry )" +
                                      std::to_string(i) +
                                      R"(", "fontSize": 22, "areaWidth": 300, "areaHeight": 40)") +
               "," +
               jsonWidget("Text", R"("name": "score", "ignoreSize": true, "text": ")" + std::to_string(i * 37) +
                                      R"( pts", "fontSize": 22)") +
               "]}";
    });
    return jsonScene(R"({"classname": "ListView", "options": {"classname": "ListView", "name": "list", )"
                     R"("width": 480, "height": 320, "ignoreSize": false, "innerWidth": 480, "innerHeight": )" +
                     std::to_string(64 * rows) + R"(, "direction": 1}, "children": [)" + panels + "]}");
}

// Round eleven: the budget counted a text's bitmap in pixels, which the device's content scale multiplies by its
// square: a 70-row leaderboard that loads whole at scale 1 kept 69 rows at scale 2 and a 200-row one 32 at scale 3,
// with one log line naming nothing but the file. A text's bitmap now weighs its size in points, so a screen weighs
// the same on every device; a load cut past the budget names its file, the entry where the cut began and how many
// entries it built plain. Screens a game ships on each road, and a file past the budget, at scales 1, 2 and 3.
TEST(Regression, Issue187_ScreensLoadWholeAtEveryContentScaleAndACutNamesWhereItBegan)
{
    test::SpriteScreen screen;
    GX_REQUIRE_GL(screen.isValid());
    constexpr int kRows = 200;
    screen.write("bar.png", test::tilesetPng(16));
    screen.write("board.gsb", leaderboardScene(kRows));
    screen.write("board.xml", leaderboardProject(kRows));
    screen.write("board.json", leaderboardJson(kRows));
    // A settings page: tabs, a scroll view of 30 labelled fields, and 12 buttons.
    test::Common fieldBox;
    fieldBox.width = 240.0f;
    fieldBox.height = 32.0f;
    std::vector<test::Entry> settingRows;
    for (int i = 0; i < 30; ++i)
        settingRows.push_back(entries::container(
            "Panel", {entries::text({}, "Setting " + std::to_string(i), 18, false),
                      entries::textField(fieldBox, "value " + std::to_string(i), "", 18)}));
    std::vector<test::Entry> settings{entries::tabs({"Sound", "Graphics", "Account", "Friends", "Mail", "About"}, 20),
                                      entries::container("ScrollView", settingRows)};
    for (int i = 0; i < 12; ++i)
        settings.push_back(entries::button("Option " + std::to_string(i), 22));
    screen.write("settings.gsb", test::sceneBytes(test::nodeEntry({}, settings)));
    // Small texts past the budget, each named by its place.
    constexpr int kSmall = 4000;
    std::vector<test::Entry> small;
    for (int i = 0; i < kSmall; ++i) {
        test::Common named;
        named.name = "t" + std::to_string(i);
        small.push_back(test::textEntry(named, "W", 12));
    }
    screen.write("small-texts.gsb", test::sceneBytes(test::nodeEntry({}, small)));

    const std::string refusal = "builds more than " + std::to_string(StudioLoader::kMaxBuildBytesPerLoad) +
                                " bytes of texts, tiles and particles";
    const struct
    {
        const char* file;
        std::function<Node*(const std::string&)> load;
        size_t entries; // texts, fields, titles and tab headers showing their text, and scroll and list views
    } screens[] = {
        {"board.gsb", loadBinary, 2 * kRows + 1},
        {"board.xml", loadProject, 2 * kRows + 1},
        {"board.json", loadJson, 2 * kRows + 1},
        {"settings.gsb", loadBinary, 6 + 1 + 30 + 30 + 12},
    };
    size_t cutAtScale1 = 0;
    for (const float scale : {1.0f, 2.0f, 3.0f}) {
        SCOPED_TRACE(scale);
        const ContentScale device(scale);
        for (const auto& s : screens) {
            SCOPED_TRACE(s.file);
            test::LogCapture log;
            Node* node = s.load(s.file);
            ASSERT_NE(nullptr, node);
            EXPECT_EQ(s.entries, test::entriesBuiltUnder(node));
            EXPECT_EQ(std::string::npos, log.text().find(refusal)) << log.text();
            PoolManager::getInstance()->getCurrentPool()->clear();
        }
        // Cut at the same entry on every device, and the line says where and how many were built plain.
        test::LogCapture log;
        Node* node = loadBinary("small-texts.gsb");
        ASSERT_NE(nullptr, node);
        const size_t built = test::entriesBuiltUnder(node);
        ASSERT_LT(built, static_cast<size_t>(kSmall));
        if (scale == 1.0f)
            cutAtScale1 = built;
        EXPECT_NEAR(static_cast<double>(cutAtScale1), static_cast<double>(built), kSmall / 100.0);
        const std::string line = "\"small-texts.gsb\" " + refusal +
                                 " in one load; the entries past the budget are left out: from a Text named \"t" +
                                 std::to_string(built) + "\" on, " + std::to_string(kSmall - built) +
                                 " entries are built plain";
        EXPECT_NE(std::string::npos, log.text().find(line)) << log.text();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
}

// A 1.x UI file of a 4096-point panel holding the widget entries, each sized at `percent` of it.
std::string percentUiFile(const char* classname, int times, float panel, float percent)
{
    const std::string side = std::to_string(static_cast<int>(panel));
    return R"({"version": "1.6.0.0", "widgetTree": {"classname": "Panel", "options": {"name": "panel", "width": )" +
           side + R"(, "height": )" + side + R"(}, "children": [)" + repeated(times, [&](int) {
               return std::string(R"({"classname": ")") + classname +
                      R"(", "options": {"name": "w", "text": "a", "fontSize": 20, "ignoreSize": false, )"
                      R"("width": 10, "height": 10, "sizeType": 1, "sizePercentX": )" +
                      std::to_string(percent) + R"(, "sizePercentY": )" + std::to_string(percent) + "}}";
           }) +
           "]}}";
}

// Round eleven's other gaps. A text or text field whose box a percent size or a layout component gives was weighed
// at the box the file stored and drew a 4096-point square once it entered the scene (16 of them: 1.8 GB from 3 KB);
// a password mask was built before it was weighed (2,000 letters of a 1,000-character style: 700 MB, and one
// allocation of 256 MB from 33 KB of file); a text too large for any bitmap was shaped to learn so, weighed as an
// empty node and shaped again to be drawn (4,095 shared entries: past a minute). Each is now weighed before it is
// made: the box a text enters at, a mask's letters from its two lengths (and a mask cut at what a label shows), a
// text's letters before it is shaped; a text that fits no bitmap is known so once.
TEST(Regression, Issue187_BoxesMasksAndUnfitTextsAreWeighedBeforeTheyAreMade)
{
    test::SpriteScreen screen;
    GX_REQUIRE_GL(screen.isValid());
    constexpr size_t kNode = StudioLoader::kBuildBytesPerNode;
    const Size huge(4096.0f, 4096.0f);
    const auto textIn = [](const std::string& shown, const Size& box) {
        return test::textWeight(static_cast<Label*>(ui::Text::create("", "", 20)->getVirtualRenderer()), shown, box);
    };
    const auto fieldIn = [](const std::string& shown, const Size& box) {
        ui::TextField* probe = ui::TextField::create("", "", 20);
        return test::textWeight(probe->getRenderer(), shown, box) + probe->countNodesBelow(~size_t{0}) * kNode;
    };
    ASSERT_GT(textIn("a", huge), StudioLoader::kMaxBuildBytesPerLoad);

    // Entries of 10 points at 100 % of a 4096-point panel: percent sizes in a UI file, layout components in a scene
    // file loaded at the visible size.
    test::Common tiny;
    tiny.width = tiny.height = 10.0f;
    tiny.percentWidth = tiny.percentHeight = 1.0f;
    test::Common panel;
    panel.width = panel.height = 4096.0f;
    const auto inPanel = [&](const test::Entry& entry) {
        return test::sceneBytes(test::nodeEntry(
            {}, {entries::container("Panel", std::vector<test::Entry>(16, entry), panel)}));
    };
    const auto visible = [](const std::string& file) { return StudioLoader().createNodeWithVisibleSize(file); };
    // Password fields of 2,000 letters masked by a 1,000-character style, in a 300 × 40 box.
    const std::string letters(2000, 'a');
    const std::string style(1000, '*');
    const Size fieldSize(300.0f, 40.0f);
    test::Common fieldBox;
    fieldBox.width = fieldSize.width;
    fieldBox.height = fieldSize.height;
    const std::string passwordOptions = R"("text": ")" + letters + R"(", "fontSize": 20, "passwordEnable": true, )"
                                        R"("passwordStyleText": ")" +
                                        style + R"(", "ignoreSize": false, "width": 300, "height": 40)";
    const size_t masked = fieldIn(std::string(Label::kMaxStringLength, '*'), fieldSize);
    // Texts of 16,384 letters at 100 points: no bitmap holds one.
    const std::string wide(Label::kMaxStringLength, 'W');
    ASSERT_EQ(0u, Label::createWithSystemFont("", "", 100.0f)->bitmapBytesFor(wide));

    const std::vector<BudgetCase> cases = {
        {"component-sized-texts.gsb", inPanel(entries::text(tiny, "a", 20, true)), visible, 16, textIn("a", huge),
         true},
        {"component-sized-fields.gsb", inPanel(entries::textField(tiny, "a", "", 20)), visible, 16, fieldIn("a", huge),
         true},
        {"ui-16-percent-size-texts.json", percentUiFile("Label", 16, 4096.0f, 1.0f), loadUi, 16, textIn("a", huge),
         true},
        {"ui-16-percent-size-fields.json", percentUiFile("TextField", 16, 4096.0f, 1.0f), loadUi, 16,
         fieldIn("a", huge), true},
        {"ui-percent-size-within.json", percentUiFile("Label", 4, 480.0f, 0.5f), loadUi, 4, 0, false},
        {"password-fields.gsb", test::sceneBytes(test::nodeEntry(
                                    {}, std::vector<test::Entry>(16, entries::textField(fieldBox, letters, "", 20,
                                                                                        style)))),
         loadBinary, 16, masked, true},
        {"password-fields.xml", projectFile(repeated(16, [&](int) {
             return R"(<AbstractNodeData Name="f" ctype="TextFieldObjectData" FontSize="20" LabelText=")" + letters +
                    R"(" PasswordEnable="True" PasswordStyleText=")" + style +
                    R"(" IsCustomSize="True"><Size X="300" Y="40"/></AbstractNodeData>)";
         })),
         loadProject, 16, masked, true},
        {"password-fields.json", jsonScene(repeated(16, [&](int) { return jsonWidget("TextField", passwordOptions); })),
         loadJson, 16, masked, true},
        {"ui-password-fields.json", uiFile(repeated(16, [&](int) {
             return R"({"classname": "TextField", "options": {)" + passwordOptions + "}}";
         })),
         loadUi, 16, masked, true},
        {"shared-unfit-texts.gsb", test::sharedLevelsBytes(12, 2, test::textEntry({}, wide, 100)), loadBinary, 4095,
         Label::characterCount(wide) * 96 + kNode, true},
    };
    // Drawn once, in the boxes the entries enter at.
    expectBuiltWithinBudget(screen, cases, true, StudioLoader::kMaxBuildBytesPerLoad);

    // One field of 16,384 letters masked by a 16,384-character style (33 KB of file): the mask stops at what a label
    // shows, with a log line, and is weighed before anything near its 256 MB is asked for: past the budget here.
    screen.write("long-mask.gsb", test::sceneBytes(test::nodeEntry(
                                      {}, {entries::textField(fieldBox, std::string(Label::kMaxStringLength, 'a'),
                                                              "", 20, std::string(Label::kMaxStringLength, '*'))})));
    {
        test::LogCapture log;
        test::LargestAllocation largest;
        Node* root = loadBinary("long-mask.gsb");
        ASSERT_NE(nullptr, root);
        EXPECT_NE(std::string::npos, log.text().find("a password mask of 268435456 characters is longer than a label "
                                                     "shows (16384); it is cut"))
            << log.text();
        EXPECT_NE(std::string::npos, log.text().find("\"long-mask.gsb\" builds more than")) << log.text();
        EXPECT_LE(largest.bytes(), size_t{4} << 20);
    }
    // A script's field shows the same mask.
    {
        test::LogCapture log;
        test::LargestAllocation largest;
        ui::TextField* field = ui::TextField::create("", "", 20);
        field->setPasswordEnabled(true);
        field->setPasswordStyleText(style.c_str());
        field->setString(letters);
        EXPECT_EQ(letters, field->getString());
        EXPECT_EQ(std::string(Label::kMaxStringLength, '*'), field->getRenderer()->Label::getString());
        EXPECT_NE(std::string::npos, log.text().find("a password mask of 2000000 characters")) << log.text();
        // No more than the largest text bitmap, drawn at its natural size.
        EXPECT_LE(largest.bytes(), size_t{64} << 20);
    }

    // A text that fits no bitmap is shaped to learn so once, not again at each draw.
    {
        test::LogCapture log;
        Node* root = loadBinary("shared-unfit-texts.gsb");
        ASSERT_NE(nullptr, root);
        Scene* scene = Scene::create();
        scene->addChild(root);
        screen.screen.run(scene);
        screen.screen.drawFrame();
        screen.screen.drawFrame();
        size_t refused = 0;
        for (size_t at = log.text().find("beyond the largest text bitmap"); at != std::string::npos;
             at = log.text().find("beyond the largest text bitmap", at + 1))
            ++refused;
        EXPECT_EQ(test::entriesBuiltUnder(root), refused);
        EXPECT_GT(refused, 0u);
        screen.screen.run(Scene::create());
    }
    PoolManager::getInstance()->getCurrentPool()->clear();
}

// A leaderboard whose row titles take 100 % of a 460 × 64 row (stored at 10 × 10), `rows` rows in a 480 × 320 list,
// each title named by its row: the binary and project forms size the titles by a layout component, the JSON scene
// and the 1.x UI file by a percent size.
std::string percentTitlesScene(int rows)
{
    std::vector<test::Entry> panels;
    for (int i = 0; i < rows; ++i) {
        test::Common title = sized("title" + std::to_string(i), 10.0f, 10.0f);
        title.percentWidth = title.percentHeight = 1.0f;
        panels.push_back(entries::container("Panel",
                                            {entries::text(title, "Leaderboard entry " + std::to_string(i), 22, true)},
                                            sized("row" + std::to_string(i), 460.0f, 64.0f)));
    }
    return test::sceneBytes(
        test::nodeEntry({}, {entries::container("ListView", std::move(panels), sized("list", 480.0f, 320.0f))}));
}

std::string percentTitlesProject(int rows)
{
    return projectFile(R"(<AbstractNodeData Name="list" ctype="ListViewObjectData" DirectionType="Vertical">)"
                       R"(<Size X="480" Y="320"/><Children>)" +
                       repeated(rows,
                                [](int i) {
                                    const std::string n = std::to_string(i);
                                    return R"(<AbstractNodeData Name="row)" + n +
                                           R"(" ctype="PanelObjectData"><Size X="460" Y="64"/><Children>)"
                                           R"(<AbstractNodeData Name="title)" +
                                           n + R"(" ctype="TextObjectData" FontSize="22" LabelText="Leaderboard entry )" +
                                           n +
                                           R"(" IsCustomSize="True" PercentWidthEnabled="True" )"
                                           R"(PercentHeightEnabled="True"><Size X="10" Y="10"/><PreSize X="1" )"
                                           R"(Y="1"/></AbstractNodeData></Children></AbstractNodeData>)";
                                }) +
                       "</Children></AbstractNodeData>");
}

// The row entries of a list in the JSON forms: a panel of the row's size holding a title of the kind at 100 %.
std::string percentTitleRows(int rows, const char* titleKind)
{
    return repeated(rows, [titleKind](int i) {
        const std::string n = std::to_string(i);
        return R"({"classname": "Panel", "options": {"classname": "Panel", "name": "row)" + n +
               R"(", "width": 460, "height": 64}, "children": [{"classname": ")" + titleKind +
               R"(", "options": {"classname": ")" + titleKind + R"(", "name": "title)" + n +
               R"(", "text": "Leaderboard entry )" + n +
               R"(", "fontSize": 22, "ignoreSize": false, "width": 10, "height": 10, "sizeType": 1, )"
               R"("sizePercentX": 1.0, "sizePercentY": 1.0}}]})";
    });
}

std::string percentTitlesJson(int rows)
{
    return jsonScene(R"({"classname": "ListView", "options": {"classname": "ListView", "name": "list", )"
                     R"("width": 480, "height": 320, "direction": 1}, "children": [)" +
                     percentTitleRows(rows, "Text") + "]}");
}

std::string percentTitlesUi(int rows)
{
    return uiFile(R"({"classname": "ListView", "options": {"name": "list", "width": 480, "height": 320, )"
                  R"("direction": 1}, "children": [)" +
                  percentTitleRows(rows, "Label") + "]}");
}

// Whether each node named "title…" under node shows its text, in the order the tree holds them.
void titlesShown(Node* node, std::vector<std::pair<std::string, bool>>& titles)
{
    if (node->getName().rfind("title", 0) == 0) {
        const auto* text = dynamic_cast<ui::Text*>(node);
        titles.emplace_back(node->getName(), text && !text->getString().empty());
    }
    for (Node* child : node->getChildren())
        titlesShown(child, titles);
}

// The entering-box walk of a load took the last entry first: a leaderboard a little past the budget showed its last
// rows and blanked the ones the player sees first (titles 0–249 of 300), and its log line named the last title it
// took, as if the rows after it were cut. A load now weighs each entry as it is built, in file order: the first rows
// keep their titles, and the line names the first entry left out and how many entries were built plain. On every
// road, at content scales 1, 2 and 3; drawn within the budget.
TEST(Regression, Issue193_ALoadPastItsBudgetKeepsItsFirstEntriesAndNamesTheFirstLeftOut)
{
    test::SpriteScreen screen;
    GX_REQUIRE_GL(screen.isValid());
    constexpr int kRows = 300;
    const struct
    {
        const char* file;
        std::string bytes;
        std::function<Node*(const std::string&)> load;
    } roads[] = {
        {"board.gsb", percentTitlesScene(kRows), loadBinary},
        {"board.xml", percentTitlesProject(kRows), loadProject},
        {"board.json", percentTitlesJson(kRows), loadJson},
        {"board-ui.json", percentTitlesUi(kRows), loadUi},
    };
    const std::string refusal = "builds more than " + std::to_string(StudioLoader::kMaxBuildBytesPerLoad) +
                                " bytes of texts, tiles and particles in one load; the entries past the budget are "
                                "left out: from a Text named \"title";
    for (const auto& road : roads) {
        SCOPED_TRACE(road.file);
        screen.write(road.file, road.bytes);
        int keptAtScale1 = 0;
        for (const float scale : {1.0f, 2.0f, 3.0f}) {
            SCOPED_TRACE(scale);
            const ContentScale device(scale);
            test::LogCapture log;
            Node* root = road.load(road.file);
            ASSERT_NE(nullptr, root);
            Scene* scene = Scene::create();
            scene->addChild(root);
            screen.screen.run(scene);
            std::vector<std::pair<std::string, bool>> titles;
            titlesShown(root, titles);
            // The rows shown first keep their titles, in order, and none after the first left out does.
            int kept = 0;
            while (kept < static_cast<int>(titles.size()) && titles[static_cast<size_t>(kept)].second) {
                ASSERT_EQ("title" + std::to_string(kept), titles[static_cast<size_t>(kept)].first);
                ++kept;
            }
            for (size_t i = static_cast<size_t>(kept); i < titles.size(); ++i)
                EXPECT_FALSE(titles[i].second) << titles[i].first;
            EXPECT_GT(kept, kRows / 4);
            EXPECT_LT(kept, kRows);
            if (scale == 1.0f)
                keptAtScale1 = kept;
            // Weighed in points: cut at the same row on every device.
            EXPECT_NEAR(keptAtScale1, kept, 1);
            // The title left out and, after it, each row's panel and title.
            const std::string line = "\"" + std::string(road.file) + "\" " + refusal + std::to_string(kept) +
                                     "\" on, " + std::to_string(2 * (kRows - kept) - 1) + " entries are built plain";
            EXPECT_NE(std::string::npos, log.text().find(line)) << log.text();
            EXPECT_LE(test::bytesBuiltUnder(root), StudioLoader::kMaxBuildBytesPerLoad);
            screen.screen.run(Scene::create());
            PoolManager::getInstance()->getCurrentPool()->clear();
        }
    }

    // Weighed as it is built, a nested file's root takes the box its entry gives it: 16 texts of 10 points at 100 %
    // of the root of a file nested at 4096 × 4096, on the binary and JSON roads.
    test::Common tiny;
    tiny.width = tiny.height = 10.0f;
    tiny.percentWidth = tiny.percentHeight = 1.0f;
    screen.write("percent-texts.gsb",
                 test::sceneBytes(test::nodeEntry({}, std::vector<test::Entry>(16, entries::text(tiny, "a", 20, true)))));
    screen.write("percent-texts.json", jsonScene(repeated(16, [](int) {
                     return jsonWidget("Text", R"("text": "a", "fontSize": 20, "ignoreSize": false, "width": 10, )"
                                               R"("height": 10, "sizeType": 1, "sizePercentX": 1.0, "sizePercentY": 1.0)");
                 })));
    test::Common large;
    large.width = large.height = 4096.0f;
    const size_t each = test::textWeight(
        static_cast<Label*>(ui::Text::create("", "", 20)->getVirtualRenderer()), "a", Size(4096.0f, 4096.0f));
    const std::vector<BudgetCase> nested = {
        {"nested-percent-texts.gsb",
         test::sceneBytes(test::nodeEntry({}, {test::projectNodeEntry(large, "percent-texts.gsb")})), loadBinary, 16,
         each, true},
        {"nested-percent-texts.json",
         jsonScene(R"({"classname": "SubGraph", "options": {"fileName": "percent-texts.json", "width": 4096, )"
                   R"("height": 4096, "visible": true}})"),
         loadJson, 16, each, true},
    };
    expectBuiltWithinBudget(screen, nested, true, StudioLoader::kMaxBuildBytesPerLoad);
}

// A text field weighed only its text: natural-size fields showing "a" with placeholders of 11 lines of 14 "W" at
// 100 points drew 1,385 × 1,281-point placeholders once the fields were cleared (16 of them: 129 → 248 MB at
// content scale 1, 1.1 GB at 3), on the JSON roads. A load now weighs what a field can show, the larger of its text
// and its placeholder, in the box it takes; fields with placeholders a form uses load whole.
TEST(Regression, Issue193_AFieldsPlaceholderIsWeighedWithItsText)
{
    test::SpriteScreen screen;
    GX_REQUIRE_GL(screen.isValid());
    std::string huge;
    for (int i = 0; i < 11; ++i)
        huge += std::string(i ? "\\n" : "") + std::string(14, 'W');
    const auto uiFields = [](const std::string& placeholder, int size) {
        return uiFile(repeated(16, [&](int i) {
            return R"({"classname": "TextField", "options": {"name": "f)" + std::to_string(i) +
                   R"(", "text": "a", "placeHolder": ")" + placeholder + R"(", "fontSize": )" +
                   std::to_string(size) + R"(, "ignoreSize": true}})";
        }));
    };
    const auto jsonFields = [](const std::string& placeholder, int size) {
        return jsonScene(repeated(16, [&](int i) {
            return jsonWidget("TextField", R"("name": "f)" + std::to_string(i) + R"(", "text": "a", "placeHolder": ")" +
                                               placeholder + R"(", "fontSize": )" + std::to_string(size) +
                                               R"(, "ignoreSize": true)");
        }));
    };
    const struct
    {
        const char* file;
        std::string bytes;
        std::function<Node*(const std::string&)> load;
        bool past;
    } cases[] = {
        {"ui-fields-with-huge-placeholders.json", uiFields(huge, 100), loadUi, true},
        {"fields-with-huge-placeholders.json", jsonFields(huge, 100), loadJson, true},
        {"ui-fields-with-placeholders.json", uiFields("your name", 20), loadUi, false},
        {"fields-with-placeholders.json", jsonFields("your name", 20), loadJson, false},
    };
    const std::string refusal = "builds more than " + std::to_string(StudioLoader::kMaxBuildBytesPerLoad) +
                                " bytes of texts, tiles and particles in one load";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        screen.write(c.file, c.bytes);
        test::LogCapture log;
        Node* root = c.load(c.file);
        ASSERT_NE(nullptr, root);
        EXPECT_EQ(c.past, log.text().find(refusal) != std::string::npos) << log.text();
        // Cleared, as the player deletes the letter: each field shows its placeholder, drawn within the budget.
        std::vector<ui::TextField*> fields;
        for (Node* child : root->getChildren()) {
            if (auto* field = dynamic_cast<ui::TextField*>(child))
                fields.push_back(field);
        }
        ASSERT_FALSE(fields.empty());
        for (ui::TextField* field : fields)
            field->setString("");
        Scene* scene = Scene::create();
        scene->addChild(root);
        screen.screen.run(scene);
        EXPECT_LE(test::bytesBuiltUnder(root), StudioLoader::kMaxBuildBytesPerLoad);
        // The fields past the budget are plain widgets; each field built shows its placeholder.
        EXPECT_EQ(c.past, fields.size() < 16u) << fields.size();
        EXPECT_EQ(fields.size(), test::entriesBuiltUnder(root));
        screen.screen.run(Scene::create());
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
}

// Rows of a list sized in percent, read from a file: each takes its percent of the list view, as the load weighed
// it, however many rows the game pushes after (here 16 rows at 100 % of a 200 × 50 list, the repro's shape, in the
// 1.x UI and JSON scene forms, vertical and horizontal).
TEST(Regression, Issue193_RowsOfAFileSizedInPercentKeepTheListsSizeAsTheGamePushesMore)
{
    test::SpriteScreen screen;
    GX_REQUIRE_GL(screen.isValid());
    const auto rows = [](const char* kind) {
        return repeated(16, [kind](int) {
            return std::string(R"({"classname": ")") + kind + R"(", "options": {"classname": ")" + kind +
                   R"(", "text": "a", "fontSize": 20, "ignoreSize": false, "width": 10, "height": 10, )"
                   R"("sizeType": 1, "sizePercentX": 1.0, "sizePercentY": 1.0}})";
        });
    };
    const auto list = [](int direction, const std::string& items) {
        return R"({"classname": "ListView", "options": {"classname": "ListView", "name": "list", "width": 200, )"
               R"("height": 50, "direction": )" +
               std::to_string(direction) + R"(}, "children": [)" + items + "]}";
    };
    const struct
    {
        const char* file;
        std::string bytes;
        std::function<Node*(const std::string&)> load;
    } cases[] = {
        {"ui-list.json", uiFile(list(1, rows("Label"))), loadUi},
        {"ui-list-across.json", uiFile(list(2, rows("Label"))), loadUi},
        {"list.json", jsonScene(list(1, rows("Text"))), loadJson},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        screen.write(c.file, c.bytes);
        Node* root = c.load(c.file);
        ASSERT_NE(nullptr, root);
        auto* view = dynamic_cast<ui::ListView*>(root->getChildByName("list"));
        ASSERT_NE(nullptr, view);
        Scene* scene = Scene::create();
        scene->addChild(root);
        screen.screen.run(scene);
        for (int pushes = 0; pushes <= 16; ++pushes) {
            SCOPED_TRACE(pushes);
            if (pushes > 0)
                view->pushBackCustomItem(view->getItem(0)->clone());
            screen.screen.drawFrame();
            for (ui::Widget* item : view->getItems()) {
                ASSERT_FLOAT_EQ(200.0f, item->getVirtualRendererSize().width);
                ASSERT_FLOAT_EQ(50.0f, item->getVirtualRendererSize().height);
            }
        }
        // The list and its 32 rows.
        EXPECT_EQ(33u, test::entriesBuiltUnder(root));
        screen.screen.run(Scene::create());
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
}

// ---- Issue 200

// A field's placeholder was drawn twice as its screen loaded: setting it measured the field's label, and measuring a
// system-font label drew its bitmap, at the text's natural size, before the field gave the label its box; the first
// frame drew it again in the box. A label's size is measured without drawing it, so each field's placeholder is
// drawn once, at its first frame, in the box it takes, on every road that builds it; the load's weighing is as it
// was.
TEST(Regression, Issue200_AFieldsPlaceholderIsDrawnOnceInItsBox)
{
    test::SpriteScreen screen;
    GX_REQUIRE_GL(screen.isValid());
    constexpr int kFields = 4;
    const Size box(test::kPlaceholderBoxWidth, test::kPlaceholderBoxHeight);
    const std::string size = std::to_string(test::kPlaceholderFontSize);
    const std::string placeholder = test::largePlaceholder();
    test::Common boxed;
    boxed.width = box.width;
    boxed.height = box.height;
    const auto script = [&](const std::string&) -> Node* {
        // As a script builds one: made with its placeholder, then boxed.
        Node* root = Node::create();
        for (int i = 0; i < kFields; ++i) {
            ui::TextField* field = ui::TextField::create(placeholder, "", test::kPlaceholderFontSize);
            field->ignoreContentAdaptWithSize(false);
            field->setContentSize(box);
            root->addChild(field);
        }
        return root;
    };
    const struct
    {
        const char* file;
        std::string bytes;
        std::function<Node*(const std::string&)> load;
        bool boxed;
    } cases[] = {
        {"ui-fields.json", test::placeholderFieldsUiFile(kFields, true), loadUi, true},
        {"ui-natural-fields.json", test::placeholderFieldsUiFile(kFields, false), loadUi, false},
        {"fields.json", jsonScene(repeated(kFields, [&](int) {
             return jsonWidget("TextField", R"("text": "", "placeHolder": ")" + test::largePlaceholder("\\n") +
                                                R"(", "fontSize": )" + size +
                                                R"(, "ignoreSize": false, "width": 600, "height": 200)");
         })),
         loadJson, true},
        {"fields.gsb",
         test::sceneBytes(test::nodeEntry(
             {}, std::vector<test::Entry>(kFields, entries::textField(boxed, "", placeholder,
                                                                      test::kPlaceholderFontSize)))),
         loadBinary, true},
        {"fields.xml", projectFile(repeated(kFields, [&](int) {
             return R"(<AbstractNodeData Name="f" ctype="TextFieldObjectData" FontSize=")" + size +
                    R"(" PlaceHolderText=")" + test::largePlaceholder("&#10;") +
                    R"(" IsCustomSize="True"><Size X="600" Y="200"/></AbstractNodeData>)";
         })),
         loadProject, true},
        {"script", "", script, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        if (!c.bytes.empty())
            screen.write(c.file, c.bytes);
        const size_t before = StandInControl::getTextBitmapsDrawn();
        Node* root = c.load(c.file);
        ASSERT_NE(nullptr, root);
        EXPECT_EQ(0u, StandInControl::getTextBitmapsDrawn() - before) << "measured while it loads, not drawn";
        std::vector<ui::TextField*> fields;
        for (Node* child : root->getChildren()) {
            if (auto* field = dynamic_cast<ui::TextField*>(child))
                fields.push_back(field);
        }
        ASSERT_EQ(static_cast<size_t>(kFields), fields.size());
        Scene* scene = Scene::create();
        scene->addChild(root);
        screen.screen.run(scene);
        screen.screen.drawFrame();
        EXPECT_EQ(static_cast<size_t>(kFields), StandInControl::getTextBitmapsDrawn() - before) << "one a field";
        for (ui::TextField* field : fields) {
            EXPECT_EQ(placeholder, field->getRenderer()->Label::getString());
            const Size drawn = field->getVirtualRendererSize();
            if (c.boxed) {
                EXPECT_TRUE(test::sameSize(box, drawn));
            } else {
                EXPECT_GT(drawn.width, box.width);
            }
        }
        screen.screen.run(Scene::create());
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
}

// A project file of 675 bytes held one text of 200 "W" at font size 10 with an outline of 3,900 in a 512-point box:
// every glyph was stroked whole, about 3,912 pixels a side, and the first frame took 3.8 s and 656 MB, while the
// load weighed the box alone (its ink margins, too large for a bitmap, were dropped). Its binary form, a button's
// title and a shadow beside the outline did the same. The outline is now bounded by the font size when it is set,
// with one log line, so each loads and draws what the same file with the bounded outline does: its bitmap, its ink
// margins past the box included, and what the load weighs; at content scale 3 too.
TEST(Regression, Issue206_AStudioTextsHugeOutlineIsBoundedWhenSetAndWeighedAsItIsDrawn)
{
    test::SpriteScreen screen;
    GX_REQUIRE_GL(screen.isValid());
    const std::string shown(200, 'W');
    const std::string logged = "an outline of 3900 is wider than 2 times the font size 10: it is drawn 20 wide";
    test::Common box;
    box.width = box.height = 512.0f;
    const auto gsbText = [&](int outline, float shadowOffset) {
        return test::sceneBytes(test::nodeEntry({}, {test::propsEntry("Text", box, [=](test::Builder& b, auto base) {
            const schema::ColorValue black(255, 0, 0, 0);
            return test::TableOffset(schema::CreateTextPropsDirect(b, base, 0, "", 10, shown.c_str(), 0, 0, 0, 0,
                                                                   false, true, true, &black, outline,
                                                                   shadowOffset != 0.0f, &black, shadowOffset,
                                                                   -shadowOffset, outline)
                                         .o);
        })}));
    };
    const auto xmlText = [&](int outline, float shadowOffset) {
        const std::string shadow = shadowOffset != 0.0f ? R"( ShadowEnabled="True" ShadowOffsetX=")" +
                                                              std::to_string(shadowOffset) + R"(" ShadowOffsetY="-)" +
                                                              std::to_string(shadowOffset) + '"'
                                                        : "";
        return projectFile(R"(<AbstractNodeData Name="t" ctype="TextObjectData" FontSize="10" LabelText=")" + shown +
                           R"(" IsCustomSize="True" OutlineEnabled="True" OutlineSize=")" + std::to_string(outline) +
                           '"' + shadow + R"(><Size X="512" Y="512"/><OutlineColor A="255" R="0" G="0" B="0"/>)" +
                           R"(<ShadowColor A="255" R="0" G="0" B="0"/></AbstractNodeData>)");
    };
    const auto xmlButton = [&](int outline, float) {
        return projectFile(R"(<AbstractNodeData Name="b" ctype="ButtonObjectData" FontSize="10" ButtonText=")" +
                           shown + R"(" OutlineEnabled="True" OutlineSize=")" + std::to_string(outline) +
                           R"("><OutlineColor A="255" R="0" G="0" B="0"/></AbstractNodeData>)");
    };
    // The label that draws the entry's text: a text's, or a button's title.
    const std::function<Label*(Node*)> labelUnder = [&labelUnder](Node* node) -> Label* {
        if (auto* text = dynamic_cast<ui::Text*>(node))
            return static_cast<Label*>(text->getVirtualRenderer());
        if (auto* button = dynamic_cast<ui::Button*>(node))
            return button->getTitleRenderer();
        for (Node* child : node->getChildren()) {
            if (Label* label = labelUnder(child))
                return label;
        }
        return nullptr;
    };
    const struct
    {
        const char* file;
        std::function<std::string(int, float)> bytes;
        std::function<Node*(const std::string&)> load;
        float shadowOffset;
        float contentScale;
    } cases[] = {
        {"outlined.xml", xmlText, loadProject, 0.0f, 1.0f},
        {"outlined.gsb", gsbText, loadBinary, 0.0f, 1.0f},
        {"outlined-title.xml", xmlButton, loadProject, 0.0f, 1.0f},
        {"outlined-shadowed.xml", xmlText, loadProject, 3900.0f, 3.0f},
        {"outlined-shadowed.gsb", gsbText, loadBinary, 3900.0f, 3.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        ContentScale scale(c.contentScale);
        // What the file draws with the outline its font size allows, then with the huge one.
        struct Drawn
        {
            Size bitmap;
            size_t built = 0;
        } drawn[2];
        for (const int outline : {20, 3900}) {
            const bool huge = outline == 3900;
            screen.write(c.file, c.bytes(outline, c.shadowOffset));
            test::LogCapture log;
            test::LargestAllocation largest;
            Node* node = c.load(c.file);
            ASSERT_NE(nullptr, node);
            Scene* scene = Scene::create();
            scene->addChild(node);
            screen.screen.run(scene);
            screen.screen.drawFrame();
            Label* label = labelUnder(node);
            ASSERT_NE(nullptr, label);
            EXPECT_FLOAT_EQ(20.0f, label->getOutlineSize());
            const size_t at = log.text().find(logged);
            EXPECT_EQ(huge, at != std::string::npos) << log.text();
            EXPECT_EQ(at, log.text().rfind(logged)) << "one line";
            drawn[huge] = {label->getSystemFontBitmapSize(), test::bytesBuiltUnder(node)};
            // The bitmap holds the outline in its margins past the box, and no block is larger than it.
            EXPECT_GT(drawn[huge].bitmap.width, label->getContentSize().width);
            const float pixels = drawn[huge].bitmap.width * drawn[huge].bitmap.height * c.contentScale *
                                 c.contentScale;
            EXPECT_LE(largest.bytes(), static_cast<size_t>(pixels * 4.0f) + (size_t{1} << 20));
            screen.screen.run(Scene::create());
            PoolManager::getInstance()->getCurrentPool()->clear();
        }
        EXPECT_TRUE(drawn[0].bitmap.equals(drawn[1].bitmap));
        EXPECT_EQ(drawn[0].built, drawn[1].built);
    }

    // Sixteen of them, each weighed with its margins and shadow as it draws them, fill the budget and no more.
    ui::Text* probe = ui::Text::create("", "", 10.0f);
    probe->enableOutline(Color4B(0, 0, 0, 255), 3900);
    probe->enableShadow(Color4B(0, 0, 0, 255), Size(3900.0f, -3900.0f), 0);
    const size_t each = test::textWeight(static_cast<Label*>(probe->getVirtualRenderer()), shown, Size(512, 512));
    const auto many = [&](const test::Entry& entry) {
        return test::sceneBytes(test::nodeEntry({}, std::vector<test::Entry>(16, entry)));
    };
    const test::Entry outlined = test::propsEntry("Text", box, [&](test::Builder& b, auto base) {
        const schema::ColorValue black(255, 0, 0, 0);
        return test::TableOffset(schema::CreateTextPropsDirect(b, base, 0, "", 10, shown.c_str(), 0, 0, 0, 0, false,
                                                               true, true, &black, 3900, true, &black, 3900.0f,
                                                               -3900.0f)
                                     .o);
    });
    expectBuiltWithinBudget(screen, {{"sixteen-outlined.gsb", many(outlined), loadBinary, 16, each, true}}, true,
                            kBoundedBlock);
}

} // namespace
} // namespace gx
