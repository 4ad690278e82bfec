/*
 * Checks UserDefaultsStoreLinux against real files in a temporary directory. Most tests set values
 * through one store, call synchronize and read them back through a second store on the same path,
 * so the second one can only know what reached the file. Others compare the file's exact text,
 * feed it malformed texts, or make the write fail. The fixture supplies the directory and the
 * captured log, and the stores inside one test share one path, so the order of writes, synchronize
 * calls and deletions matters. The last two tests cover how the directories are chosen from the
 * environment and where the process-wide store keeps its file.
 */
#include "gx/services/linux/user_defaults_store_linux.h"

#include "gx/base/data.h"
#include "tests/files/file_test_support.h"
#include "tests/support/base/log_capture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace gx {
namespace {

using test::LogCapture;
using test::ScopedEnv;
using test::TempDir;

// Each byte value once, in ascending order, so the string holds the bytes a line-based text format
// has to escape: NUL, newline, space and percent.
std::string allBytes()
{
    std::string bytes;
    // The counter is an int because an unsigned char would wrap from 255 to 0 and the loop would
    // not end.
    for (int i = 0; i < 256; ++i)
        bytes.push_back(static_cast<char>(i));
    return bytes;
}

// Takes the length from getSize and not from a terminator, so that bytes after an embedded zero
// are compared too.
std::string dataBytes(const Data& data)
{
    return std::string(reinterpret_cast<const char*>(data.getBytes()), static_cast<size_t>(data.getSize()));
}

// GoogleTest builds a new fixture object for each test, so files and log text do not carry over
// from one test to the next.
class UserDefaultsStoreTest : public ::testing::Test
{
protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs without its
    // directory.
    void SetUp() override { ASSERT_FALSE(m_dir.path().empty()); }

    std::string storePath() const { return m_dir.at("config/user_defaults.store"); }

    TempDir m_dir;
    LogCapture m_log;
};

TEST_F(UserDefaultsStoreTest, EveryKindRoundTripsExactlyThroughTheFile)
{
    // Values that a short decimal text would lose. 16777217 is 2^24 + 1, which a float can not
    // hold, so the literal is already 16777216 here and that is what must come back.
    const float floats[] = {0.1f, -0.0f, std::numeric_limits<float>::max(), std::numeric_limits<float>::denorm_min(),
                            std::numeric_limits<float>::infinity(), 16777217.0f};
    // The same idea for doubles: 9007199254740993 is 2^53 + 1 and is rounded to 9007199254740992
    // before it is stored.
    const double doubles[] = {0.1, -0.0, 1e308, std::numeric_limits<double>::denorm_min(),
                              -std::numeric_limits<double>::infinity(), 9007199254740993.0};
    // The explicit length 10 keeps the part after the embedded NUL; without it the string would
    // end at "nul".
    const std::string texts[] = {"", "a b%c\nd", std::string("nul\0inside", 10), allBytes(), "\xE9\x8D\xB5 \xFF"};
    // Keys go through the same file, so they are as awkward as the texts. "%41" would come back as
    // "A" if a percent sign in a key were written unescaped.
    const std::string keys[] = {"", " ", "a b", "%", "%41", "line\nfeed", "\xD0\xBA\xD0\xBB\xD1\x8E\xD1\x87",
                                std::string("\0\x01", 2)};

    UserDefaultsStoreLinux store(storePath());
    int n = 0;
    // The number after "#" makes each key unique although the eight bases repeat: key(1) is a
    // space followed by "#1", key(9) the same space followed by "#9". The 8 has to match the size
    // of keys.
    auto key = [&](int i) { return keys[i % 8] + "#" + std::to_string(i); };
    store.setBool(key(n++), true);
    store.setBool(key(n++), false);
    for (int32_t v : {std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), 0, -1})
        store.setInteger(key(n++), v);
    for (float v : floats)
        store.setFloat(key(n++), v);
    for (double v : doubles)
        store.setDouble(key(n++), v);
    for (const std::string& v : texts)
        store.setString(key(n++), v);
    for (const std::string& v : texts)
        store.setData(key(n++), reinterpret_cast<const unsigned char*>(v.data()), static_cast<int64_t>(v.size()));
    // NaN is kept out of the table because it is checked with isnan and not bit by bit.
    store.setFloat("nan", std::numeric_limits<float>::quiet_NaN());
    // The bare keys, the empty one included, can not collide with the earlier ones, which all
    // contain "#" or are "nan".
    for (const std::string& k : keys)
        store.setInteger(k, 7);
    ASSERT_TRUE(store.synchronize());

