/*
 * Runs the GL view and its platform view on a headless context: format choice, sizes, presenting,
 * touches, safe area, keyboard and shutdown. The main screen is faked first, a view is then built
 * from its bounds and scale, and events are pushed into the platform view, which forwards them to
 * the GL view installed at the director. Sizes pass through three units: points from the platform,
 * pixels as points times content scale, and design units as pixels divided by the design scale. GL
 * calls act on the current context, so tests check which one that is before they rely on it.
 */
#include "gx/platform/gl_view_impl.h"

#include "gx/events/touch.h"
#include "gx/platform/gx_director_caller.h"
#include "gx/platform/linux/gx_eagl_view_linux.h"
#include "gx/platform/linux/gx_es2_renderer_linux.h"
#include "gx/renderer/gl.h"
#include "gx/base/autorelease_pool.h"
#include "gx/director/director.h"
#include "tests/support/base/expect_rect.h"
#include "tests/support/base/requirements.h"
#include "tests/support/headless_gl.h"
#include "tests/support/held_gl_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace gx {
namespace {

using test::expectRectNear;
using test::HeldGLView;
using test::ScopedMainScreen;

// Allowance for float rounding in touch positions, in pixels.
constexpr float kTolerance = 1e-3f;

// Views made here are autoreleased; the pool is emptied after each test so their surfaces go with it.
class GLViewImplTest : public ::testing::Test
{
protected:
    // Clears the pool before the next test, so that no surface or context of this test is still
    // around when that one makes its own.
    void TearDown() override { PoolManager::getInstance()->getCurrentPool()->clear(); }
};

TEST(GLViewImplFormats, ConvertAttrsPicksKnownFormatsAndKeepsTheRest)
{
    // The attributes and the formats derived from them are static. They are put back at the end,
    // and converted once more so that the formats match the restored attributes.
    const GLContextAttrs saved = GLView::getGLContextAttrs();
    // Applied in order: a row without a match keeps what the rows before it chose.
    const struct
    {
        GLContextAttrs attrs;
        const char* pixelFormat;
        uint32_t depthFormat;
    } cases[] = {
        {{5, 6, 5, 0, 0, 0, 2}, kEAGLColorFormatRGB565, 0},
        {{8, 8, 8, 0, 16, 0, 0}, kEAGLColorFormatRGB565, 0},
        {{8, 8, 8, 8, 24, 8, 0}, kEAGLColorFormatRGBA8, 0x88F0},
        {{5, 6, 5, 1, 0, 8, 4}, kEAGLColorFormatRGBA8, 0x88F0},
        {{5, 6, 5, 0, 24, 0, 0}, kEAGLColorFormatRGB565, 0x88F0},
        {{8, 8, 8, 8, 0, 0, 0}, kEAGLColorFormatRGBA8, 0},
    };
    // Colour and depth are chosen separately. Row 2, 8880 with depth 16, matches neither and keeps
    // 565 and 0 from row 1; row 4, 5651 with depth 0 and stencil 8, keeps RGBA8 and 0x88F0 from
    // row 3. Reordering the rows would change their expected values.
    for (const auto& c : cases) {
        const GLContextAttrs& a = c.attrs;
        const std::string where = std::to_string(a.redBits) + std::to_string(a.greenBits) +
                                  std::to_string(a.blueBits) + std::to_string(a.alphaBits) + " depth " +
                                  std::to_string(a.depthBits) + " stencil " + std::to_string(a.stencilBits);
        GLView::setGLContextAttrs(a);
        GLViewImpl::convertAttrs();
        // On C strings this compares pointers, not text, so the getter has to return the very
        // constant named in the row.
        EXPECT_EQ(c.pixelFormat, GLViewImpl::getPixelFormat()) << where;
        EXPECT_EQ(c.depthFormat, GLViewImpl::getDepthFormat()) << where;
        // The sample count is taken over from the attributes in each row, including those where no
        // format matches.
        EXPECT_EQ(a.multisamplingCount, GLViewImpl::getMultisamplingCount()) << where;
    }
    GLView::setGLContextAttrs(saved);
    GLViewImpl::convertAttrs();

    const struct
    {
        const char* name;
        // The names are written out in full here; an empty one falls back to the same format as
        // RGBA8.
        uint32_t glFormat;
    } formats[] = {{"EAGLColorFormat565", 0x8D62}, {"EAGLColorFormatRGBA8", 0x8058}, {"", 0x8058}};
    for (const auto& f : formats)
        EXPECT_EQ(f.glFormat, GXEAGLView::convertPixelFormat(f.name)) << '"' << f.name << '"';
}

TEST_F(GLViewImplTest, SizesComeFromBoundsTimesContentScale)
{
    const struct
    {
        // 100.9 × 50.5 points at scale 3 become 100 × 50 and then 300 × 150. Scaling first would
        // give 302 × 151.
        float width, height, scale;
        int pixelsWide, pixelsHigh;
        // True at scale 2 only: a screen at scale 3 does not count as retina.
        bool retina;
    } cases[] = {
        {375, 812, 2, 750, 1624, true},
        {100.9f, 50.5f, 3, 300, 150, false}, // points truncate before the scale applies
        {320, 480, 1, 320, 480, false},
    };
    for (const auto& c : cases) {
        const std::string where = std::to_string(c.width) + " at " + std::to_string(c.scale);
        // Declared before the view because the view reads bounds and scale when it is made, and
        // destroyed after it for the same reason of order.
        ScopedMainScreen screen(c.width, c.height, c.scale);
        HeldGLView view;
        GX_REQUIRE_GL(view.get()->isOpenGLReady());
        const GXEAGLView* platform = view.platform();
        EXPECT_EQ(c.pixelsWide, platform->getWidth()) << where;
        EXPECT_EQ(c.pixelsHigh, platform->getHeight()) << where;
        EXPECT_TRUE(Size(c.pixelsWide, c.pixelsHigh).equals(view.get()->getFrameSize())) << where;
        // No design size has been set, so it starts out equal to the frame in pixels.
        EXPECT_TRUE(Size(c.pixelsWide, c.pixelsHigh).equals(view.get()->getDesignResolutionSize())) << where;
        // The first layout pass gave the surface the drawable size.
        EXPECT_TRUE(Size(c.pixelsWide, c.pixelsHigh).equals(platform->getSurfaceSize())) << where;
        EXPECT_EQ(c.scale, view.get()->getContentScaleFactor()) << where;
        EXPECT_EQ(c.retina, view.get()->isRetinaDisplay()) << where;
        EXPECT_TRUE(platform->isMultipleTouchEnabled()) << where;
    }
}

TEST_F(GLViewImplTest, ContentScaleFactorSetsDesignScalesAndAsksForLayout)
{
    ScopedMainScreen screen(40, 30, 1);
    HeldGLView view;
    GX_REQUIRE_GL(view.get()->isOpenGLReady());

    EXPECT_TRUE(view.get()->setContentScaleFactor(1.5f));
    // The setter and the getter of the content scale are not a pair: setting 1.5 changes the
    // design scales X and Y, while the getter reads the platform view and still gives 1.
    EXPECT_EQ(1.5f, view.get()->getScaleX());
    EXPECT_EQ(1.5f, view.get()->getScaleY());
    // The platform view's own scale is not the design scale.
    EXPECT_EQ(1.0f, view.get()->getContentScaleFactor());

    const float refusedFactors[] = {0.0f, -2.0f, std::numeric_limits<float>::quiet_NaN(),
                                    std::numeric_limits<float>::infinity()};
    for (float refused : refusedFactors) {
        // Zero, negative, not-a-number and infinite factors return false and leave the 1.5 set
        // earlier untouched.
        EXPECT_FALSE(view.get()->setContentScaleFactor(refused)) << refused;
        EXPECT_EQ(1.5f, view.get()->getScaleX()) << refused;
    }

    // A new platform scale takes effect at the next layout pass.
    view.platform()->setContentScaleFactor(2.0f);
    EXPECT_TRUE(Size(40, 30).equals(view.platform()->getSurfaceSize()));
    // Forces the pending layout pass at once; the surface then grows from 40 × 30 to 80 × 60.
    view.platform()->layoutIfNeeded();
    EXPECT_TRUE(Size(80, 60).equals(view.platform()->getSurfaceSize()));
}

TEST_F(GLViewImplTest, ClearedFrameReadsBackAfterPresentingInEveryFormat)
{
    // 24 × 16 points at scale 2 make a surface of 48 × 32 pixels, so (47, 31) used below is its
    // last pixel.
    ScopedMainScreen screen(24, 16, 2);
    const struct
    {
        const char* pixelFormat;
        uint32_t depthFormat;
        int redBits, greenBits, alphaBits, depthBits, stencilBits;
        int tolerance; // 565 keeps 5 or 6 bits of each channel
    } cases[] = {
        {kEAGLColorFormatRGBA8, 0x88F0, 8, 8, 8, 24, 8, 1},
        {kEAGLColorFormatRGB565, 0, 5, 6, 0, 0, 0, 5},
        {kEAGLColorFormatRGB565, 0x81A5, 5, 6, 0, 16, 0, 5},
    };
    for (const auto& c : cases) {
        const std::string where = std::string(c.pixelFormat) + " depth " + std::to_string(c.depthFormat);
        // Built without a GL view around it, so the format in the row is used directly and the
        // static attributes play no part.
        std::unique_ptr<GXEAGLView> view =
            GXEAGLView::viewWithFrame(GXMainScreen::getBounds(), c.pixelFormat, c.depthFormat);
        GX_REQUIRE_GL(view);
        // Belongs to the view and is valid only as long as the view is.
        GXES2Renderer* renderer = view->getRenderer();
        ASSERT_TRUE(view->getContext()->isCurrent()) << where;
        EXPECT_TRUE(Size(48, 32).equals(renderer->backingSize())) << where;
        // A depth format of 0 means that no depth buffer is made at all.
        EXPECT_EQ(c.depthFormat != 0, renderer->depthBuffer() != 0) << where;

        // The bit queries below describe whichever framebuffer is bound, so the view's own has to
        // be bound first.
        glBindFramebuffer(GL_FRAMEBUFFER, renderer->defaultFrameBuffer());
        EXPECT_EQ(static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE), glCheckFramebufferStatus(GL_FRAMEBUFFER)) << where;
        const struct
        {
            GLenum name;
            int bits;
        } sizes[] = {{GL_RED_BITS, c.redBits},
                     {GL_GREEN_BITS, c.greenBits},
                     {GL_ALPHA_BITS, c.alphaBits},
                     {GL_DEPTH_BITS, c.depthBits},
                     {GL_STENCIL_BITS, c.stencilBits}};
        for (const auto& s : sizes) {
            // Starts at -1 so that a query which fails and writes nothing cannot pass for an
            // expected 0.
            GLint bits = -1;
            glGetIntegerv(s.name, &bits);
            EXPECT_EQ(s.bits, bits) << where << " query 0x" << std::hex << s.name;
        }

        // Full red and no blue are exact in every format, but green 0.5 is not: it lies at 127.5
        // in 8 bits, and with 6 bits the nearest levels are 31/63 and 32/63, about 125 and 130.
        // Hence 128 with a tolerance of 1 or 5.
        glClearColor(1.0f, 0.5f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        // Counted relative to the value before the swap, so presents made while the view was set
        // up do not matter.
        const uint64_t presented = view->getContext()->getPresentCount();
        view->swapBuffers();
        EXPECT_EQ(presented + 1, view->getContext()->getPresentCount()) << where;
        EXPECT_EQ(static_cast<GLenum>(GL_NO_ERROR), glGetError()) << where;

        // Opposite corners, so a clear that covered only part of the surface would show.
        for (const auto& corner : {std::array<int, 2>{0, 0}, std::array<int, 2>{47, 31}}) {
            // Read after the swap: presenting has to leave the drawn frame readable.
            const std::array<int, 4> pixel = test::readPixel(corner[0], corner[1]);
            EXPECT_EQ(255, pixel[0]) << where;
            EXPECT_NEAR(128, pixel[1], c.tolerance) << where;
            EXPECT_EQ(0, pixel[2]) << where;
            // The 565 formats store no alpha, and a missing alpha channel reads back as fully
            // opaque.
            EXPECT_EQ(255, pixel[3]) << where;
        }
    }
}

TEST_F(GLViewImplTest, MultisamplingRequestLeavesNoGLErrorAndDrawsSingleSampled)
{
    // The last two arguments ask for multisampling with 4 samples. The view is still made, only
    // without the extra buffers, so a request that cannot be met is not a failure.
    std::unique_ptr<GXEAGLView> view = GXEAGLView::viewWithFrame(Rect(0, 0, 8, 8), kEAGLColorFormatRGBA8, 0x88F0,
                                                                 false, nullptr, true, 4);
    GX_REQUIRE_GL(view);
    // The sample-limit query is not core ES 2.0; its error must not outlive it.
    EXPECT_EQ(static_cast<GLenum>(GL_NO_ERROR), glGetError());
    EXPECT_FALSE(view->isMultiSampling());
    EXPECT_EQ(0u, view->getRenderer()->msaaFrameBuffer());
    EXPECT_EQ(0u, view->getRenderer()->msaaColorBuffer());

    // A query the driver rejects reads 0 and leaves no error for the next check.
    const struct
    {
        uint32_t name;
        bool rejected; // by every driver; the sample limit only by strict ES 2.0 ones
    } queries[] = {{0x8D57, false}, {GL_MAX_RENDERBUFFER_SIZE, false}, {0xFFFF, true}, {GL_TEXTURE_2D, true}};
    for (const auto& q : queries) {
        // The value for the sample limit is not compared, as it depends on the driver; what must
        // hold for each name is that no error is left behind.
        const int32_t value = detail::queryGLIntegerOrZero(q.name);
        EXPECT_EQ(static_cast<GLenum>(GL_NO_ERROR), glGetError()) << std::hex << q.name;
        if (q.rejected) {
            EXPECT_EQ(0, value) << std::hex << q.name;
        }
    }
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxSize);
    // Checks a valid name against a direct query, so a helper that returned 0 for everything would
    // not pass.
    EXPECT_EQ(maxSize, detail::queryGLIntegerOrZero(GL_MAX_RENDERBUFFER_SIZE));

