/*
 * Checks the Linux side of FileUtils on real directories: where the resource root and the writable
 * path come from, how relative names resolve, how property lists survive a round trip, and how
 * directory trees are made and removed. The fixture opens a game folder on a temporary directory
 * before it fetches the singleton, and closes it after each test. Root selection is tested without
 * the fixture, through static calls and environment variables alone.
 */
#include "gx/files/linux/file_utils_linux.h"

#include "tests/files/file_test_support.h"
#include "tests/support/base/game_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace gx {
namespace {

using test::isDirectory;
using test::ScopedEnv;
using test::TempDir;

// The singleton rooted in a fresh temporary directory through the static setter.
class FileUtilsLinuxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_dir.path().empty());
        // An earlier test's director may have made the singleton with another root.
        test::openGameFolder(m_dir.path());
        m_files = FileUtils::getInstance();
        ASSERT_NE(m_files, nullptr);
    }
    void TearDown() override
    {
        test::closeGameFolder();
    }

    TempDir m_dir;
    FileUtils* m_files = nullptr;
};

TEST_F(FileUtilsLinuxTest, ResolvesRelativeLookupsInsideTheResourceRoot)
{
    m_dir.write("images/a.png", "a");
    EXPECT_EQ(m_files->getDefaultResourceRootPath(), m_dir.path());
    EXPECT_EQ(m_files->getSearchPaths(), std::vector<std::string>{m_dir.path()});

    struct Case {
        const char* path;
        bool exists;
    };
    // Lookup does not descend by itself, so "a.png" is not found although images/a.png exists. A
    // relative name of a directory, "images/", does not count as a file either.
    const Case cases[] = {
        {"images/a.png", true}, {"a.png", false}, {"", false}, {"images/", false}, {"images/b.png", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(m_files->isFileExistInternal(c.path), c.exists) << c.path;
    // An absolute directory counts as an existing file.
    EXPECT_TRUE(m_files->isFileExistInternal(m_dir.at("images")));
    // The last component may be a directory. In the calls below, "images" and "images/" lead to
    // the same file, and a missing file gives an empty string.
    EXPECT_EQ(m_files->getFullPathForDirectoryAndFilename(m_dir.path(), "images"), m_dir.at("images"));
    EXPECT_EQ(m_files->getFullPathForDirectoryAndFilename("images/", "a.png"), m_dir.at("images/a.png"));
    EXPECT_EQ(m_files->getFullPathForDirectoryAndFilename("images", "a.png"), m_dir.at("images/a.png"));
    EXPECT_EQ(m_files->getFullPathForDirectoryAndFilename("images/", "b.png"), "");

    // With the device's empty root, relative search paths still give absolute full paths.
    m_files->setDefaultResourceRootPath("");
    m_files->setSearchPaths({"images"});
    // The entry gains its slash, and the root, now empty, is added at the end.
    EXPECT_EQ(m_files->getSearchPaths(), (std::vector<std::string>{"images/", ""}));
    EXPECT_EQ(m_files->fullPathForFilename("a.png"), m_dir.at("images/a.png"));
    // "images/" plus this name matches nothing, so the trailing empty entry is the one that finds
    // it.
    EXPECT_EQ(m_files->fullPathForFilename("images/a.png"), m_dir.at("images/a.png"));
}

TEST(FileUtilsLinux, TakesTheResourceRootFromSetterEnvironmentOrWorkingDirectory)
{
    TempDir dir;
    char cwd[4096];
    ASSERT_NE(::getcwd(cwd, sizeof(cwd)), nullptr);
    std::string workingDirectory = cwd;
    // Roots are reported with a closing slash. The check avoids doubling it when the working
    // directory is "/" itself.
    if (workingDirectory.back() != '/')
        workingDirectory.push_back('/');

    {
        ScopedEnv env("GX_RESOURCE_ROOT", nullptr);
        EXPECT_EQ(FileUtilsLinux::getResourceRoot(), workingDirectory);
    }
    {
        ScopedEnv env("GX_RESOURCE_ROOT", dir.path().c_str());
        EXPECT_EQ(FileUtilsLinux::getResourceRoot(), dir.path());
        // Set while the variable is still present, to show that the setter wins over the
        // environment. The missing final slash is added.
        FileUtilsLinux::setResourceRoot(dir.at("override"));
        EXPECT_EQ(FileUtilsLinux::getResourceRoot(), dir.at("override/"));
        // The override is static and would outlast this block. After this call the next block gets
        // its root from the environment again.
        FileUtilsLinux::setResourceRoot("");
    }
    {
        ScopedEnv env("GX_RESOURCE_ROOT", "relative/res");
        // A relative value is taken from the working directory and closed with a slash.
        EXPECT_EQ(FileUtilsLinux::getResourceRoot(), workingDirectory + "relative/res/");
    }
}

TEST_F(FileUtilsLinuxTest, PlacesTheWritablePathAndCreatesIt)
{
    // A null member stands for a variable that is not set in that case.
    struct Case {
        const char* what;
        const char* writable;
        const char* dataHome;
        const char* home;
        std::string expected;
    };
    // Each row drops the strongest source of the row before, which fixes the order of preference:
    // w1 wins while all three are set, then x2, then h3. The first is used as it is, while the
    // others get "gx/" or ".local/share/gx/" added.
    const Case cases[] = {
        {"GX_WRITABLE_PATH", "w1", "x1", "h1", m_dir.at("w1/")},
        {"XDG_DATA_HOME", nullptr, "x2", "h2", m_dir.at("x2/gx/")},
        {"HOME", nullptr, nullptr, "h3", m_dir.at("h3/.local/share/gx/")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Named strings keep the characters behind the c_str() pointers alive for the whole
        // iteration.
        const std::string writable = c.writable ? m_dir.at(c.writable) : std::string();
        const std::string dataHome = c.dataHome ? m_dir.at(c.dataHome) : std::string();
        const std::string home = c.home ? m_dir.at(c.home) : std::string();
        ScopedEnv env1("GX_WRITABLE_PATH", c.writable ? writable.c_str() : nullptr);
        ScopedEnv env2("XDG_DATA_HOME", c.dataHome ? dataHome.c_str() : nullptr);
        ScopedEnv env3("HOME", c.home ? home.c_str() : nullptr);
        // The same singleton gives a different answer in each round, so the path follows the
        // environment until one is set explicitly.
        EXPECT_EQ(m_files->getWritablePath(), c.expected);
        EXPECT_TRUE(isDirectory(c.expected));
    }
    // An explicit path comes back unchanged, without a closing slash.
    m_files->setWritablePath("/given/as/is");
    EXPECT_EQ(m_files->getWritablePath(), "/given/as/is");
}

TEST_F(FileUtilsLinuxTest, WritesAndReadsPropertyListsThroughTheFileLayer)
{
    ValueMap nested{{"drop", Value()}, {"keep", Value("x")}};
    ValueVector list{Value(ValueMap{{"gone", Value()}, {"n", Value(1)}}), Value(), Value(2.5)};
    ValueMap dict{{"int", Value(7)}, {"flag", Value(true)}, {"none", Value()}, {"nested", Value(nested)},
                  {"list", Value(list)}};
    // This form takes the caller's map itself and compacts it in place, unlike writeValueMapToFile
    // with a callback, which leaves it alone.
    ASSERT_TRUE(m_files->writeToFile(dict, m_dir.at("round.plist")));

    // The caller's map lost its NONE entries at every depth; vector order is kept.
    EXPECT_EQ(dict.count("none"), 0u);
    EXPECT_EQ(dict.at("nested").asValueMap().count("drop"), 0u);
    const ValueVector& compacted = dict.at("list").asValueVector();
    // Three entries became two: the NONE in the middle is gone and 2.5 moved from index 2 to index
    // 1.
    ASSERT_EQ(compacted.size(), 2u);
    EXPECT_EQ(compacted[0].asValueMap().count("gone"), 0u);
    EXPECT_EQ(compacted[1].asDouble(), 2.5);

    const ValueMap read = m_files->getValueMapFromFile("round.plist");
    EXPECT_EQ(Value(read), Value(dict));

    // A root that is not a dictionary reads as an empty map, but as a vector where one is asked for.
    ASSERT_TRUE(m_files->writeValueVectorToFile(ValueVector{Value(1), Value("two")}, m_dir.at("array.plist")));
    EXPECT_TRUE(m_files->getValueMapFromFile("array.plist").empty());
    EXPECT_EQ(m_files->getValueVectorFromFile("array.plist").size(), 2u);
    EXPECT_TRUE(m_files->getValueVectorFromFile("round.plist").empty());
    EXPECT_TRUE(m_files->getValueVectorFromFile("missing.plist").empty());

    // Values a property list cannot hold fail the write and replace nothing.
    ValueMap bad{{"keys", Value(ValueMapIntKey{{1, Value(1)}})}};
    EXPECT_FALSE(m_files->writeValueMapToFile(bad, m_dir.at("round.plist")));
    EXPECT_FALSE(m_files->writeValueVectorToFile(ValueVector{Value()}, m_dir.at("round.plist")));
    // Both refused writes aimed at this file, so its old content must still read back.
    EXPECT_EQ(Value(m_files->getValueMapFromFile("round.plist")), Value(dict));
    EXPECT_FALSE(m_files->writeToFile(dict, m_dir.at("no/such/dir/x.plist")));

    const std::string garbage = "not a property list";
    // Unparsable bytes, a null pointer and a negative length all end in an empty map.
    EXPECT_TRUE(m_files->getValueMapFromData(garbage.data(), int(garbage.size())).empty());
    EXPECT_TRUE(m_files->getValueMapFromData(nullptr, 10).empty());
    EXPECT_TRUE(m_files->getValueMapFromData(garbage.data(), -1).empty());
}

TEST_F(FileUtilsLinuxTest, CreatesAndRemovesDirectories)
{
    m_dir.makeDirectory("a");
    // Both missing levels, b and c, are made in one call. Asking again for an existing directory,
    // with or without a final slash, also counts as success.
    EXPECT_TRUE(m_files->createDirectory(m_dir.at("a/b/c")));
    EXPECT_TRUE(isDirectory(m_dir.at("a/b/c")));
    EXPECT_TRUE(m_files->createDirectory(m_dir.at("a/b/c/")));
    m_dir.write("file", "x");
    EXPECT_FALSE(m_files->createDirectory(m_dir.at("file/sub")));
    // A backslash is an ordinary name character here, not a separator.
    EXPECT_TRUE(m_files->createDirectory(m_dir.at("a\\b")));
    EXPECT_TRUE(isDirectory(m_dir.at("a\\b")));
    // A single name of 5000 characters is beyond the Linux limits of 255 for a name and 4096 for a
    // path, so creation must fail.
    EXPECT_FALSE(m_files->createDirectory("/" + std::string(5000, 'x')));

    m_dir.write("a/b/c/d.txt", "d");
    EXPECT_TRUE(m_files->removeDirectory(m_dir.at("a")));
    EXPECT_FALSE(isDirectory(m_dir.at("a")));
    EXPECT_FALSE(m_files->removeDirectory(m_dir.at("a")));
    EXPECT_FALSE(m_files->removeDirectory(""));
}

TEST_F(FileUtilsLinuxTest, RemovalLogsAndStopsAtAnEntryThatCannotBeRemoved)
{
    m_dir.write("t/keep/stuck.txt", "s");
    const std::string stuck = m_dir.at("t/keep/stuck.txt");
    // Root ignores permission bits, so the immutable flag has to block the removal there. For
    // other users the parent loses its write permission, since deleting an entry needs write
    // access to the directory and not to the file.
    if (::geteuid() == 0) {
        if (!TempDir::setImmutable(stuck, true))
            GTEST_SKIP() << "running as root on a file system without the immutable flag";
    } else {
        ::chmod(m_dir.at("t/keep").c_str(), 0555);
    }
    testing::internal::CaptureStdout();
    const bool removed = m_files->removeDirectory(m_dir.at("t"));
    const std::string output = testing::internal::GetCapturedStdout();
    // Undone before the checks, so that the temporary directory can be cleaned up whatever they
    // find.
    TempDir::setImmutable(stuck, false);
    ::chmod(m_dir.at("t/keep").c_str(), 0755);

    EXPECT_FALSE(removed);
    // The space after the path makes sure that the full name was logged, not a longer one that
    // starts the same way.
    EXPECT_NE(output.find("Fail to remove: " + stuck + " "), std::string::npos);
    EXPECT_TRUE(isDirectory(m_dir.at("t/keep")));
}

} // namespace
} // namespace gx
