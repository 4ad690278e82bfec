/*
 * Checks that UserDefault answers from the standard database while moving values out of an old XML
 * file, one key at a time, as each key is asked for. A lookup first consults the XML file: a
 * usable element is stored in the database, saved, and cut from the file, and otherwise the
 * database or the caller's default answers. The instance, the XML path and the database are shared
 * by the whole process, so the fixture wipes both files before each test and drops the instance
 * after it. The environment has to set the folders before the first getInstance call. Saved values
 * are checked through a second store object opened on the same database file.
 */
#include "gx/services/user_default.h"

#include "gx/director/director.h"
#include "gx/services/internal/old_user_defaults_file.h"
#include "gx/services/linux/user_defaults_store_linux.h"
#include "tests/files/file_test_support.h"
#include "tests/support/base/log_capture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace gx {
namespace {

using test::LogCapture;
using test::TempDir;

// Points the per-user folders at a private directory before any test can fix them: the XML path and the
// standard database are chosen once per process.
class UserDefaultEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // The tests write the XML file straight into this folder with fopen, which does not create
        // missing directories, so it has to exist beforehand.
        m_dir.makeDirectory("caches");
        ::setenv("GX_CONFIG_PATH", m_dir.at("config").c_str(), 1);
        ::setenv("GX_CACHE_PATH", m_dir.at("caches").c_str(), 1);
    }
    void TearDown() override
    {
        // Nothing left for the exit-time write, which would bring the directory back.
        UserDefaultsStore::getStandard()->synchronize();
    }
    const TempDir& dir() const { return m_dir; }

private:
    TempDir m_dir;
};

// Registered during static initialization, so googletest runs its SetUp ahead of the tests. The
// framework owns and deletes the object; this pointer merely gives tests access to dir().
UserDefaultEnvironment* const s_environment = static_cast<UserDefaultEnvironment*>(
    ::testing::AddGlobalTestEnvironment(new UserDefaultEnvironment()));

// Builds the string from pointer and size, not as a C string, so zero bytes inside the data take
// part in comparisons.
std::string dataBytes(const Data& data)
{
    return std::string(reinterpret_cast<const char*>(data.getBytes()), static_cast<size_t>(data.getSize()));
}

// Passes the string's size along, so a zero byte does not end the data early and no terminator is
// added.
Data makeData(const std::string& bytes)
{
    Data data;
    data.copy(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int64_t>(bytes.size()));
    return data;
}

// The children go in unescaped: the caller supplies well-formed elements and writes an ampersand
// in a value as its entity.
std::string xmlFile(const std::string& children)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<userDefaultRoot>" + children + "</userDefaultRoot>\n";
}

// Needs a process in which getInstance has not run yet, because that first call fixes the path and
// destroyInstance does not clear it again. That is why it stands ahead of the fixture tests, whose
// SetUp calls getInstance.
TEST(UserDefaultPath, IsEmptyBeforeTheFirstGetInstanceThenTheCachesFile)
{
    EXPECT_EQ(UserDefault::getXMLFilePath(), "");
    ASSERT_NE(UserDefault::getInstance(), nullptr);
    EXPECT_EQ(UserDefault::getXMLFilePath(), s_environment->dir().at("caches/UserDefault.xml"));

    // The path outlives the object, and a new object is made over the same database.
    UserDefault::destroyInstance();
    EXPECT_EQ(UserDefault::getXMLFilePath(), s_environment->dir().at("caches/UserDefault.xml"));
    EXPECT_NE(UserDefault::getInstance(), nullptr);
    EXPECT_EQ(UserDefault::getInstance(), UserDefault::getInstance());
    UserDefault::destroyInstance();
}

