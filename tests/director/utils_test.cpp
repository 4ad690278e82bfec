/*
 * Tests the director utilities against real collaborators: files in a temporary directory, small
 * node trees, and textures in a headless GL context. Expected values are computed independently of
 * the code under test, by hashing the same bytes, working out world rectangles by hand, or reading
 * pixels back from GL. Helpers build nodes and images that the tests never release one by one; the
 * two fixtures clear the current autorelease pool in TearDown instead. FileUtils, the texture
 * cache and the default pixel format are shared process state, so the tests that change them also
 * undo the change.
 */
#include "gx/director/scene_utils.h"

#include "gx/files/file_utils.h"
#include "gx/platform/application_protocol.h"
#include "gx/renderer/gl.h"
#include "gx/renderer/texture_2d.h"
#include "gx/renderer/texture_cache.h"
#include "gx/base/autorelease_pool.h"
#include "gx/base/base64.h"
#include "gx/base/memory_pool.h"
#include "gx/director/director.h"
#include "gx/scene/node.h"
#include "gx/scene/sprite.h"
#include "tests/files/file_test_support.h"
#include "tests/files/resource_packer.h"
#include "tests/support/base/requirements.h"
#include "tests/support/headless_gl.h"
#include "tests/support/image_encoders.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale>
#include <string>
#include <vector>

