// The JSON, plain binary and scrambled binary forms of each fixture read to the same skeleton data.

#include "gx/sinew/attachment_loader.h"
#include "gx/sinew/internal/scramble.h"
#include "gx/sinew/skeleton_binary.h"
#include "gx/sinew/skeleton_data.h"
#include "gx/sinew/skeleton_json.h"
#include "tests/sinew/sinew_test_support.h"
#include "tests/sinew/skeleton_compare.h"
#include "tests/support/sinew/bare_attachment_loader.h"
#include "tests/support/sinew/plain_writer.h"
#include "tests/support/sinew/scrambler.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace {

// A file that cannot be opened gives an empty string, not an error.
std::string fixture(const std::string& name)
{
    std::ifstream in(std::string(GX_SINEW_FIXTURES) + "/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

/** Data read without an atlas, disposed with its loader. */
struct Read {
    snAttachmentLoader* loader = gx::test::createBareAttachmentLoader();
    snSkeletonData* data = nullptr;
    std::string error;
    // Data goes first, because its attachments may be given up through the loader. The struct is
    // handed to the readers by reference; a copy would dispose the same pointers twice.
    ~Read()
    {
        snSkeletonData_dispose(data);
        snAttachmentLoader_dispose(loader);
    }
};

void readJson(const std::string& text, Read& out)
{
    snSkeletonJson* reader = snSkeletonJson_createWithLoader(out.loader);
    out.data = snSkeletonJson_readSkeletonDataWithLength(reader, text.data(), text.size());
    // The text belongs to the reader, so it is copied before the reader is disposed.
    out.error = reader->error != nullptr ? reader->error : "";
    snSkeletonJson_dispose(reader);
}

void readBinary(const gx::test::SkeletonBytes& bytes, Read& out)
{
    // An exact-length copy, so a read past the end shows under the address sanitizer.
    std::unique_ptr<unsigned char[]> copy(new unsigned char[bytes.size()]);
    std::copy(bytes.begin(), bytes.end(), copy.get());
    snSkeletonBinary* reader = snSkeletonBinary_create(out.loader);
    out.data = snSkeletonBinary_readSkeletonData(reader, copy.get(), static_cast<int>(bytes.size()));
    out.error = reader->error != nullptr ? reader->error : "";
    snSkeletonBinary_dispose(reader);
}

class SinewSkeletonForms : public testing::TestWithParam<const char*>
{
};

TEST_P(SinewSkeletonForms, JsonPlainAndScrambledReadAlike)
{
    const std::string json = fixture(GetParam());
    std::string error;
    const gx::test::SkeletonBytes plain = gx::test::plainSkeletonFromJson(json, &error);
    ASSERT_FALSE(plain.empty()) << error;
    // One converter works both ways: plain bytes come back scrambled, and scrambled bytes come
    // back plain.
    const gx::test::SkeletonBytes scrambled = gx::test::convertSkeletonBinary(plain, &error);
    ASSERT_FALSE(scrambled.empty()) << error;
    const gx::test::SkeletonBytes decoded = gx::test::convertSkeletonBinary(scrambled, &error);
    EXPECT_EQ(decoded, plain); // the decoder's output has no marker and is the plain file again
    // Without this check a converter that just copied its input would pass the round trip above.
    EXPECT_NE(scrambled, plain);

    Read fromJson, fromPlain, fromScrambled;
    readJson(json, fromJson);
    ASSERT_NE(fromJson.data, nullptr) << fromJson.error;
    readBinary(plain, fromPlain);
    ASSERT_NE(fromPlain.data, nullptr) << fromPlain.error;
    readBinary(scrambled, fromScrambled);
    ASSERT_NE(fromScrambled.data, nullptr) << fromScrambled.error;
    EXPECT_EQ(gx::test::SkeletonComparer(true).compare(fromJson.data, fromPlain.data), "");
    // compare gives a description of the difference, empty when there is none. The two binary
    // reads are compared in both directions, so a record seen from one side alone still shows.
    EXPECT_EQ(gx::test::SkeletonComparer().compare(fromPlain.data, fromScrambled.data), "");
    EXPECT_EQ(gx::test::SkeletonComparer().compare(fromScrambled.data, fromPlain.data), "");
}

TEST_P(SinewSkeletonForms, EveryTruncationAndSingleByteChangeFailsCleanly)
{
    std::string error;
    const gx::test::SkeletonBytes plain = gx::test::plainSkeletonFromJson(fixture(GetParam()), &error);
    const gx::test::SkeletonBytes scrambled = gx::test::convertSkeletonBinary(plain, &error);
    const size_t before = gx::test::poolBytesInUse();
    for (const gx::test::SkeletonBytes* bytes : {&plain, &scrambled}) {
        // Runs over each proper prefix except the empty one. A shortened file must give no data
        // and must say why.
        for (size_t length = 1; length < bytes->size(); ++length) {
            Read read;
            readBinary(gx::test::SkeletonBytes(bytes->begin(), bytes->begin() + static_cast<long>(length)), read);
            EXPECT_EQ(read.data, nullptr) << length;
            EXPECT_FALSE(read.error.empty()) << length;
        }
        // A spread of positions and values: a few thousand reads in all.
        for (size_t at = 0; at < bytes->size(); at += 3) {
            for (unsigned value : {0x00u, 0x05u, 0x24u, 0x80u, 0xFFu}) {
                // The mutation starts from a fresh copy, so just one byte differs from the good
                // file, or none where the byte already held that value.
                gx::test::SkeletonBytes mutated = *bytes;
                mutated[at] = static_cast<unsigned char>(value);
                Read read;
                readBinary(mutated, read);
                // A changed byte can still leave a readable file, such as one with another
                // coordinate, so both outcomes pass. What fails is a null result without an error
                // text.
                EXPECT_TRUE(read.data != nullptr || !read.error.empty()) << at << " " << value;
            }
        }
    }
    // Each Read has gone out of scope by now, so bytes still in use would be a leak on a success
    // or an error path.
    EXPECT_EQ(gx::test::poolBytesInUse(), before);
}

// Both tests above run once per fixture name, which makes eight runs.
INSTANTIATE_TEST_SUITE_P(Fixtures, SinewSkeletonForms,
                         testing::Values("rig-basic.json", "rig-mesh.json", "rig-constraints.json", "rig-clip.json"));

} // namespace