// Gives each test an absent XML file and an empty database, although the objects behind them live
// longer than a single test. A failed ASSERT in SetUp keeps the test body from running with null
// pointers.
class UserDefaultTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Has to come first: the XML path is empty until an instance has been made.
        m_store = UserDefault::getInstance();
        ASSERT_NE(m_store, nullptr);
        m_xmlPath = UserDefault::getXMLFilePath();
        std::remove(m_xmlPath.c_str());
        m_database = dynamic_cast<UserDefaultsStoreLinux*>(UserDefaultsStore::getStandard());
        ASSERT_NE(m_database, nullptr);
        // Removed before the reload, which reads the file afresh. In the other order, values saved
        // by the previous test would come back into memory.
        std::remove(m_database->getFilePath().c_str());
        m_database->reload();
    }
    void TearDown() override
    {
        // Leaves m_store dangling, which is harmless since the next SetUp fetches a new instance.
        // The database file stays until then too.
        UserDefault::destroyInstance();
        std::remove(m_xmlPath.c_str());
    }

    // Leaves the file as an earlier version of the game would, and lets a frame pass, after which the store
    // looks for it again.
    void writeXml(const std::string& text) const
    {
        writeXmlWithinTheFrame(text);
        detail::lookAgainForOldUserDefaultsFile();
    }
    // Writes the file without telling the store to look again, so a store that has already found
    // no file keeps ignoring this one until the next frame or an isXMLFileExist call.
    void writeXmlWithinTheFrame(const std::string& text) const
    {
        std::FILE* file = std::fopen(m_xmlPath.c_str(), "wb");
        // A failure here returns from this helper alone; the calling test carries on.
        ASSERT_NE(file, nullptr);
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
    }
    // Backdates the file's modification time, as for a file left from an earlier version of the game.
    void settleXml() const
    {
        // The first entry leaves the access time as it is; the second puts the modification time
        // one hour back.
        const timespec times[2] = {{0, UTIME_OMIT}, {std::time(nullptr) - 3600, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, m_xmlPath.c_str(), times, 0), 0);
    }
    // Rewrites the bytes in place, keeping the file (and its inode).
    void overwriteXml(const std::string& text) const
    {
        // This mode does not truncate, so the new text must be as long as the old one, or the old
        // tail would remain behind it.
        std::FILE* file = std::fopen(m_xmlPath.c_str(), "r+b");
        ASSERT_NE(file, nullptr);
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
    }
    std::optional<std::string> readXml() const { return TempDir::read(m_xmlPath); }
    // Looks for the complete opening tag, so key1 is not found in key12345, and a self-closing
    // element does not count. A missing file gives false.
    bool xmlHolds(const std::string& key) const
    {
        const auto text = readXml();
        return text && text->find("<" + key + ">") != std::string::npos;
    }
    // The database as a new process would find it on disk.
    UserDefaultsStoreLinux onDisk() const { return UserDefaultsStoreLinux(m_database->getFilePath()); }

    // Not owned here. It is valid until destroyInstance, after which a test has to fetch the
    // instance again.
    UserDefault* m_store = nullptr;
    UserDefaultsStoreLinux* m_database = nullptr;
    std::string m_xmlPath;
    // Installed before SetUp and removed after TearDown, so it sees everything the test does.
    LogCapture m_log;
};

TEST_F(UserDefaultTest, WithoutTheXmlFileSettersAndGettersUseTheDatabase)
{
    EXPECT_EQ(m_store->getIntegerForKey("k", 5), 5);
    m_store->setIntegerForKey("k", 7);
    EXPECT_EQ(m_store->getIntegerForKey("k", 5), 7);
    // Setters do not flush.
    EXPECT_FALSE(onDisk().hasKey("k"));
    m_store->flush();
    EXPECT_TRUE(onDisk().hasKey("k"));
    // Neither setting nor flushing creates the XML file; new values go to the database alone.
    EXPECT_FALSE(readXml());
}

TEST_F(UserDefaultTest, AFileFoundMissingIsLookedForAgainFromTheNextFrame)
{
    m_database->setInteger("k", 3);
    // This lookup notes that there is no XML file, which is the state the following steps depend
    // on.
    EXPECT_EQ(m_store->getIntegerForKey("k", 0), 3);
    // Left by someone else after the lookup found nothing: this frame's lookups do not ask the file system again.
    writeXmlWithinTheFrame(xmlFile("<k>12</k><j>5</j>"));
    EXPECT_EQ(m_store->getIntegerForKey("k", 0), 3);
    EXPECT_TRUE(xmlHolds("k"));

    // The next frame: the file is read again and its values move as always.
    Director::getInstance()->mainLoop();
    EXPECT_EQ(m_store->getIntegerForKey("k", 0), 12);
    EXPECT_FALSE(xmlHolds("k"));

    // isXMLFileExist asks at once, and lookups follow what it found.
    m_store->getIntegerForKey("k", 0);
    std::remove(m_xmlPath.c_str());
    EXPECT_FALSE(UserDefault::isXMLFileExist());
    writeXmlWithinTheFrame(xmlFile("<j>7</j>"));
    // The check above noted the file as missing, so the 7 written since is not seen. The earlier
    // file's 5 is not in the database either, because a getter moves just the key it is asked for.
    EXPECT_EQ(m_store->getIntegerForKey("j", 0), 0);
    EXPECT_TRUE(UserDefault::isXMLFileExist());
    EXPECT_EQ(m_store->getIntegerForKey("j", 0), 7);
}