    UserDefaultsStoreLinux fresh(storePath());
    ASSERT_FALSE(fresh.isLoadFailed());
    // Reading starts the numbering again and must visit the kinds in the order in which they were
    // written, or key(n) would name a value of another kind.
    n = 0;
    bool b = false;
    EXPECT_TRUE(fresh.getBool(key(n++), &b) && b);
    EXPECT_TRUE(fresh.getBool(key(n++), &b) && !b);
    for (int32_t v : {std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), 0, -1}) {
        // None of the expected integers is 1, so a getter that reports success without writing its
        // output is caught.
        int32_t read = 1;
        EXPECT_TRUE(fresh.getInteger(key(n++), &read));
        EXPECT_EQ(read, v);
    }
    for (float v : floats) {
        float read = 1.0f;
        EXPECT_TRUE(fresh.getFloat(key(n++), &read));
        // Compares bits because == takes -0.0 and 0.0 as equal and would miss a lost sign.
        EXPECT_EQ(std::memcmp(&read, &v, sizeof(v)), 0) << v;
    }
    for (double v : doubles) {
        double read = 1.0;
        EXPECT_TRUE(fresh.getDouble(key(n++), &read));
        EXPECT_EQ(std::memcmp(&read, &v, sizeof(v)), 0) << v;
    }
    for (const std::string& v : texts) {
        // Starts non-empty because the first text is empty and an unwritten output would otherwise
        // pass.
        std::string read = "x";
        EXPECT_TRUE(fresh.getString(key(n++), &read));
        EXPECT_EQ(read, v);
    }
    for (const std::string& v : texts) {
        Data read;
        EXPECT_TRUE(fresh.getData(key(n++), &read));
        EXPECT_EQ(dataBytes(read), v);
    }
    float nan = 0.0f;
    EXPECT_TRUE(fresh.getFloat("nan", &nan));
    EXPECT_TRUE(std::isnan(nan));
    for (const std::string& k : keys) {
        int32_t read = 0;
        EXPECT_TRUE(fresh.getInteger(k, &read));
        EXPECT_EQ(read, 7);
    }
}

TEST_F(UserDefaultsStoreTest, NumbersReadAsAnyNumericKindAndTextsAsTheDeviceParsesThem)
{
    // One stored value and what each getter must make of it. The float getter has no field of its
    // own: it is held to asDouble narrowed to float.
    struct Case {
        const char* name;
        std::function<void(UserDefaultsStore&)> store;
        bool asBool;
        int32_t asInteger;
        double asDouble;
        const char* asString;
    };
    const double big = 1e20;
    // Fractions are cut towards zero (-3.99 reads as -3) and values out of range are clamped (1e20
    // reads as 2147483647). A text gives its leading number, so "  42abc" is 42, but its bool is
    // not derived from that number: "yes" and "-000T" are true though they read as 0, and "0.5" is
    // false. The float 0.1 is expected as double(0.1f), since widening keeps the float's rounding.
    const Case cases[] = {
        {"bool", [](UserDefaultsStore& s) { s.setBool("k", true); }, true, 1, 1.0, "1"},
        {"int", [](UserDefaultsStore& s) { s.setInteger("k", -7); }, true, -7, -7.0, "-7"},
        {"zero", [](UserDefaultsStore& s) { s.setInteger("k", 0); }, false, 0, 0.0, "0"},
        {"float", [](UserDefaultsStore& s) { s.setFloat("k", 2.5f); }, true, 2, 2.5, "2.5"},
        {"float 0.1", [](UserDefaultsStore& s) { s.setFloat("k", 0.1f); }, true, 0, double(0.1f), "0.1"},
        {"double", [](UserDefaultsStore& s) { s.setDouble("k", -3.99); }, true, -3, -3.99, "-3.99"},
        {"huge", [&](UserDefaultsStore& s) { s.setDouble("k", big); }, true, 2147483647, big, "1e+20"},
        {"-huge", [&](UserDefaultsStore& s) { s.setDouble("k", -big); }, true, -2147483647 - 1, -big, "-1e+20"},
        {"text int", [](UserDefaultsStore& s) { s.setString("k", "  42abc"); }, true, 42, 42.0, "  42abc"},
        {"text yes", [](UserDefaultsStore& s) { s.setString("k", "yes"); }, true, 0, 0.0, "yes"},
        {"text no", [](UserDefaultsStore& s) { s.setString("k", "no"); }, false, 0, 0.0, "no"},
        {"text 0.5", [](UserDefaultsStore& s) { s.setString("k", "0.5"); }, false, 0, 0.5, "0.5"},
        {"text -000T", [](UserDefaultsStore& s) { s.setString("k", "-000T"); }, true, 0, 0.0, "-000T"},
        {"text overflow", [](UserDefaultsStore& s) { s.setString("k", "-99999999999"); }, true, -2147483647 - 1,
         -99999999999.0, "-99999999999"},
    };
    for (const Case& c : cases) {
        // Nothing is synchronized in this loop, so each case starts from an empty store although
        // the path is the same.
        UserDefaultsStoreLinux store(storePath());
        c.store(store);
        // Starts as the opposite of the expected value, so an untouched output fails the check.
        bool b = !c.asBool;
        int32_t i = 12345;
        float f = 12345.0f;
        double d = 12345.0;
        std::string s;
        EXPECT_TRUE(store.getBool("k", &b) && b == c.asBool) << c.name;
        EXPECT_TRUE(store.getInteger("k", &i) && i == c.asInteger) << c.name << " " << i;
        EXPECT_TRUE(store.getDouble("k", &d) && d == c.asDouble) << c.name << " " << d;
        EXPECT_TRUE(store.getFloat("k", &f) && f == static_cast<float>(c.asDouble)) << c.name << " " << f;
        EXPECT_TRUE(store.getString("k", &s) && s == c.asString) << c.name << " " << s;
        // No case stores data, so the getter must refuse; it has nothing to write and gets no
        // output.
        EXPECT_FALSE(store.getData("k", nullptr)) << c.name;
    }

    UserDefaultsStoreLinux store(storePath());
    store.setDouble("nan", std::nan(""));
    int32_t i = 5;
    // Converting NaN to an integer is undefined in C++, so the store has to give it a defined
    // result. Starting at 5 shows that the 0 was really written.
    EXPECT_TRUE(store.getInteger("nan", &i));
    EXPECT_EQ(i, 0);
}

