// FontAtlasCache: atlases shared by key, given back by reference count, purged with their labels told, and the
// memory reports the texture cache forwards.
#include "gx/scene/font_atlas_cache.h"

#include "gx/events/event_custom.h"
#include "gx/events/event_dispatcher.h"
#include "gx/events/event_listener_custom.h"
#include "gx/files/file_utils.h"
#include "gx/renderer/texture_cache.h"
#include "gx/base/autorelease_pool.h"
#include "gx/base/turn.h"
#include "gx/base/value.h"
#include "gx/scene/font_atlas.h"
#include "gx/scene/label.h"
#include "gx/scene/ttf_config.h"
#include "tests/scene/font_test_support.h"

namespace gx {
namespace {

using test::square;
using test::squareFont;

class FontAtlasCacheTest : public test::FontTest
{
protected:
    void SetUp() override
    {
        test::FontTest::SetUp();
        m_searchPaths = FileUtils::getInstance()->getSearchPaths();
        FileUtils::getInstance()->addSearchPath(m_dir.path(), true);
        m_dir.makeDirectory("fonts");
        m_font = write(squareFont({square('A', 20), square('B', 20)}), "fonts/square.ttf");
    }
    void TearDown() override
    {
        FileUtils::getInstance()->setSearchPaths(m_searchPaths);
        FileUtils::getInstance()->setFilenameLookupDictionary(ValueMap());
    }

