// ArmatureDataManager and SpriteFrameCacheHelper: registrations per file and their removal, the sprite sheets an
// armature file brings, loading a file once, and sheets that are missing or broken.
#include "gx/studio/armature/armature_data_manager.h"

#include "gx/studio/armature/armature_records.h"
#include "gx/studio/armature/data_reader_helper.h"
#include "gx/studio/armature/sprite_frame_cache_helper.h"
#include "gx/base/autorelease_pool.h"
#include "gx/scene/sprite_frame.h"
#include "gx/scene/sprite_frame_cache.h"
#include "tests/studio/armature_fixture.h"
#include "tests/support/base/log_capture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace studio {
namespace {

// Loads, replaces and removes armature files through the data manager and checks after each step
// what is still held. That state is spread over four places: the manager's records and
// registrations, the sprite frame cache, the frames retained by SpriteFrameCacheHelper and the
// list of loaded files in DataReaderHelper. Each test starts with the hero files written to
// "anim/" and a manager from the fixture. The fixture destroys the manager and the frame cache at
// the end, because they are shared instances and would carry records into the next test.
class ArmatureDataManagerTest : public gx::test::ArmatureFixture
{
protected:
    // The folder needs its closing slash, because file names are appended to it directly.
    ArmatureDataManagerTest() : ArmatureFixture({"anim/"}) {}
};

TEST_F(ArmatureDataManagerTest, AddingAndRemovingAFileTakesEverythingItBrought)
{
    m_manager->addArmatureFileInfo("anim/hero.json");
    // The call with only the armature file turns automatic sheet loading on.
    EXPECT_TRUE(m_manager->isAutoLoadSpriteFile());
    ASSERT_NE(nullptr, m_manager->getArmatureData("hero"));
    EXPECT_NE(nullptr, m_manager->getArmatureData("sub"));
    EXPECT_NE(nullptr, m_manager->getAnimationData("hero"));
    EXPECT_NE(nullptr, m_manager->getTextureData("root"));
    EXPECT_NE(nullptr, m_manager->getTextureData("arm"));
    EXPECT_NE(nullptr, frame("arm.png")) << "the sheet the file lists is loaded";
    const FileRegistration& registration = m_manager->getFileRegistration("anim/hero.json");
    EXPECT_EQ((std::vector<std::string>{"hero", "sub"}), registration.armatureNames);
    EXPECT_EQ(std::vector<std::string>{"hero"}, registration.animationNames);
    EXPECT_EQ((std::vector<std::string>{"root", "arm"}), registration.textureNames);
    // The file lists the image "hero.png"; what is registered is the plist beside it, with the
    // folder in front.
    EXPECT_EQ(std::vector<std::string>{"anim/hero.plist"}, registration.plistFiles);

    // Loaded once: a second add reads nothing, so a record put in place of the file's stays.
    ArmatureData* mine = ArmatureData::create();
    // The stored "hero" now belongs to "other.json", while the registration of hero.json still
    // lists that name.
    m_manager->addArmatureData("hero", mine, "other.json");
    m_manager->addArmatureFileInfo("anim/hero.json");
    EXPECT_EQ(mine, m_manager->getArmatureData("hero"));

    // Removal goes by the registered names, so it also takes the record that "other.json" put
    // under "hero".
    m_manager->removeArmatureFileInfo("anim/hero.json");
    EXPECT_EQ(nullptr, m_manager->getArmatureData("hero")) << "names are not counted per file";
    EXPECT_EQ(nullptr, m_manager->getArmatureData("sub"));
    EXPECT_EQ(nullptr, m_manager->getAnimationData("hero"));
    EXPECT_EQ(nullptr, m_manager->getTextureData("root"));
    EXPECT_EQ(nullptr, frame("arm.png"));
    EXPECT_FALSE(m_manager->hasFileRegistration("anim/hero.json"));
    // The path must leave the list of loaded files too, or the add further down would be skipped
    // as already done.
    EXPECT_FALSE(DataReaderHelper::isConfigFileListed("anim/hero.json"));
    m_manager->removeArmatureFileInfo("anim/hero.json");
    EXPECT_FALSE(m_manager->hasFileRegistration("anim/hero.json")) << "a second removal changes nothing";

    // Forgotten, so it loads again.
    m_manager->addArmatureFileInfo("anim/hero.json");
    EXPECT_NE(nullptr, m_manager->getArmatureData("hero"));
    // A different pointer proves that the file was read again and that the replacement record did
    // not come back.
    EXPECT_NE(mine, m_manager->getArmatureData("hero"));
    EXPECT_NE(nullptr, frame("root.png"));
}

TEST_F(ArmatureDataManagerTest, ReplacingARecordReleasesTheOldOne)
{
    // Created with new so that the test owns one reference and can still read the count after the
    // manager has let the record go.
    auto* first = new ArmatureData();
    ArmatureData* second = ArmatureData::create();
    m_manager->addArmatureData("a", first, "F");
    m_manager->addArmatureData("a", second, "F");
    EXPECT_EQ(second, m_manager->getArmatureData("a"));
    // Only the test's own reference is left, so replacing the record gave up the manager's.
    EXPECT_EQ(1u, first->getReferenceCount());
    first->release();
    // A registration keeps one entry per add, so adding the same name twice lists it twice.
    EXPECT_EQ((std::vector<std::string>{"a", "a"}), m_manager->getFileRegistration("F").armatureNames);

    // The same name from two files: removing either file removes it.
    for (const char* removed : {"F", "G"}) {
        SCOPED_TRACE(removed);
        m_manager->addArmatureData("shared", ArmatureData::create(), "F");
        m_manager->addArmatureData("shared", ArmatureData::create(), "G");
        // The record stored at this point is the one from "G", as the later add replaced the one
        // from "F". Removing "F" still takes it, because only the name is looked up.
        m_manager->removeArmatureFileInfo(removed);
        EXPECT_EQ(nullptr, m_manager->getArmatureData("shared"));
    }

    // Removing a record leaves the registrations alone.
    m_manager->addTextureData("t", TextureData::create(), "H");
    m_manager->removeTextureData("t");
    // Removing an unknown name is allowed and does nothing.
    m_manager->removeTextureData("never stored");
    EXPECT_EQ(nullptr, m_manager->getTextureData("t"));
    EXPECT_EQ(std::vector<std::string>{"t"}, m_manager->getFileRegistration("H").textureNames);
}

TEST_F(ArmatureDataManagerTest, InitKeepsTheRegistrationsSoSheetsStillGo)
{
    m_manager->addArmatureFileInfo("anim/hero.json");
    ASSERT_NE(nullptr, frame("hand.png"));
    // Clears the three record maps but neither the registrations nor the loaded sheets. The later
    // removal needs the registration to know which plist to drop.
    m_manager->init();
    EXPECT_TRUE(m_manager->getArmatureDatas().empty());
    EXPECT_TRUE(m_manager->getAnimationDatas().empty());
    EXPECT_TRUE(m_manager->getTextureDatas().empty());
    EXPECT_NE(nullptr, frame("hand.png"));
    m_manager->removeArmatureFileInfo("anim/hero.json");
    EXPECT_EQ(nullptr, frame("hand.png"));
    EXPECT_FALSE(SpriteFrameCacheHelper::getInstance()->isRecorded("anim/hero.plist"));
    EXPECT_FALSE(DataReaderHelper::isConfigFileListed("anim/hero.json"));
}

TEST_F(ArmatureDataManagerTest, AnExplicitSheetTurnsAutoLoadingOff)
{
    // This sheet has the same frame names as the hero's own, so finding "root.png" does not tell
    // which of the two was loaded. The registered plist list does.
    m_files.write("other/own.plist", gx::test::heroPlist());
    m_files.write("other/own.png", gx::test::rgbaPng(8, 8, [](int, int) { return gx::Color4B::WHITE; }));
    m_manager->addArmatureFileInfo("other/own.png", "other/own.plist", "anim/hero.json");
    EXPECT_FALSE(m_manager->isAutoLoadSpriteFile());
    EXPECT_EQ(std::vector<std::string>{"other/own.plist"}, m_manager->getFileRegistration("anim/hero.json").plistFiles)
        << "the listed sheet is not loaded";
    EXPECT_NE(nullptr, m_manager->getArmatureData("hero"));
    EXPECT_NE(nullptr, frame("root.png"));

    // No "anim/other.json" was written. The flag is switched back on by the form of the call,
    // whether or not the file can be read.
    m_manager->addArmatureFileInfo("anim/other.json");
    EXPECT_TRUE(m_manager->isAutoLoadSpriteFile());
}

TEST_F(ArmatureDataManagerTest, ListedSheetsAreLoadedOnlyWhenTheyAreSheets)
{
    // The flags say which files are written for a case; loaded is whether the sheet should end up
    // registered.
    struct Case
    {
        const char* what;
        const char* listed;
        bool plist, image, particle;
        bool loaded;
    };
    const Case cases[] = {
        {"a sheet and its image", "s.png", true, true, false, true},
        {"a name without extension", "s", true, true, false, true},
        {"no plist", "s.png", false, true, false, false},
        {"no image", "s.png", true, false, false, false},
        {"a particle definition", "s.png", true, true, true, false},
    };
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a folder of its own ("case0/", "case1/" and so on), so no case finds a
        // file left by an earlier one.
        const std::string folder = "case" + std::to_string(run++) + "/";
        std::string sheet = gx::test::heroPlist();
        // The particle plist also has a valid "frames" dictionary, so it is the particle key that
        // must keep it from being loaded as a sheet.
        if (c.particle)
            sheet = gx::test::plist(gx::test::plistKey("particleLifespan", "real", "1") +
                                    "<key>frames</key><dict>" + gx::test::heroFrame("root.png", "{{0,0},{4,4}}") +
                                    "</dict>");
        if (c.plist)
            m_files.write(folder + "s.plist", sheet);
        if (c.image)
            m_files.write(folder + "s.png", gx::test::rgbaPng(8, 8, [](int, int) { return gx::Color4B::WHITE; }));
        // The armature file holds nothing but the sheet list, for example {"config_file_path":
        // ["s.png"]}, so a sheet is brought in even without any records.
        m_files.write(folder + "a.json", std::string(R"({"config_file_path": [")") + c.listed + "\"]}");
        m_manager->addArmatureFileInfo(folder + "a.json");
        const std::vector<std::string> expected =
            c.loaded ? std::vector<std::string>{folder + "s.plist"} : std::vector<std::string>{};
        EXPECT_EQ(expected, m_manager->getFileRegistration(folder + "a.json").plistFiles);
        EXPECT_EQ(c.loaded, frame("root.png") != nullptr);
        // Drops the sheet again; otherwise the "root.png" of a loaded case would still be found in
        // the next one.
        m_manager->removeArmatureFileInfo(folder + "a.json");
        EXPECT_EQ(nullptr, frame("root.png"));
    }
}

