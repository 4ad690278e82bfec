/*
 * Pins down how FileUtils turns names into files and what it does with them: search order, caches,
 * name lookup, repository mappings, reading, listing and directory handling. Most tests share a
 * fixture that roots the singleton in a temporary directory, and table-driven ones restart it for
 * each case so that no cache or search path carries over. Mapped names lead to stored files whose
 * first section is the content, while plain files are read whole. The last tests use a bare
 * subclass for the base directory operations and check what outlives the singleton.
 */
#include "gx/files/file_utils.h"

#include "gx/files/path_string_pool.h"
#include "gx/base/memory_pool.h"
#include "tests/files/bare_file_utils.h"
#include "tests/files/file_test_support.h"
#include "tests/support/base/log_capture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace gx {
namespace {

using test::BareFileUtils;
using test::isDirectory;
using test::join;
using test::section;
using test::TempDir;

// The singleton, rooted in a fresh temporary directory; destroyed after every test.
class FileUtilsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_dir.path().empty());
        m_files = FileUtils::getInstance();
        ASSERT_NE(m_files, nullptr);
        m_files->setDefaultResourceRootPath(m_dir.path());
    }
    void TearDown() override { FileUtils::destroyInstance(); }

    // A fresh singleton with the given root.
    FileUtils* restart(const std::string& root)
    {
        FileUtils::destroyInstance();
        m_files = FileUtils::getInstance();
        m_files->setDefaultResourceRootPath(root);
        return m_files;
    }

    TempDir m_dir;
    FileUtils* m_files = nullptr;
};

TEST_F(FileUtilsTest, FollowsTheSearchOrderAndCachesWhatItFinds)
{
    // files and found are relative to the case's root. storedName is the name with its resolution
    // directory but without the search path: patch/hd/a.png is stored as "hd/a.png".
    struct Case {
        std::vector<std::string> files;
        std::string name;
        std::string found;
        std::string storedName;
    };
    // Search paths form the outer loop and resolutions the inner one, so the order is patch/hd,
    // patch, hd, root. That is why patch/a.png beats hd/a.png in the second case. The resolution
    // goes in front of the whole name, so hd/ui/b.png is found for "ui/b.png" but ui/hd/b.png is
    // not.
    const std::vector<Case> cases = {
        {{"patch/hd/a.png", "patch/a.png", "hd/a.png", "a.png"}, "a.png", "patch/hd/a.png", "hd/a.png"},
        {{"patch/a.png", "hd/a.png", "a.png"}, "a.png", "patch/a.png", "a.png"},
        {{"hd/a.png", "a.png"}, "a.png", "hd/a.png", "hd/a.png"},
        {{"a.png"}, "a.png", "a.png", "a.png"},
        {{"hd/ui/b.png", "ui/b.png"}, "ui/b.png", "hd/ui/b.png", "hd/ui/b.png"},
        {{"ui/hd/b.png"}, "ui/b.png", "", ""},
        {{"./c.png"}, "./c.png", "c.png", "c.png"},
        {{}, "a.png", "", ""},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name + " in case " + std::to_string(i));
        // Each case gets its own root, so files written for an earlier one cannot satisfy a later
        // one.
        const std::string root = m_dir.at("case" + std::to_string(i) + "/");
        // Needed for the case that writes no files, whose root would otherwise not exist.
        m_dir.makeDirectory("case" + std::to_string(i));
        for (const std::string& file : c.files)
            m_dir.write("case" + std::to_string(i) + "/" + file, "x");
        FileUtils* files = restart(root);
        files->setSearchPaths({"patch/"});
        files->setSearchResolutionsOrder({"hd/"});

        const std::string fullPath = files->fullPathForFilename(c.name);
        EXPECT_EQ(fullPath, c.found.empty() ? "" : root + c.found);
        EXPECT_EQ(files->isInFullPathCache(c.name), !c.found.empty());
        // A name that was not found comes back as it was given.
        EXPECT_EQ(files->getRawPathInRepoCache(c.name), c.found.empty() ? c.name : c.storedName);
        EXPECT_EQ(files->isFileExist(c.name), !c.found.empty());
        const FileUtils::FileEntry entry = files->resolveFileEntry(c.name);
        EXPECT_EQ(entry.fullPath, fullPath);
        // An offset of -1 marks a plain file that is read whole. Mapped names with a section have
        // offset 0.
        EXPECT_EQ(entry.offset, -1);
    }
}

