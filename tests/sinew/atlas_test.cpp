/*
 * Feeds atlas text to the parser and checks the pages, regions, log output and texture callbacks
 * that result. RecordingAtlasCallbacks stands in for file reading and texture loading: it is
 * filled with page sizes or file texts before the parse, and its lists of loaded and disposed
 * pages are compared afterwards. A page is loaded once its settings block is complete, and each
 * loaded page must be disposed, by the parser when the text is malformed and by snAtlas_dispose
 * otherwise. LogCapture is created just before the calls whose messages matter.
 */
#include "gx/sinew/atlas.h"

#include "tests/sinew/sinew_test_support.h"
#include "tests/support/base/log_capture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using gx::test::RecordingAtlasCallbacks;

// The text is passed with an explicit length, so its end is set by size() and not by a terminator.
snAtlas* parse(const std::string& text, const char* directory = "")
{
    return snAtlas_create(text.data(), static_cast<int>(text.size()), directory, nullptr);
}

// Follows index links from the first region, so 0 gives the first one. Running past the end gives
// null, which lets a test check that the list has no further region.
const snAtlasRegion* region(const snAtlas* atlas, int index)
{
    const snAtlasRegion* region = atlas->regions;
    while (region != nullptr && index-- > 0)
        region = region->next;
    return region;
}

// Two pages: the first with a size line and CRLF endings, the second sized by its texture.
const char* const kTwoPages =
    "\r\n"
    "hero.png\r\n"
    "size: 256,128\r\n"
    "format: RGBA8888\r\n"
    "filter: Linear,Nearest\r\n"
    "repeat: xy\r\n"
    "rotated\r\n"
    "  rotate: true\r\n"
    "  xy: 10, 20\r\n"
    "  size: 30, 40\r\n"
    "  orig: 30, 40\r\n"
    "  offset: 0, 0\r\n"
    "  index: -1\r\n"
    "plain\n"
    "  rotate: false\n"
    "  xy: 10, 20\n"
    "  size: 30, 40\n"
    "  orig: 34, 44\n"
    "  offset: 2, 3\n"
    "  index: -1\n"
    "panel\n"
    "  rotate: false\n"
    "  xy: 0, 64\n"
    "  size: 16, 16\n"
    "  split: 4, 5, 6, 7\n"
    "  pad: 1, 2, 3, 4\n"
    "  orig: 16, 16\n"
    "  offset: 0, 0\n"
    "  index: -1\n"
    "bar\n"
    "  rotate: false\n"
    "  xy: 16, 64\n"
    "  size: 8, 8\n"
    "  split: 2, 2, 2, 2\n"
    "  orig: 8, 8\n"
    "  offset: 0, 0\n"
    "  index: -1\n"
    "run\n"
    "  rotate: false\n"
    "  xy: 0, 0\n"
    "  size: 8, 8\n"
    "  orig: 8, 8\n"
    "  offset: 0, 0\n"
    "  index: 3\n"
    "\n"
    "effects.png\n"
    "format: RGBA4444\n"
    "filter: MipMap,MipMap\n"
    "repeat: none\n"
    "spark\n"
    "  rotate: false\n"
    "  xy: 32, 16\n"
    "  size: 16, 8\n"
    "  orig: 16, 8\n"
    "  offset: 0, 0\n"
    "  index: -1";

