/*
 * Checks how a GL view maps between frame pixels and design units, and how it turns platform touch
 * calls into dispatched touch events. The mapping tests set a frame size, then a design
 * resolution, and compare the resulting scales, rectangles, GL state and default camera viewport
 * with worked numbers. The touch tests feed raw ids and pixels to the view and read back what two
 * listeners on the director's dispatcher recorded. The director, the dispatcher, the touch table
 * and the context attributes outlive a single test, so tests that change them put them back.
 * Checks that read GL state run only with a valid headless context.
 */
#include "gx/platform/gl_view.h"

#include "gx/events/event_dispatcher.h"
#include "gx/events/event_listener_touch.h"
#include "gx/events/event_touch.h"
#include "gx/events/touch.h"
#include "gx/renderer/gl.h"
#include "gx/renderer/viewport.h"
#include "gx/base/autorelease_pool.h"
#include "gx/director/director.h"
#include "gx/scene/camera.h"
#include "tests/support/base/expect_rect.h"
#include "tests/support/base/requirements.h"
#include "tests/support/headless_gl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace gx {
namespace {

using test::expectRectNear;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
// In design units or pixels. Near 2,436 neighbouring floats are about 0.00024 apart, so this
// allows roughly four rounding steps there.
constexpr float kTolerance = 1e-3f;

// The smallest concrete view; it only counts the event pumping the base forwards.
class RecordingView : public GLView
{
public:
    void end() override {}
    bool isOpenGLReady() override { return true; }
    void swapBuffers() override {}
    void setIMEKeyboardState(bool) override {}
    void pollEvents() override { ++pollCount; }

    // Goes up by one per pollEvents() call, which lets a test see that pollInputEvents() was
    // forwarded.
    int pollCount = 0;
};

// A view per test plus a current GL context, since the design-resolution update sets the GL viewport.
class GLViewTest : public ::testing::Test
{
protected:
    // Drops the test's own reference to the view, then drains the autorelease pool so that objects
    // parked there do not live on into the next test. The context member is still alive at this
    // point, because members are destroyed only after TearDown.
    void TearDown() override
    {
        m_view->release();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }

    // Declared before the view, so the context is set up first and destroyed last.
    test::HeadlessGL m_gl{8, 8};
    // The fixture owns this initial reference. A test that hands the view to another owner has to
    // balance that owner's reference itself.
    RecordingView* m_view = new RecordingView();
};

TEST_F(GLViewTest, AppliesResolutionPolicies)
{
    // Each row is worked from the two axis ratios. For 2048 × 1536 they are 2048 / 1136 = 1.8028
    // and 1536 / 640 = 2.4. Policy 2 takes the smaller, so the height becomes 640 × 1.8028 =
    // 1153.80 and (1536 - 1153.80) / 2 = 191.10 is left below and above. Policy 1 takes the
    // larger, so the width 2726.4 overhangs by 339.2 on both sides and 2048 / 2.4 = 853.33 design
    // units stay visible.
    const struct
    {
        Size frame;
        int policy;
        float scaleX, scaleY;
        // Policies 3 and 4 change one design axis and round it up to a whole unit: 2436 /
        // 1.7578125 = 1385.81 becomes 1386, and 1125 / 2.1443663 = 524.63 becomes 525. The
        // rounding makes the viewport slightly larger than the frame, hence the small negative
        // origins.
        Size design; // after the policy's adjustment
        Rect viewPort;
        // In design units, unlike the viewport, which is in pixels.
        Size visibleSize;
        Vec2 visibleOrigin;
    } cases[] = {
        // Design 1,136 × 640 throughout.
        {{2048, 1536}, 0, 1.8028169f, 2.4f, {1136, 640}, {0, 0, 2048, 1536}, {1136, 640}, {0, 0}},
        {{2048, 1536}, 1, 2.4f, 2.4f, {1136, 640}, {-339.2f, 0, 2726.4f, 1536}, {853.3333f, 640}, {141.33334f, 0}},
        {{2048, 1536}, 2, 1.8028169f, 1.8028169f, {1136, 640}, {0, 191.09863f, 2048, 1153.8027f}, {1136, 640}, {0, 0}},
        {{2048, 1536}, 5, 1.8028169f, 2.4f, {1136, 640}, {0, 0, 2048, 1536}, {1136, 640}, {0, 0}},
        {{2436, 1125}, 1, 2.1443663f, 2.1443663f, {1136, 640}, {0, -123.69720f, 2436, 1372.3944f},
         {1136, 524.63055f}, {0, 57.684723f}},
        {{2436, 1125}, 2, 1.7578125f, 1.7578125f, {1136, 640}, {219.5625f, 0, 1996.875f, 1125}, {1136, 640}, {0, 0}},
        {{2436, 1125}, 3, 1.7578125f, 1.7578125f, {1386, 640}, {-0.1640625f, 0, 2436.3281f, 1125}, {1386, 640}, {0, 0}},
        {{2436, 1125}, 4, 2.1443663f, 2.1443663f, {1136, 525}, {0, -0.39611816f, 2436, 1125.7922f}, {1136, 525}, {0, 0}},
        // An unknown policy keeps the per-axis scales.
        {{2436, 1125}, 9, 2.1443663f, 1.7578125f, {1136, 640}, {0, 0, 2436, 1125}, {1136, 640}, {0, 0}},
    };
    for (const auto& c : cases) {
        const std::string where = std::to_string(static_cast<int>(c.frame.width)) + " policy " +
                                  std::to_string(c.policy);
        // A new view per row, so no design size, policy or scale carries over from the row before.
        RecordingView* view = new RecordingView();
        view->setFrameSize(c.frame.width, c.frame.height);
        // The cast lets the table hold 9, a value that none of the policy branches handles.
        view->setDesignResolutionSize(1136, 640, static_cast<ResolutionPolicy>(c.policy));

        EXPECT_EQ(c.policy, static_cast<int>(view->getResolutionPolicy())) << where;
        EXPECT_NEAR(c.scaleX, view->getScaleX(), 1e-5f) << where;
        EXPECT_NEAR(c.scaleY, view->getScaleY(), 1e-5f) << where;
        EXPECT_TRUE(c.design.equals(view->getDesignResolutionSize())) << where;
        expectRectNear(c.viewPort, view->getViewPortRect(), where + " viewport");
        expectRectNear(Rect(c.visibleOrigin, c.visibleSize), view->getVisibleRect(), where + " visible");
        // The base view knows of no screen cut-outs, so its safe area is the visible rectangle.
        expectRectNear(view->getVisibleRect(), view->getSafeAreaRect(), where + " safe area");
        // Without a context the arithmetic above is still checked; only the query of GL's own
        // state is left out.
        if (m_gl.isValid()) {
            GLint glViewport[4] = {-1, -1, -1, -1};
            glGetIntegerv(GL_VIEWPORT, glViewport);
            // GL gets the whole frame, not the policy's rectangle. For policy 2 at 2048 × 1536 the
            // view reports an origin of y 191.10, while GL holds 0, 0, 2048, 1536.
            EXPECT_EQ(0, glViewport[0]) << where;
            EXPECT_EQ(0, glViewport[1]) << where;
            EXPECT_EQ(static_cast<GLint>(c.frame.width), glViewport[2]) << where;
            EXPECT_EQ(static_cast<GLint>(c.frame.height), glViewport[3]) << where;
        }
        view->release();
    }
}

TEST_F(GLViewTest, FirstFrameSizeSeedsTheDesignSizeAndNothingIsRecomputed)
{
    m_view->setFrameSize(640, 480);
    EXPECT_TRUE(Size(640, 480).equals(m_view->getDesignResolutionSize()));
    EXPECT_EQ(ResolutionPolicy::NOT_SET, m_view->getResolutionPolicy());

    m_view->setFrameSize(1024, 768);
    EXPECT_TRUE(Size(1024, 768).equals(m_view->getFrameSize()));
    EXPECT_TRUE(Size(640, 480).equals(m_view->getDesignResolutionSize())) << "seeded once only";
    // Both scales stay at their initial 1 and the viewport stays empty, since changing the frame
    // alone does not run the policy.
    EXPECT_EQ(1.0f, m_view->getScaleX());
    EXPECT_EQ(1.0f, m_view->getScaleY());
    EXPECT_TRUE(Rect::ZERO.equals(m_view->getViewPortRect()));

    // The scales follow the new frame only when the design resolution is set again.
    m_view->setDesignResolutionSize(512, 384, ResolutionPolicy::SHOW_ALL);
    EXPECT_EQ(2.0f, m_view->getScaleX());
    // Doubling the frame would give a scale of 2048 / 512 = 4 if it were recomputed; the old 1024
    // / 512 = 2 has to remain.
    m_view->setFrameSize(2048, 1536);
    EXPECT_EQ(2.0f, m_view->getScaleX());
}

TEST_F(GLViewTest, RefusesUnusableSizesAndKeepsThePreviousMapping)
{
    m_view->setFrameSize(2048, 1536);
    m_view->setDesignResolutionSize(1136, 640, ResolutionPolicy::SHOW_ALL);
    // Snapshots are taken by value, so the comparisons below are with the state before the refused
    // calls.
    const Size design = m_view->getDesignResolutionSize();
    const Rect viewPort = m_view->getViewPortRect();
    const float scale = m_view->getScaleX();

    const struct
    {
        // Covers zero, negative, NaN and infinite values, with a usable partner on the other axis
        // in most rows so that each axis is seen to be checked by itself.
        float width, height;
    } designs[] = {{0, 640}, {1136, 0}, {0, 0}, {-1136, 640}, {kNaN, 640}, {1136, kNaN}, {kInf, 640}, {1136, -kInf}};
    for (const auto& d : designs) {
        // Asks for a different policy than the one in force. A call that stored the policy before
        // refusing the size would show up as NO_BORDER.
        m_view->setDesignResolutionSize(d.width, d.height, ResolutionPolicy::NO_BORDER);
        EXPECT_EQ(ResolutionPolicy::SHOW_ALL, m_view->getResolutionPolicy()) << d.width << " × " << d.height;
        EXPECT_TRUE(design.equals(m_view->getDesignResolutionSize())) << d.width << " × " << d.height;
        EXPECT_TRUE(viewPort.equals(m_view->getViewPortRect())) << d.width << " × " << d.height;
        // SHOW_ALL uses one scale for both axes, so the saved x scale also serves for y. NO_BORDER
        // would have produced 2.4 here instead of 1.8028.
        EXPECT_EQ(scale, m_view->getScaleY()) << d.width << " × " << d.height;
    }

    m_view->setFrameSize(kNaN, 100);
    m_view->setFrameSize(100, kInf);
    m_view->setFrameSize(-100, 100);
    EXPECT_TRUE(Size(2048, 1536).equals(m_view->getFrameSize())) << "negative and non-finite frames are refused";

    // A zero frame stores the design size and policy but leaves scales and viewport alone.
    RecordingView* unsized = new RecordingView();
    unsized->setDesignResolutionSize(1136, 640, ResolutionPolicy::FIXED_HEIGHT);
    EXPECT_TRUE(Size(1136, 640).equals(unsized->getDesignResolutionSize()));
    EXPECT_EQ(ResolutionPolicy::FIXED_HEIGHT, unsized->getResolutionPolicy());
    EXPECT_EQ(1.0f, unsized->getScaleX());
    EXPECT_TRUE(Rect::ZERO.equals(unsized->getViewPortRect()));
    unsized->release();
}

TEST_F(GLViewTest, ViewportInPointsBecomesTheCamerasDefaultViewportInPixels)
{
    m_view->setFrameSize(2048, 1536);
    m_view->setDesignResolutionSize(1136, 640, ResolutionPolicy::SHOW_ALL);
    // Position and size are scaled, but only the position is shifted by the viewport origin:
    // bottom is 20 × 1.8028 + 191.10 = 227.15, while the height is just 50 × 1.8028 = 90.14.
    m_view->setViewPortInPoints(10, 20, 100, 50);

    // The default viewport belongs to the camera class, not to this view, so the result is read
    // without any camera or scene.
    const experimental::Viewport& viewport = Camera::getDefaultViewport();
    const float scale = 1.8028169f;
    EXPECT_NEAR(10 * scale, viewport.left, kTolerance);
    EXPECT_NEAR(20 * scale + 191.09863f, viewport.bottom, kTolerance);
    EXPECT_NEAR(100 * scale, viewport.width, kTolerance);
    EXPECT_NEAR(50 * scale, viewport.height, kTolerance);
}

TEST_F(GLViewTest, ScissorBoxIsTruncatedAndReadBackFromGL)
{
    GX_REQUIRE_GL(m_gl.isValid());

    // Frame and design size are equal, which makes the scale 1 and the offset 0. What reaches GL
    // then differs from the input only through the conversion to integers.
    m_view->setFrameSize(100, 100);
    m_view->setDesignResolutionSize(100, 100, ResolutionPolicy::STRETCH);

    const struct
    {
        Rect points;
        // Converting NaN or infinity to an integer is undefined in C++, so the last row pins
        // explicit results: NaN gives 0 and positive infinity gives the largest GLint.
        GLint box[4];
    } cases[] = {
        {{10.9f, 20.9f, 5.5f, 5.5f}, {10, 20, 5, 5}},
        {{-3.7f, -0.5f, 7.99f, 1.2f}, {-3, 0, 7, 1}}, // toward zero, not down
        {{kNaN, 4.0f, kInf, 2.0f}, {0, 4, std::numeric_limits<GLint>::max(), 2}},
    };
    for (const auto& c : cases) {
        m_view->setScissorInPoints(c.points.origin.x, c.points.origin.y, c.points.size.width, c.points.size.height);
        // Filled with -1 so that a query that writes nothing cannot pass for a box of zeros.
        GLint box[4] = {-1, -1, -1, -1};
        glGetIntegerv(GL_SCISSOR_BOX, box);
        EXPECT_EQ(c.box[0], box[0]) << c.points.origin.x;
        EXPECT_EQ(c.box[1], box[1]) << c.points.origin.x;
        EXPECT_EQ(c.box[2], box[2]) << c.points.origin.x;
        EXPECT_EQ(c.box[3], box[3]) << c.points.origin.x;
        if (c.box[0] == 10) // one case is enough to show the query reads what GL holds
            expectRectNear(Rect(10, 20, 5, 5), m_view->getScissorRect(), "scale 1");
    }

    // With a scale and a shifted viewport the query converts GL's box back into design units.
    m_view->setFrameSize(2048, 1536);
    m_view->setDesignResolutionSize(1136, 640, ResolutionPolicy::SHOW_ALL);
    // Set straight through GL, past the view, so the query can only get these numbers from GL. The
    // expected y is (371 - 191.10) / 1.8028 = 99.79 and the width 360 / 1.8028 = 199.69; sizes
    // take no offset.
    glScissor(180, 371, 360, 180);
    const float scale = 1.8028169f;
    expectRectNear(Rect(180 / scale, (371 - 191.09863f) / scale, 360 / scale, 180 / scale), m_view->getScissorRect(),
                   "show all");

    // Toggled through GL as well: the view has to report GL's current state rather than a flag of
    // its own. The test ends with the scissor test disabled.
    glEnable(GL_SCISSOR_TEST);
    EXPECT_TRUE(m_view->isScissorEnabled());
    glDisable(GL_SCISSOR_TEST);
    EXPECT_FALSE(m_view->isScissorEnabled());
}

TEST_F(GLViewTest, DesignResolutionChangeReachesTheDirector)
{
    GX_REQUIRE_GL(m_gl.isValid());
    Director* director = Director::getInstance();
    // The director is shared by the whole process. A view left behind by another test would make
    // the reference counting at the end wrong, so the test stops here in that case.
    ASSERT_EQ(nullptr, director->getOpenGLView());

    // This first frame seeds a design size of 2436 × 1125, and the view is attached with it. A
    // window size of 1386 × 640 afterwards therefore proves that the later design change was
    // passed on.
    m_view->setFrameSize(2436, 1125);
    director->setOpenGLView(m_view);
    m_view->setDesignResolutionSize(1136, 640, ResolutionPolicy::FIXED_HEIGHT);

    // The director takes the widened design size and its projection resets the default viewport to the window.
    EXPECT_TRUE(Size(1386, 640).equals(director->getWinSize()));
    const experimental::Viewport& viewport = Camera::getDefaultViewport();
    EXPECT_NEAR(-0.1640625f, viewport.left, kTolerance);
    EXPECT_NEAR(0.0f, viewport.bottom, kTolerance);
    EXPECT_NEAR(2436.3281f, viewport.width, kTolerance);
    EXPECT_NEAR(1125.0f, viewport.height, kTolerance);

    // Detach again; the director forgets the view without releasing it, so give back its reference here.
    director->onCrashDump();
    m_view->release();
}

TEST_F(GLViewTest, BaseOperationsHaveSafeDefaults)
{
    EXPECT_FALSE(m_view->windowShouldClose());
    // The base forwards this call to the subclass's pollEvents(), hence the count of one.
    m_view->pollInputEvents();
    EXPECT_EQ(1, m_view->pollCount);
    EXPECT_EQ(1.0f, m_view->getFrameZoomFactor());
    EXPECT_EQ(1, m_view->getRetinaFactor());
    EXPECT_FALSE(m_view->setContentScaleFactor(2.0f));
    EXPECT_EQ(1.0f, m_view->getContentScaleFactor());
    EXPECT_FALSE(m_view->isRetinaDisplay());
    EXPECT_EQ(nullptr, m_view->getEAGLView());
    m_view->setViewName("main");
    EXPECT_EQ("main", m_view->getViewName());
    // Passes by returning: null arguments must not crash the base implementation.
    m_view->renderScene(nullptr, nullptr);

    // The attributes are static and shared by all views, so the initial set is saved here and
    // written back at the end, or later tests would start from the changed one.
    const GLContextAttrs initial = GLView::getGLContextAttrs();
    const int32_t expected[] = {8, 8, 8, 8, 24, 8, 0};
    const int32_t actual[] = {initial.redBits,   initial.greenBits,   initial.blueBits,          initial.alphaBits,
                              initial.depthBits, initial.stencilBits, initial.multisamplingCount};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(expected[i], actual[i]) << "attribute " << i;
    GLView::setGLContextAttrs({5, 6, 5, 0, 16, 0, 4});
    EXPECT_EQ(6, GLView::getGLContextAttrs().greenBits);
    EXPECT_EQ(4, GLView::getGLContextAttrs().multisamplingCount);
    GLView::setGLContextAttrs(initial);
}

// ---- Touch intake

// What a listener saw of one touch during its callback.
struct TouchSeen
{
    // Values are copied during the callback because the view keeps one Touch per finger and
    // updates it on later moves. Reading the Touch afterwards would give the newest position, not
    // the one this event carried.
    int id;
    Vec2 location;
    Vec2 previous;
    Vec2 start;
    Vec2 delta;
    float force;
    float maxForce;
    // For comparing identity only. The touch may be gone once its finger has ended, so it must not
    // be dereferenced then unless the test retained it.
    Touch* object;
};

// One call of the all-at-once listener, so the number of batches equals the number of events
// dispatched to it.
struct BatchSeen
{
    EventTouch::EventCode code;
    std::vector<TouchSeen> touches;