    std::vector<std::string> m_searchPaths;
    std::string m_font;
};

TEST_F(FontAtlasCacheTest, SharesAtlasesByKey)
{
    ValueMap lookup;
    lookup["alias.ttf"] = Value("fonts/square.ttf");
    FileUtils::getInstance()->setFilenameLookupDictionary(lookup);

    struct Row
    {
        const char* why;
        TTFConfig first;
        TTFConfig second;
        bool shared;
    };
    auto config = [](const char* path, float size, bool distanceField, int outline) {
        TTFConfig c(path, size, GlyphCollection::DYNAMIC, nullptr, distanceField, outline);
        // The record would switch the field off itself; the cache must do the same for records set by hand.
        c.distanceFieldEnabled = distanceField;
        return c;
    };
    const Row rows[] = {
        {"same file, size, outline", config("fonts/square.ttf", 20, false, 0), config("fonts/square.ttf", 20, false, 0),
         true},
        {"distance field against plain", config("fonts/square.ttf", 20, true, 0),
         config("fonts/square.ttf", 20, false, 0), false},
        {"an outline switches the distance field off", config("fonts/square.ttf", 20, true, 1),
         config("fonts/square.ttf", 20, false, 1), true},
        {"outline sizes differ", config("fonts/square.ttf", 20, false, 1), config("fonts/square.ttf", 20, false, 2),
         false},
        {"sizes equal to two decimals", config("fonts/square.ttf", 20, false, 0),
         config("fonts/square.ttf", 20.001f, false, 0), true},
        {"sizes differ", config("fonts/square.ttf", 20, false, 0), config("fonts/square.ttf", 21, false, 0), false},
        {"a leading ./", config("./fonts/square.ttf", 20, false, 0), config("fonts/square.ttf", 20, false, 0), true},
        {"a lookup-dictionary alias", config("alias.ttf", 20, false, 0), config("fonts/square.ttf", 20, false, 0),
         true},
    };
    for (const Row& row : rows) {
        FontAtlas* first = FontAtlasCache::getFontAtlasTTF(row.first);
        FontAtlas* second = FontAtlasCache::getFontAtlasTTF(row.second);
        ASSERT_TRUE(first && second) << row.why;
        EXPECT_EQ(row.shared, first == second) << row.why;
        FontAtlasCache::purgeCachedData();
    }

    FontAtlas* distanceField = FontAtlasCache::getFontAtlasTTF(config("fonts/square.ttf", 20, true, 0));
    EXPECT_TRUE(static_cast<FontFreeType*>(distanceField->getFont())->isDistanceFieldEnabled());
    EXPECT_EQ(0u, FontAtlasCache::dumpDebugInfo().find("df 20.00 0 fonts/square.ttf textures=0"));
}

TEST_F(FontAtlasCacheTest, UnusableFontsAreNotCached)
{
    EXPECT_EQ(nullptr, FontAtlasCache::getFontAtlasTTF(TTFConfig("fonts/later.ttf", 20)));
    EXPECT_EQ(nullptr, FontAtlasCache::getFontAtlasTTF(TTFConfig("fonts/square.ttf", -5)));
    EXPECT_EQ(0u, FontAtlasCache::dumpDebugInfo().find("FontAtlasCache dumpDebugInfo: 0 fonts"));
    write(squareFont({square('A', 20)}), "fonts/later.ttf");
    EXPECT_NE(nullptr, FontAtlasCache::getFontAtlasTTF(TTFConfig("fonts/later.ttf", 20)));
}

TEST_F(FontAtlasCacheTest, ReleaseDropsTheKeyOnlyWithTheLastHolder)
{
    const TTFConfig config("fonts/square.ttf", 20);
    FontAtlas* atlas = FontAtlasCache::getFontAtlasTTF(config);
    ASSERT_NE(nullptr, atlas);
    atlas->retain();

    // Held by a label and the cache: only released, the key stays.
    EXPECT_TRUE(FontAtlasCache::releaseFontAtlas(atlas));
    EXPECT_EQ(1u, atlas->getReferenceCount());
    EXPECT_EQ(atlas, FontAtlasCache::getFontAtlasTTF(config));
    // Held by the cache alone: the key goes with the atlas.
    EXPECT_TRUE(FontAtlasCache::releaseFontAtlas(atlas));
    EXPECT_EQ(0u, FontAtlasCache::dumpDebugInfo().find("FontAtlasCache dumpDebugInfo: 0 fonts"));

    EXPECT_FALSE(FontAtlasCache::releaseFontAtlas(nullptr));
    FontFreeType* font = FontFreeType::create(m_font, 20, GlyphCollection::DYNAMIC, nullptr);
    FontAtlas* stranger = font->createFontAtlas();
    EXPECT_FALSE(FontAtlasCache::releaseFontAtlas(stranger));
    EXPECT_EQ(1u, stranger->getReferenceCount());
    stranger->release();
}

TEST_F(FontAtlasCacheTest, PurgeFreesUnheldAtlasesAndResetsHeldOnes)
{
    FontAtlas* held = FontAtlasCache::getFontAtlasTTF(TTFConfig("fonts/square.ttf", 20, GlyphCollection::BASIC));
    FontAtlas* unheld = FontAtlasCache::getFontAtlasTTF(TTFConfig("fonts/square.ttf", 30, GlyphCollection::BASIC));
    ASSERT_TRUE(held && unheld);
    held->retain();
    Texture2D* unheldPage = unheld->getTexture(0);
    unheldPage->retain();

    std::vector<void*> purged;
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    EventListener* listener = dispatcher->addCustomEventListener(
        FontAtlas::kCmdPurgeFontAtlas, [&](EventCustom* event) { purged.push_back(event->getUserData()); });
    FontAtlasCache::purgeCachedData();
    dispatcher->removeEventListener(listener);

    EXPECT_EQ(std::vector<void*>{held}, purged);
    EXPECT_EQ(1u, held->getReferenceCount());
    EXPECT_TRUE(held->getLetterDefinitions().empty());
    EXPECT_EQ(1u, unheldPage->getReferenceCount()) << "the unheld atlas let its page go";
    EXPECT_EQ(0u, FontAtlasCache::dumpDebugInfo().find("FontAtlasCache dumpDebugInfo: 0 fonts"));
    unheldPage->release();
    held->release();
}

// A purge asked in the turn that let a label go found its atlas still held: the label, still alive until the turn's
// end, took the purge's reset and made a fresh atlas, which the cache kept after the label was gone. Once the turn's
// releases are destroyed, the atlases only the cache holds go too; a label that lives keeps its fresh one.
TEST_F(FontAtlasCacheTest, Issue173_APurgeInTheTurnThatLetALabelGoKeepsNoAtlasForIt)
{
    Label* gone = Label::createWithTTF(TTFConfig("fonts/square.ttf", 20), "AB");
    Label* kept = Label::createWithTTF(TTFConfig("fonts/square.ttf", 30), "AB");
    ASSERT_TRUE(gone && kept);
    gone->retain();
    kept->retain();
    PoolManager::getInstance()->getCurrentPool()->clear();
    {
        const Turn turn;
        gone->release();
        FontAtlasCache::purgeCachedData();
    }
    EXPECT_NE(std::string::npos, FontAtlasCache::dumpDebugInfo().find("FontAtlasCache dumpDebugInfo: 1 fonts"))
        << FontAtlasCache::dumpDebugInfo();
    EXPECT_EQ(FontAtlasCache::getFontAtlasTTF(TTFConfig("fonts/square.ttf", 30)), kept->getFontAtlas());
    kept->release();
}

// The purge's repeat at the turn's end dropped every atlas only the cache held, also those asked for after the purge
// in the same turn (a level's preload): the next labels made them again. Of the atlases only the cache holds, the
// repeat drops those the purge's events made and nothing asked for since.
TEST_F(FontAtlasCacheTest, Issue178_AtlasesAskedForAfterThePurgeInItsTurnStay)
{
    Label* gone = Label::createWithTTF(TTFConfig("fonts/square.ttf", 20), "AB");
    ASSERT_NE(nullptr, gone);
    gone->retain();
    PoolManager::getInstance()->getCurrentPool()->clear();
    FontAtlas* preloaded = nullptr;
    FontAtlas* again = nullptr;
    {
        const Turn turn;
        gone->release();
        FontAtlasCache::purgeCachedData();
        preloaded = FontAtlasCache::getFontAtlasTTF(TTFConfig("fonts/square.ttf", 40));
        again = FontAtlasCache::getFontAtlasTTF(TTFConfig("fonts/square.ttf", 20));
        ASSERT_TRUE(preloaded && again);
        EXPECT_EQ(again, gone->getFontAtlas()) << "the fresh atlas the label made on the purge's event";
    }
    EXPECT_NE(std::string::npos, FontAtlasCache::dumpDebugInfo().find("FontAtlasCache dumpDebugInfo: 2 fonts"))
        << FontAtlasCache::dumpDebugInfo();
    EXPECT_EQ(FontAtlasCache::getFontAtlasTTF(TTFConfig("fonts/square.ttf", 40)), preloaded);
    EXPECT_EQ(FontAtlasCache::getFontAtlasTTF(TTFConfig("fonts/square.ttf", 20)), again);
    FontAtlasCache::purgeCachedData();
}

TEST_F(FontAtlasCacheTest, ReportsPagesLettersAndMegabytes)
{
    EXPECT_EQ("FontAtlasCache dumpDebugInfo: 0 fonts 0 textures 0 letters, for 0 KB (0.00 MB)\n",
              FontAtlasCache::dumpDebugInfo());
    EXPECT_EQ(0.0f, FontAtlasCache::getStatistics());

    FontAtlas* atlas = FontAtlasCache::getFontAtlasTTF(TTFConfig("fonts/square.ttf", 20, GlyphCollection::BASIC));
    ASSERT_NE(nullptr, atlas);
    const std::string key = "20.00 0 fonts/square.ttf";
    const std::string expected = key + "[0] rc=1 id=" + std::to_string(atlas->getTexture(0)->getName()) +
                                 " 512 x 512 @ 8 bpp => 256 KB\n" + key + " textures=1 letters=95 => 256 KB\n" +
                                 "FontAtlasCache dumpDebugInfo: 1 fonts 1 textures 95 letters, for 256 KB (0.25 MB)\n";
    EXPECT_EQ(expected, FontAtlasCache::dumpDebugInfo());
    EXPECT_EQ(0.25f, FontAtlasCache::getStatistics());

    TextureCache textures;
    EXPECT_EQ(expected, textures.getCachedFontTextureInfo());
    EXPECT_EQ(0.25f, textures.getCachedFontTextureMemSize());
}

} // namespace
} // namespace gx