    const std::string description = view->getRenderer()->description();
    // Only the start and the end of the text are compared, since the part between them is not
    // fixed by the test.
    EXPECT_EQ(0u, description.find("<GXES2Renderer = ")) << description;
    EXPECT_NE(std::string::npos, description.find(" | size = 8x8>")) << description;
}

TEST_F(GLViewImplTest, SharegroupSharesObjectsBetweenContexts)
{
    std::unique_ptr<GXEAGLView> first = GXEAGLView::viewWithFrame(Rect(0, 0, 4, 4));
    GX_REQUIRE_GL(first);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    // Generating a name only reserves it. It becomes a texture object when first bound, and
    // glIsTexture would say false without this.
    glBindTexture(GL_TEXTURE_2D, texture);

    // Passing the first view's context puts the new one in its share group. Creation also makes
    // the new context current, so the checks below run in the second one.
    std::unique_ptr<GXEAGLView> second =
        GXEAGLView::viewWithFrame(Rect(0, 0, 4, 4), kEAGLColorFormatRGB565, 0, false, first->getContext());
    ASSERT_NE(nullptr, second);
    ASSERT_TRUE(second->getContext()->isCurrent());
    EXPECT_TRUE(glIsTexture(texture));

    // Destroying a view whose context is not current leaves the current one alone.
    first.reset();
    EXPECT_TRUE(second->getContext()->isCurrent());
    // Deleted through the second context: a shared object lives on after the context that made it
    // has gone.
    glDeleteTextures(1, &texture);
}

