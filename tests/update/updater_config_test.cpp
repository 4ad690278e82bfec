#include "gx/update/updater_config.h"

#include "tests/support/base/log_capture.h"
#include "tests/update/updater_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gx::update {
namespace {

using test::plistWith;
using test::UpdaterTest;

// Each file as "name|repo|md5|patch|offset|size".
std::vector<std::string> describe(const std::vector<UpdaterPatchFile>& files)
{
    std::vector<std::string> described;
    for (const UpdaterPatchFile& file : files) {
        described.push_back(file.name + "|" + file.repo + "|" + file.md5 + "|" + std::to_string(file.patch) + "|" +
                            std::to_string(file.offset) + "|" + std::to_string(file.size));
    }
    return described;
}

TEST_F(UpdaterTest, ChannelInfoComesFromTheBundlePlist)
{
    EXPECT_EQ(readChannelInfo().channel, "") << "no file: empty values";
    EXPECT_EQ(readChannelInfo().version, 0);

    m_root.write("res/channel.plist", plistWith("<key>channel</key><string>store</string><key>tag</key>"
                                                "<string>spring</string><key>version</key><integer>12</integer>"));
    FileUtils::getInstance()->purgeCachedEntries();
    const UpdaterChannelInfo info = readChannelInfo();
    EXPECT_EQ(info.channel, "store");
    EXPECT_EQ(info.tag, "spring");
    EXPECT_EQ(info.version, 12);
}

TEST(UpdaterConfig, PatchDescriptionsReadTheirMembersOrDefaults)
{
    const struct
    {
        const char* what;
        std::string text;
        bool parsed;
        UpdaterPatchInfo expected;
        std::vector<std::string> files;
    } cases[] = {
        {"empty object", "{}", true, {"", 0, "", false, {}}, {}},
        {"every member",
         R"({"patch":4,"patch_url":"http://p/","app_version":"1.2","update_close":true,"files":[
             {"name":"a.lua","repo":"r.repo","md5":"AB12","patch":4,"offset":20,"size":300},
             {"name":"b.lua"}, 5]})",
         true,
         {"1.2", 4, "http://p/", true, {}},
         {"a.lua|r.repo|ab12|4|20|300", "b.lua|||0|0|0"}},
        {"mistyped members read as absent",
         R"({"patch":"4","patch_url":3,"update_close":"true","files":{"name":"a"}})", true, {"", 0, "", false, {}},
         {}},
        {"not JSON", "patch=4", false, {"kept", 9, "kept", true, {}}, {"old|||0|0|0"}},
        {"truncated", R"({"patch":4,"files":[{"name":)", false, {"kept", 9, "kept", true, {}}, {"old|||0|0|0"}},
        {"not an object", "[1]", false, {"kept", 9, "kept", true, {}}, {"old|||0|0|0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        UpdaterPatchInfo info{"kept", 9, "kept", true, {UpdaterPatchFile{"old", "", "", 0, 0, 0}}};
        gx::test::LogCapture log;
        EXPECT_EQ(parsePatchInfo(c.text, info), c.parsed);
        EXPECT_EQ(info.appVersion, c.expected.appVersion);
        EXPECT_EQ(info.patch, c.expected.patch);
        EXPECT_EQ(info.patchUrl, c.expected.patchUrl);
        EXPECT_EQ(info.updateClose, c.expected.updateClose);
        EXPECT_EQ(describe(info.files), c.files);
        EXPECT_EQ(log.text().empty(), c.parsed);
    }
}

// Nesting is parsed without recursion and refused past its limit (logged), so no reply can exhaust the stack.
TEST(UpdaterConfig, DeepNestingIsRefusedWithALogLine)
{
    const struct
    {
        const char* what;
        std::string text;
        bool parsed;
    } cases[] = {
        {"300,000 open brackets", std::string(300000, '['), false},
        {"300,000 brackets in the files", R"({"patch":4,"files":)" + std::string(300000, '[') , false},
        {"files nested 64 deep", R"({"patch":4,"files":)" + std::string(63, '[') + std::string(63, ']') + "}",
         true},
        {"files nested 65 deep", R"({"patch":4,"files":)" + std::string(64, '[') + std::string(64, ']') + "}",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (bool fileList : {false, true}) {
            UpdaterPatchInfo info;
            gx::test::LogCapture log;
            EXPECT_EQ(c.parsed, fileList ? parsePatchFileList(c.text, info) : parsePatchInfo(c.text, info));
            EXPECT_EQ(!c.parsed, log.text().find("nests deeper than 64 levels") != std::string::npos)
                << log.text();
        }
    }
}

TEST(UpdaterConfig, FileListsAppendPlainEntriesThenThe64BitOnes)
{
    const struct
    {
        const char* what;
        std::string text;
        bool parsed;
        std::vector<std::string> files;
    } cases[] = {
        {"both lists",
         R"({"x64_files":[{"name":"a.lua","md5":"cc"}],"files":[{"name":"a.lua","md5":"aa"},{"name":"b.lua"}]})",
         true,
         {"old|||0|0|0", "a.lua||aa|0|0|0", "b.lua|||0|0|0", "x64/a.lua||cc|0|0|0"}},
        {"64-bit list not an array", R"({"files":[{"name":"a.lua"}],"x64_files":{"name":"b.lua"}})", true,
         {"old|||0|0|0", "a.lua|||0|0|0"}},
        {"nothing listed", "{}", true, {"old|||0|0|0"}},
        {"not JSON", "{\"files\":[", false, {"old|||0|0|0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        UpdaterPatchInfo info;
        info.files.push_back(UpdaterPatchFile{"old", "", "", 0, 0, 0});
        EXPECT_EQ(parsePatchFileList(c.text, info), c.parsed);
        EXPECT_EQ(describe(info.files), c.files);
    }
}

} // namespace
} // namespace gx::update
