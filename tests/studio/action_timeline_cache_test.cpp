// ActionTimelineCache: the twelve-property scene file read into timelines in property order, files read once and
// handed out as independent clones, exact extensions, JSON action files, damaged and foreign buffers (null, one log
// line, nothing cached), frames out of order, resource names that leave the resource folders, and the scene
// loader's timeline entries.
#include "gx/studio/loader/action_timeline_cache.h"

#include "gx/studio/timeline/action_timeline.h"
#include "gx/studio/loader/studio_loader.h"
#include "gx/events/event_dispatcher.h"
#include "gx/files/file_utils.h"
#include "gx/base/autorelease_pool.h"
#include "gx/base/data.h"
#include "gx/director/director.h"
#include "tests/files/file_test_support.h"
#include "tests/studio/timeline_writer.h"
#include "tests/support/base/log_capture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <typeinfo>

namespace gx {
namespace {

using namespace studio::timeline;
using test::ActionPlan;

// Gives each test its own temporary folder as the single search path and a cache with nothing in
// it, so that neither files nor cached timelines pass from one test to the next.
class ActionTimelineCacheTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FileUtils::getInstance()->setSearchPaths({m_dir.path()});
        // Only the existence of this file matters: the tests compare the name it resolves to and
        // do not decode it.
        m_dir.write("present.png", "not really an image");
        m_dir.write("sheet.plist", "<plist/>");
        m_dir.write("scene.gsb", test::actionSceneBytes(test::fullActionSpec()));
        // Drops an instance that an earlier test in the same process may have left, so the first
        // load really reads the folder written above.
        ActionTimelineCache::destroyInstance();
    }

    void TearDown() override
    {
        // The cache lets go of its prototypes first, then the pool releases the clones and actions
        // the test was handed. FileUtils goes last, taking this test's search path with it.
        ActionTimelineCache::destroyInstance();
        PoolManager::getInstance()->getCurrentPool()->clear();
        FileUtils::destroyInstance();
    }

    // Parses bytes directly, with no file and no cache name, so repeated calls with different
    // bytes do not meet an earlier result. Returns null when the buffer is refused.
    static ActionTimeline* read(const std::string& bytes)
    {
        return ActionTimelineCache::getInstance()->readActionWithData(reinterpret_cast<const uint8_t*>(bytes.data()),
                                                                     bytes.size());
    }

    // Lists the indices in stored order without sorting them, so a test can see the order the
    // reader produced.
    static std::vector<unsigned int> indicesOf(Timeline* timeline)
    {
        std::vector<unsigned int> indices;
        for (Frame* frame : timeline->getFrames())
            indices.push_back(frame->getFrameIndex());
        return indices;
    }

    // Built before SetUp and destroyed after TearDown, so the folder exists for as long as the
    // search path points to it.
    test::TempDir m_dir;
};

// Fetches a frame by position: timeline first, then the frame inside it. The cast gives null for a
// frame of another kind, so T has to match the property stored at that timeline index.
template <typename T>
T* frameAt(ActionTimeline* action, size_t timeline, size_t frame)
{
    return dynamic_cast<T*>(action->getTimelines().at(timeline)->getFrames().at(frame));
}

