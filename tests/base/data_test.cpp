#include "gx/base/data.h"

#include "gx/base/memory_pool.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace gx {
namespace {

#if defined(GX_SYSTEM_ALLOCATOR)
constexpr bool kPoolCounts = false;
#else
constexpr bool kPoolCounts = true;
#endif

// Pool bytes in use; a Data releasing a pool block shows as a drop here.
int64_t poolBytes()
{
    return int64_t(MemoryPool::smallBytesInUse() + MemoryPool::buddyBytesInUse() + MemoryPool::largeBytesInUse());
}

int64_t counted(int64_t bytes)
{
    return kPoolCounts ? bytes : 0;
}

unsigned char* makeBlock(bool fromPool, size_t size, unsigned char first)
{
    auto* bytes = static_cast<unsigned char*>(fromPool ? MemoryPool::allocate(size) : std::malloc(size));
    for (size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<unsigned char>(first + i);
    }
    return bytes;
}

std::string contents(const Data& data)
{
    return data.isNull() ? std::string() : std::string(reinterpret_cast<const char*>(data.getBytes()), size_t(data.getSize()));
}

std::string sequence(unsigned char first, size_t size)
{
    std::string s;
    for (size_t i = 0; i < size; ++i) {
        s.push_back(static_cast<char>(first + i));
    }
    return s;
}

TEST(Data, EmptyStates)
{
    Data empty;
    EXPECT_TRUE(empty.isNull());
    EXPECT_EQ(empty.getBytes(), nullptr);
    EXPECT_EQ(empty.getSize(), 0);

    unsigned char* block = makeBlock(true, 8, 1);
    Data zeroSized;
    zeroSized.fastSet(block, 0);
    EXPECT_TRUE(zeroSized.isNull());
    EXPECT_EQ(zeroSized.getBytes(), block);
    Data copied(zeroSized);
    EXPECT_TRUE(copied.isNull());
    EXPECT_EQ(copied.getBytes(), nullptr);

    Data noBytes;
    noBytes.fastSet(nullptr, 5);
    EXPECT_TRUE(noBytes.isNull());
    Data fromNoBytes(noBytes);
    EXPECT_EQ(fromNoBytes.getBytes(), nullptr);
    noBytes.fastSet(nullptr, 0);
}

TEST(Data, CopyCases)
{
    // The Data starts with a 10-byte pool block holding 0, 1, ... 9.
    enum class Source { Null, Foreign, Own };
    enum class Result { Unchanged, SameBlockResized, FreshBlock };
    struct Case {
        const char* name;
        Source source;
        int64_t offset;
        int64_t size;
        int64_t returned;
        Result result;
    };
    const Case cases[] = {
        {"zero bytes", Source::Foreign, 0, 0, 0, Result::Unchanged},
        {"negative size", Source::Foreign, 0, -4, 0, Result::Unchanged},
        {"null source", Source::Null, 0, 4, 0, Result::Unchanged},
        {"foreign bytes", Source::Foreign, 0, 6, 6, Result::FreshBlock},
        {"own block, smaller", Source::Own, 0, 4, 4, Result::SameBlockResized},
        {"own block, same size", Source::Own, 0, 10, 10, Result::SameBlockResized},
        {"own block, larger", Source::Own, 0, 11, 0, Result::Unchanged},
        {"inside own block", Source::Own, 2, 5, 5, Result::FreshBlock},
        {"inside own block to its end", Source::Own, 3, 7, 7, Result::FreshBlock},
        {"inside own block past its end", Source::Own, 6, 5, 0, Result::Unchanged},
    };
    const std::string foreign = "abcdefghij";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Data data;
        unsigned char* own = makeBlock(true, 10, 0);
        data.fastSet(own, 10);
        const unsigned char* source = nullptr;
        std::string expected = sequence(0, 10);
        if (c.source == Source::Foreign) {
            source = reinterpret_cast<const unsigned char*>(foreign.data()) + c.offset;
            if (c.size > 0) {
                expected = foreign.substr(size_t(c.offset), size_t(c.size));
            }
        } else if (c.source == Source::Own) {
            source = own + c.offset;
            if (c.returned > 0) {
                expected = sequence(static_cast<unsigned char>(c.offset), size_t(c.size));
            }
        }
        int64_t before = poolBytes();

        EXPECT_EQ(data.copy(source, c.size), c.returned);

        EXPECT_EQ(contents(data), expected);
        switch (c.result) {
        case Result::Unchanged:
        case Result::SameBlockResized:
            EXPECT_EQ(data.getBytes(), own);
            EXPECT_EQ(poolBytes(), before);
            break;
        case Result::FreshBlock:
            EXPECT_NE(data.getBytes(), own);
            EXPECT_EQ(poolBytes(), before - counted(16)) << "the old block is released after copying";
            break;
        }
    }
}