TEST_F(UserDefaultTest, GettersMoveEachKindOutOfTheXmlFileIntoTheDatabase)
{
    // One round trip: get reads the element through UserDefault, and stored reads the same key
    // with the matching type from a store opened on the disk file, giving "-" if nothing is there.
    struct Case {
        const char* element;
        std::function<std::string(UserDefault&)> get;
        std::string expected;
        std::function<std::string(UserDefaultsStoreLinux&)> stored;
    };
    auto asText = [](auto v) { return std::to_string(v); };
    // Numbers skip leading blanks and ignore trailing text, so " -8xyz" gives -8, and 99999999999
    // is clamped to 2147483647. For bool, "yes" counts as false even when the default is true. The
    // 0.1 case compares doubles because to_string prints six decimals and would hide a loss of
    // precision. The Base64 text decodes to the bytes 00 01 FF 80.
    const Case cases[] = {
        {"<k>12</k>", [&](UserDefault& u) { return asText(u.getIntegerForKey("k", 0)); }, "12",
         [&](UserDefaultsStoreLinux& s) { int32_t v = 0; return s.getInteger("k", &v) ? asText(v) : "-"; }},
        {"<k> -8xyz</k>", [&](UserDefault& u) { return asText(u.getIntegerForKey("k", 0)); }, "-8",
         [&](UserDefaultsStoreLinux& s) { int32_t v = 0; return s.getInteger("k", &v) ? asText(v) : "-"; }},
        {"<k>99999999999</k>", [&](UserDefault& u) { return asText(u.getIntegerForKey("k", 0)); }, "2147483647",
         [&](UserDefaultsStoreLinux& s) { int32_t v = 0; return s.getInteger("k", &v) ? asText(v) : "-"; }},
        {"<k>true</k>", [&](UserDefault& u) { return asText(u.getBoolForKey("k", false)); }, "1",
         [&](UserDefaultsStoreLinux& s) { bool v = false; return s.getBool("k", &v) ? asText(v) : "-"; }},
        {"<k>yes</k>", [&](UserDefault& u) { return asText(u.getBoolForKey("k", true)); }, "0",
         [&](UserDefaultsStoreLinux& s) { bool v = true; return s.getBool("k", &v) ? asText(v) : "-"; }},
        {"<k>1.5</k>", [&](UserDefault& u) { return asText(u.getFloatForKey("k", 0.0f)); }, asText(1.5f),
         [&](UserDefaultsStoreLinux& s) { float v = 0; return s.getFloat("k", &v) ? asText(v) : "-"; }},
        {"<k>0.1</k>", [&](UserDefault& u) { return asText(u.getDoubleForKey("k", 0.0) == 0.1); }, "1",
         [&](UserDefaultsStoreLinux& s) { double v = 0; return s.getDouble("k", &v) ? asText(v == 0.1) : "-"; }},
        {"<k>a &amp; b </k>", [](UserDefault& u) { return u.getStringForKey("k", "d"); }, "a & b ",
         [](UserDefaultsStoreLinux& s) { std::string v; return s.getString("k", &v) ? v : "-"; }},
        {"<k>AAH/gA==</k>", [](UserDefault& u) { return dataBytes(u.getDataForKey("k", Data())); },
         std::string("\0\x01\xff\x80", 4),
         [&](UserDefaultsStoreLinux& s) { Data v; return s.getData("k", &v) ? dataBytes(v) : "-"; }},
    };
    for (const Case& c : cases) {
        m_database->reload();
        writeXml(xmlFile(std::string("<before>1</before>") + c.element + "<after>2</after>"));
        EXPECT_EQ(c.get(*m_store), c.expected) << c.element;
        // Flushed on the way: a new process finds the value.
        UserDefaultsStoreLinux disk = onDisk();
        EXPECT_EQ(c.stored(disk), c.expected) << c.element;
        EXPECT_FALSE(xmlHolds("k")) << c.element;
        EXPECT_TRUE(xmlHolds("before") && xmlHolds("after")) << c.element;
        // With the file gone, the reload at the top of the loop starts the next case from an empty
        // database, so a value from this case cannot pass for a migrated one.
        std::remove(m_database->getFilePath().c_str());
    }
}

