// Frame animations: totals and duration, clones that share frames, the cache's ownership, property lists of
// formats 1 and 2 (and the ones it refuses), and sprites showing a frame of a cached animation.
#include "gx/scene/animation.h"

#include "gx/files/file_utils.h"
#include "gx/renderer/renderer.h"
#include "gx/base/autorelease_pool.h"
#include "gx/scene/animation_cache.h"
#include "gx/scene/animation_frame.h"
#include "gx/scene/scene.h"
#include "gx/scene/sprite.h"
#include "gx/scene/sprite_frame.h"
#include "gx/scene/sprite_frame_cache.h"
#include "tests/scene/sprite_test_support.h"
#include "tests/support/base/log_capture.h"
#include "tests/support/base/requirements.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gx {
namespace {

// Makes a 4 x 4 frame without a texture, which is enough for tests that draw nothing. The x offset
// gives the frames different rectangles.
SpriteFrame* untexturedFrame(float x)
{
    return SpriteFrame::createWithTexture(nullptr, Rect(x, 0, 4, 4));
}

TEST(Animation, DurationIsOnePassOfTheDelayUnits)
{
    // Objects from the create functions are autoreleased into this pool and freed when it leaves
    // scope. It is declared first so that it outlives the containers that refer to them.
    AutoreleasePool pool("animation");
    Vector<SpriteFrame*> sprites;
    for (int i = 0; i < 3; ++i)
        sprites.pushBack(untexturedFrame(static_cast<float>(i)));
    // Three frames of one unit each at 0.1 s per unit give 0.3 s. The loop count of 2 would make
    // it 0.6 s if it were included.
    Animation* animation = Animation::createWithSpriteFrames(sprites, 0.1f, 2);
    ASSERT_NE(nullptr, animation);
    EXPECT_FLOAT_EQ(3.0f, animation->getTotalDelayUnits());
    EXPECT_FLOAT_EQ(0.3f, animation->getDuration()) << "loops do not enter the duration";
    EXPECT_EQ(2u, animation->getLoops());
    ASSERT_EQ(3u, animation->getFrames().size());
    // The animation frame refers to the very sprite frame passed in, not to a copy.
    EXPECT_EQ(sprites.at(1), animation->getFrames().at(1)->getSpriteFrame());
    EXPECT_FLOAT_EQ(1.0f, animation->getFrames().at(1)->getDelayUnits());

    // Frames with their own delay units add up; setFrames leaves the total as it was.
    Vector<AnimationFrame*> frames;
    frames.pushBack(AnimationFrame::create(sprites.at(0), 2.0f, ValueMap()));
    frames.pushBack(AnimationFrame::create(sprites.at(1), 0.5f, ValueMap()));
    // 2.0 + 0.5 units make 2.5, and at 0.2 s per unit the pass takes 0.5 s. With no loop count
    // given it plays once.
    Animation* weighted = Animation::create(frames, 0.2f);
    EXPECT_FLOAT_EQ(2.5f, weighted->getTotalDelayUnits());
    EXPECT_FLOAT_EQ(0.5f, weighted->getDuration());
    EXPECT_EQ(1u, weighted->getLoops());
    weighted->setFrames(Vector<AnimationFrame*>());
    EXPECT_FLOAT_EQ(2.5f, weighted->getTotalDelayUnits());

    Animation* empty = Animation::create();
    EXPECT_EQ(1u, empty->getLoops());
    EXPECT_FLOAT_EQ(0.0f, empty->getDuration());
    // Scripts may add a frame without a picture; it still counts, and cloning it reads through no null.
    empty->addSpriteFrame(nullptr);
    ASSERT_EQ(1u, empty->getFrames().size());
    EXPECT_EQ(nullptr, empty->getFrames().at(0)->getSpriteFrame());
    EXPECT_FLOAT_EQ(1.0f, empty->getTotalDelayUnits());
    AnimationFrame* blankCopy = empty->getFrames().at(0)->clone();
    ASSERT_NE(nullptr, blankCopy);
    EXPECT_EQ(nullptr, blankCopy->getSpriteFrame());
    EXPECT_EQ(0u, Animation().getLoops()) << "loops are 0 before init";
}

// Cloning an animation is shallow: the list is new but the frame objects in it are shared, while
// delay per unit, loops and the restore flag belong to each animation.
TEST(Animation, CloneSharesFrameObjectsAndKeepsItsOwnTiming)
{
    AutoreleasePool pool("animation");
    Vector<SpriteFrame*> sprites;
    sprites.pushBack(untexturedFrame(0));
    sprites.pushBack(untexturedFrame(4));
    Animation* original = Animation::createWithSpriteFrames(sprites, 0.1f, 3);
    original->setRestoreOriginalFrame(true);
    Animation* copy = original->clone();
    ASSERT_NE(nullptr, copy);
    ASSERT_EQ(2u, copy->getFrames().size());
    EXPECT_EQ(original->getFrames().at(0), copy->getFrames().at(0));
    EXPECT_TRUE(copy->getRestoreOriginalFrame());
    EXPECT_EQ(3u, copy->getLoops());
    EXPECT_FLOAT_EQ(2.0f, copy->getTotalDelayUnits());

    // The change is made through the original and read through the copy, which works because both
    // lists hold the same frame object.
    original->getFrames().at(0)->setDelayUnits(5.0f);
    EXPECT_FLOAT_EQ(5.0f, copy->getFrames().at(0)->getDelayUnits());
    // These two are set on the copy, and the original must keep 0.1 and 3.
    copy->setDelayPerUnit(1.0f);
    copy->setLoops(7);
    EXPECT_FLOAT_EQ(0.1f, original->getDelayPerUnit());
    EXPECT_EQ(3u, original->getLoops());

    // A frame's clone has its own sprite frame over the same rectangle and a copy of the user info.
    ValueMap info{{"event", Value("step")}};
    // Cloning a single frame goes deeper than cloning an animation: the copy gets a sprite frame
    // of its own, so the pointers differ and the rectangles are compared by value.
    AnimationFrame* frame = AnimationFrame::create(sprites.at(1), 2.0f, info);
    AnimationFrame* frameCopy = frame->clone();
    ASSERT_NE(nullptr, frameCopy->getSpriteFrame());
    EXPECT_NE(frame->getSpriteFrame(), frameCopy->getSpriteFrame());
    EXPECT_TRUE(frameCopy->getSpriteFrame()->getRectInPixels().equals(sprites.at(1)->getRectInPixels()));
    EXPECT_FLOAT_EQ(2.0f, frameCopy->getDelayUnits());
    // Replaces the info on the source after cloning. The copy still answers "step", so the map was
    // not shared.
    frame->setUserInfo(ValueMap{{"event", Value("changed")}});
    EXPECT_EQ("step", frameCopy->getUserInfo().at("event").asString());
}

TEST(AnimationCache, HoldsOneReferencePerNameAndReleasesReplacedAnimations)
{
    // The cache is a singleton, so names stored by earlier tests are dropped before references are
    // counted.
    AnimationCache::destroyInstance();
    AnimationCache* cache = AnimationCache::getInstance();
    // Made with new, so each animation starts with one reference owned by the test. A count of 2
    // then means the cache holds it too, and 1 means it has let go.
    Animation* first = new Animation();
    Animation* second = new Animation();
    cache->addAnimation(first, "walk");
    EXPECT_EQ(2u, first->getReferenceCount());
    cache->addAnimation(second, "walk");
    EXPECT_EQ(1u, first->getReferenceCount()) << "the replaced animation is released";
    EXPECT_EQ(second, cache->getAnimation("walk"));
    cache->addAnimation(second, "walk");
    EXPECT_EQ(2u, second->getReferenceCount()) << "storing the same animation again keeps one reference";
    // A null animation is ignored and does not clear the name.
    cache->addAnimation(nullptr, "walk");
    EXPECT_EQ(second, cache->getAnimation("walk"));

    // An empty name and an unknown one are both accepted and change nothing.
    cache->removeAnimation("");
    cache->removeAnimation("run");
    EXPECT_EQ(2u, second->getReferenceCount());
    cache->removeAnimation("walk");
    EXPECT_EQ(nullptr, cache->getAnimation("walk"));
    EXPECT_EQ(1u, second->getReferenceCount());

    cache->addAnimation(second, "walk");
    AnimationCache::destroyInstance();
    EXPECT_EQ(1u, second->getReferenceCount()) << "destroying the cache releases what it held";
    // Asking again after the destruction builds a new cache, which starts without the old names.
    EXPECT_NE(nullptr, AnimationCache::getInstance());
    EXPECT_EQ(nullptr, AnimationCache::getInstance()->getAnimation("walk"));
    // Gives back the references that came from new, the last ones left on both animations.
    first->release();
    second->release();
}

// Property lists over the frames "a", "b" and "c" of a 12 × 4 sheet, loaded into the sprite frame cache.
class AnimationFileTest : public test::SpriteFixture
{
protected:
    void SetUp() override
    {
        test::SpriteFixture::SetUp();
        // A fatal failure or a skip inside the base SetUp returns from that function alone, so
        // this one has to ask and stop as well.
        if (gx::test::setUpStopped())
            return;
        // Both caches are process-wide, so whatever other tests loaded under the same names is
        // thrown away first.
        SpriteFrameCache::destroyInstance();
        AnimationCache::destroyInstance();
        // Each frame has a colour of its own, red for a, green for b and blue for c, so one pixel
        // read from the screen tells which was drawn.
        write("sheet.png", test::rgbaPng(12, 4, [](int x, int) {
                  return x < 4 ? Color4B::RED : x < 8 ? Color4B::GREEN : Color4B::BLUE;
              }));
        write("sheet.plist", test::plist("<key>frames</key><dict>" + sheetFrame("a", 0) + sheetFrame("b", 4) +
                                         sheetFrame("c", 8) + "</dict>" + key("metadata", "dict", key("format", "integer", "2"))));
    }