TEST(SinewAtlas, ReadsPagesAndRegionsWithTheirTextureCoordinates)
{
    RecordingAtlasCallbacks callbacks;
    // The load callback runs during the parse, so the size has to be registered first. The text
    // gives effects.png no size line, and its coordinates are divided by these 64 by 32 pixels.
    callbacks.sizes.push_back({"effects.png", 64, 32});
    snAtlas* atlas = parse(kTwoPages, "art");
    ASSERT_NE(atlas, nullptr);
    // The directory and the page name are joined with a slash for loading, while the page itself
    // keeps the bare name from the text.
    EXPECT_EQ(callbacks.loadedPaths, (std::vector<std::string>{"art/hero.png", "art/effects.png"}));

    const snAtlasPage* hero = atlas->pages;
    ASSERT_NE(hero, nullptr);
    EXPECT_STREQ(hero->name, "hero.png");
    EXPECT_EQ(hero->atlas, atlas);
    EXPECT_EQ(hero->rendererObject, hero);
    EXPECT_EQ(hero->width, 256);
    EXPECT_EQ(hero->height, 128);
    EXPECT_EQ(hero->format, SN_ATLAS_RGBA8888);
    // The first filter name is for minification and the second for magnification.
    EXPECT_EQ(hero->minFilter, SN_ATLAS_LINEAR);
    EXPECT_EQ(hero->magFilter, SN_ATLAS_NEAREST);
    EXPECT_EQ(hero->uWrap, SN_ATLAS_REPEAT);
    EXPECT_EQ(hero->vWrap, SN_ATLAS_REPEAT);
    const snAtlasPage* effects = hero->next;
    ASSERT_NE(effects, nullptr);
    EXPECT_EQ(effects->next, nullptr);
    EXPECT_EQ(effects->width, 64) << "a page without a size line takes what the load callback sets";
    EXPECT_EQ(effects->format, SN_ATLAS_RGBA4444);
    EXPECT_EQ(effects->minFilter, SN_ATLAS_MIPMAP_LINEAR_LINEAR) << "\"MipMap\" selects the last name it starts";
    EXPECT_EQ(effects->magFilter, SN_ATLAS_MIPMAP_LINEAR_LINEAR);
    EXPECT_EQ(effects->uWrap, SN_ATLAS_CLAMP_TO_EDGE);

    struct Expected {
        const char* name;
        const snAtlasPage* page;
        int x, y, width, height;
        float u, v, u2, v2;
        int rotate, originalWidth, originalHeight, offsetX, offsetY, index;
    };
    // Coordinates are pixels divided by the page size. For plain, u2 is (10 + 30)/256 = 0.15625
    // and v2 is (20 + 40)/128 = 0.46875. A rotated region swaps width and height for this: u2 is
    // (10 + 40)/256 = 0.1953125 and v2 is (20 + 30)/128 = 0.390625. The page sizes are powers of
    // two, so the floats are exact and can be compared with EXPECT_EQ.
    const Expected expected[] = {
        {"rotated", hero, 10, 20, 30, 40, 0.0390625f, 0.15625f, 0.1953125f, 0.390625f, 1, 30, 40, 0, 0, -1},
        {"plain", hero, 10, 20, 30, 40, 0.0390625f, 0.15625f, 0.15625f, 0.46875f, 0, 34, 44, 2, 3, -1},
        {"panel", hero, 0, 64, 16, 16, 0.0f, 0.5f, 0.0625f, 0.625f, 0, 16, 16, 0, 0, -1},
        {"bar", hero, 16, 64, 8, 8, 0.0625f, 0.5f, 0.09375f, 0.5625f, 0, 8, 8, 0, 0, -1},
        {"run", hero, 0, 0, 8, 8, 0.0f, 0.0f, 0.03125f, 0.0625f, 0, 8, 8, 0, 0, 3},
        {"spark", effects, 32, 16, 16, 8, 0.5f, 0.5f, 0.75f, 0.75f, 0, 16, 8, 0, 0, -1},
    };
    int index = 0;
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.name);
        // Regions of both pages sit in one list in text order, so spark, the only region of the
        // second page, follows run directly.
        const snAtlasRegion* r = region(atlas, index++);
        ASSERT_NE(r, nullptr);
        EXPECT_STREQ(r->name, e.name);
        EXPECT_EQ(r->page, e.page);
        EXPECT_EQ(r->x, e.x);
        EXPECT_EQ(r->y, e.y);
        EXPECT_EQ(r->width, e.width);
        EXPECT_EQ(r->height, e.height);
        EXPECT_EQ(r->u, e.u);
        EXPECT_EQ(r->v, e.v);
        EXPECT_EQ(r->u2, e.u2);
        EXPECT_EQ(r->v2, e.v2);
        EXPECT_EQ(r->rotate, e.rotate);
        EXPECT_EQ(r->originalWidth, e.originalWidth);
        EXPECT_EQ(r->originalHeight, e.originalHeight);
        EXPECT_EQ(r->offsetX, e.offsetX);
        EXPECT_EQ(r->offsetY, e.offsetY);
        EXPECT_EQ(r->index, e.index);
    }
    // index now equals the number of expected rows, so a null here means that the parser made no
    // extra region.
    EXPECT_EQ(region(atlas, index), nullptr);

    const snAtlasRegion* panel = snAtlas_findRegion(atlas, "panel");
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(panel->splits, nullptr);
    ASSERT_NE(panel->pads, nullptr);
    EXPECT_EQ(std::vector<int>(panel->splits, panel->splits + 4), (std::vector<int>{4, 5, 6, 7}));
    EXPECT_EQ(std::vector<int>(panel->pads, panel->pads + 4), (std::vector<int>{1, 2, 3, 4}));
    const snAtlasRegion* bar = snAtlas_findRegion(atlas, "bar");
    ASSERT_NE(bar->splits, nullptr);
    EXPECT_EQ(bar->pads, nullptr) << "a split line without a pad line keeps no pads";
    EXPECT_EQ(region(atlas, 0)->splits, nullptr);

    snAtlas_dispose(atlas);
    // Pages are released in list order, each one once.
    EXPECT_EQ(callbacks.disposedPages, (std::vector<std::string>{"hero.png", "effects.png"}));
}