TEST_F(UserDefaultTest, TheSavedFileIsTinyxmlIndentedOutputWithoutTheKey)
{
    writeXml("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<userDefaultRoot><a>1</a><k>2</k><b/></userDefaultRoot>");
    EXPECT_EQ(m_store->getIntegerForKey("k", 0), 2);
    // Saving reformats the whole document with four-space indents. The empty b stays, since an
    // element is taken out when its own key is asked for.
    EXPECT_EQ(readXml(), std::optional<std::string>("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                                    "<userDefaultRoot>\n"
                                                    "    <a>1</a>\n"
                                                    "    <b/>\n"
                                                    "</userDefaultRoot>\n"));
}

TEST_F(UserDefaultTest, AnEmptyElementLeavesTheFileAndTheGetterReadsTheDatabase)
{
    writeXml(xmlFile("<k/><other>1</other>"));
    // An empty element carries no value: it is cut from the file without storing anything, so the
    // default is returned here and the stored text in the second half.
    EXPECT_EQ(m_store->getStringForKey("k", "d"), "d");
    EXPECT_FALSE(xmlHolds("k"));
    EXPECT_FALSE(m_database->hasKey("k"));

    writeXml(xmlFile("<k></k><other>1</other>"));
    m_database->setString("k", "stored");
    EXPECT_EQ(m_store->getStringForKey("k", "d"), "stored");
    // Searches without the closing bracket so that a self-closing k would be noticed as well. The
    // other element keeps the root from being empty, so there is still a file to read.
    EXPECT_EQ(readXml()->find("<k"), std::string::npos);
}

TEST_F(UserDefaultTest, AnEmptyRootDeletesTheFileAtTheFirstLookupOfAnyKey)
{
    // Covers the six getters and six setters, each of which consults the XML file before the
    // database.
    const std::vector<std::function<void(UserDefault&)>> lookups = {
        [](UserDefault& u) { u.getBoolForKey("any", false); },
        [](UserDefault& u) { u.getIntegerForKey("any", 0); },
        [](UserDefault& u) { u.getFloatForKey("any", 0.0f); },
        [](UserDefault& u) { u.getDoubleForKey("any", 0.0); },
        [](UserDefault& u) { u.getStringForKey("any", ""); },
        [](UserDefault& u) { u.getDataForKey("any", Data()); },
        [](UserDefault& u) { u.setBoolForKey("any", true); },
        [](UserDefault& u) { u.setIntegerForKey("any", 1); },
        [](UserDefault& u) { u.setFloatForKey("any", 1.0f); },
        [](UserDefault& u) { u.setDoubleForKey("any", 1.0); },
        [](UserDefault& u) { u.setStringForKey("any", "v"); },
        [](UserDefault& u) { u.setDataForKey("any", makeData("v")); },
    };
    for (size_t i = 0; i < lookups.size(); ++i) {
        // Even rounds use a root with no content, odd ones a root holding just text and a comment:
        // without child elements it counts as empty. The odd root also has another name, which
        // makes no difference.
        writeXml(i % 2 == 0 ? xmlFile("") : "<root>text only<!-- no elements --></root>");
        ASSERT_TRUE(UserDefault::isXMLFileExist());
        lookups[i](*m_store);
        EXPECT_FALSE(UserDefault::isXMLFileExist()) << i;
    }
    // Once gone, nothing brings it back.
    m_store->setIntegerForKey("k", 1);
    m_store->flush();
    EXPECT_FALSE(UserDefault::isXMLFileExist());
}

TEST_F(UserDefaultTest, ASetterDropsTheXmlValueSoItIsNeverReadAgain)
{
    writeXml(xmlFile("<k>old</k><other>1</other>"));
    // The old element must go along with the write. If it stayed, the next getter would move "old"
    // over "new".
    m_store->setStringForKey("k", "new");
    EXPECT_FALSE(xmlHolds("k"));
    EXPECT_TRUE(xmlHolds("other"));
    EXPECT_EQ(m_store->getStringForKey("k", "d"), "new");
}