    // Slot ids in the order the event delivered them, which lets a test compare a whole batch with
    // one list.
    std::vector<int> ids() const
    {
        std::vector<int> result;
        for (const TouchSeen& t : touches)
            result.push_back(t.id);
        return result;
    }
};

using Code = EventTouch::EventCode;

// Listens through the director's dispatcher: an all-at-once listener records every batch, a one-by-one
// listener claims every touch without swallowing it. The table is process-wide, so every platform id a
// test begins is cancelled again in TearDown.
class GLViewTouchTest : public GLViewTest
{
protected:
    void SetUp() override
    {
        m_dispatcher = Director::getInstance()->getEventDispatcher();
        ASSERT_NE(nullptr, m_dispatcher);
        // The dispatcher is shared, so its enabled state is remembered here and restored in
        // TearDown. It is switched on because a disabled dispatcher would deliver no touches.
        m_wasEnabled = m_dispatcher->isEnabled();
        m_dispatcher->setEnabled(true);

        m_allAtOnce = EventListenerTouchAllAtOnce::create();
        // Builds one callback per phase. The phase is captured by value, since the returned lambda
        // outlives this call.
        auto record = [this](Code code) {
            return [this, code](const std::vector<Touch*>& touches, Event*) {
                BatchSeen batch{code, {}};
                for (Touch* t : touches) {
                    batch.touches.push_back({t->getID(), t->getLocationInView(), t->getPreviousLocationInView(),
                                             t->getStartLocationInView(), t->getDelta(), t->getCurrentForce(),
                                             t->getMaxForce(), t});
                }
                m_batches.push_back(batch);
            };
        };
        m_allAtOnce->onTouchesBegan = record(Code::BEGAN);
        m_allAtOnce->onTouchesMoved = record(Code::MOVED);
        m_allAtOnce->onTouchesEnded = record(Code::ENDED);
        m_allAtOnce->onTouchesCancelled = record(Code::CANCELLED);
        m_dispatcher->addEventListenerWithFixedPriority(m_allAtOnce, 2);

        m_oneByOne = EventListenerTouchOneByOne::create();
        // Returning true claims the touch, which is what later brings this listener its cancel and
        // puts the touch in getClaimedTouches(). The optional retain keeps the object alive past
        // the end of the finger so that its reference count can still be read.
        m_oneByOne->onTouchBegan = [this](Touch* touch, Event*) {
            if (m_holdTouches) {
                touch->retain();
                m_held.push_back(touch);
            }
            return true;
        };
        m_oneByOne->onTouchCancelled = [this](Touch*, Event*) { ++m_cancelCallbacks; };
        m_dispatcher->addEventListenerWithFixedPriority(m_oneByOne, 1);

        // Gives the touch tests a scale of 1.8028 and a vertical offset of 191.10 pixels.
        m_view->setFrameSize(2048, 1536);
        m_view->setDesignResolutionSize(1136, 640, ResolutionPolicy::SHOW_ALL);
    }

