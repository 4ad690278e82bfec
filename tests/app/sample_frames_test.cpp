// The sample game as gx-client draws it headless on a fixed frame clock at a fixed size, compared with the reference
// frames kept in tests/app/sample_frames/. Set GX_REFRESH_REFERENCES=1 (tools/refresh_sample_frames does) to write
// the captured frames over the references instead, after a change that is meant to alter what the game draws.

#include "gx/renderer/image.h"
#include "tests/app/client_process.h"
#include "tests/files/file_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace gx::test {
namespace {

namespace fs = std::filesystem;

// The run: a 480 × 320 screen, frames every 50 game frames. The scripted input walks the whole path (title, login,
// level list, play, pause, resume, shop, back to the title), so the captures show each screen.
constexpr int kWidth = 480;
constexpr int kHeight = 320;
constexpr int kFrames = 400;
constexpr int kCaptureEvery = 50;
// llvmpipe draws the same pixels on every run at one size; the tolerance absorbs rounding across Mesa versions.
constexpr int kTolerance = 4;
// The top rows hold the text drawn from a system font (headings, news, the rich-text line, the edit box), which
// changes with its package: not compared.
constexpr int kTextBandRows = 48;

std::string referenceDir()
{
    return GX_SAMPLE_FRAMES_DIR;
}

std::set<std::string> frameFiles(const std::string& dir)
{
    std::set<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(dir, error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("frame-", 0) == 0 && entry.path().extension() == ".png")
            names.insert(name);
    }
    return names;
}

// RGB pixels of a PNG file, top row first; empty when it cannot be read.
std::vector<unsigned char> rgbOf(const std::string& path, int* width, int* height)
{
    std::vector<unsigned char> rgb;
    const std::string bytes = TempDir::read(path).value_or(std::string());
    auto* image = new Image();
    if (!bytes.empty() && image->initWithImageData(reinterpret_cast<const unsigned char*>(bytes.data()),
                                                   static_cast<int64_t>(bytes.size()))) {
        const int step = image->getBitPerPixel() / 8;
        *width = image->getWidth();
        *height = image->getHeight();
        if (step == 3 || step == 4) {
            const size_t count = static_cast<size_t>(*width) * static_cast<size_t>(*height);
            rgb.reserve(count * 3);
            for (size_t i = 0; i < count; ++i)
                rgb.insert(rgb.end(), image->getData() + i * step, image->getData() + i * step + 3);
        }
    }
    image->release();
    return rgb;
}

// Empty when the frames match below the text band; otherwise what differs and where.
std::string compareFrames(const std::string& reference, const std::string& actual)
{
    int rw = 0, rh = 0, aw = 0, ah = 0;
    const std::vector<unsigned char> expected = rgbOf(reference, &rw, &rh);
    const std::vector<unsigned char> got = rgbOf(actual, &aw, &ah);
    if (expected.empty() || got.empty())
        return "cannot read " + (expected.empty() ? reference : actual);
    if (rw != aw || rh != ah)
        return "size " + std::to_string(aw) + "x" + std::to_string(ah) + ", expected " + std::to_string(rw) + "x" +
               std::to_string(rh);
    int worst = 0;
    size_t differing = 0;
    std::string first;
    for (int y = kTextBandRows; y < rh; ++y) {
        for (int x = 0; x < rw; ++x) {
            const size_t at = (static_cast<size_t>(y) * rw + x) * 3;
            int most = 0;
            for (int c = 0; c < 3; ++c)
                most = std::max(most, std::abs(int(expected[at + c]) - int(got[at + c])));
            if (most > kTolerance) {
                if (first.empty())
                    first = "first at (" + std::to_string(x) + ", " + std::to_string(y) + ")";
                ++differing;
            }
            worst = std::max(worst, most);
        }
    }
    if (differing == 0)
        return {};
    return std::to_string(differing) + " pixels differ by more than " + std::to_string(kTolerance) + ", " + first +
           ", largest difference " + std::to_string(worst);
}

// Runs the client without an update service, its writable folders in writable; resourceRoot empty: the bundled
// sample. Answers whether it exited 0, with its output in *log.
bool runClient(const TempDir& writable, const std::string& resourceRoot, const std::vector<std::string>& arguments,
               std::string* log)
{
    std::vector<std::string> settings = writableSettings(writable);
    if (!resourceRoot.empty())
        settings.push_back("GX_RESOURCE_ROOT=" + resourceRoot);
    const ClientProcess run = runClientProcess(arguments, settings);
    *log = run.output;
    return run.status == 0;
}

