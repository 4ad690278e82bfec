// The director's projections, coordinate conversions and matrix stacks.
#include "gx/director/director.h"

#include "gx/base/math/vec4.h"
#include "gx/base/matrix_stack.h"
#include "tests/support/director_test_support.h"

namespace gx::test {
namespace {

using Projection = Director::Projection;
using StackType = Director::MATRIX_STACK_TYPE;

// Checks the matrices the director builds for its projections, the screen and scene conversions,
// and the matrix stacks beneath them. Tests of a projection install a view for the window size,
// set the projection and then ask toDevice where a scene point lands. Stack tests need no view:
// they use translations as markers, since a single element then tells which matrix is on top.
class DirectorProjection : public DirectorTest
{
protected:
    // Where the projection × model-view matrix puts a scene point, in normalised device coordinates.
    Vec4 toDevice(float x, float y, float z) const
    {
        // Reads the current tops of both stacks, so the projection must be set before the call.
        // The model-view matrix acts on the point first, the projection second.
        const Mat4 transform = m_director->getMatrix(StackType::kProjection) * m_director->getMatrix(StackType::kModelView);
        Vec4 point(x, y, z, 1.0f);
        transform.transformVector(&point);
        // A perspective matrix leaves the distance from the eye in w, and dividing by it gives
        // device coordinates from -1 to 1 for visible points.
        return Vec4(point.x / point.w, point.y / point.w, point.z / point.w, 1.0f);
    }