TEST(SinewAtlas, PageSettingsFollowTheNameAndKeywordRules)
{
    struct Case {
        const char* format;
        const char* filter;
        const char* repeat;
        snAtlasFormat expectedFormat;
        snAtlasFilter min, mag;
        snAtlasWrap u, v;
    };
    // Format and filter items match as leading parts of a name, so RGB8 finds RGB888, while
    // RGBA88889 is longer than any name and matches none. A single filter sets both fields, and
    // items after the second are ignored. Repeat values must match whole and in lower case:
    // neither "yes" nor "X" turns repetition on.
    const Case cases[] = {
        {"RGBA8888", "Linear,Nearest", "none", SN_ATLAS_RGBA8888, SN_ATLAS_LINEAR, SN_ATLAS_NEAREST,
         SN_ATLAS_CLAMP_TO_EDGE, SN_ATLAS_CLAMP_TO_EDGE},
        {"RGB565", "MipMap,MipMap", "x", SN_ATLAS_RGB565, SN_ATLAS_MIPMAP_LINEAR_LINEAR, SN_ATLAS_MIPMAP_LINEAR_LINEAR,
         SN_ATLAS_REPEAT, SN_ATLAS_CLAMP_TO_EDGE},
        // Empty items match every name, so the highest one: 7.
        {"", ",", "y", SN_ATLAS_RGBA8888, SN_ATLAS_MIPMAP_LINEAR_LINEAR, SN_ATLAS_MIPMAP_LINEAR_LINEAR,
         SN_ATLAS_CLAMP_TO_EDGE, SN_ATLAS_REPEAT},
        {"RGB8", "MipMapNearestLinear,Nearest", "xy", SN_ATLAS_RGB888, SN_ATLAS_MIPMAP_NEAREST_LINEAR,
         SN_ATLAS_NEAREST, SN_ATLAS_REPEAT, SN_ATLAS_REPEAT},
        // A leading part selects the highest name it starts ("RGB" starts four of them); no match is 0.
        {"RGB", "MipMapL,Near", "", SN_ATLAS_RGBA8888, SN_ATLAS_MIPMAP_LINEAR_LINEAR, SN_ATLAS_NEAREST,
         SN_ATLAS_CLAMP_TO_EDGE, SN_ATLAS_CLAMP_TO_EDGE},
        {"Bogus", "Linear", "yes", SN_ATLAS_UNKNOWN_FORMAT, SN_ATLAS_LINEAR, SN_ATLAS_LINEAR, SN_ATLAS_CLAMP_TO_EDGE,
         SN_ATLAS_CLAMP_TO_EDGE},
        {"RGBA88889", "Linear, Linear, extra", "X", SN_ATLAS_UNKNOWN_FORMAT, SN_ATLAS_LINEAR, SN_ATLAS_LINEAR,
         SN_ATLAS_CLAMP_TO_EDGE, SN_ATLAS_CLAMP_TO_EDGE},
    };
    // Shared by the cases because no list is compared here; it has no size for p.png, which is why
    // the page width stays 0 below.
    RecordingAtlasCallbacks callbacks;
    for (const Case& c : cases) {
        const std::string text = std::string("p.png\nformat: ") + c.format + "\nfilter: " + c.filter +
                                 "\nrepeat: " + c.repeat + "\n";
        SCOPED_TRACE(text);
        snAtlas* atlas = parse(text);
        ASSERT_NE(atlas, nullptr);
        const snAtlasPage* page = atlas->pages;
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->format, c.expectedFormat);
        EXPECT_EQ(page->minFilter, c.min);
        EXPECT_EQ(page->magFilter, c.mag);
        EXPECT_EQ(page->uWrap, c.u);
        EXPECT_EQ(page->vWrap, c.v);
        EXPECT_EQ(page->width, 0);
        EXPECT_EQ(atlas->regions, nullptr);
        snAtlas_dispose(atlas);
    }
}

