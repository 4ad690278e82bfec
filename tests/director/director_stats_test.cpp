// The director's statistics: the text of getStats, the seven labels and their character image.
#include "gx/director/director.h"

#include "gx/renderer/stats_character_image.h"
#include "gx/renderer/texture_2d.h"
#include "gx/renderer/texture_cache.h"
#include "gx/base/script_engine_manager.h"
#include "gx/scene/label_atlas.h"
#include "tests/support/director_test_support.h"
#include "tests/support/director_test_access.h"
#include "tests/support/base/requirements.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cstdio>

namespace gx::test {
namespace {

using detail::DirectorTestAccess;
using ::testing::MatchesRegex;

// Indexes into the list that DirectorTestAccess::labels returns, so the order must follow that
// list. It is not the order on screen: kVertices is entry 2 but stands in row 6.
enum Label
{
    kFps,
    kDrawCalls,
    kVertices,
    kTextures,
    kAttachedNodes,
    kMemoryPool,
    kLua,
};

// The amounts are left open and the shape alone is matched: three fields of exactly six
// characters, each a digit, space or point.
const char* const kPoolLine = R"(QXAllocs:[ 0-9.]{6}[ 0-9.]{6}[ 0-9.]{6} MB)";

std::string attachedNodesLine()
{
    char text[32];
    std::snprintf(text, sizeof text, "AttNodes:%6d", Node::getAttachedNodeCount());
    return text;
}

class DirectorStats : public DirectorTest
{
protected:
    // A view, a scene that reports 12 draw calls and 300 vertices per frame, and the statistics switched on.
    LoggingScene* showStats()
    {
        installView();
        LoggingScene* scene = LoggingScene::create("scene", &m_log);
        scene->batchesPerRender = 12;
        scene->verticesPerRender = 300;
        m_director->runWithScene(scene);
        m_director->setDisplayStats(true);
        return scene;
    }