// Walks the full sample scene. The timeline indices used below, such as 7 for Position, follow
// from the property order, so adding a property to the sample shifts those that sort after it.
TEST_F(ActionTimelineCacheTest, TheSceneFileGivesOneTimelinePerPropertyInPropertyOrder)
{
    ActionTimeline* action = ActionTimelineCache::createAction("scene.gsb");
    ASSERT_NE(nullptr, action);
    EXPECT_EQ(40, action->getDuration());
    EXPECT_FLOAT_EQ(0.5f, action->getTimeSpeed());
    EXPECT_EQ(20, action->getAnimationInfo("walk").endIndex);
    EXPECT_EQ(40, action->getAnimationInfo("hit").endIndex);

    // ActionValue, Alpha, AnchorPoint, BlendFunc, CColor, FileData, FrameEvent, Position, RotationSkew, Scale,
    // VisibleForFrame, ZOrder
    const std::vector<const std::type_info*> kinds = {
        &typeid(InnerActionFrame), &typeid(AlphaFrame), &typeid(AnchorPointFrame), &typeid(BlendFuncFrame),
        &typeid(ColorFrame), &typeid(TextureFrame), &typeid(EventFrame), &typeid(PositionFrame),
        &typeid(RotationSkewFrame), &typeid(ScaleFrame), &typeid(VisibleFrame), &typeid(ZOrderFrame)};
    // Has to stop the test on a mismatch, because the loop and the checks below index the
    // timelines by these positions.
    ASSERT_EQ(kinds.size(), action->getTimelines().size());
    for (size_t i = 0; i < kinds.size(); ++i) {
        Timeline* timeline = action->getTimelines().at(i);
        EXPECT_EQ(1, timeline->getActionTag());
        ASSERT_FALSE(timeline->getFrames().empty()) << i;
        // Compares exact dynamic types, so a frame class derived from the expected one would fail.
        EXPECT_EQ(*kinds[i], typeid(*timeline->getFrames().at(0))) << i;
    }

    auto* inner = frameAt<InnerActionFrame>(action, 0, 0);
    // The inner action's fields are read separately: the single frame index is 4 while the start
    // and end indices stay 0.
    EXPECT_EQ(LoopAction, inner->getInnerActionType());
    EXPECT_EQ(4, inner->getSingleFrameIndex());
    EXPECT_EQ(0, inner->getStartFrameIndex());
    EXPECT_EQ(0, inner->getEndFrameIndex());
    // Alpha and blend frames never read easing data.
    EXPECT_EQ(0, frameAt<AlphaFrame>(action, 1, 0)->getTweenType());
    EXPECT_EQ(255, frameAt<AlphaFrame>(action, 1, 0)->getAlpha());
    EXPECT_EQ(BlendFunc(1, 1), frameAt<BlendFuncFrame>(action, 3, 0)->getBlendFunc());
    EXPECT_EQ(BlendFunc(1, 0x0303), frameAt<BlendFuncFrame>(action, 3, 1)->getBlendFunc());
    EXPECT_EQ(Color3B(255, 0, 0), frameAt<ColorFrame>(action, 4, 0)->getColor());

    // An image that is found is stored under its full path, whereas "hero" is kept as the bare
    // name. An empty string means that no texture was kept, yet the frame itself remains in the
    // timeline.
    const std::string textures[] = {FileUtils::getInstance()->fullPathForFilename("present.png"), "", "hero", ""};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(textures[i], frameAt<TextureFrame>(action, 5, i)->getTextureName()) << i;
    EXPECT_EQ("boom", frameAt<EventFrame>(action, 6, 0)->getEvent());
    EXPECT_EQ("", frameAt<EventFrame>(action, 6, 1)->getEvent());

    auto* position = frameAt<PositionFrame>(action, 7, 0);
    // Here -1 goes with the eight easing numbers checked next, which are four x, y points running
    // from (0, 0) to (1, 1).
    EXPECT_EQ(-1, position->getTweenType());
    EXPECT_EQ((std::vector<float>{0, 0, 0.25f, 0.1f, 0.25f, 1, 1, 1}), position->getEasingParams());
    // The second position frame does not tween, and its tween type reads 0, checked below.
    EXPECT_FALSE(frameAt<PositionFrame>(action, 7, 1)->isTween());
    EXPECT_EQ(Vec2(30, 40), frameAt<PositionFrame>(action, 7, 2)->getPosition());
    EXPECT_EQ(0, frameAt<PositionFrame>(action, 7, 1)->getTweenType());
    EXPECT_FLOAT_EQ(60, frameAt<RotationSkewFrame>(action, 8, 1)->getSkewY());
    EXPECT_EQ(4, frameAt<ScaleFrame>(action, 9, 0)->getTweenType());
    EXPECT_FALSE(frameAt<VisibleFrame>(action, 10, 1)->isVisible());
    EXPECT_EQ(5, frameAt<ZOrderFrame>(action, 11, 1)->getZOrder());
}