// ---- Touches

class GLViewImplTouchTest : public GLViewImplTest
{
protected:
    // Cancels every finger the test created, including those already ended or dropped, so that no
    // touch stays live for the next test. The view must still exist for this, which is why it is
    // released only afterwards and before the base class empties the pool.
    void TearDown() override
    {
        if (m_view && !m_sent.empty()) {
            std::vector<GXTouchPoint> all(m_sent.size());
            for (size_t i = 0; i < m_sent.size(); ++i)
                all[i].id = m_sent[i];
            // Ten at a time, as the platform delivers them.
            for (size_t i = 0; i < all.size(); i += GXEAGLView::kMaxTouchesPerCall) {
                // The last batch takes what is left: 11 fingers go out as 10 and then 1.
                const int n = static_cast<int>(std::min<size_t>(GXEAGLView::kMaxTouchesPerCall, all.size() - i));
                m_view->platform()->touchesCancelled(n, all.data() + i);
            }
            EXPECT_TRUE(m_view->get()->getAllTouches().empty());
        }
        m_view.reset();
        GLViewImplTest::TearDown();
    }

    // The screen comes first, since the view sizes itself from it. The view is installed at the
    // director because touches are delivered through the director's view. Returns false when GL is
    // not ready, so the caller has to check it.
    bool install(float width, float height, float scale)
    {
        m_screen = std::make_unique<ScopedMainScreen>(width, height, scale);
        m_view = std::make_unique<HeldGLView>(true);
        return m_view->get()->isOpenGLReady();
    }