TEST(SampleFrames, TheHeadlessSampleDrawsTheReferenceFrames)
{
    TempDir writable;
    // Kept after the run, so a failure can be looked at.
    const std::string captured = GX_SAMPLE_FRAMES_OUTPUT;
    std::string log;
    ASSERT_TRUE(runClient(writable, "",
                          {"--fixed-clock", "--size", std::to_string(kWidth) + "x" + std::to_string(kHeight),
                           "--frames", std::to_string(kFrames), "--capture", captured, "--capture-every",
                           std::to_string(kCaptureEvery)},
                          &log))
        << log;
    ASSERT_NE(std::string::npos, log.find("game started: yes")) << log;
    // No script failed: the game's trackback writes every error it is handed.
    EXPECT_EQ(std::string::npos, log.find("Lua error:")) << log;
    EXPECT_NE(std::string::npos, log.find(", Lua errors: 0\n")) << log;
    // Every asset and class the game uses was there: a missing one logs "no …".
    EXPECT_EQ(std::string::npos, log.find("sample game: no ")) << log;
    // The path, in order: each step is logged by the game's own handlers; the figures' events reach the scripts.
    // The SDK's login and shop, which this run has no server for, answer when they do: the path never waits.
    size_t from = 0;
    for (const char* step : {"sample game: player name ADA", "sample game: sound off", "sample game: sound on",
                             "sample game: LOGIN touched", "sample game: LEVEL 1 touched", "sample game: paused",
                             "sample game: resumed", "sample game: back to the title"}) {
        const size_t at = log.find(step, from);
        EXPECT_NE(std::string::npos, at) << step << " (in order)\n" << log;
        if (at != std::string::npos)
            from = at;
    }
    for (const char* heard : {"sample game: armature event wave", "sample game: skeleton event flap"})
        EXPECT_NE(std::string::npos, log.find(heard)) << heard << "\n" << log;
    // The summary line carries the game's own report: sounds played (the music and some effects at least), the
    // login's outcome and the news, offline without a server.
    const size_t summary = log.find("gx-client: ");
    ASSERT_NE(std::string::npos, summary) << log;
    const std::string line = log.substr(summary, log.find('\n', summary) - summary);
    int sounds = 0;
    const size_t played = line.find("sounds played: ");
    ASSERT_NE(std::string::npos, played) << line;
    sounds = std::atoi(line.c_str() + played + 15);
    EXPECT_GE(sounds, 5) << line;
    EXPECT_NE(std::string::npos, line.find(", login: ")) << line;
    EXPECT_NE(std::string::npos, line.find(", news: offline")) << line;

    const std::set<std::string> actual = frameFiles(captured);
    ASSERT_FALSE(actual.empty()) << log;

    if (const char* refresh = std::getenv("GX_REFRESH_REFERENCES"); refresh && std::string(refresh) == "1") {
        for (const std::string& name : frameFiles(referenceDir()))
            fs::remove(fs::path(referenceDir()) / name);
        for (const std::string& name : actual)
            fs::copy_file(fs::path(captured) / name, fs::path(referenceDir()) / name,
                          fs::copy_options::overwrite_existing);
        GTEST_SKIP() << "references rewritten in " << referenceDir() << " from " << captured;
    }

    const std::set<std::string> expected = frameFiles(referenceDir());
    EXPECT_EQ(expected, actual) << "the run captured other frames than the references (frames kept in " << captured
                                << ")";
    for (const std::string& name : expected) {
        if (!actual.count(name))
            continue;
        EXPECT_EQ("", compareFrames((fs::path(referenceDir()) / name).string(), (fs::path(captured) / name).string()))
            << name << " (captured in " << captured << ", reference in " << referenceDir() << ")";
    }
}