    void TearDown() override
    {
        // Must come first: it needs the view alive, and the listeners still in place to let go of
        // their claimed touches.
        cancelEverything();
        EXPECT_TRUE(m_view->getAllTouches().empty());
        for (Touch* touch : m_held)
            touch->release();
        // The callbacks capture this fixture, so both listeners have to leave the shared
        // dispatcher before the fixture is destroyed. The base TearDown comes last because it
        // gives up the view.
        m_dispatcher->removeEventListener(m_allAtOnce);
        m_dispatcher->removeEventListener(m_oneByOne);
        m_dispatcher->updateListeners();
        m_dispatcher->setEnabled(m_wasEnabled);
        GLViewTest::TearDown();
    }

    // Sends one call of the phase for the platform ids, every touch at the same pixel.
    void send(Code code, const std::vector<intptr_t>& ids, float x = 0.0f, float y = 0.0f)
    {
        const std::vector<float> xs(ids.size(), x);
        const std::vector<float> ys(ids.size(), y);
        const int n = static_cast<int>(ids.size());
        switch (code) {
        case Code::BEGAN:
            // Logged for the clean-up in cancelEverything(). Ids that end later, or appear twice,
            // stay in the list, which does no harm because a cancel skips ids it does not know.
            m_sent.insert(m_sent.end(), ids.begin(), ids.end());
            m_view->handleTouchesBegin(n, ids.data(), xs.data(), ys.data());
            break;
        case Code::MOVED:
            m_view->handleTouchesMove(n, ids.data(), xs.data(), ys.data());
            break;
        case Code::ENDED:
            m_view->handleTouchesEnd(n, ids.data(), xs.data(), ys.data());
            break;
        case Code::CANCELLED:
            m_view->handleTouchesCancel(n, ids.data(), xs.data(), ys.data());
            break;
        }
    }