    // Makes fingers one point apart in x with ids from 7000 upwards and notes the ids for
    // TearDown. A second call in one test would hand out the same ids again.
    std::vector<GXTouchPoint> fingers(int count, float x, float y)
    {
        std::vector<GXTouchPoint> touches(count);
        for (int i = 0; i < count; ++i) {
            touches[i].id = 7000 + i;
            touches[i].x = x + i;
            touches[i].y = y;
            m_sent.push_back(touches[i].id);
        }
        return touches;
    }

    // Declared before the view so that, if both are left to the destructor, the screen outlasts
    // the view.
    std::unique_ptr<ScopedMainScreen> m_screen;
    std::unique_ptr<HeldGLView> m_view;
    std::vector<intptr_t> m_sent;
};

TEST_F(GLViewImplTouchTest, PointsBecomePixelsAndTheEleventhTouchIsDropped)
{
    GX_REQUIRE_GL(install(200, 100, 3));
    std::vector<GXTouchPoint> touches = fingers(11, 100.5f, 40.25f);
    m_view->platform()->touchesBegan(11, touches.data());

    // Design size equals the frame, so locations in view are the pixels the GL view received.
    const std::vector<Touch*> live = m_view->get()->getAllTouches();
    // Stops here on a wrong count, because the loop below indexes ten touches.
    ASSERT_EQ(10u, live.size());
    for (int i = 0; i < 10; ++i) {
        // Points times the content scale of 3: the first finger at (100.5, 40.25) arrives at
        // (301.5, 120.75).
        EXPECT_NEAR((100.5f + i) * 3, live[i]->getLocationInView().x, kTolerance) << "touch " << i;
        EXPECT_NEAR(120.75f, live[i]->getLocationInView().y, kTolerance) << "touch " << i;
    }

    // The dropped eleventh finger is unknown to the GL view: its move changes nothing.
    GXTouchPoint moves[2] = {touches[0], touches[10]};
    moves[0].x = 10.0f;
    moves[0].force = 0.5f;
    moves[0].maximumPossibleForce = 6.25f;
    moves[1].x = 20.0f;
    m_view->platform()->touchesMoved(2, moves);
    // The move to x = 10 points arrives as 30 pixels, while the two force values pass through
    // without scaling.
    EXPECT_NEAR(30.0f, live[0]->getLocationInView().x, kTolerance);
    EXPECT_EQ(0.5f, live[0]->getCurrentForce());
    EXPECT_EQ(6.25f, live[0]->getMaxForce());
    EXPECT_EQ(10u, m_view->get()->getAllTouches().size());

    m_view->platform()->touchesEnded(1, &touches[0]);
    EXPECT_EQ(9u, m_view->get()->getAllTouches().size());
}