namespace gx {
namespace {

// ---- File digests

TEST(FileDigest, HashesResourcesAsReadOrAsStored)
{
    // The mapping makes a request for "ui/x.png" read "rep/x", which holds the payload compressed
    // and wrapped in a section. The two digests must therefore differ: one covers the
    // 2000-byte-scale text after unpacking, the other the bytes exactly as written to disk. A
    // missing file yields an empty string rather than the digest of empty input.
    test::TempDir dir;
    FileUtils* files = FileUtils::getInstance();
    files->setDefaultResourceRootPath(dir.path());
    const std::string payload = test::packer::prose(2000);
    const std::string stored = test::packer::section(test::packer::compressedContainer(payload));
    dir.write("rep/x", stored);
    files->addFileMapping("ui/x.png", "rep/x", false);

    EXPECT_EQ(utils::getFileMD5Hash("ui/x.png"), test::md5Hex(payload));
    EXPECT_EQ(utils::getRawFileMD5Hash("ui/x.png"), test::md5Hex(stored));
    EXPECT_EQ(utils::getFileMD5Hash("missing.png"), "");
    EXPECT_EQ(utils::getRawFileMD5Hash("missing.png"), "");
    // Drops the root path and the mapping together with the singleton, so neither reaches a later
    // test. The checks above are EXPECTs, which do not return on failure, so this line is still
    // reached.
    FileUtils::destroyInstance();
}

// ---- Node helpers

Node* makeNode(const std::string& name, int tag = Node::INVALID_TAG)
{
    Node* node = Node::create();
    node->setName(name);
    node->setTag(tag);
    return node;
}

// Keeps node trees alive for the whole test body and lets go of them afterwards, so raw Node
// pointers may be compared at any point in a test.
class UtilsNodes : public ::testing::Test
{
protected:
    void TearDown() override { PoolManager::getInstance()->getCurrentPool()->clear(); }
};

TEST_F(UtilsNodes, FindChildPrefersADirectChildThenSearchesDepthFirst)
{
    // root
    //   a (tag 1)
    //     target (tag 7, deep)  inner (tag 3)
    //                             deepest (tag 9)
    //   target (tag 7, direct)
    Node* root = makeNode("root");
    Node* a = makeNode("a", 1);
    Node* deepTarget = makeNode("target", 7);
    Node* inner = makeNode("inner", 3);
    Node* deepest = makeNode("deepest", 9);
    Node* directTarget = makeNode("target", 7);
    // The order of addition matters: a, with the deep target below it, comes before the direct
    // target. A plain depth-first walk would meet the deep one first, so the test can tell whether
    // direct children are really tried before descending.
    root->addChild(a);
    a->addChild(deepTarget);
    a->addChild(inner);
    inner->addChild(deepest);
    root->addChild(directTarget);

    // The lookups run while this table is being initialised; the loop only compares their results.
    // Names and tags go through separate overloads, hence the paired cases.
    const struct
    {
        const char* what;
        Node* found;
        Node* expected;
    } cases[] = {
        {"direct child by name over an earlier deeper one", utils::findChild(root, "target"), directTarget},
        {"direct child by tag over an earlier deeper one", utils::findChild(root, 7), directTarget},
        {"deep by name", utils::findChild(root, "deepest"), deepest},
        {"deep by tag", utils::findChild(root, 9), deepest},
        {"searched below the root only", utils::findChild(a, "target"), deepTarget},
        {"missing name", utils::findChild(root, "nothing"), nullptr},
        {"missing tag", utils::findChild(root, 42), nullptr},
        {"empty name", utils::findChild(root, std::string()), nullptr},
        // Every untagged node carries -1, yet -1 finds nothing.
        {"tag -1", utils::findChild(root, Node::INVALID_TAG), nullptr},
        {"null root by name", utils::findChild(nullptr, "a"), nullptr},
        {"null root by tag", utils::findChild(nullptr, 1), nullptr},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.found, c.expected) << c.what;
}

// The nested item sits under "other", between the two direct items. For "//item" the result is
// first, second, nested, so matches among the direct children precede deeper ones; a simple
// pre-order walk would give first, nested, second. Without the "//" prefix the search stays at the
// level the path names.
TEST_F(UtilsNodes, FindChildrenCollectsEveryMatchInEnumerationOrder)
{
    Node* root = makeNode("root");
    Node* first = makeNode("item");
    Node* other = makeNode("other");
    Node* nested = makeNode("item");
    Node* second = makeNode("item");
    root->addChild(first);
    root->addChild(other);
    other->addChild(nested);
    root->addChild(second);

    const struct
    {
        const char* pattern;
        std::vector<Node*> expected;
    } cases[] = {
        {"item", {first, second}},
        {"//item", {first, second, nested}},
        {"other/item", {nested}},
        {"nothing", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(utils::findChildren(*root, c.pattern), c.expected) << c.pattern;
}

// The position acts as the lower-left corner in the expectations below: under a root at (100, 50)
// scaled by 2, a box at (5, 5) starts at 100 + 2 * 5 = 110 and 50 + 2 * 5 = 60.
Node* boxNode(float x, float y, float width, float height)
{
    Node* node = Node::create();
    node->setPosition(x, y);
    node->setContentSize(Size(width, height));
    return node;
}

// Compares field by field with floating-point tolerance, since the rectangles come out of
// transform arithmetic; the label tells which case failed.
void expectRect(const Rect& actual, const Rect& expected, const char* what)
{
    EXPECT_FLOAT_EQ(actual.origin.x, expected.origin.x) << what;
    EXPECT_FLOAT_EQ(actual.origin.y, expected.origin.y) << what;
    EXPECT_FLOAT_EQ(actual.size.width, expected.size.width) << what;
    EXPECT_FLOAT_EQ(actual.size.height, expected.size.height) << what;
}

TEST_F(UtilsNodes, CascadeBoxMergesVisibleWorldBoxesAndSkipsEmptyOnes)
{
    // A sizeless root at (100, 50) scaled by 2: children's boxes are in world coordinates.
    Node* root = boxNode(100.0f, 50.0f, 0.0f, 0.0f);
    root->setScale(2.0f);
    root->addChild(boxNode(5.0f, 5.0f, 10.0f, 10.0f));       // world (110, 60) 20 x 20
    Node* hidden = boxNode(-500.0f, -500.0f, 10.0f, 10.0f);
    hidden->setVisible(false);
    hidden->addChild(boxNode(0.0f, 0.0f, 5.0f, 5.0f));      // skipped with its parent
    root->addChild(hidden);
    // A sizeless child far away must not drag the box to its origin.
    root->addChild(boxNode(-300.0f, -300.0f, 0.0f, 0.0f));
    root->addChild(boxNode(-300.0f, 0.0f, 10.0f, 0.0f));     // zero height
    Node* holder = boxNode(40.0f, 0.0f, 0.0f, 0.0f);         // sizeless, but its child counts
    holder->addChild(boxNode(2.0f, 3.0f, 4.0f, 1.0f));       // world (184, 56) 8 x 2
    root->addChild(holder);

    // Union of (110, 60)-(130, 80) and (184, 56)-(192, 58): x runs from 110 to 192 and y from 56
    // to 80, giving 82 x 24. Merging either empty child would pull the left edge to 100 - 2 * 300
    // = -500.
    expectRect(utils::getCascadeBoundingBox(root), Rect(110.0f, 56.0f, 82.0f, 24.0f), "sizeless root");

    // With a size of its own the root joins the union as (100, 50)-(102, 250), so x now runs from
    // 100 to 192 and y from 50 to 250.
    root->setContentSize(Size(1.0f, 100.0f));                // world (100, 50) 2 x 200
    expectRect(utils::getCascadeBoundingBox(root), Rect(100.0f, 50.0f, 92.0f, 200.0f), "root with a size");

    // Only children are tested for visibility: asked directly, the hidden node gives its own box.
    expectRect(utils::getCascadeBoundingBox(hidden), Rect(-900.0f, -950.0f, 20.0f, 20.0f), "hidden node asked directly");
    expectRect(utils::getCascadeBoundingBox(boxNode(0.0f, 0.0f, 0.0f, 0.0f)), Rect(), "nothing at all");
    expectRect(utils::getCascadeBoundingBox(nullptr), Rect(), "null");
}

// ---- Sprites from base64 text

// Base64 text of a 2 x 2 RGBA PNG: red, green on the top row, blue, white below.
std::string tinyPngBase64()
{
    const std::vector<unsigned char> file = test::encodePng(
        2, 2, test::PngColour::Rgba, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255});

    // base64Encode hands over a buffer that the caller must return through MemoryPool::free, so
    // the text is copied out first.
    char* text = nullptr;
    const uint32_t length = base64Encode(file.data(), static_cast<uint32_t>(file.size()), &text);
    std::string result(text, length);
    MemoryPool::free(text);
    return result;
}

// The texture's pixels, read back through a frame buffer, first row first as uploaded.
std::vector<std::array<int, 4>> texturePixels(const Texture2D& texture)
{
    GLuint frameBuffer = 0;
    glGenFramebuffers(1, &frameBuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, frameBuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture.getName(), 0);
    const int width = texture.getPixelsWide();
    const int height = texture.getPixelsHigh();
    std::vector<unsigned char> bytes(static_cast<size_t>(width * height * 4));
    // Alignment 1 rules out row padding, so the rows fill the width * height * 4 buffer exactly.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &frameBuffer);
    std::vector<std::array<int, 4>> pixels;
    for (size_t i = 0; i < bytes.size(); i += 4)
        pixels.push_back({bytes[i], bytes[i + 1], bytes[i + 2], bytes[i + 3]});
    return pixels;
}

// The query applies to the bound texture, so this binds it first and leaves it bound.
GLint minFilterOf(const Texture2D& texture)
{
    GLint filter = 0;
    glBindTexture(GL_TEXTURE_2D, texture.getName());
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
    return filter;
}

// Gives each test its own GL context and a known pixel format. The context is a member, so it
// outlives TearDown, and textures released there still have a context to be deleted in.
class UtilsBase64Sprite : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GX_REQUIRE_GL(m_gl.isValid());
        m_savedFormat = Texture2D::getDefaultAlphaPixelFormat();
        // Pins the format so that the pixels read back can be compared exactly, whatever default
        // was set before.
        Texture2D::setDefaultAlphaPixelFormat(Texture2D::PixelFormat::RGBA8888);
        m_cache = Director::getInstance()->getTextureCache();
    }
    void TearDown() override
    {
        // TearDown runs even when SetUp stopped early; m_cache is then still null and no format
        // was saved.
        if (!m_gl.isValid())
            return;
        PoolManager::getInstance()->getCurrentPool()->clear();
        // A key left in the cache would satisfy the next cached request without any decoding, so
        // both are removed, including the one expected never to be filled.
        for (const char* key : {kKey, kOtherKey})
            m_cache->removeTextureForKey(key);
        Texture2D::setDefaultAlphaPixelFormat(m_savedFormat);
    }