TEST_F(ArmatureDataManagerTest, FilesOfOtherExtensionsAreNotDecoded)
{
    // The content is a valid hero file, so only the extension can be the reason for refusing it.
    m_files.write("anim/hero.txt", gx::test::heroJson("1.2"));
    gx::test::LogCapture log;
    m_manager->addArmatureFileInfo("anim/hero.txt");
    EXPECT_EQ(nullptr, m_manager->getArmatureData("hero"));
    EXPECT_NE(std::string::npos, log.text().find("no armature file extension")) << log.text();
    EXPECT_TRUE(DataReaderHelper::isConfigFileListed("anim/hero.txt")) << "not retried until removed";

    // The extension matches in any letter case.
    m_files.write("anim/HERO.JSON", gx::test::heroJson("1.2"));
    m_manager->addArmatureFileInfo("anim/HERO.JSON");
    // "hero" was absent after the .txt file, so this record can only come from the file in
    // capitals.
    EXPECT_NE(nullptr, m_manager->getArmatureData("hero"));
}

TEST_F(ArmatureDataManagerTest, SpriteFrameHelperKeepsFramesOfItsSheets)
{
    SpriteFrameCacheHelper* helper = SpriteFrameCacheHelper::getInstance();
    helper->addSpriteFrameFromFile("anim/hero.plist", "anim/hero.png");
    // Drops the references still waiting in the autorelease pool, so that the counts below show
    // only lasting holders.
    gx::PoolManager::getInstance()->getCurrentPool()->clear();
    gx::SpriteFrame* arm = frame("arm.png");
    ASSERT_NE(nullptr, arm);
    const unsigned int held = arm->getReferenceCount();
    // addSpriteFrameFromFile has already recorded this sheet, so retaining it again must not add a
    // reference.
    helper->retainSpriteFrames("anim/hero.plist");
    EXPECT_EQ(held, arm->getReferenceCount()) << "a recorded sheet is retained once";
    EXPECT_EQ(3u, helper->getRetainedFrames("anim/hero.plist").size());

    // The cache lets the sheet go; the helper still holds its frames until it releases them.
    arm->retain();
    // Traced for "arm.png": held is 2, the cache's and the helper's. The test's retain makes 3,
    // this removal brings it back to 2, and the helper's release leaves 1.
    gx::SpriteFrameCache::getInstance()->removeSpriteFramesFromFile("anim/hero.plist");
    EXPECT_EQ(held, arm->getReferenceCount()) << "the test's reference and the helper's";
    helper->releaseSpriteFrames("anim/hero.plist");
    EXPECT_EQ(1u, arm->getReferenceCount());
    // Releasing twice, or releasing a sheet that was never recorded, must do nothing; a further
    // drop here would take the reference that the test gives up itself below.
    helper->releaseSpriteFrames("anim/hero.plist");
    helper->releaseSpriteFrames("never.plist");
    arm->release();

    // Frames the cache does not have are recorded as null and never released.
    helper->retainSpriteFrames("anim/hero.plist");
    // The plist is still on disk and names three frames, but the cache was emptied of them, so the
    // list has three null entries.
    const std::vector<gx::SpriteFrame*> missing = helper->getRetainedFrames("anim/hero.plist");
    EXPECT_EQ(std::vector<gx::SpriteFrame*>(3, nullptr), missing);
    helper->releaseSpriteFrames("anim/hero.plist");

    // A plist that is missing or has no frames records nothing, with a log line.
    m_files.write("anim/empty.plist", gx::test::plist(gx::test::plistKey("frames", "string", "none")));
    // One plist does not exist; the other has "frames" as a string instead of a dictionary. Both
    // end in the same log line.
    for (const char* plist : {"anim/missing.plist", "anim/empty.plist"}) {
        gx::test::LogCapture log;
        helper->retainSpriteFrames(plist);
        // The sheet counts as recorded even though its list of frames is empty.
        EXPECT_TRUE(helper->isRecorded(plist)) << plist;
        EXPECT_TRUE(helper->getRetainedFrames(plist).empty()) << plist;
        EXPECT_NE(std::string::npos, log.text().find("no \"frames\" dictionary")) << plist;
    }
}