    // The offsets end up in m[12], m[13] and m[14]; translation(1, 2, 3) has 1, 2 and 3 there. The
    // checks below read those elements.
    static Mat4 translation(float x, float y, float z)
    {
        Mat4 matrix;
        Mat4::createTranslation(x, y, z, &matrix);
        return matrix;
    }
};

TEST_F(DirectorProjection, ThreeDimensionalEyeAndPlanesFor960x640)
{
    installView(960.0f, 640.0f);
    m_director->setProjection(Projection::k3D);
    // zEye = 640 ÷ 1.1547005; the far plane lies half a window height behind the scene plane.
    EXPECT_NEAR(m_director->getZEye(), 554.256f, 0.001f);
    const float zEye = 554.256f;
    const float farPlane = 874.256f;

    // At z = 0 the view fills the window exactly: half the height over the eye distance is 320 /
    // 554.256 = 0.577, the tangent of 30 degrees.
    const Vec4 bottomLeft = toDevice(0.0f, 0.0f, 0.0f);
    const Vec4 topRight = toDevice(960.0f, 640.0f, 0.0f);
    // The eye stands at z = zEye and looks towards negative z, so a point at distance d has z =
    // zEye - d. The far plane is therefore at 554.256 - 874.256 = -320, and the near one, at
    // distance 10, is at 544.256.
    const Vec4 atFar = toDevice(480.0f, 320.0f, zEye - farPlane);
    const Vec4 atNear = toDevice(480.0f, 320.0f, zEye - 10.0f);
    EXPECT_NEAR(bottomLeft.x, -1.0f, 1e-4f);
    EXPECT_NEAR(bottomLeft.y, -1.0f, 1e-4f);
    EXPECT_NEAR(topRight.x, 1.0f, 1e-4f);
    EXPECT_NEAR(topRight.y, 1.0f, 1e-4f);
    EXPECT_NEAR(atFar.z, 1.0f, 1e-4f);
    EXPECT_NEAR(atNear.z, -1.0f, 1e-4f);
}

TEST_F(DirectorProjection, TwoDimensionalIsOrthographicOverTheWindow)
{
    installView(960.0f, 640.0f);
    // Gives the model-view top an offset of 5, so that the zero found later proves that
    // setProjection reset it.
    m_director->pushMatrix(StackType::kModelView, translation(5.0f, 5.0f, 0.0f));
    m_director->setProjection(Projection::k2D);

    const Mat4& projection = m_director->getMatrix(StackType::kProjection);
    // Scale and offset together map the window to -1..1: x = 0 gives -1, and x = 960 gives 960 × 2
    // / 960 - 1 = 1. The depth scale of -1/1024 spans a range of 2048 units.
    EXPECT_FLOAT_EQ(projection.m[0], 2.0f / 960.0f);
    EXPECT_FLOAT_EQ(projection.m[5], 2.0f / 640.0f);
    EXPECT_FLOAT_EQ(projection.m[10], -1.0f / 1024.0f);
    EXPECT_FLOAT_EQ(projection.m[12], -1.0f);
    EXPECT_FLOAT_EQ(projection.m[13], -1.0f);
    EXPECT_FLOAT_EQ(projection.m[15], 1.0f);
    // The model-view top is reset to the identity.
    EXPECT_EQ(m_director->getMatrix(StackType::kModelView).m[12], 0.0f);
    EXPECT_EQ(m_director->getProjection(), Projection::k2D);
}

TEST_F(DirectorProjection, ConvertsBetweenScreenAndSceneBothWays)
{
    installView(960.0f, 640.0f);
    // Besides corners and centre, the points include fractions and one outside the window, which
    // must convert without being clamped.
    const Vec2 points[] = {{0.0f, 0.0f}, {960.0f, 640.0f}, {100.5f, 37.25f}, {480.0f, 320.0f}, {-50.0f, 700.0f}};
    for (Projection projection : {Projection::k2D, Projection::k3D}) {
        SCOPED_TRACE(static_cast<int>(projection));
        m_director->setProjection(projection);
        // The screen's top-left corner is the scene's (0, height).
        const Vec2 topLeft = m_director->convertToGL(Vec2(0.0f, 0.0f));
        // The one-way check is needed because the round trip below would also pass if both
        // conversions returned their input unchanged.
        EXPECT_NEAR(topLeft.x, 0.0f, 0.01f);
        EXPECT_NEAR(topLeft.y, 640.0f, 0.01f);
        for (const Vec2& point : points) {
            const Vec2 back = m_director->convertToUI(m_director->convertToGL(point));
            EXPECT_NEAR(back.x, point.x, 0.01f);
            EXPECT_NEAR(back.y, point.y, 0.01f);
        }
    }
}

TEST_F(DirectorProjection, ConversionsWithoutAViewReturnThePoint)
{
    const Vec2 point(12.5f, 34.0f);
    EXPECT_EQ(m_director->convertToGL(point), point);
    EXPECT_EQ(m_director->convertToUI(point), point);

    LoggingGLView* view = installView();
    view->retain();
    m_director->onCrashDump();
    EXPECT_EQ(m_director->getOpenGLView(), nullptr);
    EXPECT_EQ(m_director->convertToGL(point), point);
    EXPECT_EQ(m_director->convertToUI(point), point);
    EXPECT_EQ(m_director->getVisibleSize().width, 0.0f);

    // Later frames, even uncapped ones, leave the forgotten view alone.
    m_log.clear();
    // With a view installed this interval makes the director call closeVSync. The log checked
    // below has no view entry, so the forgotten view is not called.
    m_director->setAnimationInterval(1.0f / 1000.0f);
    m_director->runWithScene(LoggingScene::create("A", &m_log));
    frames(2);
    EXPECT_EQ(m_log, (CallLog{"A.onEnter", "A.onEnterTransitionDidFinish"}));
    // Frames are counted even though there is no view to draw to.
    EXPECT_EQ(m_director->getTotalFrames(), 2u);
    // The crash dump kept the director's reference; give both back.
    view->release();
    view->release();
}

TEST_F(DirectorProjection, ProjectionChangesAreAnnouncedOnlyWhenMade)
{
    struct Case
    {
        const char* name;
        bool withView;
        Projection projection;
        int announcements;
        Projection stored;
    };
    const Case cases[] = {
        {"no window size: nothing changes", false, Projection::k2D, 0, Projection::k3D},
        {"2D", true, Projection::k2D, 1, Projection::k2D},
        {"custom keeps the matrices", true, Projection::kCustom, 1, Projection::kCustom},
        {"unknown value is stored as given", true, static_cast<Projection>(7), 1, static_cast<Projection>(7)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A stored projection or a listener would otherwise carry over into the next case.
        freshDirector();
        if (c.withView)
            installView();
        // Enabled by hand so that the row without a view counts 0 because nothing was announced,
        // not because the dispatcher was off.
        m_director->getEventDispatcher()->setEnabled(true);
        const Mat4 marker = translation(1.0f, 2.0f, 3.0f);
        // Loaded after the view is installed, as the marker must still be in place when
        // setProjection runs. Its m[12] is 1, while a 2D matrix has -1 there.
        m_director->loadMatrix(StackType::kProjection, marker);
        // Counting starts after installView, so just the call under test is counted.
        int announcements = 0;
        m_director->getEventDispatcher()->addCustomEventListener("director_projection_changed",
                                                                 [&](EventCustom*) { ++announcements; });

        m_director->setProjection(c.projection);

        EXPECT_EQ(announcements, c.announcements);
        EXPECT_EQ(m_director->getProjection(), c.stored);
        // Of these rows, 2D with a view is the one that rewrites the matrix. Custom and the
        // unknown value are stored and announced but leave the marker in place.
        const bool untouched = c.projection != Projection::k2D || !c.withView;
        EXPECT_EQ(m_director->getMatrix(StackType::kProjection).m[12] == 1.0f, untouched);
    }
}

TEST_F(DirectorProjection, FollowsTheViewsDesignResolution)
{
    LoggingGLView* view = installView(960.0f, 640.0f);
    EXPECT_EQ(m_director->getWinSize().width, 960.0f);
    EXPECT_TRUE(m_director->getEventDispatcher()->isEnabled());

    // The size is set on the view, not on the director, which must follow it without a further
    // call.
    view->setDesignResolutionSize(480.0f, 320.0f, ResolutionPolicy::SHOW_ALL);
    EXPECT_EQ(m_director->getWinSize().width, 480.0f);
    EXPECT_EQ(m_director->getWinSize().height, 320.0f);
    // Shows that the matrices were rebuilt too: with those for 960 × 640 this point would be the
    // centre and land on 0, 0.
    const Vec4 topRight = toDevice(480.0f, 320.0f, 0.0f);
    EXPECT_NEAR(topRight.x, 1.0f, 1e-4f);
    EXPECT_NEAR(topRight.y, 1.0f, 1e-4f);

    m_director->setContentScaleFactor(2.0f);
    // Points times scale gives pixels, 480 × 2 = 960, while the visible size stays in points.
    EXPECT_EQ(m_director->getWinSizeInPixels().width, 960.0f);
    EXPECT_EQ(m_director->getVisibleSize().height, 320.0f);
}

TEST_F(DirectorProjection, MatrixStacksActOnTheirTypeOnly)
{
    const Mat4 a = translation(1.0f, 0.0f, 0.0f);
    const Mat4 b = translation(0.0f, 2.0f, 0.0f);
    for (StackType type : {StackType::kModelView, StackType::kProjection, StackType::kTexture}) {
        SCOPED_TRACE(static_cast<int>(type));
        m_director->resetMatrixStack();
        m_director->loadMatrix(type, a);
        // A push without a matrix duplicates the top, so the multiplication changes the copy and
        // leaves a beneath it.
        m_director->pushMatrix(type);
        m_director->multiplyMatrix(type, b);
        EXPECT_EQ(m_director->getMatrix(type).m[12], 1.0f);
        EXPECT_EQ(m_director->getMatrix(type).m[13], 2.0f);
        // A push with a matrix puts that matrix itself on top, not its product with the old top:
        // m[12] is 0 here, not 1.
        m_director->pushMatrix(type, b);
        EXPECT_EQ(m_director->getMatrix(type).m[12], 0.0f);
        m_director->popMatrix(type);
        // Clears the copy alone; the a below it returns with the next pop, where m[12] is 1 again.
        m_director->loadIdentityMatrix(type);
        EXPECT_EQ(m_director->getMatrix(type).m[13], 0.0f);
        m_director->popMatrix(type);
        EXPECT_EQ(m_director->getMatrix(type).m[12], 1.0f);
        // The other stacks kept their identity.
        for (StackType other : {StackType::kModelView, StackType::kProjection, StackType::kTexture}) {
            if (other != type) {
                EXPECT_EQ(m_director->getMatrix(other).m[12], 0.0f);
            }
        }
    }

    const auto unknown = static_cast<StackType>(7);
    m_director->resetMatrixStack();
    m_director->loadMatrix(StackType::kModelView, a);
    m_director->loadMatrix(unknown, b);
    m_director->pushMatrix(unknown);
    m_director->popMatrix(unknown);
    // An unknown type reads the model-view top. It shows a, with m[13] at 0 rather than 2, so
    // loading b, the push and the pop had no effect.
    EXPECT_EQ(m_director->getMatrix(unknown).m[12], 1.0f);
    EXPECT_EQ(m_director->getMatrix(unknown).m[13], 0.0f);
}

TEST_F(DirectorProjection, UnbalancedPopsAndBadIndexesAreRefused)
{
    const Mat4 a = translation(4.0f, 0.0f, 0.0f);
    m_director->loadMatrix(StackType::kModelView, a);
    m_engine->asserts.clear();
    // The last matrix of a stack may not be popped: the call records one assert and the matrix
    // stays.
    m_director->popMatrix(StackType::kModelView);
    EXPECT_EQ(m_engine->asserts.size(), 1u);
    EXPECT_EQ(m_director->getMatrix(StackType::kModelView).m[12], 4.0f);

    // Makes three separate projection stacks with indexes 0 to 2. Work on index 2 must not show in
    // index 0.
    m_director->initProjectionMatrixStack(3);
    EXPECT_EQ(m_director->getProjectionMatrixStackSize(), 3u);
    m_director->loadProjectionMatrix(a, 2);
    m_director->pushProjectionMatrix(2);
    m_director->multiplyProjectionMatrix(a, 2);
    // Multiplying translations adds their offsets: 4 + 4 = 8 on the pushed copy, and 4 again after
    // the pop.
    EXPECT_EQ(m_director->getProjectionMatrix(2).m[12], 8.0f);
    m_director->popProjectionMatrix(2);
    EXPECT_EQ(m_director->getProjectionMatrix(2).m[12], 4.0f);
    m_director->loadProjectionIdentityMatrix(2);
    EXPECT_EQ(m_director->getProjectionMatrix(2).m[12], 0.0f);
    EXPECT_EQ(m_director->getProjectionMatrix(0).m[12], 0.0f);

    m_engine->asserts.clear();
    // Index 3 is one past the end. The load, the push and the read assert once each, which makes
    // three, and the read still returns a matrix, one without a's offset.
    m_director->loadProjectionMatrix(a, 3);
    m_director->pushProjectionMatrix(3);
    EXPECT_EQ(m_director->getProjectionMatrix(3).m[12], 0.0f);
    EXPECT_EQ(m_engine->asserts.size(), 3u);

    m_director->resetMatrixStack();
    EXPECT_EQ(m_director->getProjectionMatrixStackSize(), 1u);
}

TEST_F(DirectorProjection, KmGLCallsWorkOnTheModelViewStack)
{
    m_director->loadMatrix(StackType::kModelView, translation(1.0f, 1.0f, 1.0f));
    kmGLPushMatrix();
    // Multiplies onto the top rather than replacing it, so (1, 1, 1) moved by (1, 2, 3) gives (2,
    // 3, 4).
    kmGLTranslatef(1.0f, 2.0f, 3.0f);
    // This reference is read just until the next stack call; the later checks fetch the top again.
    const Mat4& top = m_director->getMatrix(StackType::kModelView);
    EXPECT_EQ(top.m[12], 2.0f);
    EXPECT_EQ(top.m[13], 3.0f);
    EXPECT_EQ(top.m[14], 4.0f);
    kmGLLoadMatrix(translation(9.0f, 0.0f, 0.0f));
    EXPECT_EQ(m_director->getMatrix(StackType::kModelView).m[12], 9.0f);
    kmGLPopMatrix();
    EXPECT_EQ(m_director->getMatrix(StackType::kModelView).m[12], 1.0f);
    EXPECT_EQ(m_director->getMatrix(StackType::kProjection).m[12], 0.0f);
}

} // namespace
} // namespace gx::test
