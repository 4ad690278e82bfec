// BinLocalizationManager: language files written with the generated builder, what a lookup gives after good, failed
// and corrupted loads, and keys that come back unchanged.
#include "gx/studio/loader/localization_manager.h"

#include "gx/studio/loader/scene_file_generated.h"
#include "tests/files/file_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using studio::BinLocalizationManager;

/** A language file of the entries (key, text) in order. */
std::string languageFile(const std::vector<std::pair<std::string, std::string>>& entries)
{
    flatbuffers::FlatBufferBuilder builder;
    std::vector<flatbuffers::Offset<studio::schema::LanguageItem>> items;
    for (const auto& [key, text] : entries)
        items.push_back(studio::schema::CreateLanguageItemDirect(builder, key.c_str(), text.c_str()));
    builder.Finish(studio::schema::CreateLanguageSetDirect(builder, &items));
    return std::string(reinterpret_cast<const char*>(builder.GetBufferPointer()), builder.GetSize());
}

class LocalizationTest : public ::testing::Test
{
protected:
    bool load(const std::string& name) { return m_manager.initLanguageData(m_dir.at(name)); }
    std::string text(const std::string& key) { return m_manager.getLocalizationString(key); }

    gx::test::TempDir m_dir;
    BinLocalizationManager m_manager;
};

TEST_F(LocalizationTest, EntriesMapKeysToTextsAndUnknownKeysShowThemselves)
{
    EXPECT_EQ("greeting", text("greeting")) << "before any load";
    m_dir.write("en.bin", languageFile({{"greeting", "a"}, {"", "lost"}, {"greeting", "b"}, {"blank", ""},
                                        {"lines", "one\ntwo"}}));
    ASSERT_TRUE(load("en.bin"));
    const struct
    {
        const char* key;
        const char* text;
    } rows[] = {
        {"greeting", "b"}, // the last of two entries wins
        {"blank", ""},     // an empty text is a text
        {"lines", "one\ntwo"},
        {"", ""}, // the entry with an empty key was skipped
        {"unknown", "unknown"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(row.text, text(row.key)) << row.key;

    // A second file drops every entry of the first.
    m_dir.write("fr.bin", languageFile({{"bye", "salut"}}));
    ASSERT_TRUE(load("fr.bin"));
    EXPECT_EQ("salut", text("bye"));
    EXPECT_EQ("greeting", text("greeting"));
}

TEST_F(LocalizationTest, FailedLoadsEmptyTheTable)
{
    const std::string good = languageFile({{"greeting", "hello"}});
    std::string corrupt = good;
    corrupt[0] = '\x7f'; // the root offset leads outside the buffer
    m_dir.write("good.bin", good);
    m_dir.write("corrupt.bin", corrupt);
    m_dir.write("truncated.bin", good.substr(0, good.size() / 2));
    m_dir.write("none.bin", languageFile({}));
    m_dir.write("empty.bin", "");
    for (const char* name : {"corrupt.bin", "truncated.bin", "none.bin", "empty.bin", "absent.bin"}) {
        ASSERT_TRUE(load("good.bin"));
        ASSERT_EQ("hello", text("greeting"));
        EXPECT_FALSE(load(name)) << name;
        EXPECT_EQ("greeting", text("greeting")) << name;
    }
}

TEST(Localization, TheReadersAskTheSharedBinaryManager)
{
    EXPECT_EQ(BinLocalizationManager::getInstance(), studio::getCurrentLocalizationManager());
    EXPECT_EQ(studio::getCurrentLocalizationManager(), studio::getCurrentLocalizationManager());
}

} // namespace