TEST_F(UserDefaultsStoreTest, AbsentKeysAndOtherKindsLeaveTheOutputUntouched)
{
    UserDefaultsStoreLinux store(storePath());
    const unsigned char bytes[] = {1, 2, 3};
    store.setData("data", bytes, 3);
    store.setString("text", "t");
    store.setInteger("gone", 1);
    store.removeKey("gone");

    // readsAsNumber stands for the bool, integer, float and double getters together, which must
    // agree on whether a key is readable.
    struct Case {
        const char* key;
        bool readsAsNumber;
        bool readsAsString;
        bool readsAsData;
    };
    const Case cases[] = {{"missing", false, false, false},
                          {"gone", false, false, false},
                          {"data", false, false, true},
                          {"text", true, true, false}};
    for (const Case& c : cases) {
        bool b = true;
        int32_t i = 9;
        float f = 9.0f;
        double d = 9.0;
        std::string s = "untouched";
        Data data;
        // Two bytes beforehand against three in the store: the size alone tells whether getData
        // replaced the content.
        data.copy(bytes, 2);
        // Both present keys read as a number or as data, so either flag means that the key exists.
        EXPECT_EQ(store.hasKey(c.key), c.readsAsNumber || c.readsAsData) << c.key;
        EXPECT_EQ(store.getBool(c.key, &b), c.readsAsNumber) << c.key;
        EXPECT_EQ(store.getInteger(c.key, &i), c.readsAsNumber) << c.key;
        EXPECT_EQ(store.getFloat(c.key, &f), c.readsAsNumber) << c.key;
        EXPECT_EQ(store.getDouble(c.key, &d), c.readsAsNumber) << c.key;
        EXPECT_EQ(store.getString(c.key, &s), c.readsAsString) << c.key;
        EXPECT_EQ(store.getData(c.key, &data), c.readsAsData) << c.key;
        if (!c.readsAsNumber) {
            EXPECT_TRUE(b && i == 9 && f == 9.0f && d == 9.0) << c.key;
        }
        if (!c.readsAsString) {
            EXPECT_EQ(s, "untouched") << c.key;
        }
        EXPECT_EQ(data.getSize(), c.readsAsData ? 3 : 2) << c.key;
    }
}