    static constexpr const char* kKey = "utils-test/base64-sprite";
    static constexpr const char* kOtherKey = "utils-test/never-cached";
    // Must match the bytes encoded in tinyPngBase64, top row first.
    const std::vector<std::array<int, 4>> kImagePixels{
        {255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};

    test::HeadlessGL m_gl{4, 4};
    TextureCache* m_cache = nullptr;
    Texture2D::PixelFormat m_savedFormat = Texture2D::PixelFormat::AUTO;
};

TEST_F(UtilsBase64Sprite, UncachedSpriteShowsTheDecodedImageWithNearestFiltering)
{
    const std::string text = tinyPngBase64();
    Sprite* sprite = utils::createSpriteFromBase64(text.c_str());
    ASSERT_NE(sprite, nullptr);
    Texture2D* texture = sprite->getTexture();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->getPixelsWide(), 2);
    EXPECT_EQ(texture->getPixelsHigh(), 2);
    EXPECT_EQ(texture->getReferenceCount(), 1u) << "only the sprite keeps the texture";
    EXPECT_EQ(texturePixels(*texture), kImagePixels);
    EXPECT_EQ(minFilterOf(*texture), GL_NEAREST);

    // The first sprite is still alive in the pool and holds its texture, so a different pointer
    // does mean a second texture and not a reused address.
    Sprite* again = utils::createSpriteFromBase64(text.c_str());
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again->getTexture(), texture) << "each uncached sprite decodes its own texture";
}