TEST_F(GLViewImplTouchTest, TouchesWithoutAGLViewGoNowhere)
{
    ScopedMainScreen screen(50, 50, 2);
    HeldGLView view; // not installed
    GX_REQUIRE_GL(view.get()->isOpenGLReady());
    // Touches look for their target at the director, so this is the condition that makes the first
    // call below a no-op.
    ASSERT_EQ(nullptr, Director::getInstance()->getOpenGLView());
    std::vector<GXTouchPoint> touches = fingers(2, 1, 1);
    view.platform()->touchesBegan(2, touches.data());
    // A negative count and a null array are passed as well; both must be ignored without reading
    // any touch.
    view.platform()->touchesBegan(-1, touches.data());
    view.platform()->touchesBegan(2, nullptr);
    EXPECT_TRUE(view.get()->getAllTouches().empty());
    m_sent.clear();
}

// ---- Safe area and keyboard

TEST_F(GLViewImplTouchTest, SafeAreaTakesInsetsInPixelsIntoDesignUnits)
{
    GX_REQUIRE_GL(install(812, 375, 3));
    GLViewImpl* view = m_view->get();
    ASSERT_TRUE(Size(2436, 1125).equals(view->getFrameSize()));
    view->setDesignResolutionSize(1136, 640, ResolutionPolicy::FIXED_HEIGHT);
    // The insets are top, left, bottom and right in points. The left 44 become 132 pixels; the
    // design scale is 1125 / 640 = 1.7578, so that is 75.093 units, plus 0.093 for the strip
    // cropped on the left: 75.187. The bottom 21 become 63 pixels or 35.84 units, which leaves 640
    // - 35.84 = 604.16.
    m_view->platform()->setSafeAreaInsets({0, 44, 21, 44});

    // Left-bottom (75.18667, 604.16) and right-top (1,310.8134, 0) in view coordinates, flipped into GL ones on a
    // design height of 640.
    expectRectNear(Rect(75.18667f, 640 - 604.16f, 1310.8134f - 75.18667f, 604.16f), view->getSafeAreaRect(),
                   "notched", 1e-2f);

    // Without insets the safe area is the frame: the design area less the 0.16 pixels cropped on each side.
    m_view->platform()->setSafeAreaInsets({});
    expectRectNear(Rect(0.0933333f, 0, 1385.8134f, 640), view->getSafeAreaRect(), "no insets", 1e-2f);
}

