#include "gx/files/path_check.h"

#include "tests/files/file_test_support.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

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

// The two forms a caller may give: the path it opens, or a name relative to the root.
enum class Form
{
    Path,
    Entry,
};

struct Case
{
    Form form;
    std::string root;
    std::string path;
    bool under;
};

void expectCases(const std::vector<Case>& cases)
{
    for (const Case& c : cases) {
        SCOPED_TRACE((c.form == Form::Path ? "path: " : "entry: ") + c.root + " | " + c.path);
        EXPECT_EQ(c.under, c.form == Form::Path ? isPathUnder(c.root, c.path) : isEntryUnder(c.root, c.path));
    }
}

TEST_F(PathCheck, TellsWhetherAPathStaysUnderTheRoot)
{
    const std::string root = m_dir.at("r");
    const Form P = Form::Path;
    const Form E = Form::Entry;
    expectCases({
        {P, root, root, true},
        {P, root + "/", root, true},
        {P, root, root + "/", true},
        {P, root + "//", root + "/./", true},
        {P, root, root + "/sub/file.txt", true},
        {P, root, root + "/new/deeper/file.txt", true},
        {P, root, root + "/sub/../../r/sub", true},
        {P, root, root + "/in/new.txt", true},
        {P, root, root + "/in/../plain.txt", true},
        {P, m_dir.at("rootlink"), root + "/sub", true},
        {P, root, m_dir.at("rootlink/sub/file.txt"), true},
        {P, root, root + "/..", false},
        {P, root, root + "/new/../../outside", false},
        {P, root, root + "/sub/../../rb/secret.txt", false},
        {P, root, m_dir.at("rb"), false},
        {P, root, m_dir.at("rb/secret.txt"), false},
        {P, root, "/etc/passwd", false},
        {P, root, "/", false},
        {P, root, root + "/out/secret.txt", false},
        {P, root, root + "/out/new.txt", false},
        {P, root, root + "/dangling", false},
        {P, root, root + "/plain.txt/below", false},
        {P, root, "", false},
        {P, "", root, false},
        {P, "/", "/etc/passwd", true},
        {E, root, "sub/file.txt", true},
        {E, root + "/", "./sub/../plain.txt", true},
        {E, root, "in/new.txt", true},
        {E, root, root + "/sub", true},
        {E, root, "..", false},
        {E, root, "../outside/secret.txt", false},
        {E, root, "out/secret.txt", false},
        {E, root, "dangling", false},
        {E, root, "/etc/passwd", false},
        {E, root, "", false},
        {E, "", "sub", false},
    });
}

TEST_F(PathCheck, ARelativeRootAndPathAreTakenFromTheWorkingDirectory)
{
    test::ScopedWorkingDirectory inside(m_dir.path());
    ASSERT_TRUE(inside.entered());
    const Form P = Form::Path;
    const Form E = Form::Entry;
    expectCases({
        // Root plus entry, as the caller opens it.
        {P, "r", "r/sub/file.txt", true},
        {P, "r/", "r/sub/new.txt", true},
        {P, "./r", "r/in/new.txt", true},
        {P, "r", m_dir.at("r/sub"), true},
        {P, m_dir.at("r"), "r/sub", true},
        {P, "r", "r/out/secret.txt", false},
        {P, "r", "r/out/new.txt", false},
        {P, "r", "rb/secret.txt", false},
        {P, "r", m_dir.at("rb"), false},
        {P, "r", "sub/new.txt", false},
        // A name relative to the root.
        {E, "r", "sub/new.txt", true},
        {E, "r/", "in/new.txt", true},
        {E, "r", "out/secret.txt", false},
        {E, "r", "../rb", false},
    });
}

} // namespace
} // namespace gx
