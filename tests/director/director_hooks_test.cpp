// The director's start-up settings, its services and the hooks that scripts and subsystems call.
#include "gx/director/director.h"

#include "gx/actions/action_manager.h"
#include "gx/renderer/image.h"
#include "gx/renderer/texture_2d.h"
#include "gx/renderer/texture_cache.h"
#include "tests/support/director_test_support.h"

#include <cfloat>
#include <vector>

namespace gx::test {
namespace {

// Calls the director's setters and hooks and checks what they leave behind: the asserts and script
// calls that m_engine records, the node and view calls in m_log, and reference counts. The fixture
// adds nothing to DirectorTest. Records are shared by the steps of a test, so they are cleared
// just before a step whose calls are compared in full. Tests that reach the view, textures, frames
// or script hooks install a view first; the start-up settings are applied without one.
class DirectorHooks : public DirectorTest
{
};

TEST_F(DirectorHooks, AppliesStartUpSettings)
{
    using PixelFormat = Texture2D::PixelFormat;
    struct Case
    {
        const char* key;
        Value value;
        float interval;
        bool displayStats;
        Director::Projection projection;
        PixelFormat pixelFormat;
        size_t asserts;
    };
    const float sixty = 1.0f / 60.0f;
    // Rows share one director and expect defaults of 1/60 s, no stats, k3D and RGBA8888 wherever
    // their key does not apply. A rate may come as a number or as text, so 30 and "30" both give
    // 1/30; 0 and -5 assert once and keep 1/60. Names are matched by case: "2d" selects k2D while
    // "2D" leaves k3D. The value "rgb565" changes nothing.
    const Case cases[] = {
        {"(none)", Value(), sixty, false, Director::Projection::k3D, PixelFormat::RGBA8888, 0},
        {"gx.fps", Value(30), 1.0f / 30.0f, false, Director::Projection::k3D, PixelFormat::RGBA8888, 0},
        {"gx.fps", Value("30"), 1.0f / 30.0f, false, Director::Projection::k3D, PixelFormat::RGBA8888, 0},
        {"gx.fps", Value(0), sixty, false, Director::Projection::k3D, PixelFormat::RGBA8888, 1},
        {"gx.fps", Value(-5.0), sixty, false, Director::Projection::k3D, PixelFormat::RGBA8888, 1},
        {"gx.display_fps", Value(true), sixty, true, Director::Projection::k3D, PixelFormat::RGBA8888, 0},
        {"gx.gl.projection", Value("2d"), sixty, false, Director::Projection::k2D, PixelFormat::RGBA8888, 0},
        {"gx.gl.projection", Value("2D"), sixty, false, Director::Projection::k3D, PixelFormat::RGBA8888, 0},
        {"gx.gl.projection", Value("custom"), sixty, false, Director::Projection::kCustom, PixelFormat::RGBA8888, 0},
        {"gx.texture.pixel_format_for_png", Value("rgba4444"), sixty, false, Director::Projection::k3D,
         PixelFormat::RGBA4444, 0},
        {"gx.texture.pixel_format_for_png", Value("rgba5551"), sixty, false, Director::Projection::k3D,
         PixelFormat::RGB5A1, 0},
        {"gx.texture.pixel_format_for_png", Value("rgb565"), sixty, false, Director::Projection::k3D,
         PixelFormat::RGBA8888, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.value.asString());
        // The default format is static in Texture2D and outlives a case. Without this reset the
        // rgb565 row, which expects RGBA8888, could see the RGB5A1 left by the row before it.
        Texture2D::setDefaultAlphaPixelFormat(PixelFormat::RGBA8888);
        // An empty map brings interval, stats and projection back to their defaults, so that a row
        // does not inherit the one before. Asserts are cleared after it, which leaves just those
        // of the settings under test.
        m_director->applyDefaultValues(ValueMap());
        m_engine->asserts.clear();
        ValueMap settings;
        settings[c.key] = c.value;

        m_director->applyDefaultValues(settings);

        EXPECT_FLOAT_EQ(m_director->getAnimationInterval(), c.interval);
        // FLT_EPSILON is 64 float steps near 1/60 and 32 near 1/30. EXPECT_FLOAT_EQ tolerates 4,
        // so a missing subtraction would fail here.
        EXPECT_FLOAT_EQ(m_director->getSinewInterval(), c.interval - FLT_EPSILON);
        EXPECT_EQ(m_director->isDisplayStats(), c.displayStats);
        EXPECT_EQ(m_director->getProjection(), c.projection);
        EXPECT_EQ(Texture2D::getDefaultAlphaPixelFormat(), c.pixelFormat);
        EXPECT_EQ(m_engine->asserts.size(), c.asserts);
    }
    // Puts the static back for tests that run later in the same process.
    Texture2D::setDefaultAlphaPixelFormat(PixelFormat::RGBA8888);
}

TEST_F(DirectorHooks, CallsTheScriptGlobalsOfEachHook)
{
    struct Case
    {
        // A plain function pointer suffices because the lambdas capture nothing; the director
        // arrives as the argument.
        void (*hook)(Director*);
        CallLog calls;
    };
    // States 1 and 2 call one global each, while 0 and 3 on either side of them call none. The
    // size hook passes width before height.
    const Case cases[] = {
        {[](Director* d) { d->notifyChangeShenheState(0); }, {}},
        {[](Director* d) { d->notifyChangeShenheState(1); }, {"revert_back_patch"}},
        {[](Director* d) { d->notifyChangeShenheState(2); }, {"revert_forward_patch"}},
        {[](Director* d) { d->notifyChangeShenheState(3); }, {}},
        {[](Director* d) { d->onScreenSizeChanged(1024, 768); }, {"applicationScreenSizeChange(1024,768)"}},
        {[](Director* d) { d->notifyLuaMemoryWarning(); }, {"memoryWarning"}},
    };
    installView();
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        m_engine->calls.clear();
        cases[i].hook(m_director);
        EXPECT_EQ(m_engine->calls, cases[i].calls);
    }
}

TEST_F(DirectorHooks, MemoryWarningDropsTexturesOnlyTheCacheHolds)
{
    installView();
    TextureCache* cache = m_director->getTextureCache();
    // Sixteen bytes make 2 × 2 pixels of four 8-bit components.
    const unsigned char pixels[16] = {};
    const auto addTexture = [&](const char* key) {
        auto* image = new Image();
        // EXPECT rather than ASSERT, because a fatal assertion needs a function returning void and
        // this lambda returns the texture.
        EXPECT_TRUE(image->initWithRawData(pixels, sizeof pixels, 2, 2, 8));
        Texture2D* texture = cache->addImage(image, key);
        // Gives back the reference from new. The lambda passes no texture reference to its caller
        // either, so a caller that needs the texture for longer must retain it.
        image->release();
        return texture;
    };
    addTexture("unused");
    Texture2D* used = addTexture("used");
    ASSERT_NE(used, nullptr);
    // This extra reference is the one difference between the two textures, and it decides which of
    // them survives the warning.
    used->retain();

    m_director->notifyLuaMemoryWarning();

    EXPECT_EQ(cache->getTextureForKey("unused"), nullptr);
    EXPECT_EQ(cache->getTextureForKey("used"), used);
    used->release();
}

TEST_F(DirectorHooks, AnnouncesSinewThreadsOnlyWhenSwitchedOff)
{
    installView();
    const std::vector<std::vector<bool>> sequences = {
        {false, false}, {true, false}, {true, false, false}, {true, true}, {true, false, true, false}};
    // One announcement per change from on to off: repeating off adds nothing, two times on gives
    // 0, and on, off, on, off gives 2.
    const int expected[] = {0, 1, 1, 0, 2};
    int announcements = 0;
    m_director->getEventDispatcher()->addCustomEventListener("director_sinew_thread_disabled",
                                                             [&](EventCustom*) { ++announcements; });
    for (size_t i = 0; i < sequences.size(); ++i) {
        SCOPED_TRACE(i);
        // Starts each sequence from off. After {true, true} this call is itself a switch-off and
        // may announce, so the counter is zeroed after it, not before.
        m_director->setSinewThreadDrawEnabled(false);
        announcements = 0;
        for (bool enabled : sequences[i])
            m_director->setSinewThreadDrawEnabled(enabled);
        EXPECT_EQ(announcements, expected[i]);
        EXPECT_EQ(m_director->isSinewThreadDrawEnabled(), sequences[i].back());
    }
    // The version does not count switches: the loop above turns drawing on five times and off at
    // least five times.
    EXPECT_EQ(m_director->getSinewThreadDrawVersion(), 2);
}

TEST_F(DirectorHooks, StartAnimationSetsSinewIntervalAndUncapsFastRates)
{
    installView();
    // A value far from 1/60 shows that startAnimation overwrites the interval rather than finding
    // it already right.
    m_director->setSinewInterval(1.0f);
    m_director->startAnimation();
    EXPECT_FLOAT_EQ(m_director->getSinewInterval(), 1.0f / 60.0f - FLT_EPSILON);
    EXPECT_EQ(m_director->getMainThreadId(), std::this_thread::get_id());

    m_log.clear();
    // 1/500 s leaves the view alone and 1/1000 s switches its vertical sync off, so the limit lies
    // somewhere between the two.
    m_director->setAnimationInterval(1.0f / 500.0f);
    EXPECT_TRUE(m_log.empty());
    m_director->setAnimationInterval(1.0f / 1000.0f);
    EXPECT_EQ(m_log, CallLog{"view.closeVSync"});
}

TEST_F(DirectorHooks, NotificationNodeEntersAndLeavesWithItsInstallation)
{
    installView();
    LoggingNode* first = LoggingNode::create("first", &m_log);
    LoggingNode* second = LoggingNode::create("second", &m_log);
    m_director->setNotificationNode(first);
    m_director->setNotificationNode(second);
    // Installing the current node again re-enters it rather than destroying it.
    m_director->setNotificationNode(second);
    EXPECT_EQ(m_log, (CallLog{"first.onEnter", "first.onEnterTransitionDidFinish", "first.onExitTransitionDidStart",
                              "first.onExit", "first.cleanup", "second.onEnter", "second.onEnterTransitionDidFinish",
                              "second.onExitTransitionDidStart", "second.onExit", "second.cleanup", "second.onEnter",
                              "second.onEnterTransitionDidFinish"}));
    EXPECT_EQ(m_director->getNotificationNode(), second);
    // Installing the same node twice must leave the count balanced, neither adding a reference nor
    // losing the director's.
    EXPECT_EQ(second->getReferenceCount(), 2u);

    m_log.clear();
    m_director->setDirtyDraw();
    frames(1);
    // No scene is running, yet the node is updated and then visited before the buffers are
    // swapped.
    EXPECT_EQ(m_log, (CallLog{"view.pollEvents", "second.update", "second.visit", "view.swapBuffers"}));
    m_director->setNotificationNode(nullptr);
    EXPECT_EQ(m_director->getNotificationNode(), nullptr);
}

TEST_F(DirectorHooks, ServicesAreSwappedWithTheirReferences)
{
    struct CountingActionManager : ActionManager
    {
        void update(float dt) override
        {
            ++updates;
            // Passes the step on so that counting does not stop the actions.
            ActionManager::update(dt);
        }
        int updates = 0;
    };
    installView();
    m_director->startAnimation();
    auto* first = new CountingActionManager();
    auto* second = new CountingActionManager();
    m_director->setActionManager(first);
    // One reference comes from new and belongs to the test; the other is the director's.
    EXPECT_EQ(first->getReferenceCount(), 2u);
    frames(2);
    m_director->setActionManager(second);
    EXPECT_EQ(first->getReferenceCount(), 1u);
    frames(3);
    // The replaced manager left the scheduler with the director's reference; the new one runs first every frame.
    EXPECT_EQ(first->updates, 2);
    EXPECT_EQ(second->updates, 3);
    // Setting the current manager again must not change its count, which stays at the test's
    // reference plus the director's.
    m_director->setActionManager(second);
    EXPECT_EQ(second->getReferenceCount(), 2u);
    first->release();
    second->release();

    // These components are exact in binary, so the round trip can be compared without a tolerance.
    m_director->setClearColor(Color4F(0.25f, 0.5f, 0.75f, 1.0f));
    EXPECT_EQ(m_director->getClearColor(), Color4F(0.25f, 0.5f, 0.75f, 1.0f));
}

} // namespace
} // namespace gx::test
