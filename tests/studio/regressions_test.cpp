// Regression tests of the studio readers and the other file readers a downloaded patch reaches, named by issue.
#include "gx/base/autorelease_pool.h"
#include "gx/sinew/skeleton_animation.h"
#include "gx/studio/loader/gui_reader.h"
#include "gx/studio/loader/studio_loader.h"
#include "gx/ui/text.h"
#include "tests/scene/sprite_test_support.h"
#include "tests/support/base/largest_allocation.h"
#include "tests/support/base/log_capture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>

namespace gx {
namespace {

std::string fixture(const std::string& name)
{
    std::ifstream in(std::string(GX_STUDIO_FIXTURES) + "/" + name, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The first text widget under node, depth first.
ui::Text* findText(Node* node)
{
    if (auto* text = dynamic_cast<ui::Text*>(node))
        return text;
    for (Node* child : node->getChildren()) {
        if (ui::Text* text = findText(child))
            return text;
    }
    return nullptr;
}

// Files a fuzzer made from the project's own fixtures. Each crashed, read past its buffer or made the engine
// allocate hundreds of megabytes; each must end in a log line and a safe result.
TEST(Regression, Issue160_FuzzedFilesEndInALogLineAndASafeResult)
{
    // Readers build widgets, which compile their programs when made: a GL screen.
    test::SpriteScreen screen;
    GX_REQUIRE_GL(screen.isValid());
    const auto write = [&screen](const std::string& name, const std::string& bytes) { screen.write(name, bytes); };
    // The allocations a hostile file may cause at most; the bitmap and glyph files asked for 331 MB and 1 GB.
    constexpr size_t kCeiling = size_t{256} << 20;
    // An atlas whose page image is missing: logged, and its regions draw nothing.
    write("rig.atlas", "page.png\nsize: 64,64\nformat: RGBA8888\nfilter: Linear,Linear\nrepeat: none\n"
                       "quad\n  rotate: false\n  xy: 0, 0\n  size: 32, 32\n  orig: 32, 32\n  offset: 0, 0\n"
                       "  index: -1\n");
    // A scene file's text label loads without its picture.
    const auto textWithoutPicture = [](const std::string& file) {
        Node* node = StudioLoader().createNode(file);
        ui::Text* text = node ? findText(node) : nullptr;
        return text != nullptr && text->getVirtualRendererSize().equals(Size::ZERO);
    };
    const struct
    {
        const char* file;
        std::function<bool(const std::string&)> readsSafely;
        const char* logged;
    } cases[] = {
        {"skeleton-bone-timeline-not-object.json",
         [](const std::string& file) {
             return sinew::SkeletonAnimation::createWithJsonFile(file, "rig.atlas") == nullptr;
         },
         "is not loaded: Missing or invalid key: r"},
        {"older-ui-binary-value-past-end.bin",
         [](const std::string& file) {
             return studio::GUIReader::getInstance()->widgetFromBinaryFile(file.c_str()) == nullptr;
         },
         "has no widgetTree"},
        {"scene-text-bitmap-331mb.gsb", textWithoutPicture,
         "font size 8212 makes glyphs beyond the largest text bitmap"},
        {"scene-text-glyph-1gb.gsb", textWithoutPicture,
         "font size 20 with a stroke of 32768 makes glyphs beyond the largest text bitmap"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        write(c.file, fixture(c.file));
        test::LogCapture log;
        test::LargestAllocation largest;
        EXPECT_TRUE(c.readsSafely(c.file));
        EXPECT_NE(std::string::npos, log.text().find(c.logged)) << log.text();
        EXPECT_LE(largest.bytes(), kCeiling);
    }
    PoolManager::getInstance()->getCurrentPool()->clear();
}

} // namespace
} // namespace gx