TEST_F(UtilsBase64Sprite, CachedSpriteDecodesOnceUnderItsKey)
{
    const std::string text = tinyPngBase64();
    Sprite* sprite = utils::createSpriteFromBase64Cached(text.c_str(), kKey);
    ASSERT_NE(sprite, nullptr);
    Texture2D* cached = m_cache->getTextureForKey(kKey);
    ASSERT_NE(cached, nullptr);
    EXPECT_EQ(sprite->getTexture(), cached);
    EXPECT_EQ(texturePixels(*cached), kImagePixels);
    EXPECT_EQ(minFilterOf(*cached), GL_LINEAR) << "the cache's own filtering is kept";

    // A cached key is served without looking at the text at all.
    Sprite* again = utils::createSpriteFromBase64Cached("not an image", kKey);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->getTexture(), cached);
}

TEST_F(UtilsBase64Sprite, TextThatIsNotAnImageGivesNoSprite)
{
    const std::string png = tinyPngBase64();
    const std::string cases[] = {
        "",
        "bm90IGFuIGltYWdl",        // "not an image"
        png.substr(0, png.size() / 2), // a cut PNG
        "QQ=",                     // a decoding error
    };
    for (const std::string& text : cases) {
        EXPECT_EQ(utils::createSpriteFromBase64(text.c_str()), nullptr) << text;
        // The key is checked after every case because an entry cached by one bad text would be
        // served to the next, hiding how that text itself is handled.
        EXPECT_EQ(utils::createSpriteFromBase64Cached(text.c_str(), kOtherKey), nullptr) << text;
        EXPECT_EQ(m_cache->getTextureForKey(kOtherKey), nullptr) << "nothing cached for " << text;
    }
    EXPECT_EQ(utils::createSpriteFromBase64(nullptr), nullptr);
}

} // namespace
} // namespace gx