    void TearDown() override
    {
        AnimationCache::destroyInstance();
        SpriteFrameCache::destroyInstance();
    }

    // Builds the property list entry of a 4 x 4 frame at the given column. For x = 4 the frame
    // text is "{{4,0},{4,4}}". The overload with one argument looks up the loaded frame instead.
    static std::string sheetFrame(const std::string& name, int x)
    {
        return "<key>" + name + "</key><dict>" + key("frame", "string", "{{" + std::to_string(x) + ",0},{4,4}}") +
               key("offset", "string", "{0,0}") + key("sourceSize", "string", "{4,4}") + "</dict>";
    }

    // Kept out of SetUp because one test needs the sheet to be absent until the animation file
    // itself brings it in.
    void loadSheet() { SpriteFrameCache::getInstance()->addSpriteFramesWithFile("sheet.plist"); }

    // Reads "anims.plist" made of the body into a fresh cache; returns the log.
    std::string load(const std::string& body)
    {
        // Dropping the cache makes a later lookup answer for this file alone. It also releases the
        // animations of the previous load, so pointers to them should not be used after this.
        AnimationCache::destroyInstance();
        write("anims.plist", test::plist(body));
        // Capturing starts after the file is written, so the returned text covers the loading and
        // not the preparation.
        test::LogCapture log;
        AnimationCache::getInstance()->addAnimationsWithFile("anims.plist");
        return log.text();
    }