    std::string text(Label label) const
    {
        LabelAtlas* atlas = DirectorTestAccess::labels(m_director)[label];
        return atlas ? atlas->getString() : "<none>";
    }
};

TEST_F(DirectorStats, StatsTextHasOneLinePerCounter)
{
    m_director->getRenderer()->addDrawnBatches(12);
    m_director->getRenderer()->addDrawnVertices(345);
    m_engine->calls.clear();

    const std::string stats = m_director->getStats();

    const std::string expected = "1.000\n"
                                 "GL calls:    12\n"
                                 "GL verts:   345\n"
                                 "Textures:     0   0.00 MB\n" +
                                 attachedNodesLine() + "\n";
    // Stops the test before the substr below, which throws when its start lies past the end; the
    // pool line must still follow the fixed part.
    ASSERT_GT(stats.size(), expected.size());
    EXPECT_EQ(stats.substr(0, expected.size()), expected);
    EXPECT_THAT(stats.substr(expected.size()), MatchesRegex(std::string(kPoolLine) + "\n"));
    // No FPS or Lua line, and the labels are left alone.
    EXPECT_TRUE(m_engine->calls.empty());
    EXPECT_EQ(DirectorTestAccess::labels(m_director)[kFps], nullptr);
}

TEST_F(DirectorStats, LabelsShowTheFrameCountersAndAveragedRate)
{
    showStats();
    m_engine->calls.clear();
    // The first frame after the start has a zero delta; the rate is averaged once more than 0.5 s has passed.
    frames(4, 0.2f);
    GX_REQUIRE_FONT(DirectorTestAccess::labels(m_director)[kFps] != nullptr);

    // Deltas of 0, 0.2, 0.2 and 0.2 s pass 0.5 s on the fourth frame, and 4 frames / 0.6 s is
    // 6.67, shown as 6.7.
    EXPECT_EQ(text(kFps), "6.7 / 0.038      0 /      4");
    EXPECT_EQ(text(kDrawCalls), "GL calls:    12");
    EXPECT_EQ(text(kVertices), "GL verts:   300");
    // The statistics image itself: 999 × 54 at 16 bits.
    EXPECT_EQ(text(kTextures), "Textures:     1   0.10 MB");
    EXPECT_EQ(text(kAttachedNodes), attachedNodesLine());
    EXPECT_EQ(text(kLua), "LuaCount:  0.00 MB");
    EXPECT_THAT(text(kMemoryPool), MatchesRegex(kPoolLine));
    EXPECT_EQ(std::count(m_engine->calls.begin(), m_engine->calls.end(), "__G__GCCOUNT__"), 4);
    // The image has 16-bit pixels, but the default format is shared by textures made later, so it
    // must still be the 32-bit one afterwards.
    EXPECT_EQ(Texture2D::getDefaultAlphaPixelFormat(), Texture2D::PixelFormat::RGBA8888);

    const std::vector<LabelAtlas*> labels = DirectorTestAccess::labels(m_director);
    // The screen row by Label index: kVertices, entry 2, has row 6 and so y = 44 × 6 = 264. The
    // loop runs to labels.size(), so a new label needs an entry here.
    const int rows[] = {0, 5, 6, 2, 4, 1, 3};
    for (size_t i = 0; i < labels.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(labels[i]->getPosition(), Vec2(0.0f, 44.0f * static_cast<float>(rows[i])));
        EXPECT_EQ(labels[i]->getScale(), 2.0f);
    }
}

TEST_F(DirectorStats, CounterLabelsChangeOnlyWhenTheirCountChanges)
{
    LoggingScene* scene = showStats();
    frames(1);
    GX_REQUIRE_FONT(DirectorTestAccess::labels(m_director)[kFps] != nullptr);
    // The dots mark a label that nobody has rewritten. The frame above has already shown 12 and
    // 300, so the same counts again must leave them in place.
    DirectorTestAccess::labels(m_director)[kDrawCalls]->setString("....");
    DirectorTestAccess::labels(m_director)[kVertices]->setString("....");

    struct Step
    {
        size_t batches;
        size_t vertices;
        const char* drawCalls;
        const char* verticesText;
    };
    // The steps build on each other and change at most one count at a time. The last goes back to
    // 12, which shows that a count is compared with the one last shown, not with the first.
    const Step steps[] = {
        {12, 300, "....", "...."},
        {13, 300, "GL calls:    13", "...."},
        {13, 301, "GL calls:    13", "GL verts:   301"},
        {12, 301, "GL calls:    12", "GL verts:   301"},
    };
    for (const Step& step : steps) {
        scene->batchesPerRender = step.batches;
        scene->verticesPerRender = step.vertices;
        // Has the frame drawn, so that a text left alone means an unchanged count and not a
        // skipped frame.
        m_director->setDirtyDraw();
        frames(1);
        EXPECT_EQ(text(kDrawCalls), step.drawCalls);
        EXPECT_EQ(text(kVertices), step.verticesText);
    }
}

TEST_F(DirectorStats, LabelsDoNotKeepTheFrameAwake)
{
    showStats();
    // Changing texts would mark the frame dirty; with statistics on, idle frames are still skipped.
    std::string drawn;
    for (int i = 0; i < 14; ++i) {
        const unsigned int before = m_director->getTotalFrames();
        frames(1);
        drawn += m_director->getTotalFrames() != before ? 'D' : '-';
    }
    // The first 11 frames may be drawn (the first and ten idle ones) and are not checked; the
    // three after them must be skipped.
    EXPECT_EQ(drawn.substr(11), "---");
}

TEST_F(DirectorStats, ContentScaleRebuildsLabelsKeepingTheirTexts)
{
    showStats();
    frames(4, 0.2f);
    GX_REQUIRE_FONT(DirectorTestAccess::labels(m_director)[kFps] != nullptr);
    const std::string fps = text(kFps);

    // The one 0.2 s frame that follows is too short for a new average, so the rate can match the
    // old text only if the rebuilt label took it over.
    m_director->setContentScaleFactor(2.0f);
    m_director->setDirtyDraw();
    frames(1, 0.2f);

    EXPECT_EQ(text(kFps), fps);
    // Still one texture, so the old image is not counted beside the new: 999 × 54 × 2 bytes is
    // 107,892, or 0.103 of 1,048,576.
    EXPECT_EQ(text(kTextures), "Textures:     1   0.10 MB");
    const std::vector<LabelAtlas*> labels = DirectorTestAccess::labels(m_director);
    // Doubling the content scale halves the label scale from 2 to 1 and the row step from 44 to
    // 22, so row 6 is at 132.
    EXPECT_EQ(labels[kFps]->getScale(), 1.0f);
    EXPECT_EQ(labels[kMemoryPool]->getPosition(), Vec2(0.0f, 22.0f));
    EXPECT_EQ(labels[kVertices]->getPosition(), Vec2(0.0f, 132.0f));
}

TEST_F(DirectorStats, LuaLineNeedsAScriptEngine)
{
    showStats();
    ScriptEngineManager::getInstance()->removeScriptEngine();
    m_engine = nullptr;
    frames(2);
    GX_REQUIRE_FONT(DirectorTestAccess::labels(m_director)[kFps] != nullptr);
    EXPECT_EQ(text(kLua), "00000");
    EXPECT_EQ(text(kDrawCalls), "GL calls:    12");
}

TEST(DirectorStatsImage, HoldsOneInkedCellPerCharacter)
{
    std::vector<uint8_t> pixels;
    GX_REQUIRE_FONT(detail::renderStatsCharacterImage(pixels));
    ASSERT_EQ(pixels.size(), size_t{999} * 54 * 4);

    const auto alphaAt = [&](int x, int y) { return pixels[(static_cast<size_t>(y) * 999 + x) * 4 + 3]; };
    // '.' to '~' are codes 46 to 126, so 81 cells of 12 × 32 pixels in one row; '~' starts at x =
    // 80 × 12 = 960.
    for (char c = '.'; c <= '~'; ++c) {
        SCOPED_TRACE(c);
        const int left = (c - '.') * 12;
        int ink = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = left; x < left + 12; ++x)
                ink += alphaAt(x, y) > 128 ? 1 : 0;
        EXPECT_GT(ink, 0);
    }
    // Premultiplied white, and nothing outside the cells.
    for (int y = 0; y < 54; ++y) {
        for (int x = 0; x < 999; ++x) {
            const uint8_t* pixel = &pixels[(static_cast<size_t>(y) * 999 + x) * 4];
            ASSERT_EQ(pixel[0], pixel[3]);
            // The cells end at x = 972 and y = 32, which leaves the last 27 columns and the last
            // 22 rows to be fully transparent.
            if (y >= 32 || x >= 81 * 12) {
                ASSERT_EQ(pixel[3], 0) << x << "," << y;
            }
        }
    }
}

} // namespace
} // namespace gx::test
