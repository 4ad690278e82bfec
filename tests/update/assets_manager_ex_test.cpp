#include "gx/update/assets_manager_ex.h"

#include "gx/files/updater_codecs.h"
#include "gx/runtime/base/scheduler.h"
#include "gx/runtime/base/utils.h"
#include "gx/runtime/director.h"
#include "gx/update/difflist.h"
#include "tests/support/patch_fixture.h"
#include "tests/update/updater_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gx::extension {
namespace {

using test::forgetInstalledVersion;
using test::plistWith;
using test::UpdaterTest;

// The folder name of patch 0.
std::string firstPatchFolderName()
{
    return patchFolderNames(0).at(0);
}

TEST_F(UpdaterTest, VersionInfoComesFromTheStoreFilledFromTheBundlePlist)
{
    const struct
    {
        const char* what;
        std::string plist;
        UpdaterVersionInfo expected;
        const char* storedAppVersion;
        const char* storedPatch;
    } cases[] = {
        {"no file", "", {}, nullptr, nullptr},
        {"every entry",
         plistWith("<key>app_version</key><string>1.0.5</string><key>patch</key><string>3</string>"
                      "<key>versionUrl</key><string>https://v.example</string>"
                      "<key>reportUrl</key><string>https://r.example</string>"
                      "<key>forShenhe</key><true/><key>forOBB</key><string>1</string>"),
         {"1.0.5", 3, "https://v.example", "https://r.example", true, true}, nullptr, nullptr},
        {"switches written as texts",
         plistWith("<key>patch</key><integer>7</integer><key>forShenhe</key><string>0</string>"
                      "<key>forOBB</key><string>false</string>"),
         {"", 7, "", "", false, false}, nullptr, nullptr},
        {"an installed patch wins",
         plistWith("<key>app_version</key><string>1.0.5</string><key>patch</key><string>3</string>"),
         {"1.0.7", 5, "", "", false, false}, "1.0.7", "5"},
        {"a stored patch 0 is filled again",
         plistWith("<key>app_version</key><string>1.0.5</string><key>patch</key><string>3</string>"),
         {"1.0.5", 3, "", "", false, false}, nullptr, "0"},
    };
    for (const auto& c : cases) {
        forgetInstalledVersion();
        UserDefault* stored = UserDefault::getInstance();
        if (c.storedAppVersion)
            stored->setStringForKey(hashedKey(UpdaterConfig::kStoredAppVersion).c_str(), c.storedAppVersion);
        if (c.storedPatch)
            stored->setStringForKey(hashedKey(UpdaterConfig::kStoredPatch).c_str(), c.storedPatch);
        if (c.plist.empty())
            ::unlink(m_root.at("res/version.plist").c_str());
        else
            m_root.write("res/version.plist", c.plist);
        FileUtils::getInstance()->purgeCachedEntries();
        const UpdaterVersionInfo info = readVersionInfo();
        EXPECT_EQ(info.appVersion, c.expected.appVersion) << c.what;
        EXPECT_EQ(info.patch, c.expected.patch) << c.what;
        EXPECT_EQ(info.versionUrl, c.expected.versionUrl) << c.what;
        EXPECT_EQ(info.reportUrl, c.expected.reportUrl) << c.what;
        EXPECT_EQ(info.forShenhe, c.expected.forShenhe) << c.what;
        EXPECT_EQ(info.forOBB, c.expected.forOBB) << c.what;
        // Read again, the stored values answer.
        EXPECT_EQ(readVersionInfo().patch, c.expected.patch) << c.what;
    }
    EXPECT_EQ(hashedKey("korvel_app1"), utils::getMD5Hex("korvel_app1", 11));
    EXPECT_EQ(versionPrefix("1.2.3"), "1.2");
    EXPECT_EQ(versionPrefix("2.10"), "2");
    EXPECT_EQ(versionPrefix("abc"), "abc");
}

TEST_F(UpdaterTest, ANewBuildDropsThePatchesOfTheOldOne)
{
    m_root.write("res/version.plist",
                 plistWith("<key>app_version</key><string>1.1.0</string><key>patch</key><string>2</string>"));
    m_writable.write("patch/" + firstPatchFolderName() + "/_rvd", "reply of the old build");
    UserDefault* stored = UserDefault::getInstance();
    stored->setStringForKey(hashedKey(UpdaterConfig::kStoredAppVersion).c_str(), "1.0.9");
    stored->setStringForKey(hashedKey(UpdaterConfig::kStoredPatch).c_str(), "6");

    AssetsManagerEx* updater = AssetsManagerEx::create(nullptr, m_writable.at("patch/"));
    ASSERT_NE(updater, nullptr);
    EXPECT_FALSE(FileUtils::getInstance()->isFileExist(m_writable.at("patch/" + firstPatchFolderName() + "/_rvd")));
    const UpdaterVersionInfo info = readVersionInfo();
    EXPECT_EQ(info.appVersion, "1.1.0");
    EXPECT_EQ(info.patch, 2);
    EXPECT_EQ(updater->getPatchMinVersion(), 2);
    EXPECT_EQ(updater->getPatchVersion(), 2);
}

TEST_F(UpdaterTest, CreateMakesTheInstanceAndItsFolders)
{
    EXPECT_EQ(AssetsManagerEx::getInstance(), nullptr);
    AssetsManagerEx* updater = AssetsManagerEx::create(nullptr, m_writable.at("patch"));
    ASSERT_NE(updater, nullptr);
    EXPECT_EQ(AssetsManagerEx::getInstance(), updater);
    EXPECT_EQ(updater->getStoragePath(), m_writable.at("patch/"));
    EXPECT_TRUE(FileUtils::getInstance()->isDirectoryExist(m_writable.at("patch/")));
    EXPECT_TRUE(FileUtils::getInstance()->isDirectoryExist(m_writable.at("patch/_temp/")));
    EXPECT_EQ(updater->getState(), static_cast<int32_t>(AssetsManagerEx::State::NOT_QUERIED));

    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(AssetsManagerEx::getInstance(), nullptr);
}

TEST_F(UpdaterTest, SuccessQueuesTheCompletionForTheNextUpdate)
{
    int completions = 0;
    AssetsManagerEx* updater = AssetsManagerEx::create([&completions] { ++completions; }, m_writable.at("patch/"));
    ASSERT_NE(updater, nullptr);
    updater->retain();
    Scheduler* scheduler = Director::getInstance()->getScheduler();

    updater->onLuaSuccess();
    EXPECT_EQ(completions, 0) << "never from inside the script's call";
    // Only the queued step keeps the updater alive now.
    updater->release();
    PoolManager::getInstance()->getCurrentPool()->clear();
    ASSERT_EQ(AssetsManagerEx::getInstance(), updater);
    EXPECT_EQ(updater->getState(), static_cast<int32_t>(AssetsManagerEx::State::NOT_QUERIED));

    scheduler->update(1.0f / 60.0f);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(AssetsManagerEx::getInstance(), nullptr) << "released once the step had run";
    scheduler->update(1.0f / 60.0f);
    EXPECT_EQ(completions, 1);
}

TEST_F(UpdaterTest, InstalledPatchFoldersGoInFrontOfTheSearchPaths)
{
    m_root.write("res/version.plist", plistWith("<key>patch</key><string>0</string>"));
    FileUtils* files = FileUtils::getInstance();
    const std::vector<std::string> before = files->getSearchPaths();

    AssetsManagerEx* updater = AssetsManagerEx::create(nullptr, m_writable.at("patch/"));
    ASSERT_NE(updater, nullptr);
    EXPECT_EQ(files->getSearchPaths(), before) << "nothing installed, nothing changes";

    const std::string folder = m_writable.at("patch/" + firstPatchFolderName() + "/");
    m_writable.write("patch/" + firstPatchFolderName() + "/_rvd", "reply");
    updater->setLocalSearchPath(true);
    std::vector<std::string> expected{folder};
    expected.insert(expected.end(), before.begin(), before.end());
    EXPECT_EQ(files->getSearchPaths(), expected);
}

TEST_F(UpdaterTest, ThePatchListReadsRepliesUnderTheUpdatersKey)
{
    m_writable.write("reply/_rvd", gx::test::PatchListBuilder().patch(4).file("a.lua", "x").reply());
    for (const std::string& key : {gx::test::kTestUpdaterKey, std::string()}) {
        auto* updater = new AssetsManagerEx(m_writable.at("patch/"), key);
        Difflist* list = updater->getRemoteManifest();
        ASSERT_NE(list, nullptr);
        list->parseFile(m_writable.at("reply/_rvd"));
        EXPECT_EQ(list->isLoaded(), !key.empty());
        EXPECT_EQ(list->getPatch(), key.empty() ? "" : "4");
        updater->release();
    }
}

} // namespace
} // namespace gx::extension