TEST_F(GLViewImplTouchTest, KeyboardFramesBecomeDesignUnits)
{
    GX_REQUIRE_GL(install(375, 812, 2));
    GLViewImpl* view = m_view->get();
    GXEAGLView* platform = m_view->platform();

    // The keyboard slides up from below the view to cover its bottom 300 points.
    const Rect below(0, 812, 375, 300);
    // The same size as the frame it starts from, 300 points higher: only the position changes
    // during the slide.
    const Rect shown(0, 512, 375, 300);
    const struct
    {
        Size design;
        ResolutionPolicy policy;
        // Both are measured from the bottom with y pointing up. In the first row 300 points × 2
        // pixels ÷ 2 stay 300, and the start lies just below the view at -300. In the second the
        // design scale is 1, so 300 points are 600 units, and the 38 cropped units make 638.
        Rect begin, end;
    } cases[] = {
        // Scale 2 per design unit, viewport inside the frame.
        {{375, 406}, ResolutionPolicy::SHOW_ALL, {0, -300, 375, 300}, {0, 0, 375, 300}},
        // Design area 76 pixels taller than the frame (viewport y = -38): both grow by 38, only begin moves down.
        {{750, 1700}, ResolutionPolicy::NO_BORDER, {0, -638, 750, 638}, {0, 0, 750, 638}},
    };
    for (const auto& c : cases) {
        const std::string where = std::to_string(c.design.height);
        view->setDesignResolutionSize(c.design.width, c.design.height, c.policy);
        const IMEKeyboardNotificationInfo info =
            platform->onUIKeyboardNotification({GXKeyboardNotification::Name::WillShow, below, shown, 0.25});
        expectRectNear(c.begin, info.begin, where + " begin");
        expectRectNear(c.end, info.end, where + " end");
        // The duration is narrowed from double to float; 0.25 has an exact form in both, so plain
        // equality works.
        EXPECT_EQ(0.25f, info.duration) << where;
    }

    const struct
    {
        GXKeyboardNotification::Name name;
        // Only the two Did phases change the flag: it is still false at WillShow and still true at
        // WillHide.
        bool shownAfter;
    } phases[] = {{GXKeyboardNotification::Name::WillShow, false},
                  {GXKeyboardNotification::Name::DidShow, true},
                  {GXKeyboardNotification::Name::WillHide, true},
                  {GXKeyboardNotification::Name::DidHide, false}};
    // Each phase also reaches the IME dispatcher's delegates, in order.
    struct PhaseRecorder : IMEDelegate
    {
        // Nothing here registers the recorder: constructing a delegate is enough for the
        // dispatcher to reach it. It is created after the notifications above, so the log begins
        // with the first phase.
        std::string log;
        void keyboardWillShow(const IMEKeyboardNotificationInfo&) override { log += "ws "; }
        void keyboardDidShow(const IMEKeyboardNotificationInfo&) override { log += "ds "; }
        void keyboardWillHide(const IMEKeyboardNotificationInfo&) override { log += "wh "; }
        void keyboardDidHide(const IMEKeyboardNotificationInfo&) override { log += "dh "; }
    } recorder;
    for (const auto& p : phases) {
        platform->onUIKeyboardNotification({p.name, below, shown, 0.25});
        EXPECT_EQ(p.shownAfter, platform->isKeyboardShown()) << static_cast<int>(p.name);
    }
    EXPECT_EQ("ws ds wh dh ", recorder.log);

    // Another edit box clicked: the stored show notification is delivered again.
    platform->doAnimationWhenAnotherEditBeClicked();
    EXPECT_FALSE(platform->isKeyboardShown()) << "nothing stored";
    // Setting only stores the notification; the flag changes when the next call delivers it. A
    // stored DidShow is used because that is the phase which turns the flag on.
    platform->setKeyboardShowNotification(
        GXKeyboardNotification{GXKeyboardNotification::Name::DidShow, below, shown, 0.25});
    platform->doAnimationWhenAnotherEditBeClicked();
    EXPECT_TRUE(platform->isKeyboardShown());
    platform->setKeyboardShown(false);
}