TEST_F(UserDefaultsStoreTest, SynchronizeReplacesTheFileWholeAndOnlyWhenSomethingChanged)
{
    UserDefaultsStoreLinux store(storePath());
    store.setInteger("a", 1);
    store.setString("b c", "x y");
    // Unsynchronised changes live in memory only.
    EXPECT_FALSE(TempDir::read(storePath()));
    ASSERT_TRUE(store.synchronize());

    // A version line, then one line per entry with kind, key and value, sorted by key, then the
    // number of entries. Spaces separate the fields, so those inside a key or value become %20.
    EXPECT_EQ(TempDir::read(storePath()), std::optional<std::string>("gx-user-defaults 1\n"
                                                                     "i a 1\n"
                                                                     "s b%20c x%20y\n"
                                                                     "end 2\n"));
    // The store file is alone in its directory, so no temporary file is left after a successful
    // write.
    EXPECT_EQ(m_dir.entries("config"), std::vector<std::string>{"user_defaults.store"});
    struct stat info;
    ASSERT_EQ(::stat(storePath().c_str(), &info), 0);
    // The mask drops the file type bits; what remains must be read and write for the owner only.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // This change is not synchronized, so the second store still finds 1 in the file.
    store.setInteger("a", 2);
    UserDefaultsStoreLinux other(storePath());
    int32_t value = 0;
    EXPECT_TRUE(other.getInteger("a", &value));
    EXPECT_EQ(value, 1);

    // reload drops what was never written, as a new process would.
    store.reload();
    EXPECT_TRUE(store.getInteger("a", &value));
    EXPECT_EQ(value, 1);

    // Removing an absent key changes nothing, so nothing is written.
    ::unlink(storePath().c_str());
    // The file was deleted just before, so a needless write would show by bringing it back.
    store.removeKey("absent");
    EXPECT_TRUE(store.synchronize());
    EXPECT_FALSE(TempDir::read(storePath()));
}

TEST_F(UserDefaultsStoreTest, AFailedWriteKeepsTheChangesAndLeavesNoTemporaryFile)
{
    // A directory where the file should be: the rename over it fails.
    m_dir.makeDirectory("config/user_defaults.store");
    UserDefaultsStoreLinux store(storePath());
    EXPECT_TRUE(store.isLoadFailed());
    store.setInteger("a", 3);
    EXPECT_FALSE(store.synchronize());
    EXPECT_EQ(m_dir.entries("config"), std::vector<std::string>{"user_defaults.store"});
    EXPECT_NE(m_log.text().find("can not write " + storePath()), std::string::npos);

    // With the obstacle gone, the same store writes without a new set call, which shows that the
    // failed synchronize left the change pending.
    ASSERT_EQ(::rmdir(storePath().c_str()), 0);
    EXPECT_TRUE(store.synchronize());
    UserDefaultsStoreLinux fresh(storePath());
    int32_t value = 0;
    EXPECT_TRUE(fresh.getInteger("a", &value));
    EXPECT_EQ(value, 3);

    // A parent that is a file cannot become a directory.
    m_dir.write("blocked", "x");
    UserDefaultsStoreLinux blocked(m_dir.at("blocked/user_defaults.store"));
    blocked.setInteger("a", 1);
    EXPECT_FALSE(blocked.synchronize());
}

TEST_F(UserDefaultsStoreTest, AnUnusableFileIsLoggedReadAsEmptyAndKeptUntilTheNextWrite)
{
    // Each text breaks a rule of the format: a wrong or missing version line, a missing,
    // miscounted or unterminated end line, content after the end, keys out of order or repeated,
    // an unknown kind, a bad escape, a missing or extra field, a value that does not parse or fit
    // its kind, or CRLF line ends.
    const char* const texts[] = {
        "",
        "garbage",
        "gx-user-defaults 2\nend 0\n",
        "gx-user-defaults 1\ni a 1\n",
        "gx-user-defaults 1\ni a 1\nend 2\n",
        "gx-user-defaults 1\ni a 1\nend 1",
        "gx-user-defaults 1\ni a 1\nend 1\ni b 2\n",
        "gx-user-defaults 1\ni b 1\ni a 1\nend 2\n",
        "gx-user-defaults 1\ni a 1\ni a 2\nend 2\n",
        "gx-user-defaults 1\nq a 1\nend 1\n",
        "gx-user-defaults 1\ns a %4\nend 1\n",
        "gx-user-defaults 1\ns a %4a\nend 1\n",
        "gx-user-defaults 1\ns a a b\nend 1\n",
        "gx-user-defaults 1\nb a 2\nend 1\n",
        "gx-user-defaults 1\ni a 2147483648\nend 1\n",
        "gx-user-defaults 1\nf a 1.5x\nend 1\n",
        "gx-user-defaults 1\nd a \nend 1\n",
        "gx-user-defaults 1\ni a\nend 1\n",
        "gx-user-defaults 1\r\nend 0\r\n",
    };
    for (const char* text : texts) {
        m_dir.write("config/user_defaults.store", text);
        // Clears what earlier texts logged, so the message found below belongs to this one.
        m_log.restart();
        UserDefaultsStoreLinux store(storePath());
        EXPECT_TRUE(store.isLoadFailed()) << text;
        // Several texts hold a well-formed entry for "a" before the fault; the file is rejected
        // whole and not read up to the error.
        EXPECT_FALSE(store.hasKey("a")) << text;
        EXPECT_NE(m_log.text().find(storePath() + " is not a version 1 store"), std::string::npos) << text;

        EXPECT_TRUE(store.synchronize());
        // With no change to write, synchronize succeeds and leaves the unusable file byte for byte
        // as it was.
        EXPECT_EQ(TempDir::read(storePath()), std::optional<std::string>(text));

        store.setInteger("c", 4);
        EXPECT_TRUE(store.synchronize());
        // Only the write of a real change replaces the file, and that also ends the failed state.
        EXPECT_FALSE(store.isLoadFailed());
        UserDefaultsStoreLinux fresh(storePath());
        EXPECT_FALSE(fresh.isLoadFailed()) << text;
        EXPECT_TRUE(fresh.hasKey("c")) << text;
    }

    // A file that exists but cannot be read is treated the same way.
    ::unlink(storePath().c_str());
    m_dir.makeDirectory("config/user_defaults.store");
    m_log.restart();
    UserDefaultsStoreLinux unreadable(storePath());
    EXPECT_TRUE(unreadable.isLoadFailed());
    EXPECT_NE(m_log.text().find("can not read " + storePath()), std::string::npos);
}