// The game logs each missing asset once and goes on: the scripted input still walks the whole path.
TEST(SampleGame, MissingAssetsAreLoggedAndTheGameGoesOn)
{
    TempDir sample;
    fs::copy(GX_SAMPLE_DIR, sample.path(), fs::copy_options::recursive);
    for (const char* gone : {"res/sheet.plist", "res/pixel.fnt", "res/sparks.plist", "res/level.tmx", "res/robot.json",
                             "res/flyer.atlas", "res/banner.gsb"})
        fs::remove(sample.at(gone));

    TempDir writable;
    std::string log;
    ASSERT_TRUE(runClient(writable, sample.path(), {"--fixed-clock", "--size", "480x320", "--frames", "400"}, &log)) << log;
    EXPECT_NE(std::string::npos, log.find("game started: yes")) << log;
    EXPECT_EQ(std::string::npos, log.find("Lua error:")) << log;
    EXPECT_NE(std::string::npos, log.find(", Lua errors: 0\n")) << log;
    EXPECT_NE(std::string::npos, log.find("sample game: back to the title")) << log;
    for (const char* missing : {"sample game: no sprite frame ship.png", "sample game: no bitmap font",
                                "sample game: no particle system", "sample game: no tile map",
                                "sample game: no armature res/robot.json", "sample game: no skeleton res/flyer.json",
                                "sample game: no studio scene res/banner.gsb"}) {
        const size_t at = log.find(missing);
        EXPECT_NE(std::string::npos, at) << missing << "\n" << log;
        EXPECT_EQ(at, log.rfind(missing)) << missing << " is logged once";
    }
}

// The template game of the README runs as a newcomer's first game would: it starts, draws its spinning square in
// the middle, and the replayed touch moves the square and turns it green.
TEST(TemplateGame, StartsDrawsAndAnswersTheTouch)
{
    TempDir writable;
    TempDir captured;
    std::string log;
    ASSERT_TRUE(runClient(writable, GX_TEMPLATE_DIR,
                          {"--fixed-clock", "--size", "480x320", "--frames", "60", "--capture", captured.path(),
                           "--capture-every", "20"},
                          &log))
        << log;
    EXPECT_NE(std::string::npos, log.find("game started: yes")) << log;
    EXPECT_EQ(std::string::npos, log.find("Lua error:")) << log;
    EXPECT_NE(std::string::npos, log.find(", Lua errors: 0\n")) << log;

    struct Case
    {
        const char* frame;
        int x, y; // from the top left
        int r, g, b;
    };
    // The touch lands at a quarter of the width on game frame 30.
    const Case cases[] = {
        {"frame-00020.png", 240, 160, 255, 255, 255}, // the white square in the middle
        {"frame-00040.png", 120, 160, 0, 200, 0},     // moved to the touch and green
        {"frame-00040.png", 240, 160, 20, 24, 48},    // the background where it was
    };
    for (const Case& c : cases) {
        int width = 0, height = 0;
        const std::vector<unsigned char> rgb = rgbOf(captured.at(c.frame), &width, &height);
        ASSERT_FALSE(rgb.empty()) << c.frame << "\n" << log;
        const size_t at = (static_cast<size_t>(c.y) * width + c.x) * 3;
        EXPECT_NEAR(rgb[at], c.r, kTolerance) << c.frame << " at " << c.x << "," << c.y;
        EXPECT_NEAR(rgb[at + 1], c.g, kTolerance) << c.frame << " at " << c.x << "," << c.y;
        EXPECT_NEAR(rgb[at + 2], c.b, kTolerance) << c.frame << " at " << c.x << "," << c.y;
    }
}

// The game's report joins the summary line as one line of at most 200 bytes; anything but text adds nothing.
TEST(GameReport, JoinsTheSummaryLineAsOneShortLine)
{
    const struct
    {
        const char* value; // Lua expression
        std::string expected; // what follows "game started: yes"
    } cases[] = {
        {"'coins: 3'", ", coins: 3"},
        {"'one\\ntwo\\rthree'", ", one two three"},
        {"string.rep('x', 500)", ", " + std::string(200, 'x')},
        {"42", ""},
        {"{}", ""},
        // A game whose globals raise on unknown names, and no report.
        {"nil setmetatable(_G, {__index = function(_, k) error('undefined ' .. k) end})", ""},
    };
    for (const auto& c : cases) {
        TempDir game;
        fs::copy(GX_TEMPLATE_DIR, game.path(), fs::copy_options::recursive);
        game.write("src/main.lua", std::string("gameReport = ") + c.value + "\n");
        TempDir writable;
        std::string log;
        ASSERT_TRUE(runClient(writable, game.path(), {"--frames", "5", "--no-input"}, &log)) << log;
        const size_t summary = log.find("gx-client: ");
        ASSERT_NE(std::string::npos, summary) << log;
        const std::string line = log.substr(summary, log.find('\n', summary) - summary);
        const size_t at = line.find("game started: yes");
        ASSERT_NE(std::string::npos, at) << line;
        // The run's Lua error count ends the line, after the report.
        EXPECT_EQ(c.expected + ", Lua errors: 0", line.substr(at + 17)) << c.value;
    }
}