TEST_F(FileUtilsTest, KeepsCachedAnswersUntilTheCachesAreCleared)
{
    m_dir.write("a.png", "root");
    m_dir.write("patch/a.png", "patch");
    // Puts the root's answer into the cache, which the next two lookups depend on.
    EXPECT_EQ(m_files->fullPathForFilename("a.png"), m_dir.at("a.png"));
    // Adding a path in front does not clear the caches, so the lookup below still gives the old
    // file even though patch/a.png now comes first.
    m_files->addSearchPath("patch", true);
    EXPECT_EQ(m_files->fullPathForFilename("a.png"), m_dir.at("a.png"));
    // Setting the paths clears the caches even when the list is the same, and only then does the
    // new order take effect.
    m_files->setSearchPaths(m_files->getOriginalSearchPaths());
    EXPECT_EQ(m_files->fullPathForFilename("a.png"), m_dir.at("patch/a.png"));

    // Slim paths shorten the walk while the full list is still reported.
    m_dir.write("b/a.png", "b");
    m_files->setSearchPaths({"patch", "b"});
    // From here only b/ and not patch/ is walked, so b/a.png wins although patch/ still stands
    // first in the reported list.
    m_files->setSlimSearchPaths({"b"});
    EXPECT_EQ(join(m_files->getSearchPaths()), join({m_dir.at("patch/"), m_dir.at("b/"), m_dir.path()}));
    EXPECT_EQ(join(m_files->getOriginalSearchPaths()), "b");
    EXPECT_EQ(m_files->fullPathForFilename("a.png"), m_dir.at("b/a.png"));

    // Absolute names are answered as they are, found or not, and not cached.
    EXPECT_EQ(m_files->fullPathForFilename("/tmp/none.png"), "/tmp/none.png");
    EXPECT_FALSE(m_files->isInFullPathCache("/tmp/none.png"));
    EXPECT_EQ(m_files->fullPathForFilename(""), "");
    EXPECT_FALSE(m_files->isInFullPathCache(""));
}