    void cancelEverything()
    {
        // With nothing sent this is a call with a count of zero, which dispatches nothing. The
        // cancels do reach the listeners, so the batches they record are cleared afterwards;
        // m_cancelCallbacks is not reset here.
        send(Code::CANCELLED, m_sent);
        m_sent.clear();
        m_batches.clear();
    }

    static std::vector<intptr_t> platformIds(int first, int count)
    {
        std::vector<intptr_t> ids;
        // Starts at 1000 so that a platform id cannot be mistaken for a slot index:
        // platformIds(10, 3) gives 1010, 1011 and 1012.
        for (int i = 0; i < count; ++i)
            ids.push_back(1000 + first + i);
        return ids;
    }

    EventDispatcher* m_dispatcher = nullptr;
    bool m_wasEnabled = false;
    EventListenerTouchAllAtOnce* m_allAtOnce = nullptr;
    EventListenerTouchOneByOne* m_oneByOne = nullptr;
    std::vector<BatchSeen> m_batches;
    // Platform ids begun since the last cancelEverything().
    std::vector<intptr_t> m_sent;
    bool m_holdTouches = false;
    // Touches retained by the one-by-one listener; each entry owns one reference, released in
    // TearDown.
    std::vector<Touch*> m_held;
    int m_cancelCallbacks = 0;
};

TEST_F(GLViewTouchTest, FirstReportHasZeroDeltaAndLaterMovesKeepTheTouch)
{
    // The middle of the frame is the middle of the design area; pixels below the top bar start at design y 0.
    send(Code::BEGAN, {7}, 1024, 768);
    send(Code::BEGAN, {8}, 0, 191.09863f);
    ASSERT_EQ(2u, m_batches.size());
    // A copy, not a reference, because m_batches grows with the moves below and may reallocate.
    const TouchSeen first = m_batches[0].touches.at(0);
    EXPECT_EQ(0, first.id) << "the id is the slot index";
    EXPECT_NEAR(568.0f, first.location.x, kTolerance);
    EXPECT_NEAR(320.0f, first.location.y, kTolerance);
    EXPECT_EQ(first.location, first.previous);
    EXPECT_EQ(first.location, first.start);
    EXPECT_EQ(Vec2::ZERO, first.delta);
    const TouchSeen second = m_batches[1].touches.at(0);
    EXPECT_EQ(1, second.id);
    EXPECT_NEAR(0.0f, second.location.x, kTolerance);
    EXPECT_NEAR(0.0f, second.location.y, kTolerance);

    const intptr_t ids[] = {7};
    // 18.028169 pixels are 10 design units at this scale and 36.056338 are 20, so the touch goes
    // from (568, 320) to (578, 340).
    const float xs[] = {1024 + 18.028169f};
    const float ys[] = {768 + 36.056338f};
    const float forces[] = {0.5f};
    const float maxForces[] = {6.0f};
    m_view->handleTouchesMove(1, ids, xs, ys, forces, maxForces);
    m_view->handleTouchesMove(1, ids, xs, ys, nullptr, maxForces);
    m_view->handleTouchesMove(1, ids, xs, ys);
    // Two begins and three moves. The second and third move repeat the same position and are still
    // delivered.
    ASSERT_EQ(5u, m_batches.size());
    const TouchSeen moved = m_batches[2].touches.at(0);
    EXPECT_EQ(Code::MOVED, m_batches[2].code);
    EXPECT_EQ(first.object, moved.object) << "one object per finger";
    EXPECT_EQ(0, moved.id);
    EXPECT_NEAR(578.0f, moved.location.x, kTolerance);
    EXPECT_NEAR(340.0f, moved.location.y, kTolerance);
    EXPECT_EQ(first.location, moved.previous);
    EXPECT_EQ(first.location, moved.start);
    EXPECT_EQ(0.5f, moved.force);
    EXPECT_EQ(6.0f, moved.maxForce);
    EXPECT_EQ(0.0f, m_batches[3].touches.at(0).force) << "absent array reads as zero";
    EXPECT_EQ(6.0f, m_batches[3].touches.at(0).maxForce);
    EXPECT_EQ(0.0f, m_batches[4].touches.at(0).force);
    EXPECT_EQ(0.0f, m_batches[4].touches.at(0).maxForce);
}

TEST_F(GLViewTouchTest, EndingOneFingerFreesOnlyItsSlot)
{
    send(Code::BEGAN, {7, 8});
    ASSERT_EQ(1u, m_batches.size());
    EXPECT_EQ((std::vector<int>{0, 1}), m_batches[0].ids());
    Touch* stays = m_batches[0].touches[1].object;

    send(Code::ENDED, {7});
    ASSERT_EQ(2u, m_batches.size());
    EXPECT_EQ(Code::ENDED, m_batches[1].code);
    EXPECT_EQ((std::vector<int>{0}), m_batches[1].ids());
    EXPECT_EQ((std::vector<Touch*>{stays}), m_view->getAllTouches());

    // The lowest free slot is taken again.
    send(Code::BEGAN, {9});
    ASSERT_EQ(3u, m_batches.size());
    EXPECT_EQ((std::vector<int>{0}), m_batches[2].ids());
    EXPECT_EQ(2u, m_view->getAllTouches().size());
    // The list follows slot order, not arrival order: finger 9 came after 8 but took slot 0, so it
    // is listed first.
    EXPECT_EQ(0, m_view->getAllTouches()[0]->getID());
}

TEST_F(GLViewTouchTest, SkipsUnknownRepeatedAndMalformedInput)
{
    // Finger 7 holds slot 0 for the whole test. The rows below run in order and build on each
    // other: 8 goes down in the fifth row, takes slot 1, and is lifted in the last.
    send(Code::BEGAN, {7});
    m_batches.clear();
    const float zero[] = {0.0f, 0.0f};
    // Uses an id that is down, so the zero and negative counts are ignored because of the count
    // and not because the id is unknown.
    const intptr_t one[] = {7, 7};

    const struct
    {
        const char* what;
        std::function<void()> call;
        // An empty list means that no event is dispatched at all, not that one arrives without
        // touches.
        std::vector<std::pair<Code, std::vector<int>>> expected;
    } cases[] = {
        {"move of an unknown id", [&] { send(Code::MOVED, {99}); }, {}},
        {"end of an unknown id", [&] { send(Code::ENDED, {99}); }, {}},
        {"cancel of an unknown id", [&] { send(Code::CANCELLED, {99}); }, {}},
        {"begin of an id already down", [&] { send(Code::BEGAN, {7}); }, {}},
        {"begin mixing a down id and a new one", [&] { send(Code::BEGAN, {7, 8, 8}); }, {{Code::BEGAN, {1}}}},
        {"one id twice in a move", [&] { send(Code::MOVED, {7, 7, 99}); }, {{Code::MOVED, {0}}}},
        {"zero count", [&] { m_view->handleTouchesMove(0, one, zero, zero); }, {}},
        {"negative count", [&] { m_view->handleTouchesEnd(-2, one, zero, zero); }, {}},
        {"null arrays", [&] { m_view->handleTouchesBegin(1, nullptr, zero, zero); }, {}},
        {"null positions", [&] { m_view->handleTouchesMove(1, one, nullptr, zero, nullptr, nullptr); }, {}},
        {"one id twice in an end", [&] { send(Code::ENDED, {8, 8}); }, {{Code::ENDED, {1}}}},
    };
    for (const auto& c : cases) {
        m_batches.clear();
        c.call();
        ASSERT_EQ(c.expected.size(), m_batches.size()) << c.what;
        for (size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_EQ(c.expected[i].first, m_batches[i].code) << c.what;
            EXPECT_EQ(c.expected[i].second, m_batches[i].ids()) << c.what;
        }
    }

    // A NaN position is carried as it is, without harm to the table.
    m_batches.clear();
    send(Code::MOVED, {7}, kNaN, 3.0f);
    ASSERT_EQ(1u, m_batches.size());
    EXPECT_TRUE(std::isnan(m_batches[0].touches.at(0).location.x));
    EXPECT_EQ(1u, m_view->getAllTouches().size());
}

TEST_F(GLViewTouchTest, SixteenthBeginResetsTheTableAndCancelsTheForgottenTouches)
{
    const struct
    {
        const char* what;
        // For {10, 6} the second call fills slots 10 to 14 with its first five touches. The sixth
        // finds no slot, so those five are reported as begun, all fifteen are cancelled, and the
        // sixth begins in slot 0.
        std::vector<int> calls; // touches per begin call, all new ids
        std::vector<std::pair<Code, std::vector<int>>> batches;
    } cases[] = {
        {"fifteen single begins, then one",
         {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
         {{Code::BEGAN, {0}},  {Code::BEGAN, {1}},  {Code::BEGAN, {2}},  {Code::BEGAN, {3}},
          {Code::BEGAN, {4}},  {Code::BEGAN, {5}},  {Code::BEGAN, {6}},  {Code::BEGAN, {7}},
          {Code::BEGAN, {8}},  {Code::BEGAN, {9}},  {Code::BEGAN, {10}}, {Code::BEGAN, {11}},
          {Code::BEGAN, {12}}, {Code::BEGAN, {13}}, {Code::BEGAN, {14}},
          {Code::CANCELLED, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}},
          {Code::BEGAN, {0}}}},
        // Touches of the call that overflows are begun before they are cancelled, never claimed afterwards.
        {"ten, then six",
         {10, 6},
         {{Code::BEGAN, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
          {Code::BEGAN, {10, 11, 12, 13, 14}},
          {Code::CANCELLED, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}},
          {Code::BEGAN, {0}}}},
        {"twenty in one call",
         {20},
         {{Code::BEGAN, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}},
          {Code::CANCELLED, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}},
          {Code::BEGAN, {0, 1, 2, 3, 4}}}},
    };
    for (const auto& c : cases) {
        // Reset per row because the clean-up at the end of the previous row also triggers cancel
        // callbacks.
        m_cancelCallbacks = 0;
        int next = 0;
        for (int count : c.calls) {
            send(Code::BEGAN, platformIds(next, count));
            next += count;
        }
        ASSERT_EQ(c.batches.size(), m_batches.size()) << c.what;
        for (size_t i = 0; i < c.batches.size(); ++i) {
            EXPECT_EQ(c.batches[i].first, m_batches[i].code) << c.what << ", batch " << i;
            EXPECT_EQ(c.batches[i].second, m_batches[i].ids()) << c.what << ", batch " << i;
        }
        // Touches begun after the reset: 16 - 15 = 1 for the first two rows and 20 - 15 = 5 for
        // the last.
        const size_t live = static_cast<size_t>(next - GLView::kMaxTouches);
        EXPECT_EQ(15, m_cancelCallbacks) << c.what << ": every claimed touch hears its cancel";
        EXPECT_EQ(live, m_oneByOne->getClaimedTouches().size()) << c.what << ": no forgotten touch stays claimed";
        EXPECT_EQ(live, m_view->getAllTouches().size()) << c.what;

        // The forgotten platform ids are no longer known.
        m_batches.clear();
        // The first fifteen ids are the ones the reset dropped; the ids that are still down start
        // right after them.
        send(Code::MOVED, platformIds(0, GLView::kMaxTouches));
        send(Code::ENDED, platformIds(0, GLView::kMaxTouches));
        EXPECT_TRUE(m_batches.empty()) << c.what;

        // Each row starts again from id 1000, so fingers left down would be skipped as repeats in
        // the next row.
        cancelEverything();
        EXPECT_TRUE(m_oneByOne->getClaimedTouches().empty()) << c.what;
    }
}

TEST_F(GLViewTouchTest, OnlyListenerReferencesOutliveTheTable)
{
    m_holdTouches = true;
    send(Code::BEGAN, {7});
    send(Code::ENDED, {7});
    ASSERT_EQ(1u, m_held.size());
    // The one remaining reference is the listener's retain, which is also what makes it valid to
    // look at the touch after its end.
    EXPECT_EQ(1u, m_held[0]->getReferenceCount()) << "the table and the event gave theirs back";

    send(Code::BEGAN, platformIds(0, GLView::kMaxTouches + 1));
    // One touch from finger 7 plus the sixteen begun here. Index 0 is finger 7, 1 to 15 are the
    // forgotten touches and the last is the one begun after the reset.
    ASSERT_EQ(2u + GLView::kMaxTouches, m_held.size());
    for (int i = 1; i <= GLView::kMaxTouches; ++i)
        EXPECT_EQ(1u, m_held[i]->getReferenceCount()) << "forgotten touch " << i;
    // Only a lower bound, because the exact count depends on who besides the test holds a live
    // touch.
    EXPECT_LT(1u, m_held.back()->getReferenceCount()) << "the live touch is still in the table";
}

} // namespace
} // namespace gx