// A scene where nothing moves lets the director skip its idle frames; the due frames are still drawn and captured.
TEST(TemplateGame, CaptureWritesTheDueFramesOfAStillScene)
{
    TempDir game;
    fs::copy(GX_TEMPLATE_DIR, game.path(), fs::copy_options::recursive);
    game.write("src/main.lua", "local scene = gx.Scene:create()\n"
                               "scene:addChild(gx.LayerColor:create({r = 200, g = 40, b = 40, a = 255}))\n"
                               "gx.Director:getInstance():runWithScene(scene)\n");
    TempDir writable;
    TempDir captured;
    std::string log;
    ASSERT_TRUE(runClient(writable, game.path(),
                          {"--fixed-clock", "--size", "480x320", "--frames", "100", "--no-input", "--capture",
                           captured.path(), "--capture-every", "30"},
                          &log))
        << log;
    ASSERT_NE(std::string::npos, log.find("game started: yes")) << log;
    for (const char* name : {"frame-00030.png", "frame-00060.png", "frame-00090.png"}) {
        int width = 0, height = 0;
        const std::vector<unsigned char> rgb = rgbOf(captured.at(name), &width, &height);
        ASSERT_FALSE(rgb.empty()) << name << " was not captured\n" << log;
        EXPECT_NEAR(rgb[0], 200, kTolerance) << name;
        EXPECT_NEAR(rgb[1], 40, kTolerance) << name;
    }
}

// Captures listened to "director_after_draw", which a transition holds back with the event dispatcher: a fade
// of 30 frames was not captured at all. Every drawn due frame is written now, the fade's too.
TEST(TemplateGame, CaptureWritesEveryDrawnFrameOfATransition)
{
    TempDir game;
    fs::copy(GX_TEMPLATE_DIR, game.path(), fs::copy_options::recursive);
    game.write("src/main.lua",
               "local director = gx.Director:getInstance()\n"
               "local red = gx.Scene:create()\n"
               "red:addChild(gx.LayerColor:create({r = 200, g = 40, b = 40, a = 255}))\n"
               "director:runWithScene(red)\n"
               "local blue = gx.Scene:create()\n"
               "blue:addChild(gx.LayerColor:create({r = 40, g = 40, b = 200, a = 255}))\n"
               "-- 30 frames of 1/60 s: half of them fading out to black, half fading in.\n"
               "director:replaceScene(gx.TransitionFade:create(0.5, blue))\n");
    TempDir writable;
    TempDir captured;
    std::string log;
    constexpr int kGameFrames = 45;
    ASSERT_TRUE(runClient(writable, game.path(),
                          {"--fixed-clock", "--size", "480x320", "--frames", "60", "--no-input", "--capture",
                           captured.path(), "--capture-every", "1"},
                          &log))
        << log;
    ASSERT_NE(std::string::npos, log.find("game started: yes")) << log;
    int darkest = 255;
    for (int frame = 1; frame <= kGameFrames; ++frame) {
        char name[32];
        std::snprintf(name, sizeof name, "frame-%05d.png", frame);
        int width = 0, height = 0;
        const std::vector<unsigned char> rgb = rgbOf(captured.at(name), &width, &height);
        ASSERT_FALSE(rgb.empty()) << name << " was not captured\n" << log;
        darkest = std::min(darkest, std::max(int(rgb[0]), int(rgb[2])));
    }
    EXPECT_LT(darkest, 60) << "the fade's dark middle was captured";
    int width = 0, height = 0;
    const std::vector<unsigned char> last = rgbOf(captured.at("frame-00045.png"), &width, &height);
    ASSERT_FALSE(last.empty());
    EXPECT_NEAR(last[2], 200, kTolerance) << "the fade ends on the blue scene";
}

} // namespace
} // namespace gx::test