TEST_F(UserDefaultTest, DeletingAKeyStillInTheXmlFileLetsTheNextGetterMigrateItAgain)
{
    m_database->setInteger("k", 3);
    writeXml(xmlFile("<k>12</k>"));
    // Takes k out of the database but not out of the XML file, so the next getter finds 12 there
    // and migrates it, replacing the deleted 3.
    m_store->deleteValueForKey("k");
    EXPECT_FALSE(onDisk().hasKey("k"));
    EXPECT_TRUE(xmlHolds("k"));
    EXPECT_EQ(m_store->getIntegerForKey("k", 0), 12);
    EXPECT_FALSE(xmlHolds("k"));
    int32_t stored = 0;
    // No flush is called in this test: the migrating getter saved the value itself.
    EXPECT_TRUE(onDisk().getInteger("k", &stored));
    EXPECT_EQ(stored, 12);
}

TEST_F(UserDefaultTest, KeysMatchByteWiseAndTheFirstOfTwoElementsMovesFirst)
{
    writeXml(xmlFile("<K>1</K><k>2</k><k>3</k>"));
    // Each call takes one matching element: the first moves 2, the second moves 3 over it, and the
    // third finds none left and reads 3 from the database. K differs in case and is untouched.
    EXPECT_EQ(m_store->getIntegerForKey("k", 0), 2);
    EXPECT_EQ(m_store->getIntegerForKey("k", 0), 3);
    EXPECT_EQ(m_store->getIntegerForKey("k", 0), 3);
    EXPECT_TRUE(xmlHolds("K"));
    EXPECT_EQ(m_store->getIntegerForKey("K", 0), 1);
}

TEST_F(UserDefaultTest, InvalidBase64StaysInTheFileAndTheDatabaseAnswers)
{
    const char* const texts[] = {"A===", "!!!!", "===="};
    for (const char* text : texts) {
        const std::string file = xmlFile(std::string("<k>") + text + "</k>");
        writeXml(file);
        // Drops the "db" bytes of the previous round, so that the default is what answers first.
        m_database->removeKey("k");
        EXPECT_EQ(dataBytes(m_store->getDataForKey("k", makeData("default"))), "default") << text;
        m_database->setData("k", reinterpret_cast<const unsigned char*>("db"), 2);
        EXPECT_EQ(dataBytes(m_store->getDataForKey("k", makeData("default"))), "db") << text;
        // Compares the whole text: a value that cannot be decoded is neither removed nor does it
        // cause the file to be saved in the new layout.
        EXPECT_EQ(readXml(), std::optional<std::string>(file)) << text;
    }
}

TEST_F(UserDefaultTest, AnUnreadableOrRootlessFileIsLoggedAndLeftAlone)
{
    struct Case {
        std::string text;
        const char* message;
    };
    // An empty file, text without a root, an unclosed root, a run of bare brackets and 5000
    // unclosed nested elements all fail to load. The database then serves getters and setters as
    // if there were no XML file.
    const Case cases[] = {
        {"", "can not read xml file"},
        {"not xml at all", "read root node error"},
        {"<userDefaultRoot><k>1</k>", "read root node error"},
        {std::string(600, '<'), "read root node error"},
        {[] {
             std::string deep;
             for (int i = 0; i < 5000; ++i)
                 deep += "<k>";
             return deep;
         }(),
         "read root node error"},
    };
    for (const Case& c : cases) {
        writeXml(c.text);
        // Several cases expect the same message, so the capture starts over to tie the message to
        // this case's lookups.
        m_log.restart();
        m_database->setInteger("k", 4);
        EXPECT_EQ(m_store->getIntegerForKey("k", 0), 4) << c.message;
        m_store->setIntegerForKey("k", 5);
        EXPECT_EQ(m_store->getIntegerForKey("k", 0), 5) << c.message;
        EXPECT_NE(m_log.text().find(c.message), std::string::npos) << c.message;
        EXPECT_EQ(readXml(), std::optional<std::string>(c.text)) << c.message;
    }
}

