// Quad commands: growth of the shared quad indices, their pattern, and the per-command quad limit.
#include "gx/renderer/quad_command.h"

#include "gx/renderer/internal/quad_indices.h"
#include "gx/renderer/vertex_types.h"
#include "tests/support/base/log_capture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gx {
namespace {

TEST(QuadCommand, SharedIndicesGrowByAQuarterUpToTheCap)
{
    struct Case
    {
        int capacity;
        int requested;
        int grown;
    };
    const Case cases[] = {
        {-1, 10 * 6, 2560},     // first use: at least 2048, plus 25 %
        {2560, 1000 * 6, 7500}, // 6000 + 25 %
        {7500, 600, 7500},      // enough already
        {7500, 60000, 75000},
        {75000, 90000, detail::kMaxSharedQuadIndices}, // 112500 is capped at 16384 quads
        {-1, detail::kMaxSharedQuadIndices, detail::kMaxSharedQuadIndices},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.grown, detail::grownQuadIndexCapacity(c.capacity, c.requested))
            << c.capacity << " → " << c.requested;
    }
    EXPECT_EQ(98304, detail::kMaxSharedQuadIndices) << "the renderer's index staging array";
}

TEST(QuadCommand, DrawsEachQuadAsTwoTrianglesOfItsOwnVertices)
{
    std::vector<V3F_C4B_T2F_Quad> quads(3);
    QuadCommand command;
    command.init(0.0f, 0u, nullptr, BlendFunc::ALPHA_PREMULTIPLIED, quads.data(), 3, Mat4::IDENTITY, 0);
    EXPECT_EQ(12, command.getVertexCount());
    ASSERT_EQ(18, command.getIndexCount());
    EXPECT_EQ(reinterpret_cast<const V3F_C4B_T2F*>(quads.data()), command.getVertices());
    const std::vector<unsigned short> third(command.getIndices() + 12, command.getIndices() + 18);
    EXPECT_EQ((std::vector<unsigned short>{8, 9, 10, 11, 10, 9}), third);

    // A later, larger command grows the shared array; the first keeps pointing at a live one.
    std::vector<V3F_C4B_T2F_Quad> many(3000);
    QuadCommand larger;
    larger.init(0.0f, 0u, nullptr, BlendFunc::ALPHA_PREMULTIPLIED, many.data(), 3000, Mat4::IDENTITY, 0);
    EXPECT_EQ(18000, larger.getIndexCount());
    const std::vector<unsigned short> last(larger.getIndices() + 17994, larger.getIndices() + 18000);
    EXPECT_EQ((std::vector<unsigned short>{11996, 11997, 11998, 11999, 11998, 11997}), last);
    EXPECT_EQ(9, command.getIndices()[17]);
}

TEST(QuadCommand, CutsCommandsAboveTheQuadLimitWithALogLine)
{
    const int tooMany = detail::kMaxQuadsPerCommand + 1;
    std::vector<V3F_C4B_T2F_Quad> quads(static_cast<size_t>(tooMany));
    test::LogCapture log;
    QuadCommand command;
    command.init(0.0f, 0u, nullptr, BlendFunc::ALPHA_PREMULTIPLIED, quads.data(), tooMany, Mat4::IDENTITY, 0);
    EXPECT_EQ(detail::kMaxSharedQuadIndices, command.getIndexCount());
    EXPECT_EQ(detail::kMaxQuadsPerCommand * 4, command.getVertexCount());
    EXPECT_EQ(65535, command.getIndices()[detail::kMaxSharedQuadIndices - 3]) << "every index fits in 16 bits";
    EXPECT_NE(std::string::npos, log.text().find("16385 quads exceed the limit of 16384"));

    QuadCommand none;
    none.init(0.0f, 0u, nullptr, BlendFunc::ALPHA_PREMULTIPLIED, quads.data(), -2, Mat4::IDENTITY, 0);
    EXPECT_EQ(0, none.getIndexCount());
}

} // namespace
} // namespace gx
