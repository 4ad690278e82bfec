// The client's command line and its frame capture: options read and refused, and frames written from the frame
// buffer as a person would look at them (top row first), at the due game frames only.

#include "app/linux/client_run.h"
#include "gx/renderer/gl.h"
#include "gx/renderer/image.h"
#include "tests/files/file_test_support.h"
#include "tests/support/base/log_capture.h"
#include "tests/support/base/requirements.h"
#include "tests/support/headless_gl.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace gx::test {
namespace {

namespace fs = std::filesystem;

// Collects the names of the direct entries of dir, files and folders alike, without going into
// subfolders. directory_iterator gives no fixed order, so the set lets a test compare a folder's
// whole content with a literal list. A missing dir makes the iterator throw, which fails the
// calling test.
std::set<std::string> namesIn(const std::string& dir)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.insert(entry.path().filename().string());
    return names;
}

TEST(ClientOptions, ReadsEachOptionAndRefusesBadValues)
{
    {
        // Twelve words counting the program name, and the count handed to the parser below must
        // match. The array has no closing null, so a larger count would read past its end.
        const char* argv[] = {"gx-client", "--frames", "30", "--capture", "out/frames", "--capture-every", "7",
                              "--fixed-clock", "--size", "480x320", "--input", "src/other.txt"};
        ClientOptions options;
        std::string error;
        ASSERT_TRUE(parseClientOptions(12, argv, &options, &error)) << error;
        EXPECT_EQ(30, options.frames);
        EXPECT_FALSE(options.forever);
        EXPECT_EQ("out/frames", options.captureDir);
        EXPECT_EQ(7, options.captureEvery);
        EXPECT_TRUE(options.fixedClock);
        EXPECT_EQ(480, options.width);
        EXPECT_EQ(320, options.height);
        EXPECT_EQ("src/other.txt", options.input);
    }
    {
        const char* argv[] = {"gx-client", "--forever", "--no-input"};
        ClientOptions options;
        std::string error;
        ASSERT_TRUE(parseClientOptions(3, argv, &options, &error)) << error;
        EXPECT_TRUE(options.forever);
        EXPECT_TRUE(options.input.empty());
        EXPECT_TRUE(options.captureDir.empty()) << "nothing is captured unless asked";
        // Read from a fresh ClientOptions, because --no-input has just emptied the parsed one.
        // Together the checks show that the default is a real script path and that the option
        // clears it.
        EXPECT_EQ(std::string(ClientOptions::kDefaultInput), ClientOptions().input);
    }
    for (const char* help : {"--help", "-h"}) {
        // Help comes after a valid option here, so the flag must be noticed at any position and
        // the parse still counts as a success.
        const char* argv[] = {"gx-client", "--frames", "30", help};
        ClientOptions options;
        std::string error;
        ASSERT_TRUE(parseClientOptions(4, argv, &options, &error)) << error;
        EXPECT_TRUE(options.help) << help;
    }

    // Each row holds the words after the program name and a fragment its error must contain. The
    // numeric rows cover a missing value, zero, a negative, trailing text and a number too big for
    // a 32-bit int. The size rows cover a missing part, a side too small or too large, and a third
    // part.
    const struct
    {
        std::vector<const char*> args;
        const char* error;
    } refused[] = {
        {{"--frames"}, "--frames takes a whole number"},
        {{"--frames", "0"}, "--frames takes"},
        {{"--frames", "-3"}, "--frames takes"},
        {{"--frames", "12x"}, "--frames takes"},
        {{"--frames", "99999999999"}, "--frames takes"},
        {{"--capture-every", "0"}, "--capture-every takes"},
        {{"--capture"}, "--capture takes a path"},
        {{"--capture", ""}, "--capture takes a path"},
        {{"--input"}, "--input takes a path"},
        {{"--size", "480"}, "--size takes WIDTHxHEIGHT"},
        {{"--size", "8x320"}, "--size takes"},
        {{"--size", "480x99999"}, "--size takes"},
        {{"--size", "x320"}, "--size takes"},
        {{"--size", "480x320x2"}, "--size takes"},
        {{"--fast"}, "unknown option --fast"},
        // A game folder given as an argument: the line says where it goes.
        {{"/path/to/game"}, "unknown option /path/to/game (the game folder is given by GX_RESOURCE_ROOT"},
    };
    for (const auto& c : refused) {
        std::vector<const char*> argv = {"gx-client"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        // Fresh for each row, so a message left by the row before cannot satisfy the search.
        ClientOptions options;
        std::string error;
        EXPECT_FALSE(parseClientOptions(static_cast<int>(argv.size()), argv.data(), &options, &error)) << c.error;
        EXPECT_NE(std::string::npos, error.find(c.error)) << error;
    }
}

// Red fills the bottom half of the frame buffer and blue the top: the PNG's first row must be blue.
TEST(FrameCapture, WritesDueFramesTopRowFirstAndClearsOnlyOldFrameFiles)
{
    HeadlessGL gl(8, 6);
    GX_REQUIRE_GL(gl.isValid());
    TempDir dir;
    // Three leftovers: only the numbered PNG may be deleted by prepare(). frame-notes.txt shares
    // its prefix, so matching on "frame-" alone would fail the test.
    dir.write("frames/frame-00007.png", "old");
    dir.write("frames/notes.txt", "kept");
    dir.write("frames/frame-notes.txt", "kept");

    glEnable(GL_SCISSOR_TEST);
    // OpenGL counts rows from the bottom and glClear respects the scissor box: rows 0 to 2 turn
    // red, rows 3 to 5 blue.
    glScissor(0, 0, 8, 3);
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glScissor(0, 3, 8, 3);
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);

    FrameCapture capture(dir.at("frames"), 10);
    ASSERT_TRUE(capture.prepare());
    EXPECT_EQ((std::set<std::string>{"notes.txt", "frame-notes.txt"}), namesIn(dir.at("frames")));

    // Due at 10, 20, 30…: frame 9 is early, 10 is written, 11 is not due; 20 and 21 are skipped (not drawn), so
    // 23 stands in for 20; 30 is due again.
    for (int frame : {1, 9, 10, 11, 19, 23, 24, 29, 30})
        capture.frameDrawn(frame, 8, 6);
    // Frames 10, 23 and 30. Due frames stay on multiples of ten: were the next one counted from
    // 23, it would be 33 and only two files would exist.
    EXPECT_EQ(3, capture.getWrittenCount());
    EXPECT_EQ((std::set<std::string>{"notes.txt", "frame-notes.txt", "frame-00010.png", "frame-00023.png",
                                     "frame-00030.png"}),
              namesIn(dir.at("frames")));

    auto* image = new Image();
    ASSERT_TRUE(image->initWithImageFile(dir.at("frames/frame-00010.png")));
    ASSERT_EQ(8, image->getWidth());
    ASSERT_EQ(6, image->getHeight());
    // Bytes per pixel taken from the image, so the check holds with or without an alpha channel.
    const int step = image->getBitPerPixel() / 8;
    const unsigned char* top = image->getData();
    // Row 5 is the last of six; with 3 bytes per pixel it starts at byte 5 * 8 * 3 = 120.
    const unsigned char* bottom = image->getData() + 5 * 8 * step;
    EXPECT_EQ((std::vector<int>{0, 0, 255}), (std::vector<int>{top[0], top[1], top[2]})) << "top row";
    EXPECT_EQ((std::vector<int>{255, 0, 0}), (std::vector<int>{bottom[0], bottom[1], bottom[2]})) << "bottom row";
    image->release();

    // A folder that cannot be made, and a size with no frame buffer, log and write nothing.
    LogCapture log;
    // A regular file stands where the parent folder would have to be, so making "file/frames"
    // fails whatever the user's permissions.
    dir.write("file", "x");
    FrameCapture blocked(dir.at("file/frames"), 1);
    EXPECT_FALSE(blocked.prepare());
    EXPECT_FALSE(FrameCapture::writeFrameBuffer(dir.at("frames/empty.png"), 0, 6));
    EXPECT_NE(std::string::npos, log.text().find("cannot make the folder"));
    EXPECT_NE(std::string::npos, log.text().find("no frame buffer of 0 x 6"));
    EXPECT_FALSE(fs::exists(dir.at("frames/empty.png")));
}

} // namespace
} // namespace gx::test