TEST_F(UserDefaultTest, AHugeFileGivesUpOneKeyAndKeepsTheRestExactly)
{
    std::string children;
    // Each value equals the number in its key, so a getter that took a neighbouring element would
    // return a visibly wrong number.
    for (int i = 0; i < 20000; ++i)
        children += "<key" + std::to_string(i) + ">" + std::to_string(i) + "</key" + std::to_string(i) + ">";
    const std::string longText(1 << 20, 'x');
    children += "<long>" + longText + "</long>";
    writeXml(xmlFile(children));

    // Every migrating getter rewrites the file without its element, so the later reads also prove
    // that the earlier saves kept the remaining values intact.
    EXPECT_EQ(m_store->getIntegerForKey("key12345", 0), 12345);
    EXPECT_EQ(m_store->getStringForKey("long", ""), longText);
    EXPECT_FALSE(xmlHolds("key12345"));
    EXPECT_FALSE(xmlHolds("long"));
    EXPECT_EQ(m_store->getIntegerForKey("key19999", 0), 19999);
    EXPECT_EQ(m_store->getIntegerForKey("key0", 0), 0);
    EXPECT_TRUE(xmlHolds("key1"));
}

TEST_F(UserDefaultTest, LookupsOfOtherKeysSeeEveryLaterChangeOfTheFile)
{
    // Three ways a file can change after its keys were noted without k. Each must be noticed, or k
    // would go on being answered with the database's 9.
    const std::vector<std::function<void()>> changes = {
        // Same size, same file: only the times tell.
        [this] { overwriteXml(xmlFile("<a>1</a><k>2</k>")); },
        [this] { writeXml(xmlFile("<a>1</a><b>2</b><k>2</k>")); },
        [this] {
            // A new file of the same size whose modification time is set an hour back again, so
            // neither the size nor a recent time reveals the change.
            std::remove(m_xmlPath.c_str());
            writeXml(xmlFile("<a>1</a><k>2</k>"));
            settleXml();
        },
    };
    for (size_t i = 0; i < changes.size(); ++i) {
        writeXml(xmlFile("<a>1</a><b>2</b>"));
        // Makes the file look old, so that the in-place rewrite, which keeps the size, gets a
        // clearly different modification time.
        settleXml();
        m_database->setInteger("k", 9);
        // Round 1 moves b into the database. Without this, round 2 would read that stored 2 where
        // it expects 0.
        m_database->removeKey("b");
        EXPECT_EQ(m_store->getIntegerForKey("k", 0), 9) << i;
        // Repeated on the unchanged file, so the answer also holds once the file's keys are
        // already known.
        EXPECT_EQ(m_store->getIntegerForKey("k", 0), 9) << i;
        changes[i]();
        EXPECT_EQ(m_store->getIntegerForKey("k", 0), 2) << i;
        EXPECT_FALSE(xmlHolds("k")) << i;
        EXPECT_TRUE(xmlHolds("a")) << i;
        // The save is a change too: the element read next is found.
        EXPECT_EQ(m_store->getIntegerForKey("a", 0), 1) << i;
        EXPECT_EQ(m_store->getIntegerForKey("b", 0), i == 1 ? 2 : 0) << i;
    }

    // An empty root found after the key set was taken still deletes the file.
    m_database->setInteger("k", 9);
    writeXml(xmlFile("<a>1</a>"));
    settleXml();
    EXPECT_EQ(m_store->getIntegerForKey("k", 3), 9);
    writeXml(xmlFile(""));
    EXPECT_EQ(m_store->getIntegerForKey("k", 3), 9);
    EXPECT_FALSE(UserDefault::isXMLFileExist());
}