// The cache keeps one prototype per file. The load call returns that prototype itself, while
// createAction returns a clone of it.
TEST_F(ActionTimelineCacheTest, AFileIsReadOnceAndEveryCallerGetsAnIndependentClone)
{
    ActionTimelineCache* cache = ActionTimelineCache::getInstance();
    ActionTimeline* prototype = cache->loadAnimationActionWithFlatBuffersFile("scene.gsb");
    ASSERT_NE(nullptr, prototype);
    // The same pointer twice: the second load neither parses again nor clones.
    EXPECT_EQ(prototype, cache->loadAnimationActionWithFlatBuffersFile("scene.gsb"));

    // With the file gone from disk, the next two calls can succeed only from the cached prototype.
    std::remove(m_dir.at("scene.gsb").c_str());
    ActionTimeline* first = ActionTimelineCache::createAction("scene.gsb");
    ActionTimeline* second = ActionTimelineCache::createAction("scene.gsb");
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    EXPECT_NE(first, second);
    EXPECT_NE(prototype, first);

    // No timeline or frame is shared; changing one clone leaves the prototype and the other clone alone.
    for (size_t t = 0; t < prototype->getTimelines().size(); ++t) {
        // Clones keep the timeline and frame order, so equal indices name an original and its
        // copy.
        Timeline* original = prototype->getTimelines().at(t);
        Timeline* copy = first->getTimelines().at(t);
        EXPECT_NE(original, copy);
        for (size_t f = 0; f < original->getFrames().size(); ++f)
            EXPECT_NE(original->getFrames().at(f), copy->getFrames().at(f));
    }
    // Has to come before the removal below: once timeline 0 is gone, index 7 holds the rotation
    // frames and the cast to PositionFrame would give null.
    frameAt<PositionFrame>(first, 7, 2)->setPosition(Vec2(-1, -1));
    first->removeTimeline(first->getTimelines().at(0));
    EXPECT_EQ(Vec2(30, 40), frameAt<PositionFrame>(prototype, 7, 2)->getPosition());
    EXPECT_EQ(Vec2(30, 40), frameAt<PositionFrame>(second, 7, 2)->getPosition());
    // One timeline was removed from the first clone, leaving it eleven; the prototype must still
    // have its twelve.
    EXPECT_EQ(12u, prototype->getTimelines().size());

    // Forgetting the file makes the next call read it again: now it is gone.
    cache->removeAction("scene.gsb");
    EXPECT_EQ(nullptr, ActionTimelineCache::createAction("scene.gsb"));
    // Writing the file back also shows that the failed lookup before it was not remembered.
    m_dir.write("scene.gsb", test::actionSceneBytes(test::fullActionSpec()));
    ASSERT_NE(nullptr, ActionTimelineCache::createAction("scene.gsb"));
    // The action is cached again at this point, so the null after purge proves that purge forgot
    // it.
    std::remove(m_dir.at("scene.gsb").c_str());
    cache->purge();
    EXPECT_EQ(nullptr, ActionTimelineCache::createAction("scene.gsb"));
}

// Checks the cache's reaction to the event itself, without a real director restart.
TEST_F(ActionTimelineCacheTest, EveryDirectorResetForgetsTheCachedTimelines)
{
    // The director's purge and restart both send "director_reset"; a patch may have replaced the file meanwhile.
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    ASSERT_NE(nullptr, dispatcher);
    // As once a view is set; this program never sets one.
    const bool enabled = dispatcher->isEnabled();
    // A disabled dispatcher delivers nothing, so the cache would not hear the reset and the second
    // round would still see 30.
    dispatcher->setEnabled(true);
    // Three rounds show that the cache goes on listening after a reset. A listener that worked
    // once would pass the round for 40 and then fail at 50, still holding the 40 from before.
    for (const int duration : {30, 40, 50}) {
        m_dir.write("act.json", R"({"action":{"duration":)" + std::to_string(duration) + "}}");
        EXPECT_EQ(duration, ActionTimelineCache::createAction("act.json")->getDuration());
        // Changes the file behind the cache's back: the next call must still give the old
        // duration, or the cache is not being used at all.
        m_dir.write("act.json", R"({"action":{"duration":99}})");
        EXPECT_EQ(duration, ActionTimelineCache::createAction("act.json")->getDuration()) << "read once";
        dispatcher->dispatchCustomEvent("director_reset");
    }
    // The last round left 99 on disk and then sent the reset, so this call reads the file anew.
    EXPECT_EQ(99, ActionTimelineCache::createAction("act.json")->getDuration());
    // The director outlives this test, so its dispatcher goes back to the state it was found in.
    dispatcher->setEnabled(enabled);
}