TEST_F(FileUtilsTest, ClearsCachesOnlyWhereTheLookupRulesChange)
{
    // The two flags are separate because addFilenameLookup drops only the file answer of the name
    // it changes and leaves the directory cache alone.
    struct Case {
        const char* what;
        std::function<void(FileUtils&)> run;
        bool fileCacheKept;
        bool directoryCacheKept;
    };
    m_dir.write("repository/repo.mapping", section("{\"m.png\":{\"mapping\":\"rep/m\"}}"));
    const std::string otherRoot = m_dir.at("other/");
    // Setters that compare with the current value keep the caches when nothing changes; {""}
    // counts as unchanged because it is the default resolution order. setSearchPaths does not
    // compare and clears every time. The add functions and a newly loaded mapping leave old
    // answers standing, so a name that was already looked up does not see them.
    const std::vector<Case> cases = {
        {"purgeCachedEntries", [](FileUtils& f) { f.purgeCachedEntries(); }, false, false},
        {"setSearchPaths with the same paths", [](FileUtils& f) { f.setSearchPaths(f.getOriginalSearchPaths()); },
         false, false},
        {"setSlimSearchPaths", [](FileUtils& f) { f.setSlimSearchPaths({}); }, false, false},
        {"setDefaultResourceRootPath changed", [&](FileUtils& f) { f.setDefaultResourceRootPath(otherRoot); },
         false, false},
        {"setDefaultResourceRootPath unchanged",
         [&](FileUtils& f) { f.setDefaultResourceRootPath(f.getDefaultResourceRootPath()); }, true, true},
        {"setSearchResolutionsOrder changed", [](FileUtils& f) { f.setSearchResolutionsOrder({"hd"}); }, false,
         false},
        {"setSearchResolutionsOrder unchanged", [](FileUtils& f) { f.setSearchResolutionsOrder({""}); }, true, true},
        {"setFilenameLookupDictionary", [](FileUtils& f) { f.setFilenameLookupDictionary(ValueMap()); }, false,
         false},
        {"addSearchPath", [](FileUtils& f) { f.addSearchPath("patch", true); }, true, true},
        {"addSearchResolutionsOrder", [](FileUtils& f) { f.addSearchResolutionsOrder("hd", true); }, true, true},
        {"addFilenameLookup of another name", [](FileUtils& f) { f.addFilenameLookup("b.png", "c.png"); }, true,
         true},
        {"addFilenameLookup of the name", [](FileUtils& f) { f.addFilenameLookup("a.png", "a.png"); }, false, true},
        {"loadFileMappingFromFile", [](FileUtils& f) { f.loadFileMappingFromFile("repository/repo.mapping"); },
         true, true},
        {"setWritablePath", [](FileUtils& f) { f.setWritablePath("/tmp/w/"); }, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FileUtils* files = restart(m_dir.path());
        m_dir.write("a.png", "a");
        // Made again in each round, because the round before removed it.
        m_dir.makeDirectory("sub");
        // These two lookups fill one cache each. Without them the checks after the call would have
        // nothing to lose.
        ASSERT_EQ(files->fullPathForFilename("a.png"), m_dir.at("a.png"));
        ASSERT_EQ(files->searchFullPathForFilename("sub"), m_dir.at("sub"));
        // Gone from disk: only a cache can still answer.
        ::rmdir(m_dir.at("sub").c_str());

        c.run(*files);
        EXPECT_EQ(files->isInFullPathCache("a.png"), c.fileCacheKept);
        // The directory is gone by now, so a non-empty answer can only have come from the cache.
        EXPECT_EQ(files->searchFullPathForFilename("sub").empty(), !c.directoryCacheKept);
    }
}

TEST_F(FileUtilsTest, NamesPathsAndListsFollowTheLookupRules)
{
    struct Case {
        const char* what;
        std::function<std::string(FileUtils&)> run;
        std::string expected;
    };
    const std::string r = m_dir.path();
    // Wraps the static function in the signature the table wants. The FileUtils argument is
    // ignored.
    const auto norm = [](const char* path) { return [=](FileUtils&) { return FileUtils::normalizePath(path); }; };
    // Leading "./" parts are stripped, as often as they occur, while ".." is left alone. One
    // closing slash is kept, but "res//" loses both and "a/../" loses its last. In joined lists
    // '|' stands between entries, so "res/|" means two of them, the second empty.
    const std::vector<Case> cases = {
        {"normalize ./ui/a.png", norm("./ui/a.png"), "ui/a.png"},
        {"normalize ././a/b", norm("././a/b"), "a/b"},
        {"normalize ../x", norm("../x"), "../x"},
        {"normalize .hidden/", norm(".hidden/"), ".hidden/"},
        {"normalize res/", norm("res/"), "res/"},
        {"normalize res//", norm("res//"), "res"},
        {"normalize res/./", norm("res/./"), "res/"},
        {"normalize a/../", norm("a/../"), "a/.."},
        {"normalize ./", norm("./"), ""},
        {"normalize backslashes", norm("a\\b\\"), "a/b/"},
        {"normalize inner backslash kept", norm("a\\b"), "a\\b"},
        {"normalize .//a stays relative", norm(".//a"), "a"},
        {"normalize empty", norm(""), ""},
        {"getNewFilename ./ui/a.png", [](FileUtils& f) { return f.getNewFilename("./ui/a.png"); }, "ui/a.png"},
        {"getNewFilename ../a.png", [](FileUtils& f) { return f.getNewFilename("../a.png"); }, "../a.png"},
        {"getNewFilename through the dictionary",
         [](FileUtils& f) {
             f.addFilenameLookup("a.png", "b.png");
             return f.getNewFilename("a.png");
         },
         "b.png"},
        {"lookup to itself is stored empty",
         [](FileUtils& f) {
             // The answer equals the name with or without an entry, so the extra " listed" is what
             // shows that the entry exists.
             f.addFilenameLookup("a.png", "a.png");
             return f.getNewFilename("a.png") + (f.isInLookupDictionary("a.png") ? " listed" : "");
         },
         "a.png listed"},
        {"getFileExtension UI/Btn.PNG", [](FileUtils& f) { return f.getFileExtension("UI/Btn.PNG"); }, ".png"},
        {"getFileExtension Makefile", [](FileUtils& f) { return f.getFileExtension("Makefile"); }, ""},
        {"getFileBasename slashes", [](FileUtils& f) { return f.getFileBasename("a/b/c.png"); }, "c.png"},
        {"getFileBasename backslashes", [](FileUtils& f) { return f.getFileBasename("a\\b\\c.png"); }, "c.png"},
        {"getFileBasename bare", [](FileUtils& f) { return f.getFileBasename("c.png"); }, "c.png"},
        {"fullPathFromRelativeFile", [](FileUtils& f) { return f.fullPathFromRelativeFile("b.png", "ui/a.json"); },
         "ui/b.png"},
        {"fullPathFromRelativeFile without directory",
         [](FileUtils& f) { return f.fullPathFromRelativeFile("b.png", "a.json"); }, "b.png"},
        {"isAbsolutePath", [](FileUtils& f) {
             // One digit per call: "/x" gives 1, while "x" and the empty name give 0.
             return std::to_string(f.isAbsolutePath("/x")) + std::to_string(f.isAbsolutePath("x")) +
                    std::to_string(f.isAbsolutePath(""));
         },
         "100"},
        {"setSearchPaths with an empty root",
         [](FileUtils& f) {
             f.setDefaultResourceRootPath("");
             // Both spellings of res end up as "res/" and both stay: duplicates are not merged.
             // The empty root is added at the end.
             f.setSearchPaths({"res", "res//", "./img/"});
             return join(f.getSearchPaths());
         },
         "res/|res/|img/|"},
        {"setSearchPaths lists the root once",
         [](FileUtils& f) {
             f.setDefaultResourceRootPath("");
             // The root was given, so it keeps the place where it first appears and the second
             // mention is dropped. Nothing more is added at the end.
             f.setSearchPaths({"", "res", ""});
             return join(f.getSearchPaths());
         },
         "|res/"},
        {"addSearchPath before a trailing root",
         [](FileUtils& f) {
             f.setDefaultResourceRootPath("");
             f.setSearchPaths({"res"});
             // With the root in last place, a new path goes in just before it, so the root remains
             // the last resort.
             f.addSearchPath("dlc");
             return join(f.getSearchPaths());
         },
         "res/|dlc/|"},
        {"addSearchPath when the root is not last",
         [](FileUtils& f) {
             f.setDefaultResourceRootPath("");
             f.setSearchPaths({"", "res"});
             // The root stands first here, so the new path simply goes to the end. The original
             // list keeps the texts as they were given, without added slashes.
             f.addSearchPath("dlc");
             return join(f.getSearchPaths()) + " / " + join(f.getOriginalSearchPaths());
         },
         "|res/|dlc/ / |res|dlc"},
        {"addSearchPath at the front",
         [](FileUtils& f) {
             f.setDefaultResourceRootPath("");
             f.setSearchPaths({"res"});
             f.addSearchPath("dlc", true);
             return join(f.getSearchPaths());
         },
         "dlc/|res/|"},
        {"relative paths carry a non-empty root",
         [](FileUtils& f) {
             // Only relative entries get the root in front. "/abs" merely gains its slash.
             f.setSearchPaths({"res", "/abs"});
             f.addSearchPath("dlc");
             return join(f.getSearchPaths());
         },
         r + "res/|/abs/|" + r + "dlc/|" + r},
        {"setSearchResolutionsOrder hd",
         [](FileUtils& f) {
             // The empty resolution, meaning the file without a variant directory, is added at the
             // end when the list lacks it.
             f.setSearchResolutionsOrder({"hd"});
             return join(f.getSearchResolutionsOrder());
         },
         "hd/|"},
        {"setSearchResolutionsOrder with the empty one given",
         [](FileUtils& f) {
             f.setSearchResolutionsOrder({"", "hd"});
             return join(f.getSearchResolutionsOrder());
         },
         "|hd/"},
        {"addSearchResolutionsOrder",
         [](FileUtils& f) {
             // Starting from the default single empty entry, "sd" goes behind it and "hd/" before
             // it. Unlike a search path, an added resolution is not kept ahead of the empty one.
             f.addSearchResolutionsOrder("sd");
             f.addSearchResolutionsOrder("hd/", true);
             return join(f.getSearchResolutionsOrder());
         },
         "hd/||sd/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FileUtils* files = restart(m_dir.path());
        EXPECT_EQ(c.run(*files), c.expected);
    }
}

TEST_F(FileUtilsTest, LoadsTheLookupDictionaryOnlyAtVersionOne)
{
    // The expected name is "b.png" if the dictionary was taken and "a.png" if it was ignored.
    struct Case {
        const char* what;
        int version;
        bool withFilenames;
        std::string expected;
    };
    const Case cases[] = {
        {"version 1", 1, true, "b.png"},
        {"version 2", 2, true, "a.png"},
        {"version 1 without filenames", 1, false, "a.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FileUtils* files = restart(m_dir.path());
        ValueMap metadata{{"version", Value(c.version)}};
        ValueMap dict{{"metadata", Value(metadata)}};
        // Left out in the last case, so the version fits but there is nothing to load.
        if (c.withFilenames)
            dict["filenames"] = Value(ValueMap{{"a.png", Value("b.png")}});
        ASSERT_TRUE(files->writeToFile(dict, m_dir.at("lookup.plist")));
        files->loadFilenameLookupDictionaryFromFile("lookup.plist");
        EXPECT_EQ(files->getNewFilename("a.png"), c.expected);
    }
    // m_files is the instance from the last round, whose dictionary stayed empty. A missing file
    // must leave it that way.
    m_files->loadFilenameLookupDictionaryFromFile("missing.plist");
    EXPECT_EQ(m_files->getNewFilename("a.png"), "a.png");
}

TEST_F(FileUtilsTest, ResolvesMappedNamesToRepositorySections)
{
    // One hundred bytes, which section() turns into a stored file of 120. The sizes checked below
    // are built on these two numbers.
    const std::string payload(100, 'p');
    m_dir.write("rep/0a1b", section(payload));
    m_dir.write("rep/k", "whole stored file");
    // Three kinds of entry: one with a section, one marked "keep" whose stored file is read whole,
    // and one that names an absolute path.
    const std::string json =
        "{\"ui/a.png\":{\"mapping\":\"rep/0a1b\",\"size\":100},"
        "\"ui/k.png\":{\"mapping\":\"rep/k\",\"keep\":true},"
        "\"ui/abs.png\":{\"mapping\":\"/nonexistent/abs\"}}";
    m_dir.write("repository/repo.mapping", section(json));
    ASSERT_TRUE(m_files->loadFileMappingFromFile("repository/repo.mapping"));
    // The mapping file itself was read as a measured first section.
    EXPECT_EQ(m_files->resolveFileEntry("repository/repo.mapping").size, int64_t(json.size()));

    EXPECT_EQ(m_files->fullPathForFilename("ui/a.png"), m_dir.at("rep/0a1b"));
    FileUtils::FileEntry entry = m_files->resolveFileEntry("ui/a.png");
    EXPECT_EQ(entry.storedName, "ui/a.png");
    EXPECT_EQ(entry.offset, 0);
    // The size of 100 in the mapping is not reported here. It stays 0, meaning not yet known,
    // until the first read has measured the section.
    EXPECT_EQ(entry.size, 0);
    EXPECT_EQ(m_files->getStringFromFile("ui/a.png"), payload);
    EXPECT_EQ(m_files->resolveFileEntry("ui/a.png").size, 100);
    // The second read takes the known-size road.
    const Data again = m_files->getDataFromFile("ui/a.png");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(again.getBytes()), size_t(again.getSize())), payload);
    // The raw read ignores sections.
    EXPECT_EQ(m_files->getDataFromFileRaw("ui/a.png").getSize(), 120);
    // Reports the stored file's length, like the raw read, and not the 100 bytes of content.
    EXPECT_EQ(m_files->getFileSize("ui/a.png"), 120);

    EXPECT_EQ(m_files->resolveFileEntry("ui/k.png").offset, -1);
    EXPECT_EQ(m_files->getStringFromFile("ui/k.png"), "whole stored file");

    // No such file exists. The mapped absolute path is given out unchecked, and unlike an absolute
    // name asked for directly it is cached.
    EXPECT_EQ(m_files->fullPathForFilename("ui/abs.png"), "/nonexistent/abs");
    EXPECT_TRUE(m_files->isInFullPathCache("ui/abs.png"));

    // A size beyond the stored file's length is refused.
    EXPECT_TRUE(m_files->updateRepoFileSize("ui/a.png", 1000));
    EXPECT_TRUE(m_files->getDataFromFile("ui/a.png").isNull());
    // Only a name that has already been looked up can have its size updated, so these calls report
    // false.
    EXPECT_FALSE(m_files->updateRepoFileSize("never/looked/up.png", 1));
    EXPECT_FALSE(m_files->updateRepoFileSize("", 1));
}

TEST_F(FileUtilsTest, PicksMappingsByResolutionAndLatestEntry)
{
    for (const char* stored : {"rep/hd", "rep/sd", "rep/1", "rep/2", "rep/fx"})
        m_dir.write(stored, section(stored));
    m_dir.write("m1.mapping", section("{\"ui/a.png\":{\"mapping\":\"rep/1\"},\"fx/a.png\":{\"mapping\":\"rep/fx\"},"
                                      "\"ui/b.png\":{\"mapping\":\"rep/sd\"},\"hd/ui/b.png\":{\"mapping\":\"rep/hd\"}}"));
    // Loaded second and naming only ui/a.png: mappings are merged entry by entry, the later one
    // wins, and fx/a.png keeps its entry from the first file.
    m_dir.write("m2.mapping", section("{\"ui/a.png\":{\"mapping\":\"rep/2\"}}"));
    m_files->setSearchResolutionsOrder({"hd"});
    ASSERT_TRUE(m_files->loadFileMappingFromFile("m1.mapping"));
    ASSERT_TRUE(m_files->loadFileMappingFromFile("m2.mapping"));

    EXPECT_EQ(m_files->fullPathForFilename("ui/a.png"), m_dir.at("rep/2"));
    EXPECT_EQ(m_files->fullPathForFilename("fx/a.png"), m_dir.at("rep/fx"));
    // Resolutions are tried on mapped names too. "hd/ui/b.png" has an entry of its own and comes
    // before "ui/b.png", so rep/hd is chosen over rep/sd.
    EXPECT_EQ(m_files->fullPathForFilename("ui/b.png"), m_dir.at("rep/hd"));
    EXPECT_EQ(m_files->getRawPathInRepoCache("ui/b.png"), "hd/ui/b.png");
    // Each stored file contains its own path, so the content shows which one was read.
    EXPECT_EQ(m_files->getStringFromFile("ui/b.png"), "rep/hd");

    // A name the mapping does not cover falls back to the plain search.
    m_dir.write("hd/plain.png", "plain");
    EXPECT_EQ(m_files->fullPathForFilename("plain.png"), m_dir.at("hd/plain.png"));
    // A secondary-only forget leaves the name itself cached.
    m_files->forgetFullPathCache("ui/a.png", true);
    EXPECT_TRUE(m_files->isInFullPathCache("ui/a.png"));
    m_files->forgetFullPathCache("ui/a.png", false);
    EXPECT_FALSE(m_files->isInFullPathCache("ui/a.png"));
}

TEST_F(FileUtilsTest, RefusesMalformedMappingFilesSafely)
{
    m_dir.write("rep/b", section("b"));
    m_dir.write("rep/f", section("f"));
    // loads is the result of the whole file. mapped and unmapped name single entries, since a file
    // can load while some of its members are skipped.
    struct Case {
        const char* what;
        std::string bytes;
        bool loads;
        std::vector<std::string> mapped;
        std::vector<std::string> unmapped;
    };
    // A missing trailer or a root that is not an object refuses the whole file. A leading
    // byte-order mark is accepted. A member whose mapping is a number or absent, or that is a bare
    // string instead of an object, is skipped without harming its neighbours.
    const std::vector<Case> cases = {
        {"root is an array", section("[1,2]"), false, {}, {}},
        {"not JSON", section("not json"), false, {}, {}},
        {"no trailer", "{\"b.png\":{\"mapping\":\"rep/b\"}}", false, {}, {"b.png"}},
        {"empty file", "", false, {}, {}},
        {"byte-order mark", section("\xEF\xBB\xBF{\"b.png\":{\"mapping\":\"rep/b\"}}"), true, {"b.png"}, {}},
        {"members without a text mapping",
         section("{\"c.png\":{\"mapping\":5},\"d.png\":\"rep/b\",\"e.png\":{\"size\":3},"
                 "\"f.png\":{\"mapping\":\"rep/f\",\"keep\":\"true\"}}"),
         true, {"f.png"}, {"c.png", "d.png", "e.png"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FileUtils* files = restart(m_dir.path());
        m_dir.write("bad.mapping", c.bytes);
        EXPECT_EQ(files->loadFileMappingFromFile("bad.mapping"), c.loads);
        for (const std::string& name : c.mapped)
            EXPECT_FALSE(files->fullPathForFilename(name).empty()) << name;
        for (const std::string& name : c.unmapped)
            EXPECT_TRUE(files->fullPathForFilename(name).empty()) << name;
    }
    // "keep" counts only as the literal true: f.png is a first section.
    EXPECT_EQ(m_files->resolveFileEntry("f.png").offset, 0);
    EXPECT_EQ(m_files->getStringFromFile("f.png"), "f");
    EXPECT_FALSE(m_files->loadFileMappingFromFile("missing.mapping"));
}

// Nesting is parsed without recursion and refused past its limit (logged), so no mapping file can exhaust the stack.
TEST_F(FileUtilsTest, DeeplyNestedMappingFilesAreRefusedWithALogLine)
{
    m_dir.write("rep/b", section("b"));
    // A good entry stands ahead of the deep one. In the refused file it must not resolve either,
    // which shows that nothing is taken over from a file that fails halfway.
    const std::string mapping = "{\"b.png\":{\"mapping\":\"rep/b\"},\"x\":";
    const struct
    {
        // The two bracketed cases are valid JSON and differ only in depth, so the limit lies
        // between them.
        const char* what;
        std::string bytes;
        bool loads;
    } cases[] = {
        {"300,000 open brackets", section(std::string(300000, '[')), false},
        {"a member nested 100 deep", section(mapping + std::string(100, '[') + std::string(100, ']') + "}"), false},
        {"a member nested 30 deep", section(mapping + std::string(30, '[') + std::string(30, ']') + "}"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FileUtils* files = restart(m_dir.path());
        m_dir.write("deep.mapping", c.bytes);
        // Starts to collect after the restart, so the text searched below comes from loading and
        // not from setting up the instance.
        test::LogCapture log;
        EXPECT_EQ(c.loads, files->loadFileMappingFromFile("deep.mapping"));
        // The message must appear exactly when the load fails. For the unclosed brackets this
        // shows that depth stopped the parse, not the end of the input.
        EXPECT_EQ(!c.loads, log.text().find("nested too deeply") != std::string::npos) << log.text();
        EXPECT_EQ(c.loads, !files->fullPathForFilename("b.png").empty());
    }
}

TEST_F(FileUtilsTest, AcceptsHostileMappingNamesWithoutHarm)
{
    m_dir.write("outside/x", "x");
    // The root is one level below the temporary directory, so "../outside/x" leaves the root but
    // still points at a file this test made.
    m_dir.makeDirectory("root");
    FileUtils* files = restart(m_dir.at("root/"));
    // Added as a mapping below, yet lookup gives an empty path for it, just as for "dir/", whose
    // name ends in a slash.
    const std::string overlong(70000, 'n');
    files->addFileMapping("up.png", "../outside/x", true);
    files->addFileMapping("back\\slash.png", "/nonexistent/y", true);
    files->addFileMapping(overlong, "rep/z", false);
    files->addFileMapping("", "rep/empty", false);
    files->addFileMapping("dir/", "rep/dir", false);

    // Stored paths may leave the root: the data files are trusted to name them.
    EXPECT_EQ(files->fullPathForFilename("up.png"), m_dir.at("root/../outside/x"));
    EXPECT_EQ(files->fullPathForFilename("back\\slash.png"), "/nonexistent/y");
    EXPECT_EQ(files->fullPathForFilename(overlong), "");
    EXPECT_EQ(files->fullPathForFilename("dir/"), "");
    EXPECT_EQ(files->getStringFromFile(overlong), "");
}

TEST_F(FileUtilsTest, LookupsOfUnknownNamesDoNotGrowTheTextPool)
{
    m_files->addFileMapping("ui/a.png", "rep/a", false);
    // Taken after the mapping was added, so its own texts are already counted and any growth must
    // come from the lookups.
    const size_t used = PathStringPool::getInstance().getBytesUsed();
    // Four different queries per name, 200 names: if any of them stored the name it was asked for,
    // the final count would differ.
    for (int i = 0; i < 200; ++i) {
        const std::string name = "ui/missing" + std::to_string(i) + ".png";
        EXPECT_EQ(m_files->fullPathForFilename(name), "");
        EXPECT_FALSE(m_files->isInFullPathCache(name));
        EXPECT_EQ(m_files->resolveFileEntry(name).fullPath, "");
        EXPECT_EQ(m_files->getRawPathInRepoCache(name), name);
    }
    EXPECT_EQ(PathStringPool::getInstance().getBytesUsed(), used);
}

TEST_F(FileUtilsTest, ReadsWholeFilesAndReportsFailuresAsEmpty)
{
    m_dir.write("empty.txt", "");
    m_dir.write("text.txt", std::string("a\0b", 3));
    m_dir.makeDirectory("folder");

    EXPECT_TRUE(m_files->getDataFromFile("").isNull());
    EXPECT_TRUE(m_files->getDataFromFile("missing.txt").isNull());
    // An empty file gives null data just like a missing one, so callers cannot tell the two apart
    // from the result.
    EXPECT_TRUE(m_files->getDataFromFile("empty.txt").isNull());
    EXPECT_TRUE(m_files->getDataFromFileRaw("empty.txt").isNull());
    EXPECT_TRUE(m_files->getDataFromFile("folder").isNull());
    // The zero byte in the middle must survive; a read that treated the content as a C string
    // would return only "a".
    EXPECT_EQ(m_files->getStringFromFile("text.txt"), std::string("a\0b", 3));
    EXPECT_EQ(m_files->getDataFromFileRaw("text.txt").getSize(), 3);

    const allocator::PooledBuffer buffer = m_files->getBufferFromFile("text.txt");
    ASSERT_EQ(buffer.size(), 3u);
    EXPECT_EQ(buffer.data()[2], 'b');
    EXPECT_TRUE(m_files->getBufferFromFile("missing.txt").empty());

    // Starts at -1 so that both calls can be seen to write it: 3 for the text file and 0 for the
    // empty one.
    int64_t size = -1;
    unsigned char* bytes = m_files->getFileData("text.txt", "rb", &size);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(size, 3);
    // The bytes belong to the caller and have to go back through MemoryPool.
    MemoryPool::free(bytes);
    EXPECT_EQ(m_files->getFileData("empty.txt", "rb", &size), nullptr);
    EXPECT_EQ(size, 0);

    // Writing nothing is a success and leaves an empty file, replacing the three bytes that were
    // there.
    EXPECT_TRUE(m_files->writeStringToFile("", m_dir.at("text.txt")));
    EXPECT_EQ(TempDir::read(m_dir.at("text.txt")), "");
    // Writing does not create missing directories; it fails.
    EXPECT_FALSE(m_files->writeStringToFile("x", m_dir.at("no/such/dir/file")));
}

TEST_F(FileUtilsTest, ReportsFileSizesAndRenamesAndRemovesFiles)
{
    m_dir.write("five.txt", "12345");
    m_dir.write("dx", "moved");
    EXPECT_EQ(m_files->getFileSize("five.txt"), 5);
    EXPECT_EQ(m_files->getFileSize(m_dir.at("five.txt")), 5);
    // A relative name that resolves to nothing gives 0, while the absolute path below skips the
    // lookup and gives -1. A result of 0 therefore does not prove that an empty file exists.
    EXPECT_EQ(m_files->getFileSize("missing.txt"), 0);
    EXPECT_EQ(m_files->getFileSize(m_dir.at("missing.txt")), -1);

    // The directory and the names are joined as given.
    EXPECT_TRUE(m_files->renameFile(m_dir.at("d"), "x", "y"));
    EXPECT_EQ(TempDir::read(m_dir.at("dy")), "moved");
    EXPECT_TRUE(m_files->renameFile(m_dir.at("dy"), m_dir.at("dz")));
    // Fails because dy was renamed away by the call before.
    EXPECT_FALSE(m_files->renameFile(m_dir.at("dy"), m_dir.at("dw")));
    EXPECT_TRUE(m_files->removeFile(m_dir.at("dz")));
    EXPECT_FALSE(m_files->removeFile(m_dir.at("dz")));
}

TEST_F(FileUtilsTest, ListsDirectoriesFlatAndDepthFirst)
{
    m_dir.write("dir/a.txt", "a");
    m_dir.write("dir/sub/b.txt", "b");
    m_dir.write("dir/sub/deeper/c.txt", "c");
    const std::string d = m_dir.at("dir");

    // The relative name is resolved first, so the entries come back as full paths, and directories
    // carry a closing slash.
    const std::vector<std::string> flat = m_files->listFiles("dir");
    EXPECT_EQ(std::set<std::string>(flat.begin(), flat.end()),
              (std::set<std::string>{d + "/./", d + "/../", d + "/a.txt", d + "/sub/"}));
    // The set comparison hides duplicates, so the plain count is checked as well.
    EXPECT_EQ(flat.size(), 4u);
    EXPECT_TRUE(m_files->listFiles("missing").empty());
    EXPECT_TRUE(m_files->listFiles("/" + std::string(5000, 'x')).empty());

    // An entry already in the vector shows that results are appended and the caller's content is
    // kept.
    std::vector<std::string> tree{"kept"};
    m_files->listFilesRecursively(d + "/", &tree);
    ASSERT_FALSE(tree.empty());
    EXPECT_EQ(tree.front(), "kept");
    // The slash closing the argument is not doubled in the results, and "." and ".." are left out
    // here, unlike in the flat list.
    const std::set<std::string> expected{"kept", d + "/a.txt", d + "/sub/", d + "/sub/b.txt", d + "/sub/deeper/",
                                         d + "/sub/deeper/c.txt"};
    EXPECT_EQ(std::set<std::string>(tree.begin(), tree.end()), expected);
    EXPECT_EQ(tree.size(), expected.size());
    // Gives an entry's index. An absent entry would give the size of the list, but the set
    // comparison above has already shown that all are present.
    const auto position = [&tree](const std::string& path) {
        return std::find(tree.begin(), tree.end(), path) - tree.begin();
    };
    // Each directory comes before its contents.
    EXPECT_LT(position(d + "/sub/"), position(d + "/sub/b.txt"));
    EXPECT_LT(position(d + "/sub/"), position(d + "/sub/deeper/"));
    EXPECT_LT(position(d + "/sub/deeper/"), position(d + "/sub/deeper/c.txt"));
}

TEST(FileUtilsBaseForms, CreatesAndRemovesDirectoryTrees)
{
    TempDir dir;
    // A subclass of its own instead of the singleton, so that the base forms of these operations
    // run and not the platform's.
    BareFileUtils files;
    dir.makeDirectory("a");
    EXPECT_TRUE(files.createDirectory(dir.at("a/b/c")));
    EXPECT_TRUE(isDirectory(dir.at("a/b")));
    EXPECT_TRUE(isDirectory(dir.at("a/b/c")));
    // An existing directory counts as success, so callers need not check first.
    EXPECT_TRUE(files.createDirectory(dir.at("a/b/c")));
    dir.write("file", "x");
    // A regular file cannot have children, so creation fails below it.
    EXPECT_FALSE(files.createDirectory(dir.at("file/sub")));

    dir.write("a/b/c/d.txt", "d");
    EXPECT_TRUE(files.removeDirectory(dir.at("a")));
    EXPECT_FALSE(isDirectory(dir.at("a")));
    // The tree is already gone. Removing nothing is reported as false, as are an empty name and
    // one too long for the system.
    EXPECT_FALSE(files.removeDirectory(dir.at("a")));
    EXPECT_FALSE(files.removeDirectory(""));
    EXPECT_FALSE(files.removeDirectory("/" + std::string(5000, 'x')));
}

TEST(FileUtilsBaseForms, RemovalStopsAtAnEntryThatCannotBeRemoved)
{
    TempDir dir;
    BareFileUtils files;
    dir.write("t/keep/stuck.txt", "s");
    const std::string stuck = dir.at("t/keep/stuck.txt");
    // Permission bits do not stop root, so the immutable flag is used there; other users are
    // stopped by a parent directory without write permission.
    if (::geteuid() == 0) {
        if (!TempDir::setImmutable(stuck, true))
            GTEST_SKIP() << "running as root on a file system without the immutable flag";
    } else {
        ::chmod(dir.at("t/keep").c_str(), 0555);
    }
    // The base form reports on stderr, while the Linux form writes its message to stdout.
    testing::internal::CaptureStderr();
    const bool removed = files.removeDirectory(dir.at("t"));
    const std::string errors = testing::internal::GetCapturedStderr();
    // Restored ahead of the checks, so the temporary directory can be removed even when one of
    // them fails.
    TempDir::setImmutable(stuck, false);
    ::chmod(dir.at("t/keep").c_str(), 0755);

    EXPECT_FALSE(removed);
    EXPECT_NE(errors.find(stuck), std::string::npos);
    // The directory that holds the stuck file has to remain, since it could not be emptied.
    EXPECT_TRUE(isDirectory(dir.at("t/keep")));
}

TEST(FileUtilsSingleton, IsRebuiltAfterDestroyAndKeepsThePopupFlag)
{
    FileUtils* first = FileUtils::getInstance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(FileUtils::getInstance(), first);
    // The defaults of a new instance: one empty resolution, and the resource root as the only
    // search path.
    EXPECT_EQ(first->getSearchResolutionsOrder(), std::vector<std::string>{""});
    EXPECT_EQ(first->getSearchPaths(), std::vector<std::string>{first->getDefaultResourceRootPath()});

    // Remembered so that it can be put back at the end. The flag is inverted because a value equal
    // to the starting one would prove nothing.
    const bool popup = first->isPopupNotify();
    first->setPopupNotify(!popup);
    FileUtils::destroyInstance();
    FileUtils* second = FileUtils::getInstance();
    ASSERT_NE(second, nullptr);
    // The new instance reports the value set on the old one, so the flag is not part of what
    // destroyInstance resets.
    EXPECT_EQ(second->isPopupNotify(), !popup);
    // For the same reason the changed flag would otherwise reach the tests that run after this
    // one.
    second->setPopupNotify(popup);
    FileUtils::destroyInstance();
}

} // namespace
} // namespace gx