TEST(SinewAtlas, MalformedTextGivesNullAfterDisposingTheLoadedPages)
{
    const std::string page = "one.png\nformat: RGBA8888\nfilter: Linear,Linear\nrepeat: none\n";
    // Opens a region up to its rotate line. The cases add their own position and size lines and
    // then, where the fault lies in those, the regular tail.
    const std::string regionHead = "r\n  rotate: false\n";
    const std::string regionTail = "  orig: 4, 4\n  offset: 0, 0\n  index: -1\n";
    struct Case {
        const char* what;
        std::string text;
        // Stays 0 while the fault lies in the first page block, since loading waits for the repeat
        // line, and is 1 once that block is complete. When a second page fails, the first has been
        // loaded and the second has not.
        int loaded; // pages whose texture was loaded (each must be disposed)
    };
    const Case cases[] = {
        {"the line after a page line has no ':'", "one.png\nformat RGBA8888\n", 0},
        {"the line after a size line has no ':'", "one.png\nsize: 4,4\nformat RGBA8888\n", 0},
        {"a filter line without ':'", "one.png\nformat: RGBA8888\nfilter Linear,Linear\nrepeat: none\n", 0},
        {"a repeat line without ':'", "one.png\nformat: RGBA8888\nfilter: Linear,Linear\nrepeat none\n", 0},
        {"the text ends after a page line", "one.png", 0},
        {"the text ends inside a page block", "one.png\nformat: RGBA8888\n", 0},
        {"a second page fails", page + "\ntwo.png\nformat: RGBA8888\nfilter Linear\nrepeat: none\n", 1},
        {"a rotate line without ':'", page + "r\n  rotate false\n", 1},
        {"a position line with three items", page + regionHead + "  xy: 1, 2, 3\n  size: 4, 4\n" + regionTail, 1},
        {"a size line with one item", page + regionHead + "  xy: 1, 2\n  size: 4\n" + regionTail, 1},
        {"a line after the size line without ':'", page + regionHead + "  xy: 1, 2\n  size: 4, 4\n  orig 4, 4\n", 1},
        {"a line after a split line without ':'",
         page + regionHead + "  xy: 1, 2\n  size: 4, 4\n  split: 1, 1, 1, 1\n  orig 4, 4\n", 1},
        {"an index line without ':'",
         page + regionHead + "  xy: 1, 2\n  size: 4, 4\n  orig: 4, 4\n  offset: 0, 0\n  index -1\n", 1},
        {"the text ends inside a region block", page + regionHead + "  xy: 1, 2\n  size: 4, 4\n", 1},
        {"an offset line is missing", page + regionHead + "  xy: 1, 2\n  size: 4, 4\n  orig: 4, 4\n", 1},
        {"a blank line inside a region block", page + regionHead + "\n  xy: 1, 2\n", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new recorder for each case starts its lists empty, so the counts belong to this text
        // alone.
        RecordingAtlasCallbacks callbacks;
        gx::test::LogCapture log;
        EXPECT_EQ(parse(c.text), nullptr);
        EXPECT_EQ(static_cast<int>(callbacks.loadedPaths.size()), c.loaded);
        // The caller gets null and has nothing to dispose, so the parser itself must have released
        // what it loaded before returning.
        EXPECT_EQ(callbacks.disposedPages.size(), callbacks.loadedPaths.size());
        EXPECT_NE(log.text().find("malformed atlas text"), std::string::npos);
    }

    // These texts lie just inside the limits: lines of nothing but white space count as blank, a
    // page may have no regions, and the last line needs no line feed. They return an atlas, so
    // here the test's own dispose call releases the page.
    const Case complete[] = {
        {"the empty text", "", 0},
        {"only blank lines", "\n  \r\n\t\n", 0},
        {"a page block with no regions", page, 1},
        {"a region block ending the text without a line feed",
         page + regionHead + "  xy: 1, 2\n  size: 4, 4\n  orig: 4, 4\n  offset: 0, 0\n  index: -1", 1},
    };
    for (const Case& c : complete) {
        SCOPED_TRACE(c.what);
        RecordingAtlasCallbacks callbacks;
        snAtlas* atlas = parse(c.text);
        ASSERT_NE(atlas, nullptr);
        EXPECT_EQ(static_cast<int>(callbacks.loadedPaths.size()), c.loaded);
        snAtlas_dispose(atlas);
        EXPECT_EQ(callbacks.disposedPages.size(), callbacks.loadedPaths.size());
    }
}

TEST(SinewAtlas, AnUnsizedPageGivesZeroCoordinatesRatherThanNaN)
{
    RecordingAtlasCallbacks callbacks; // leaves the size as the text gave it: none
    snAtlas* atlas = parse("p.png\nformat: RGBA8888\nfilter: Linear,Linear\nrepeat: none\n"
                           "r\n  rotate: false\n  xy: 1, 2\n  size: 4, 4\n  orig: 4, 4\n  offset: 0, 0\n  index: -1\n");
    ASSERT_NE(atlas, nullptr);
    const snAtlasRegion* r = atlas->regions;
    ASSERT_NE(r, nullptr);
    // With a width and height of 0, dividing x = 1 or y = 2 would give infinity, and 0 by 0 would
    // give NaN. Comparing with exactly 0 rules out both.
    for (float value : {r->u, r->v, r->u2, r->v2}) {
        EXPECT_FALSE(std::isnan(value));
        EXPECT_EQ(value, 0.0f);
    }
    snAtlas_dispose(atlas);
}

TEST(SinewAtlas, CreateFromFileLoadsPagesBesideTheAtlasFile)
{
    const std::string text = "p.png\nformat: RGBA8888\nfilter: Linear,Linear\nrepeat: none\n";
    struct Case {
        const char* path;
        const char* pagePath;
    };
    // The directory is what precedes the last separator, either slash or backslash, and is joined
    // to the page name with a slash. A backslash further left is kept, as in a/b\c. A file in the
    // root gets no doubled slash, and a bare file name gets no leading one.
    const Case cases[] = {
        {"art/sub/hero.atlas", "art/sub/p.png"},
        {"hero.atlas", "p.png"},
        {"/hero.atlas", "/p.png"},
        {"art\\hero.atlas", "art/p.png"},
        {"a/b\\c/hero.atlas", "a/b\\c/p.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        RecordingAtlasCallbacks callbacks;
        callbacks.files.push_back({c.path, text});
        snAtlas* atlas = snAtlas_createFromFile(c.path, nullptr);
        ASSERT_NE(atlas, nullptr);
        EXPECT_EQ(callbacks.loadedPaths, std::vector<std::string>{c.pagePath});
        snAtlas_dispose(atlas);
    }

    // This recorder knows no files, so the read fails. The path must have been tried exactly once
    // and must appear in the log.
    RecordingAtlasCallbacks callbacks;
    gx::test::LogCapture log;
    EXPECT_EQ(snAtlas_createFromFile("missing.atlas", nullptr), nullptr);
    EXPECT_EQ(callbacks.readPaths, std::vector<std::string>{"missing.atlas"});
    EXPECT_NE(log.text().find("missing.atlas"), std::string::npos);
    EXPECT_EQ(snAtlas_createFromFile(nullptr, nullptr), nullptr);
}

TEST(SinewAtlas, AMissedRegionListsTheRegionNames)
{
    RecordingAtlasCallbacks callbacks;
    const std::string page = "p.png\nformat: RGBA8888\nfilter: Linear,Linear\nrepeat: none\n";
    // Starts with the line feed that ends the region's name, so a name and this block can simply
    // be joined, as often as needed.
    const std::string block = "\n  rotate: false\n  xy: 0, 0\n  size: 1, 1\n  orig: 1, 1\n  offset: 0, 0\n  index: -1\n";
    snAtlas* atlas = parse(page + "first" + block + "second" + block);
    ASSERT_NE(atlas, nullptr);
    gx::test::LogCapture log;
    // The capture begins after the parse, so the empty log below shows that a successful lookup
    // writes nothing.
    EXPECT_EQ(snAtlas_findRegion(atlas, "second"), atlas->regions->next);
    EXPECT_EQ(log.text(), "");
    EXPECT_EQ(snAtlas_findRegion(atlas, "third"), nullptr);
    // A miss writes the name of every region, one to a line, in atlas order.
    EXPECT_EQ(log.text(), "first\nsecond\n");
    EXPECT_EQ(snAtlas_findRegion(atlas, nullptr), nullptr);
    snAtlas_dispose(atlas);

    snAtlas* empty = parse(page);
    // The capture still holds the names listed by the misses above. Without a restart the empty
    // log expected for an atlas with no regions could not be checked.
    log.restart();
    EXPECT_EQ(snAtlas_findRegion(empty, "first"), nullptr);
    EXPECT_EQ(log.text(), "");
    snAtlas_dispose(empty);
}

// Each skin attachment looked its region up by a scan of the atlas: a skeleton of 20,000 attachments over an atlas
// of 20,000 regions cost 200 million name comparisons. A parsed atlas finds a region by name in one probe, still the
// first region of that name; a miss still lists every region.
TEST(Regression, Issue170_AtlasesFindEachRegionByNameInOneLookup)
{
    constexpr int kRegions = 20000;
    const std::string page = "p.png\nformat: RGBA8888\nfilter: Linear,Linear\nrepeat: none\n";
    const std::string block = "\n  rotate: false\n  xy: 0, 0\n  size: 1, 1\n  orig: 1, 1\n  offset: 0, 0\n  index: -1\n";
    std::string text = page;
    for (int i = 0; i < kRegions; ++i)
        text += "r" + std::to_string(i) + block;
    // This duplicate sits at position 20000 and brings the atlas to 20001 regions. A lookup that
    // let later names replace earlier ones would return it instead of the one at position 7.
    text += "r7" + block; // a second "r7": the first is found
    snAtlas* atlas = parse(text);
    ASSERT_NE(atlas, nullptr);
    const struct
    {
        // The capital in R7 makes it a miss, since names are compared with regard to case.
        std::string name;
        int position; // -1: none
    } cases[] = {{"r0", 0}, {"r7", 7}, {"r19999", kRegions - 1}, {"R7", -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gx::test::LogCapture log;
        // Compares addresses, not names: both regions called r7 have the right name, so only the
        // position in the list tells them apart.
        EXPECT_EQ(snAtlas_findRegion(atlas, c.name.c_str()), c.position >= 0 ? region(atlas, c.position) : nullptr);
        const std::string logged = log.text();
        // Each listed name ends in a line feed, so a miss gives 20001 of them, the duplicate
        // included, and a hit gives none.
        EXPECT_EQ(std::count(logged.begin(), logged.end(), '\n'), c.position >= 0 ? 0 : kRegions + 1);
    }
    // Looks up every distinct name, so that one lost or misplaced among many is noticed. The name
    // is compared instead of the position, because region() would walk i links for each i, about
    // 200 million steps in all.
    for (int i = 0; i < kRegions; ++i) {
        const std::string name = "r" + std::to_string(i);
        const snAtlasRegion* found = snAtlas_findRegion(atlas, name.c_str());
        // ASSERT ends the test at the first failure; with EXPECT a broken lookup could report up
        // to 20000 of them, and a null result would be dereferenced on the next line.
        ASSERT_NE(found, nullptr) << name;
        ASSERT_EQ(found->name, name);
    }
    snAtlas_dispose(atlas);
}

} // namespace
