#include "gx/runtime/internal/pool_arenas.h"
#include "gx/runtime/memory_pool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace gx {
namespace {

// ---- Memory pool

// A request the large region cannot hold must never come back as one of its units: rounding such a size up
// wrapped to zero units, and unit 0 was handed out while its owner still held it.
TEST(Regression, Issue13_LargeRegionRefusesSizesAboveItself)
{
    constexpr size_t kUnit = 4096;
    constexpr uint32_t kUnits = 4;
    constexpr size_t kRegion = kUnit * kUnits;
    struct Case {
        const char* name;
        size_t size;
        bool growBuddyBlock;
        bool served;
    };
    const Case cases[] = {
        {"SIZE_MAX", SIZE_MAX, false, false},
        {"SIZE_MAX - 1", SIZE_MAX - 1, false, false},
        {"region + 1", kRegion + 1, false, true},
        {"buddy block grown to SIZE_MAX", SIZE_MAX, true, false},
        {"buddy block grown to SIZE_MAX - 1", SIZE_MAX - 1, true, false},
        {"buddy block grown to region + 1", kRegion + 1, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        detail::PoolSizes sizes;
        sizes.buddyTopLevel = 12;
        sizes.largeUnits = kUnits;
        sizes.largeUnitSize = kUnit;
        detail::PoolArenas pool(sizes);
        void* owner = pool.allocate(kUnit);
        ASSERT_EQ(pool.describe(owner).region, detail::PoolRegion::Large);
        ASSERT_EQ(pool.describe(owner).index, 0);
        const uint32_t mask = pool.largeFreeMask();

        void* buddy = nullptr;
        void* result = nullptr;
        if (c.growBuddyBlock) {
            buddy = pool.allocate(100);
            ASSERT_EQ(pool.describe(buddy).region, detail::PoolRegion::Buddy);
            std::memset(buddy, 0x5A, 100);
            result = pool.reallocate(buddy, c.size);
        } else {
            result = pool.allocate(c.size);
        }
        EXPECT_EQ(result != nullptr, c.served);
        if (result) {
            EXPECT_EQ(pool.describe(result).region, detail::PoolRegion::System);
        } else if (buddy) {
            EXPECT_EQ(pool.describe(buddy).region, detail::PoolRegion::Buddy) << "a failed grow keeps the block";
            EXPECT_EQ(static_cast<unsigned char*>(buddy)[99], 0x5A);
            pool.free(buddy);
        }
        EXPECT_EQ(pool.largeFreeMask(), mask);
        EXPECT_EQ(pool.largeRunLength(0), 1);
        pool.free(result);
        pool.free(owner);
        EXPECT_EQ(pool.largeFreeMask(), 0xFu) << "the owner's free returns its unit";
        EXPECT_EQ(pool.largeBytesInUse(), 0u);
    }
#if !defined(GX_SYSTEM_ALLOCATOR)
    EXPECT_EQ(MemoryPool::allocate(SIZE_MAX), nullptr);
#endif
}

} // namespace
} // namespace gx