// The extension chooses the reader: gsb for buffers, json and ExportJson for text. Other spellings
// give null.
TEST_F(ActionTimelineCacheTest, ExtensionsCompareExactlyAfterTheLastDot)
{
    m_dir.write("a.b.gsb", test::actionSceneBytes(test::fullActionSpec()));
    m_dir.write("scene.GSB", test::actionSceneBytes(test::fullActionSpec()));
    // A name without a dot counts as an extension in full, so "gsb" loads while "scenegsb" does
    // not.
    m_dir.write("gsb", test::actionSceneBytes(test::fullActionSpec()));
    m_dir.write("act.json", R"({"action":{"duration":30}})");
    m_dir.write("act.Json", R"({"action":{"duration":30}})");
    m_dir.write("act.ExportJson", R"({"action":{"duration":30}})");
    const struct
    {
        const char* name;
        bool loads;
    } cases[] = {{"scene.gsb", true},  {"a.b.gsb", true},  {"scene.GSB", false},     {"gsb", true},
                 {"act.json", true},   {"act.Json", false}, {"act.ExportJson", true}, {"scenegsb", false}};
    for (const auto& c : cases) {
        EXPECT_EQ(c.loads, ActionTimelineCache::createAction(c.name) != nullptr) << c.name;
        // The scene loader must accept and refuse exactly the same names as the cache.
        EXPECT_EQ(c.loads, StudioLoader::createTimeline(c.name) != nullptr) << c.name;
    }
}

// Broken JSON is handled unlike a broken buffer: the caller gets an empty action with duration 0
// and speed 1, not null, and that action is cached like a good one.
TEST_F(ActionTimelineCacheTest, JsonFilesGiveDurationAndSpeedOnlyAndAreCachedEvenWhenBroken)
{
    const struct
    {
        const char* name;
        // The last row holds 200000 open brackets. A parser that recursed once per bracket without
        // a limit could exhaust the stack, so this input has to be turned down as plain bad text.
        std::string text;
        int duration;
        float speed;
    } cases[] = {
        {"full.json", R"({"action":{"duration":30,"speed":0.5,"timelines":[{"frameType":"X"},{}]}})", 30, 0.5f},
        {"no-action.json", R"({"other":1})", 0, 1.0f},
        {"wrong-types.json", R"({"action":{"duration":"30","speed":[1],"timelines":3}})", 0, 1.0f},
        {"not-json.ExportJson", "this is { not json", 0, 1.0f},
        {"deep.json", std::string(200000, '['), 0, 1.0f},
    };
    ActionTimelineCache* cache = ActionTimelineCache::getInstance();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_dir.write(c.name, c.text);
        ActionTimeline* action = ActionTimelineCache::createAction(c.name);
        ASSERT_NE(nullptr, action);
        EXPECT_EQ(c.duration, action->getDuration());
        EXPECT_FLOAT_EQ(c.speed, action->getTimeSpeed());
        // Holds even for full.json, whose text does list two timelines.
        EXPECT_TRUE(action->getTimelines().empty());
        ActionTimeline* prototype = cache->loadAnimationActionWithFile(c.name);
        // The name is already cached, so the new text is ignored. Were it parsed, the result would
        // be another object with duration 99.
        EXPECT_EQ(prototype, cache->loadAnimationActionWithContent(c.name, R"({"action":{"duration":99}})"));
    }
    // The name "text" has no extension: content passed in this way is read as JSON whatever it is
    // called.
    ActionTimeline* fromText = cache->createActionFromContent("text", R"({"action":{"duration":12}})");
    EXPECT_EQ(12, fromText->getDuration());
}

