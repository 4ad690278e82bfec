#include "gx/base/scheduler.h"

#include "gx/files/file_utils.h"
#include "gx/files/linux/file_utils_linux.h"
#include "tests/files/file_test_support.h"
#include "tests/support/base/game_folder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace gx {
namespace {

std::string channelPlist(const std::string& versionElement)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
           "\t<key>version</key>\n\t" +
           versionElement + "\n</dict>\n</plist>\n";
}

// The time scale changes only for a channel file whose "version" reads above 2; the file is read on every call.
TEST(SchedulerSpeedUp, FollowsTheChannelVersion)
{
    test::TempDir root;
    test::openGameFolder(root.path());

    const struct
    {
        const char* name;
        std::string file; // empty: no channel file
        float expected;
    } cases[] = {
        {"no file", "", 1.0f},
        {"version 2", channelPlist("<integer>2</integer>"), 1.0f},
        {"version 3", channelPlist("<integer>3</integer>"), 2.0f},
        {"version 3 as text", channelPlist("<string>3</string>"), 2.0f},
        {"version 2.9 truncates", channelPlist("<real>2.9</real>"), 1.0f},
        {"version true reads as 1", channelPlist("<true/>"), 1.0f},
        {"no version entry",
         "<?xml version=\"1.0\"?>\n<plist version=\"1.0\"><dict><key>channel</key><integer>9</integer></dict></plist>",
         1.0f},
        {"not a property list", "garbage", 1.0f},
    };
    for (const auto& c : cases) {
        if (c.file.empty())
            std::remove(root.at("res/channel.plist").c_str());
        else
            root.write("res/channel.plist", c.file);
        // Cached full paths would hide a file that appears later.
        FileUtils::getInstance()->purgeCachedEntries();

        Scheduler scheduler;
        scheduler.setSpeedUp(2.0f);
        EXPECT_EQ(c.expected, scheduler.getTimeScale()) << c.name;
    }

    test::closeGameFolder();
}

} // namespace
} // namespace gx
