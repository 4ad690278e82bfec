// GUIReader: version numbers of UI files and the directory that prefixes resource names.
#include "gx/editor-support/studio/gui_reader.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using studio::GUIReader;

TEST(GUIReader, VersionTextsBecomeWeightedNumbers)
{
    struct Row
    {
        const char* text;
        int want;
    };
    const Row rows[] = {
        {"0.2.5.0", 250},  // the first version read by readers found by name
        {"0.2.4.9", 249},  // the older property reader
        {"1.6.0.0", 1600},
        {"1.0", 0},        // shorter than 7 characters
        {"", 0},
        {nullptr, 0},
        {"1.2.3.45", 1275},
        {"abcdefg", 0},
        {"1.6.0.0.9", 1600},
        {"99999999999.0.0.0", std::numeric_limits<int>::max()},
        {"-99999999999.0.0.0", std::numeric_limits<int>::min()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text ? row.text : "(null)");
        EXPECT_EQ(row.want, GUIReader::getVersionInteger(row.text));
    }
}

TEST(GUIReader, TheFilePathIsTheDirectoryWithItsSlash)
{
    EXPECT_EQ("ui/", GUIReader::directoryOf("ui/main.json"));
    EXPECT_EQ("a/b/", GUIReader::directoryOf("a/b/c.csb"));
    EXPECT_EQ("", GUIReader::directoryOf("main.json"));
    EXPECT_EQ("", GUIReader::directoryOf(""));
}

} // namespace