TEST_F(UserDefaultTest, ValuesSurviveANewInstanceAndANewProcessAfterFlush)
{
    m_store->setBoolForKey("b", true);
    m_store->setIntegerForKey("i", -42);
    m_store->setFloatForKey("f", 0.25f);
    // Far below the smallest float, so it would come back as 0 if doubles were narrowed on the
    // way.
    m_store->setDoubleForKey("d", 1e-300);
    m_store->setStringForKey("s", "text with spaces\n");
    // A zero byte, a non-ASCII byte, a newline and a percent sign check that storing binary data
    // loses or alters none of them.
    m_store->setDataForKey("x", makeData(std::string("\0\xff\n%", 4)));
    m_store->flush();

    auto check = [&](UserDefault& u) {
        EXPECT_TRUE(u.getBoolForKey("b"));
        EXPECT_EQ(u.getIntegerForKey("i"), -42);
        EXPECT_EQ(u.getFloatForKey("f"), 0.25f);
        EXPECT_EQ(u.getDoubleForKey("d"), 1e-300);
        EXPECT_EQ(u.getStringForKey("s"), "text with spaces\n");
        EXPECT_EQ(dataBytes(u.getDataForKey("x", Data())), std::string("\0\xff\n%", 4));
    };
    UserDefault::destroyInstance();
    // The old pointer died with destroyInstance, so the member has to be refreshed before it is
    // used again.
    m_store = UserDefault::getInstance();
    check(*m_store);

    // A new process reads the database file afresh.
    m_store->setIntegerForKey("unflushed", 1);
    // Stands in for a restart: values held just in memory are dropped, and the flushed ones are
    // read back.
    m_database->reload();
    EXPECT_FALSE(m_database->hasKey("unflushed"));
    check(*m_store);
    std::string text;
    EXPECT_TRUE(onDisk().getString("s", &text));
    EXPECT_EQ(text, "text with spaces\n");
}

TEST_F(UserDefaultTest, GettersReadOtherKindsAsTheDatabaseConvertsThem)
{
    m_store->setIntegerForKey("int", 3);
    m_store->setDoubleForKey("double", 2.75);
    m_store->setStringForKey("text", "12");
    m_store->setDataForKey("data", makeData("12"));

    EXPECT_TRUE(m_store->getBoolForKey("int"));
    EXPECT_EQ(m_store->getFloatForKey("int"), 3.0f);
    EXPECT_EQ(m_store->getStringForKey("int"), "3");
    // Fractions are cut off, not rounded: 2.75 gives 2.
    EXPECT_EQ(m_store->getIntegerForKey("double"), 2);
    EXPECT_EQ(m_store->getFloatForKey("double"), 2.75f);
    EXPECT_EQ(m_store->getStringForKey("double"), "2.75");
    EXPECT_EQ(m_store->getIntegerForKey("text"), 12);
    EXPECT_EQ(m_store->getDoubleForKey("text"), 12.0);
    EXPECT_TRUE(m_store->getBoolForKey("text"));
    // Data does not convert in either direction: text is not returned as bytes, and below, the
    // bytes "12" give neither a number nor a string, so the caller's default comes back.
    EXPECT_EQ(dataBytes(m_store->getDataForKey("text", makeData("d"))), "d");
    EXPECT_EQ(m_store->getIntegerForKey("data", 6), 6);
    EXPECT_EQ(m_store->getStringForKey("data", "d"), "d");
}

TEST_F(UserDefaultTest, AbsentAndNullKeysGiveTheDefaults)
{
    EXPECT_FALSE(m_store->getBoolForKey("absent"));
    EXPECT_EQ(m_store->getIntegerForKey("absent"), 0);
    EXPECT_EQ(m_store->getFloatForKey("absent"), 0.0f);
    EXPECT_EQ(m_store->getDoubleForKey("absent"), 0.0);
    EXPECT_EQ(m_store->getStringForKey("absent"), "");
    EXPECT_TRUE(m_store->getBoolForKey("absent", true));
    EXPECT_EQ(m_store->getIntegerForKey("absent", -1), -1);
    EXPECT_EQ(m_store->getFloatForKey("absent", 1.5f), 1.5f);
    EXPECT_EQ(m_store->getDoubleForKey("absent", 2.5), 2.5);
    EXPECT_EQ(m_store->getStringForKey("absent", "d"), "d");
    EXPECT_EQ(dataBytes(m_store->getDataForKey("absent", makeData("d"))), "d");
    // A null default is handed back as null.
    EXPECT_TRUE(m_store->getDataForKey("absent", Data()).isNull());

    writeXml(xmlFile("<k>1</k>"));
    // With a null key, getters return the default while setters and deleteValueForKey do nothing.
    // The XML file is present to show that its element is not touched either.
    EXPECT_EQ(m_store->getIntegerForKey(nullptr, 9), 9);
    m_store->setIntegerForKey(nullptr, 1);
    m_store->setDataForKey(nullptr, makeData("x"));
    m_store->deleteValueForKey(nullptr);
    EXPECT_EQ(m_store->getStringForKey(nullptr, "d"), "d");
    EXPECT_TRUE(xmlHolds("k"));
}

} // namespace
} // namespace gx