    static Animation* animation(const std::string& name) { return AnimationCache::getInstance()->getAnimation(name); }
    static SpriteFrame* sheetFrame(const std::string& name)
    {
        return SpriteFrameCache::getInstance()->getSpriteFrameByName(name);
    }

    // A reference to the helper function, which serves as a short name for it inside the fixture
    // and its tests.
    static constexpr auto& key = test::plistKey;
};

// The items are pasted in without escaping, so they must not contain XML markup characters. An
// empty list gives an empty array.
std::string strings(const std::vector<std::string>& items)
{
    std::string out = "<array>";
    for (const auto& item : items)
        out += "<string>" + item + "</string>";
    return out + "</array>";
}

// The units are passed as text so that a test can write values the loader must refuse, such as
// "-3". The extra text goes inside the frame's dictionary and must be complete key and value
// pairs.
std::string v2Frame(const std::string& name, const std::string& units, const std::string& extra = "")
{
    return "<dict>" + test::plistKey("spriteframe", "string", name) + test::plistKey("delayUnits", "real", units) +
           extra + "</dict>";
}

// The result is a key with its dictionary, meant to stand next to "animations" at the top level of
// the body.
std::string properties(const std::string& body)
{
    return "<key>properties</key><dict>" + body + "</dict>";
}

// The file has no "properties", so it is read as format 1, where frames are plain names sharing
// one delay.
TEST_F(AnimationFileTest, Format1TakesTheKnownFramesAtOneUnitEach)
{
    loadSheet();
    std::string log = load("<key>animations</key><dict><key>walk</key><dict><key>frames</key>" +
                           strings({"a", "missing", "c"}) + key("delay", "real", "0.25") + "</dict></dict>");
    Animation* walk = animation("walk");
    ASSERT_NE(nullptr, walk) << log;
    // Of the three names "missing" is left out and the order of the others is kept. Two frames of
    // one unit at 0.25 s make the 0.5 s below.
    ASSERT_EQ(2u, walk->getFrames().size());
    EXPECT_EQ(sheetFrame("a"), walk->getFrames().at(0)->getSpriteFrame());
    EXPECT_EQ(sheetFrame("c"), walk->getFrames().at(1)->getSpriteFrame());
    EXPECT_FLOAT_EQ(0.25f, walk->getDelayPerUnit());
    EXPECT_FLOAT_EQ(0.5f, walk->getDuration());
    EXPECT_EQ(1u, walk->getLoops());
    EXPECT_NE(std::string::npos, log.find("'walk' names 1 unknown sprite frames")) << log;

    // Without a single known frame nothing is added.
    load("<key>animations</key><dict><key>ghost</key><dict><key>frames</key>" + strings({"x", "y"}) +
         key("delay", "real", "0.1") + "</dict></dict>");
    // Format 2 differs here: it keeps an animation that ends up with no frames.
    EXPECT_EQ(nullptr, animation("ghost"));
}

TEST_F(AnimationFileTest, Format2ReadsUnitsLoopsRestoreAndNotifications)
{
    loadSheet();
    // Four animations cover one rule each or more: "jump" has mixed units and notifications,
    // "once" gives no loops, "never" gives 0, and "empty" names just an unknown frame. No sheets
    // are listed because the sheet is already loaded.
    const std::string body =
        properties(key("format", "integer", "2")) + "<key>animations</key><dict>" +
        "<key>jump</key><dict><key>frames</key><array>" +
        v2Frame("a", "2", "<key>notification</key><dict>" + key("sound", "string", "hop") + "</dict>") +
        v2Frame("b", "1", key("notification", "string", "not a dictionary")) + v2Frame("missing", "1") +
        "</array>" + key("delayPerUnit", "real", "0.1") + "<key>restoreOriginalFrame</key><true/></dict>" +
        "<key>once</key><dict><key>frames</key><array>" + v2Frame("c", "1") + "</array>" +
        key("delayPerUnit", "real", "0.2") + "</dict>" +
        "<key>never</key><dict><key>frames</key><array>" + v2Frame("c", "1") + "</array>" +
        key("delayPerUnit", "real", "0.2") + key("loops", "integer", "0") + "</dict>" +
        "<key>empty</key><dict><key>frames</key><array>" + v2Frame("missing", "1") + "</array>" +
        key("delayPerUnit", "real", "0.2") + "</dict>" + "</dict>";
    const std::string log = load(body);

    Animation* jump = animation("jump");
    ASSERT_NE(nullptr, jump) << log;
    ASSERT_EQ(2u, jump->getFrames().size());
    // Frame a brings 2 units and b brings 1. The unknown frame adds nothing, so the total is 3 and
    // the duration 3 * 0.1 = 0.3 s.
    EXPECT_FLOAT_EQ(3.0f, jump->getTotalDelayUnits());
    EXPECT_FLOAT_EQ(0.3f, jump->getDuration());
    EXPECT_TRUE(jump->getRestoreOriginalFrame());
    // The notification dictionary becomes the user info of the frame it was written in.
    EXPECT_EQ("hop", jump->getFrames().at(0)->getUserInfo().at("sound").asString());
    EXPECT_TRUE(jump->getFrames().at(1)->getUserInfo().empty()) << "a string notification gives no user info";

    ASSERT_NE(nullptr, animation("once"));
    EXPECT_EQ(1u, animation("once")->getLoops()) << "without \"loops\" it plays once";
    EXPECT_FALSE(animation("once")->getRestoreOriginalFrame());
    ASSERT_NE(nullptr, animation("never"));
    // A written 0 is kept as 0 and is not replaced by the 1 used when "loops" is absent.
    EXPECT_EQ(0u, animation("never")->getLoops());
    ASSERT_NE(nullptr, animation("empty")) << "format 2 keeps an animation whose frames are all unknown";
    EXPECT_TRUE(animation("empty")->getFrames().empty());
}

// The sheets are loaded whatever the format says, so a file with an unsupported format still has
// that effect although none of its animations are added.
TEST_F(AnimationFileTest, SheetsNamedByTheFileAreLoadedEvenWhenTheFormatIsNotRead)
{
    const struct
    {
        const char* what;
        std::string format;
        bool animationsRead;
    } cases[] = {
        {"format 2 reads its animations", key("format", "integer", "2"), true},
        {"format 3 reads no animation", key("format", "integer", "3"), false},
    };
    for (const auto& c : cases) {
        // With the frame cache emptied in each round, frame b can come from nowhere but the sheet
        // listed in the file.
        SpriteFrameCache::destroyInstance();
        const std::string log =
            load(properties(c.format + "<key>spritesheets</key>" + strings({"sheet.plist"})) +
                 "<key>animations</key><dict><key>spin</key><dict><key>frames</key><array>" + v2Frame("b", "1") +
                 "</array>" + key("delayPerUnit", "real", "0.1") + "</dict></dict>");
        EXPECT_NE(nullptr, sheetFrame("b")) << c.what << ": " << log;
        EXPECT_EQ(c.animationsRead, animation("spin") != nullptr) << c.what << ": " << log;
    }
}

TEST_F(AnimationFileTest, MalformedDescriptionsAreRefusedWithALogLineAndTheRestKept)
{
    loadSheet();
    // A valid format 1 entry placed beside the broken ones. Finding it afterwards shows that a bad
    // neighbour does not spoil the rest of the file.
    const std::string good = "<key>good</key><dict><key>frames</key>" + strings({"a"}) +
                             key("delay", "real", "0.1") + "</dict>";
    const struct
    {
        const char* what;
        std::string body;
        const char* message;
        // False for the cases where the file as a whole cannot be read, because "properties", its
        // format or "animations" has the wrong type. Elsewhere the fault stays within one entry,
        // or the loader falls back and goes on.
        bool goodKept;
    } cases[] = {
        {"format 1 without frames",
         "<key>animations</key><dict>" + good + "<key>bad</key><dict>" + key("delay", "real", "0.1") +
             "</dict></dict>",
         "'bad' has no \"frames\" array", true},
        {"format 1 without delay",
         "<key>animations</key><dict>" + good + "<key>bad</key><dict><key>frames</key>" + strings({"a"}) +
             "</dict></dict>",
         "'bad' has no valid \"delay\"", true},
        {"format 1 with a negative delay",
         "<key>animations</key><dict>" + good + "<key>bad</key><dict><key>frames</key>" + strings({"a"}) +
             key("delay", "real", "-1") + "</dict></dict>",
         "'bad' has no valid \"delay\"", true},
        {"a description that is not a dictionary",
         "<key>animations</key><dict>" + good + key("bad", "string", "walk") + "</dict>",
         "'bad' is not a dictionary", true},
        {"animations not a dictionary", key("animations", "string", "walk"), "no \"animations\" dictionary",
         false},
        {"properties without a format read format 1",
         properties("<key>spritesheets</key><array/>") + "<key>animations</key><dict>" + good + "</dict>",
         "without a \"format\"; read as format 1", true},
        {"a format that is not a number",
         properties("<key>format</key><array/>") + "<key>animations</key><dict>" + good + "</dict>",
         "\"format\" that is not a number", false},
        {"properties without sheets still read the animations",
         properties(key("format", "integer", "1")) + "<key>animations</key><dict>" + good + "</dict>",
         "without a \"spritesheets\" array", true},
        {"properties not a dictionary",
         key("properties", "string", "2") + "<key>animations</key><dict>" + good + "</dict>",
         "not a dictionary", false},
        {"format 2 with negative loops",
         properties(key("format", "integer", "2") + "<key>spritesheets</key><array/>") +
             "<key>animations</key><dict><key>good</key><dict><key>frames</key><array>" + v2Frame("a", "1") +
             "</array>" + key("delayPerUnit", "real", "0.1") + "</dict><key>bad</key><dict><key>frames</key><array>" +
             v2Frame("a", "1") + "</array>" + key("loops", "integer", "-1") + "</dict></dict>",
         "'bad' has a negative \"loops\"", true},
        {"format 2 frames that are not dictionaries or have bad units",
         properties(key("format", "integer", "2") + "<key>spritesheets</key><array/>") +
             "<key>animations</key><dict><key>good</key><dict><key>frames</key><array>" + v2Frame("a", "1") +
             "<string>b</string>" + v2Frame("b", "-3") + "</array>" + key("delayPerUnit", "real", "0.1") +
             "</dict></dict>",
         "'good' has 2 malformed frames", true},
    };
    for (const auto& c : cases) {
        const std::string log = load(c.body);
        // Also run for the cases without a "bad" entry, where it holds by itself. load() starts
        // from a new cache, so nothing lingers from the case before.
        EXPECT_EQ(nullptr, animation("bad")) << c.what;
        EXPECT_EQ(c.goodKept, animation("good") != nullptr) << c.what << ": " << log;
        if (c.goodKept) {
            // In the last case the list has three entries, and the plain string and the frame with
            // -3 units are dropped, which leaves frame a. In the other cases "good" names one
            // frame to begin with.
            EXPECT_EQ(1u, animation("good")->getFrames().size()) << c.what;
        }
        EXPECT_NE(std::string::npos, log.find(c.message)) << c.what << ": " << log;
    }

    // One capture spans the three calls below, so its text accumulates and each check looks for a
    // message of its own.
    test::LogCapture log;
    AnimationCache::getInstance()->addAnimationsWithFile("");
    EXPECT_NE(std::string::npos, log.text().find("addAnimationsWithFile error:file name is empty!")) << log.text();
    AnimationCache::getInstance()->addAnimationsWithFile("missing.plist");
    EXPECT_NE(std::string::npos, log.text().find("AnimationCache::addAnimationsWithFile error:missing.plist not exist!"))
        << log.text();
    // The data starts with bytes that cannot begin UTF-8 text and breaks off inside a key, so it
    // does not parse. The loader reports such a file with the same words as one that is absent.
    write("garbage.plist", std::string("\x80\x81<plist><dict><key>animations", 30));
    AnimationCache::getInstance()->addAnimationsWithFile("garbage.plist");
    EXPECT_NE(std::string::npos, log.text().find("garbage.plist not exist!")) << log.text();
}

TEST_F(AnimationFileTest, SpriteShowsAFrameOfANamedAnimation)
{
    loadSheet();
    Vector<SpriteFrame*> frames;
    frames.pushBack(sheetFrame("a"));
    frames.pushBack(sheetFrame("c"));
    // The list holds a at index 0 and c at index 1, so valid indices are 0 and 1.
    AnimationCache::getInstance()->addAnimation(Animation::createWithSpriteFrames(frames, 0.1f), "blink");

    // The sprite starts on b, which is not in the animation, so showing c proves that the call
    // changed the frame.
    Sprite* sprite = Sprite::createWithSpriteFrame(sheetFrame("b"));
    ASSERT_NE(nullptr, sprite);
    sprite->setDisplayFrameWithAnimationName("blink", 1);
    EXPECT_TRUE(sprite->isFrameDisplayed(sheetFrame("c")));
    EXPECT_EQ(sheetFrame("c"), sprite->getSpriteFrame());

    test::LogCapture log;
    // The two indices just outside the valid range, one on each side.
    for (ssize_t index : {ssize_t(-1), ssize_t(2)})
        sprite->setDisplayFrameWithAnimationName("blink", index);
    sprite->setDisplayFrameWithAnimationName("unknown", 0);
    sprite->setDisplayFrameWithAnimationName("", 0);
    EXPECT_TRUE(sprite->isFrameDisplayed(sheetFrame("c"))) << "refused requests leave the frame shown";
    EXPECT_NE(std::string::npos, log.text().find("'blink' has no frame -1")) << log.text();
    EXPECT_NE(std::string::npos, log.text().find("'blink' has no frame 2")) << log.text();
    EXPECT_NE(std::string::npos, log.text().find("no animation named 'unknown'")) << log.text();

    // Shown through the screen: the sprite's pixels come from the frame's part of the sheet.
    sprite->setDisplayFrameWithAnimationName("blink", 0);
    Scene* scene = Scene::create();
    sprite->setPosition(Vec2(32, 32));
    // Scaled by 4, the 4 x 4 frame covers 16 x 16, a comfortable target for a single sampled
    // pixel.
    sprite->setScale(4.0f);
    scene->addChild(sprite);
    m_screen.run(scene);
    m_screen.renderer()->clear();
    scene->render(m_screen.renderer(), Mat4::IDENTITY, nullptr);
    // Red is the part of the sheet that belongs to frame a. Green would mean the starting frame b,
    // and blue the frame c shown before.
    EXPECT_TRUE(test::near({255, 0, 0, 255}, test::readPixel(32, 32)));
}

// An animation file added each sprite sheet as often as it named it, and a sheet that does not load is read again
// each time: one sheet named 24,000 times was read 24,000 times. Each name is taken once a file.
TEST(Regression, Issue170_AnimationFilesReadEachSheetTheyNameOnce)
{
    // There is no fixture here, so the test sets up its own folder and search path and resets the
    // singletons itself at the end.
    test::TempDir dir;
    FileUtils::getInstance()->setSearchPaths({dir.path()});
    dir.write("broken.plist", "not a property list");
    // A sheet that is not a property list, and one that is not there: each read logs "sheet <path> is …".
    for (const char* sheet : {"broken.plist", "missing.plist"}) {
        SCOPED_TRACE(sheet);
        std::string names;
        for (int i = 0; i < 10000; ++i)
            names += "<string>" + std::string(sheet) + "</string>";
        dir.write("anims.plist", test::plist(test::plistKey("properties", "dict",
                                                            test::plistKey("format", "integer", "2") +
                                                                test::plistKey("spritesheets", "array", names)) +
                                             test::plistKey("animations", "dict", "")));
        AnimationCache::destroyInstance();
        test::LogCapture log;
        AnimationCache::getInstance()->addAnimationsWithFile("anims.plist");
        const std::string text = log.text();
        // The slash before the name and the " is " after it match the line logged for a failed
        // read, and not other mentions of the sheet.
        const std::string read = "/" + std::string(sheet) + " is ";
        size_t lines = 0;
        // Counts the matches by searching on from one character past the last one. With 10,000
        // entries for the same sheet the count must still be 1.
        for (size_t at = text.find(read); at != std::string::npos; at = text.find(read, at + 1))
            ++lines;
        // The log is cut to 400 characters in the message, since thousands of lines would bury the
        // result.
        EXPECT_EQ(1u, lines) << text.substr(0, 400);
    }
    AnimationCache::destroyInstance();
    SpriteFrameCache::destroyInstance();
    // Dropping the file utilities also drops the search path that points into the temporary
    // folder, which is about to go.
    FileUtils::destroyInstance();
}

} // namespace
} // namespace gx