TEST_F(UserDefaultsStoreTest, DirectoriesFollowTheEnvironmentAndStayOutOfTheWritableRoot)
{
    struct Case {
        const char* override;
        const char* xdg;
        const char* home;
        const char* config;
        const char* caches;
    };
    // The override wins over the XDG variable, which wins over HOME. An override is used as given,
    // with "~" replaced by HOME, while the other two get a "gx" directory appended. The config
    // directory ends in exactly one slash, even for "/o/", and the caches directory in none.
    const Case cases[] = {
        {"/o", "/x", "/h", "/o/", "/o"},
        {"/o/", nullptr, "/h", "/o/", "/o"},
        {"~/o", nullptr, "/h", "/h/o/", "/h/o"},
        {nullptr, "/x", "/h", "/x/gx/", "/x/gx"},
        {nullptr, nullptr, "/h", "/h/.config/gx/", "/h/.cache/gx"},
        {nullptr, nullptr, "/h/", "/h/.config/gx/", "/h/.cache/gx"},
    };
    for (const Case& c : cases) {
        ScopedEnv home("HOME", c.home);
        ScopedEnv configOverride("GX_CONFIG_PATH", c.override);
        ScopedEnv cacheOverride("GX_CACHE_PATH", c.override);
        ScopedEnv configXdg("XDG_CONFIG_HOME", c.xdg);
        ScopedEnv cacheXdg("XDG_CACHE_HOME", c.xdg);
        ScopedEnv writable("GX_WRITABLE_PATH", nullptr);
        ScopedEnv dataXdg("XDG_DATA_HOME", nullptr);
        EXPECT_EQ(UserDefaultsStoreLinux::getConfigDirectory(), c.config);
        EXPECT_EQ(getUserCachesDirectory(), c.caches);
    }
}

TEST_F(UserDefaultsStoreTest, TheStandardStoreKeepsItsFileInTheConfigDirectory)
{
    // The first use fixes the file, so this only holds in a process that has not used it yet.
    ScopedEnv config("GX_CONFIG_PATH", m_dir.at("standard").c_str());
    // The cast gives null if the standard store is of another type, which the assertion below
    // turns into a failure before any use.
    auto* standard = dynamic_cast<UserDefaultsStoreLinux*>(UserDefaultsStore::getStandard());
    ASSERT_NE(standard, nullptr);
    EXPECT_EQ(standard, UserDefaultsStore::getStandard());
    // This check has to come before the first set: a store opened earlier points at another file,
    // and "k" would be written there.
    if (standard->getFilePath() != m_dir.at("standard/user_defaults.store"))
        GTEST_SKIP() << "the standard store was opened earlier in this process";
    standard->setString("k", "v");
    EXPECT_TRUE(standard->synchronize());
    UserDefaultsStoreLinux fresh(m_dir.at("standard/user_defaults.store"));
    std::string value;
    EXPECT_TRUE(fresh.getString("k", &value));
    EXPECT_EQ(value, "v");
}

} // namespace
} // namespace gx
