#include "gx/files/path_check.h"

#include "tests/files/file_test_support.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

namespace gx {
namespace {

// <tmp>/r is the root, with a folder, a file, links in, out and nowhere, and a sibling <tmp>/rb beside it.
class PathCheck : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_dir.path().empty());
        m_dir.write("r/sub/file.txt", "x");
        m_dir.write("r/plain.txt", "x");
        m_dir.write("rb/secret.txt", "x");
        m_dir.write("outside/secret.txt", "x");
        ASSERT_EQ(0, ::symlink(m_dir.at("outside").c_str(), m_dir.at("r/out").c_str()));
        ASSERT_EQ(0, ::symlink("sub", m_dir.at("r/in").c_str()));
        ASSERT_EQ(0, ::symlink(m_dir.at("nowhere/x").c_str(), m_dir.at("r/dangling").c_str()));
        ASSERT_EQ(0, ::symlink(m_dir.at("r").c_str(), m_dir.at("rootlink").c_str()));
    }

    test::TempDir m_dir;
};

TEST_F(PathCheck, TellsWhetherAPathStaysUnderTheRoot)
{
    const std::string root = m_dir.at("r");
    struct Case
    {
        std::string root;
        std::string path;
        bool under;
    };
    const Case cases[] = {
        {root, root, true},
        {root + "/", root, true},
        {root, root + "/", true},
        {root + "//", root + "/./", true},
        {root, root + "/sub/file.txt", true},
        {root, "sub/file.txt", true},
        {root, "./sub/../plain.txt", true},
        {root, root + "/new/deeper/file.txt", true},
        {root, root + "/sub/../../r/sub", true},
        {root, root + "/in/new.txt", true},
        {root, root + "/in/../plain.txt", true},
        {m_dir.at("rootlink"), root + "/sub", true},
        {root, m_dir.at("rootlink/sub/file.txt"), true},
        {root, "..", false},
        {root, root + "/..", false},
        {root, "../outside/secret.txt", false},
        {root, root + "/new/../../outside", false},
        {root, root + "/sub/../../rb/secret.txt", false},
        {root, m_dir.at("rb"), false},
        {root, m_dir.at("rb/secret.txt"), false},
        {root, "/etc/passwd", false},
        {root, "/", false},
        {root, root + "/out/secret.txt", false},
        {root, root + "/out/new.txt", false},
        {root, root + "/dangling", false},
        {root, root + "/plain.txt/below", false},
        {root, "", false},
        {"", root, false},
        {"/", "/etc/passwd", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.root + " | " + c.path);
        EXPECT_EQ(c.under, isPathUnder(c.root, c.path));
    }
}

TEST_F(PathCheck, ARelativeRootIsTakenFromTheWorkingDirectory)
{
    char saved[4096];
    ASSERT_NE(nullptr, ::getcwd(saved, sizeof(saved)));
    ASSERT_EQ(0, ::chdir(m_dir.path().c_str()));
    EXPECT_TRUE(isPathUnder("r", m_dir.at("r/sub")));
    EXPECT_TRUE(isPathUnder("r/", "sub/new.txt"));
    EXPECT_FALSE(isPathUnder("r", m_dir.at("rb")));
    EXPECT_FALSE(isPathUnder("r", "out/secret.txt"));
    ASSERT_EQ(0, ::chdir(saved));
}

} // namespace
} // namespace gx