TEST_F(GLViewImplTouchTest, KeyboardMoveShiftsTheViewUpFromItsOriginalFrame)
{
    GX_REQUIRE_GL(install(375, 812, 2));
    GXEAGLView* platform = m_view->platform();
    m_view->get()->setDesignResolutionSize(375, 406, ResolutionPolicy::SHOW_ALL); // scale Y 2

    const struct
    {
        // The move is counted from the original frame and not added to the last one, so -40 after
        // 100 gives 0 and not -60. Negative, zero and not-a-number distances all put the view back
        // at its original place.
        float distance;
        float y;
    } cases[] = {{100, -100}, {-40, 0}, {0, 0}, {std::numeric_limits<float>::quiet_NaN(), 0}};
    for (const auto& c : cases) {
        platform->doAnimationWhenKeyboardMoveWithDuration(0.3f, c.distance);
        // Design units × scale Y ÷ content scale: points.
        expectRectNear(Rect(0, c.y, 375, 812), platform->getFrame(), std::to_string(c.distance));
    }
    // Moving does not resize, so the surface keeps its size.
    EXPECT_TRUE(Size(750, 1624).equals(platform->getSurfaceSize()));
}

TEST_F(GLViewImplTest, EndDestroysThePlatformViewAndTheDisplayLinkCaller)
{
    ScopedMainScreen screen(16, 16, 1);
    // The pool holds a reference to this view too, and TearDown drops that one when it clears the
    // pool.
    GLViewImpl* view = GLViewImpl::createWithFullScreen("ending");
    GX_REQUIRE_GL(view->isOpenGLReady());
    view->retain(); // the director's reference, which end gives up
    view->retain(); // this test's
    GXDirectorCaller::getInstance()->startMainLoop();

    // Tears down the platform view and the display link caller and gives up one reference, so the
    // object may be used afterwards only because others are still held.
    view->end();
    EXPECT_FALSE(view->isOpenGLReady());
    EXPECT_EQ(nullptr, view->getEAGLView());
    // Asking for the instance creates a new caller when there is none, which is why the test has
    // to destroy it again at the end.
    EXPECT_FALSE(GXDirectorCaller::getInstance()->isMainLoopRunning()) << "a fresh caller, without a loop";
    // Without a platform view these calls have nothing to act on and must simply return; the
    // content scale falls back to 1.
    view->swapBuffers();
    view->setIMEKeyboardState(true);
    EXPECT_EQ(1.0f, view->getContentScaleFactor());
    view->release();
    GXDirectorCaller::destroy();

    // A null platform view gives a null result, not a GL view without a surface.
    EXPECT_EQ(nullptr, GLViewImpl::createWithEAGLView(nullptr));
}

} // namespace
} // namespace gx