// Three sorts of damage go through one loop: bytes cut off, offsets overwritten, and complete
// buffers that lack a part the reader needs.
TEST_F(ActionTimelineCacheTest, DamagedBuffersGiveNullWithOneLogLineAndCacheNothing)
{
    const std::string good = test::actionSceneBytes(test::fullActionSpec());
    // Shows that the undamaged bytes load, so the refusals below come from the change made to each
    // copy.
    ASSERT_NE(nullptr, read(good));

    std::vector<std::pair<std::string, std::string>> cases;
    // 0 is an empty buffer, 3 is too short for the four-byte root offset, 8 leaves hardly more
    // than that offset, and the last cut loses a single byte.
    for (size_t cut : {size_t(0), size_t(3), size_t(8), good.size() / 4, good.size() / 2, good.size() - 1})
        cases.emplace_back("truncated at " + std::to_string(cut), good.substr(0, cut));
    std::string pastEnd = good;
    // A FlatBuffers buffer starts with the offset of its root table. 64 past the size puts that
    // table outside the data, however large the sample grows.
    const uint32_t far = static_cast<uint32_t>(good.size() + 64);
    std::memcpy(&pastEnd[0], &far, 4);
    cases.emplace_back("root offset past the end", pastEnd);
    std::string badVtable = good;
    uint32_t root = 0;
    // Finds the root table, whose first four bytes are the signed offset to its vtable.
    // Overwriting them sends the lookup far outside the buffer while the root offset stays valid.
    std::memcpy(&root, good.data(), 4);
    const int32_t vtable = 0x3fffffff;
    std::memcpy(&badVtable[root], &vtable, 4);
    cases.emplace_back("vtable offset out of range", badVtable);

    // Starts from a new full plan for each case, so one change does not carry over into the next.
    // The builder writes these buffers whole, so the fault lies in what they contain and not in
    // their offsets.
    auto variant = [&cases](const std::string& name, const std::function<void(ActionPlan&)>& change) {
        ActionPlan plan = test::fullActionSpec();
        change(plan);
        cases.emplace_back(name, test::actionSceneBytes(plan));
    };
    variant("no action table", [](ActionPlan& s) { s.writeAction = false; });
    variant("no timeline list", [](ActionPlan& s) { s.writeTimelines = false; });
    variant("no animation list", [](ActionPlan& s) { s.writeAnimations = false; });
    variant("a timeline without frames", [](ActionPlan& s) { s.timelines[2].writeFrames = false; });
    variant("a timeline without property", [](ActionPlan& s) { s.timelines[2].writeProperty = false; });
    // An integer frame among the other kind's frames: the holder is present, but not the member
    // that this timeline's property calls for.
    variant("a frame holder of another kind",
            [](ActionPlan& s) { s.timelines[2].frames.push_back(test::intFrame(30, 1)); });
    variant("a position without its value", [](ActionPlan& s) {
        // The call stops after the frame index 30, so the position is left out of the table.
        s.timelines[2].frames.push_back([](test::Builder& b) {
            return studio::schema::CreateFrameHolder(b, studio::schema::CreatePointFrameData(b, 30));
        });
    });

    for (const auto& c : cases) {
        // A new capture for each case, so that the newline count below covers a single read.
        test::LogCapture log;
        EXPECT_EQ(nullptr, read(c.second)) << c.first;
        const std::string text = log.text();
        EXPECT_NE(std::string::npos, text.find("ActionTimelineCache")) << c.first;
        // One newline means one message: a refusal deep inside the buffer must not be reported
        // again by the callers above it.
        EXPECT_EQ(1, std::count(text.begin(), text.end(), '\n')) << c.first << ": " << text;
    }

    // Through a file: null, and the next call tries the file again (the failure was not cached).
    m_dir.write("bad.gsb", good.substr(0, good.size() / 2));
    EXPECT_EQ(nullptr, ActionTimelineCache::createAction("bad.gsb"));
    m_dir.write("bad.gsb", good);
    // Same name, now with good bytes. A cached failure would still give null here.
    EXPECT_NE(nullptr, ActionTimelineCache::createAction("bad.gsb"));
    // A file that exists but is empty ends the same way as one that is absent: null, with no
    // crash.
    m_dir.write("empty.gsb", "");
    EXPECT_EQ(nullptr, ActionTimelineCache::createAction("empty.gsb"));
    EXPECT_EQ(nullptr, ActionTimelineCache::createAction("absent.gsb"));
}