TEST_F(ArmatureDataManagerTest, DestroyingWithoutAManagerStillPurgesTheHelpers)
{
    // Ends the manager made by the fixture, so the helpers below are used directly and not through
    // it.
    ArmatureDataManager::destroyInstance();
    SpriteFrameCacheHelper::getInstance()->addSpriteFrameFromFile("anim/hero.plist", "anim/hero.png");
    gx::PoolManager::getInstance()->getCurrentPool()->clear();
    gx::SpriteFrame* root = frame("root.png");
    ASSERT_NE(nullptr, root);
    // The test's own reference keeps the frame alive, so its count can still be read after the
    // others have let go.
    root->retain();
    DataReaderHelper::getInstance()->loadArmatureFile("anim/hero.json");
    EXPECT_TRUE(DataReaderHelper::isConfigFileListed("anim/hero.json"));
    // This call must empty the helper, the frame cache entry and the list of loaded files,
    // although those were filled without going through the manager.
    ArmatureDataManager::destroyInstance();
    EXPECT_EQ(1u, root->getReferenceCount()) << "the sheet is gone from the cache and the helper";
    EXPECT_EQ(nullptr, frame("root.png"));
    EXPECT_FALSE(DataReaderHelper::isConfigFileListed("anim/hero.json"));
    root->release();
}

} // namespace
} // namespace studio