TEST(Data, OwnershipMatrix)
{
    // target starts with block T (a 1000-byte pool block counts 1024), source with block S (200 bytes
    // count 256). Each case says which blocks are released, what each Data ends up holding, and
    // which blocks the caller took over.
    enum class Holds { Empty, T, S, CopyOfS };
    struct Case {
        const char* name;
        std::function<std::vector<unsigned char*>(Data& target, Data& source)> act;
        bool releasesT;
        bool releasesS;
        Holds target;
        Holds source;
    };
    using Blocks = std::vector<unsigned char*>;
    const Case cases[] = {
        {"move construct", [](Data&, Data& s) {
             const unsigned char* bytes = s.getBytes();
             Data moved(std::move(s));
             EXPECT_EQ(moved.getBytes(), bytes);
             EXPECT_EQ(moved.getSize(), 200);
             return Blocks{moved.takeBuffer()};
         }, false, false, Holds::T, Holds::Empty},
        {"move assign", [](Data& t, Data& s) { t = std::move(s); return Blocks{}; },
         true, false, Holds::S, Holds::Empty},
        {"self move assign", [](Data& t, Data&) {
             Data& self = t;
             t = std::move(self);
             return Blocks{};
         }, false, false, Holds::T, Holds::S},
        {"move assign of the same block", [](Data& t, Data& s) {
             unsigned char* sBytes = s.takeBuffer();
             s.fastSet(t.getBytes(), t.getSize());
             t = std::move(s);
             return Blocks{sBytes};
         }, false, false, Holds::T, Holds::Empty},
        {"copy construct", [](Data&, Data& s) {
             Data copied(s);
             EXPECT_NE(copied.getBytes(), s.getBytes());
             EXPECT_EQ(contents(copied), contents(s));
             return Blocks{copied.takeBuffer()};
         }, false, false, Holds::T, Holds::S},
        {"copy assign", [](Data& t, Data& s) { t = s; return Blocks{}; },
         true, false, Holds::CopyOfS, Holds::S},
        {"copy assign from empty", [](Data& t, Data&) { t = Data(); return Blocks{}; },
         true, false, Holds::Empty, Holds::S},
        {"self copy assign", [](Data& t, Data&) {
             const Data& self = t;
             t = self;
             return Blocks{};
         }, false, false, Holds::T, Holds::S},
        {"take buffer with size", [](Data& t, Data&) {
             int64_t size = -1;
             unsigned char* bytes = t.takeBuffer(&size);
             EXPECT_EQ(size, 1000);
             return Blocks{bytes};
         }, false, false, Holds::Empty, Holds::S},
        {"take buffer without size", [](Data& t, Data&) { return Blocks{t.takeBuffer()}; },
         false, false, Holds::Empty, Holds::S},
        {"fast set over an owned block", [](Data& t, Data& s) {
             unsigned char* old = t.getBytes();
             t.fastSet(s.takeBuffer(), 200);
             return Blocks{old};
         }, false, false, Holds::S, Holds::Empty},
        {"clear", [](Data& t, Data&) { t.clear(); return Blocks{}; },
         true, false, Holds::Empty, Holds::S},
        {"destruction", [](Data& t, Data&) {
             Data gone(std::move(t));
             return Blocks{};
         }, true, false, Holds::Empty, Holds::S},
    };
    for (bool fromPool : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (fromPool ? " (pool blocks)" : " (system blocks)"));
            Data target;
            Data source;
            unsigned char* tBytes = makeBlock(fromPool, 1000, 7);
            unsigned char* sBytes = makeBlock(fromPool, 200, 100);
            target.fastSet(tBytes, 1000);
            source.fastSet(sBytes, 200);
            int64_t before = poolBytes();

            Blocks takenOver = c.act(target, source);

            // Copies come from the system, so only T and S move the pool's counters.
            int64_t released = before - poolBytes();
            EXPECT_EQ(released, fromPool ? counted((c.releasesT ? 1024 : 0) + (c.releasesS ? 256 : 0)) : 0);
            auto check = [&](const Data& data, Holds holds, const char* which) {
                SCOPED_TRACE(which);
                switch (holds) {
                case Holds::Empty:
                    EXPECT_EQ(data.getBytes(), nullptr);
                    EXPECT_EQ(data.getSize(), 0);
                    break;
                case Holds::T:
                    EXPECT_EQ(data.getBytes(), tBytes);
                    EXPECT_EQ(contents(data), sequence(7, 1000));
                    break;
                case Holds::S:
                    EXPECT_EQ(data.getBytes(), sBytes);
                    EXPECT_EQ(contents(data), sequence(100, 200));
                    break;
                case Holds::CopyOfS:
                    EXPECT_NE(data.getBytes(), sBytes);
                    EXPECT_EQ(contents(data), sequence(100, 200));
                    break;
                }
            };
            check(target, c.target, "target");
            check(source, c.source, "source");
            for (unsigned char* block : takenOver) {
                MemoryPool::free(block);
            }
        }
    }
}

TEST(Data, CopiesAreIndependent)
{
    Data original;
    original.fastSet(makeBlock(true, 32, 3), 32);
    Data copy(original);
    ASSERT_NE(copy.getBytes(), original.getBytes());
    original.clear();
    EXPECT_EQ(contents(copy), sequence(3, 32));
    copy.getBytes()[0] = 99;
    Data second;
    second = copy;
    copy.clear();
    EXPECT_EQ(second.getBytes()[0], 99);
    EXPECT_EQ(second.getSize(), 32);
}

}  // namespace
}  // namespace gx