// An unknown stored number does not reject the whole action. The frame is read as SingleFrame and
// a line is logged.
TEST_F(ActionTimelineCacheTest, InnerActionTypesOutsideTheirEnumerationAreRefusedWithALogLine)
{
    struct Case
    {
        int stored;
        InnerActionType read;
        bool logged;
    };
    // 3 is the first number past the known types. -1 and INT_MIN catch a check that tests the
    // upper bound alone.
    const Case cases[] = {
        {0, LoopAction, false}, {1, NoLoopAction, false}, {2, SingleFrame, false}, {252, SingleFrame, true},
        {3, SingleFrame, true}, {-1, SingleFrame, true},  {INT_MIN, SingleFrame, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        ActionPlan plan;
        plan.timelines = {{"ActionValue", 1, {test::innerActionFrame(0, c.stored, "walk", 4)}}};
        // Has to be open before the read, which is when the unknown type is reported.
        test::LogCapture log;
        ActionTimeline* action = read(test::actionSceneBytes(plan));
        ASSERT_NE(nullptr, action);
        auto* frame = frameAt<InnerActionFrame>(action, 0, 0);
        ASSERT_NE(nullptr, frame);
        EXPECT_EQ(c.read, frame->getInnerActionType());
        // Compares both ways: an unknown type must be logged, and a known one must not be.
        EXPECT_EQ(c.logged, log.text().find("inner action type") != std::string::npos) << log.text();
        // The clone copies a known type; so does the frame entering on its node.
        ActionTimeline* clone = action->clone();
        // The replacement is made while reading, so the clone copies SingleFrame and not the
        // number from the file.
        ASSERT_NE(nullptr, clone);
        EXPECT_EQ(c.read, frameAt<InnerActionFrame>(clone, 0, 0)->getInnerActionType());
        // Releases this case's action and clone; the pointers above are dead from here on.
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
}

// The plan lists Position before Alpha and its frames as 20, 0, 10, 10, so both the timelines and
// the frames have to be reordered.
TEST_F(ActionTimelineCacheTest, FramesAreSortedAndPropertiesDecideTimelines)
{
    ActionPlan plan;
    plan.speed = 0.0f; // not written: the default applies
    plan.timelines = {
        {"Position", 1, {test::pointFrame(20, 2, 0), test::pointFrame(0, 0, 0), test::pointFrame(10, 1, 0),
                         test::pointFrame(10, 9, 0)}},
        {"", 1, {test::pointFrame(0, 0, 0)}},
        {"Shininess", 1, {test::pointFrame(0, 0, 0)}},
        {"Alpha", 1, {test::intFrame(0, 7)}},
    };
    ActionTimeline* action = read(test::actionSceneBytes(plan));
    ASSERT_NE(nullptr, action);
    // A buffer without a speed gives 0, while a JSON file without one gives 1.
    EXPECT_FLOAT_EQ(0.0f, action->getTimeSpeed());
    // Four timelines go in and three come out: the one with an empty property name is dropped, and
    // the rest are ordered Alpha, Position, Shininess.
    ASSERT_EQ(3u, action->getTimelines().size());
    EXPECT_EQ(1u, action->getTimelines().at(0)->getFrames().size()); // Alpha
    Timeline* positions = action->getTimelines().at(1);
    EXPECT_EQ((std::vector<unsigned int>{0, 10, 10, 20}), indicesOf(positions));
    // Stable: of the two frames at 10 the file's first stays first.
    EXPECT_FLOAT_EQ(1.0f, static_cast<PositionFrame*>(positions->getFrames().at(1))->getX());
    EXPECT_TRUE(action->getTimelines().at(2)->getFrames().empty()); // an unknown property: empty
}

// Covers an absolute path, climbing out directly, and climbing out through a subfolder, in the
// image name as well as in the sheet name.
TEST_F(ActionTimelineCacheTest, ResourceNamesThatLeaveTheResourceFoldersAreDropped)
{
    // The counterpart to the refused names: a subfolder is allowed, so the check must not turn
    // down every name with a slash.
    m_dir.write("sub/inner.png", "x");
    ActionPlan plan;
    // In "sub/../../present.png" one step down is followed by two up, so the path ends outside the
    // folder although it starts inside. The last row has harmless names but resource type 2, and
    // comes out empty as well.
    plan.timelines = {{"FileData", 1,
                       {test::textureFrame(0, "/etc/hostname", "", 0), test::textureFrame(1, "../present.png", "", 0),
                        test::textureFrame(2, "sub/../../present.png", "", 0),
                        test::textureFrame(3, "hero", "../sheet.plist", 1),
                        test::textureFrame(4, "../hero", "sheet.plist", 1),
                        test::textureFrame(5, "sub/inner.png", "", 0),
                        test::textureFrame(6, "hero", "sheet.plist", 2)}}};
    ActionTimeline* action = read(test::actionSceneBytes(plan));
    ASSERT_NE(nullptr, action);
    const std::string inside = FileUtils::getInstance()->fullPathForFilename("sub/inner.png");
    const std::string expected[] = {"", "", "", "", "", inside, ""};
    // A dropped name leaves an empty string and not a missing frame, so the seven indices still
    // line up with the plan.
    for (size_t i = 0; i < 7; ++i)
        EXPECT_EQ(expected[i], frameAt<TextureFrame>(action, 0, i)->getTextureName()) << i;
}

// The name passed along with a buffer does two jobs: its extension chooses the reader and the
// whole name is the cache key. No file called memory.gsb exists in the folder.
TEST_F(ActionTimelineCacheTest, TheSceneLoaderMakesTimelinesFromBuffersAndDropsTheCacheWithItself)
{
    const std::string bytes = test::actionSceneBytes(test::fullActionSpec());
    Data data;
    data.copy(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int64_t>(bytes.size()));
    ActionTimeline* fromBuffer = StudioLoader::createTimeline(data, "memory.gsb");
    ASSERT_NE(nullptr, fromBuffer);
    EXPECT_EQ(12u, fromBuffer->getTimelines().size());
    // Cached under the name: other bytes under the same name give the first action's copy.
    EXPECT_EQ(12u, StudioLoader::createTimeline(Data(), "memory.gsb")->getTimelines().size());

    const std::string json = R"({"action":{"duration":8,"speed":2}})";
    Data text;
    text.copy(reinterpret_cast<const unsigned char*>(json.data()), static_cast<int64_t>(json.size()));
    // The same JSON bytes are accepted or refused by the name alone: ExportJson is a known
    // extension and upper-case JSON is not.
    EXPECT_EQ(8, StudioLoader::createTimeline(text, "memory.ExportJson")->getDuration());
    EXPECT_EQ(nullptr, StudioLoader::createTimeline(text, "memory.JSON"));
    // Empty data under an unused name gives null, which confirms that the twelve timelines above
    // came from the cache.
    EXPECT_EQ(nullptr, StudioLoader::createTimeline(Data(), "other.gsb"));

    // Makes sure that a loader exists, so that destroying it has something to act on.
    StudioLoader::getInstance();
    StudioLoader::destroyInstance();
    // The name that worked with empty data before now gives null: the cached action went away with
    // the loader.
    EXPECT_EQ(nullptr, StudioLoader::createTimeline(Data(), "memory.gsb"));
}

} // namespace
} // namespace gx
