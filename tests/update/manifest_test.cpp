#include "gx/update/manifest.h"

#include "gx/files/file_utils.h"
#include "gx/files/updater_codecs.h"
#include "gx/update/difflist.h"
#include "tests/support/base/log_capture.h"
#include "tests/support/patch_fixture.h"
#include "tests/update/updater_test_support.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <string>
#include <vector>

namespace gx::update {
namespace {

using gx::test::encipherReply;
using gx::test::kTestUpdaterKey;
using gx::test::LogCapture;
using gx::test::md5Hex;
using gx::test::PatchEntry;
using gx::test::PatchListBuilder;
using test::UpdaterTest;
using State = Manifest::DownloadState;

// Lets a test see whether a document is kept, and read the kept one again.
template <typename Base>
class Inspected : public Base
{
public:
    using Base::Base;
    bool keepsDocument() const { return this->m_document != nullptr; }
    // Reads the kept document afresh, as a reload would.
    void reload()
    {
        this->m_loaded = true;
        this->clear();
        this->loadManifest(*this->m_document);
    }
};

// The assets of a parsed list by name, each as "folder|path|offset|md5|size".
std::map<std::string, std::string> describe(const Manifest& manifest)
{
    std::map<std::string, std::string> assets;
    for (const auto& [key, asset] : manifest.getAssetMap()) {
        assets[key] = asset.folder + "|" + asset.path + "|" + std::to_string(asset.offset) + "|" + asset.md5 + "|" +
                      std::to_string(asset.size);
    }
    return assets;
}

class ManifestTest : public UpdaterTest
{
protected:
    // Writes bytes as the reply file and parses it into list.
    void parseReply(Difflist& list, const std::string& bytes)
    {
        m_writable.write("reply/_rvd", bytes);
        FileUtils::getInstance()->purgeCachedEntries();
        list.parseFile(replyPath());
    }
    std::string replyPath() const { return m_writable.at("reply/_rvd"); }
    std::string root() const { return m_writable.at("reply/"); }
};

TEST_F(ManifestTest, PatchListEntriesBecomeAssets)
{
    const struct
    {
        const char* what;
        std::vector<std::string> entries;
        std::map<std::string, std::string> assets;
    } cases[] = {
        {"negative patch", {R"({"name":"a.lua","md5":"0a","size":3,"patch":-5})"}, {{"a.lua", "t5|a.lua|-1|0a|3"}}},
        {"repository without offset",
         {R"({"name":"b.png","repo":"data/r1.repo","patch":2})"},
         {{"b.png", "2|data/r1.repo|0||0"}}},
        {"offset without repository", {R"({"name":"c.png","offset":40})"}, {{"c.png", "0|c.png|-1||0"}}},
        {"repository with offset", {R"({"name":"d.png","repo":"r.repo","offset":40})"}, {{"d.png", "0|r.repo|40||0"}}},
        {"mistyped members take their defaults",
         {R"({"name":"e.png","md5":5,"size":"12","patch":"3","repo":7,"offset":"9"})"},
         {{"e.png", "0|e.png|-1||0"}}},
        {"digests read without regard to case", {R"({"name":"f","md5":"ABCdef"})"}, {{"f", "0|f|-1|abcdef|0"}}},
        {"the first of two names wins",
         {R"({"name":"g","size":1})", R"({"name":"g","size":2,"patch":4})"},
         {{"g", "0|g|-1||1"}}},
        {"dots inside names are no parent folder",
         {R"({"name":"v1..2/a.lua","repo":"./r..repo"})"},
         {{"v1..2/a.lua", "0|./r..repo|0||0"}}},
        {"no files", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PatchListBuilder builder;
        for (const std::string& entry : c.entries)
            builder.rawEntry(entry);
        Inspected<Difflist> list(kTestUpdaterKey);
        parseReply(list, builder.reply());
        ASSERT_TRUE(list.isLoaded());
        EXPECT_EQ(describe(list), c.assets);
        for (const auto& [key, asset] : list.getAssetMap()) {
            EXPECT_EQ(asset.name, key);
            EXPECT_EQ(asset.downloadState, State::NOT_STARTED);
            EXPECT_FALSE(asset.compressed);
        }
        EXPECT_FALSE(list.keepsDocument()) << "only the asset records stay";
    }
}

TEST_F(ManifestTest, VersionPartOfThePatchList)
{
    const struct
    {
        const char* what;
        std::string json;
        std::string packageUrl;
        std::string version;
        std::string patch;
        bool updateClose;
    } cases[] = {
        {"full", R"({"patch_url":"http://p.example/c","app_version":"1.2.3","patch":7,"update_close":true})",
         "http://p.example/c/", "1.2.3", "7", true},
        {"final slash kept", R"({"patch_url":"http://p.example/c/","patch":-2})", "http://p.example/c/", "", "-2",
         false},
        {"absent members", "{}", "", "", "0", false},
        {"mistyped members", R"({"patch_url":1,"app_version":[],"patch":"7","update_close":"true"})", "", "", "0",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Difflist list(kTestUpdaterKey);
        parseReply(list, encipherReply(c.json, kTestUpdaterKey));
        EXPECT_TRUE(list.isVersionLoaded());
        EXPECT_TRUE(list.isLoaded());
        EXPECT_EQ(list.getPackageUrl(), c.packageUrl);
        EXPECT_EQ(list.getVersion(), c.version);
        EXPECT_EQ(list.getPatch(), c.patch);
        EXPECT_EQ(list.isUpdateClose(), c.updateClose);
        EXPECT_EQ(list.getManifestRoot(), root());
    }
}

TEST_F(ManifestTest, PlainEncipheredAndGzippedRepliesLoadAlike)
{
    PatchListBuilder builder;
    builder.patchUrl("http://p.example").patch(3).file("a.lua", "print(1)", 3).file("b.png", "png", -1);
    const std::map<std::string, std::string> expected{{"a.lua", "3|a.lua|-1|" + md5Hex("print(1)") + "|8"},
                                                      {"b.png", "t1|b.png|-1|" + md5Hex("png") + "|3"}};
    for (const std::string& bytes : {builder.json(), builder.reply(kTestUpdaterKey, false),
                                     builder.reply(kTestUpdaterKey, true)}) {
        Difflist list(kTestUpdaterKey);
        parseReply(list, bytes);
        EXPECT_TRUE(list.isVersionLoaded());
        EXPECT_EQ(describe(list), expected);
        EXPECT_EQ(list.getPatch(), "3");
    }
}

TEST_F(ManifestTest, BadRepliesLeaveTheListClearedAndAreLogged)
{
    const PatchListBuilder good = PatchListBuilder().patch(2).file("kept.lua", "x");
    const std::string nul("{\"name\":\"a\\u0000b\"}");
    const struct
    {
        const char* what;
        std::string bytes;
        bool write = true;
    } cases[] = {
        {"missing file", "", false},
        {"empty file", ""},
        {"not JSON", "<html>502 Bad Gateway</html>"},
        {"truncated", good.json().substr(0, good.json().size() / 2)},
        {"an array", "[1,2]"},
        {"a text", "\"patch\""},
        {"another key", good.reply("gxtestk_@another")},
        {"parent folder", PatchListBuilder().rawEntry(R"({"name":"../../boot.lua"})").reply()},
        {"parent in the middle", PatchListBuilder().rawEntry(R"({"name":"a/../../boot.lua"})").reply()},
        {"parent at the end", PatchListBuilder().rawEntry(R"({"name":"a/.."})").reply()},
        {"the folder itself", PatchListBuilder().rawEntry(R"({"name":"./"})").reply()},
        {"absolute name", PatchListBuilder().rawEntry(R"({"name":"/etc/passwd"})").reply()},
        {"backslash", PatchListBuilder().rawEntry(R"({"name":"a\\..\\..\\b"})").reply()},
        {"NUL in the name", PatchListBuilder().rawEntry(nul).reply()},
        {"empty name", PatchListBuilder().rawEntry(R"({"size":3})").reply()},
        {"repository outside", PatchListBuilder().rawEntry(R"({"name":"a","repo":"../r.repo"})").reply()},
        {"negative size", PatchListBuilder().rawEntry(R"({"name":"a","size":-1})").reply()},
        {"entry not an object", PatchListBuilder().file("a", "x").rawEntry("7").reply()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Difflist list(kTestUpdaterKey);
        parseReply(list, good.reply());
        ASSERT_TRUE(list.isLoaded());

        if (c.write)
            m_writable.write("reply/_rvd", c.bytes);
        else
            ::unlink(replyPath().c_str());
        FileUtils::getInstance()->purgeCachedEntries();
        LogCapture log;
        list.parseFile(replyPath());
        EXPECT_FALSE(list.isVersionLoaded());
        EXPECT_FALSE(list.isLoaded());
        EXPECT_TRUE(list.getAssetMap().empty());
        EXPECT_EQ(list.getAssetDownloadState("kept.lua"), State::SKIPPED);
        const std::string logged = log.text();
        EXPECT_TRUE(logged.find("nothing loaded") != std::string::npos ||
                    logged.find("the reply is dropped") != std::string::npos)
            << logged;
        EXPECT_EQ(logged.find(kTestUpdaterKey), std::string::npos) << "the key is a setting, never logged";
    }
}

// Nesting is parsed without recursion and refused past its limit, so no reply can exhaust the stack.
TEST_F(ManifestTest, DeepNestingIsRefusedWithoutRecursion)
{
    auto nested = [](int depth, const std::string& open, const std::string& close) {
        std::string text;
        for (int i = 0; i < depth; ++i)
            text += open;
        for (int i = 0; i < depth; ++i)
            text += close;
        return text;
    };
    const struct
    {
        const char* what;
        std::string bytes;
        bool refusedForDepth;
    } cases[] = {
        {"300,000 open brackets", std::string(300000, '['), true},
        {"300,000 nested objects", nested(300000, "{\"a\":", "}"), true},
        {"an entry member nested 100 deep",
         PatchListBuilder().rawEntry("{\"name\":\"a\",\"x\":" + nested(100, "[", "]") + "}").json(), true},
        {"an entry member nested 30 deep",
         PatchListBuilder().rawEntry("{\"name\":\"a\",\"x\":" + nested(30, "[", "]") + "}").json(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Difflist list(kTestUpdaterKey);
        LogCapture log;
        parseReply(list, c.bytes);
        const std::string logged = log.text();
        EXPECT_EQ(c.refusedForDepth, logged.find("nested too deeply") != std::string::npos) << logged;
        if (c.refusedForDepth) {
            EXPECT_FALSE(list.isLoaded());
            EXPECT_NE(logged.find("nothing loaded"), std::string::npos) << logged;
        } else {
            EXPECT_TRUE(list.isLoaded()) << logged;
        }
    }
}

TEST_F(ManifestTest, RefusedEntriesNameTheirReason)
{
    Difflist list(kTestUpdaterKey);
    LogCapture log;
    parseReply(list, PatchListBuilder().file("a", "x").rawEntry(R"({"name":"../x"})").reply());
    EXPECT_FALSE(list.isLoaded());
    EXPECT_NE(log.text().find("file 1 of the reply is named outside the patch folder"), std::string::npos)
        << log.text();
}

TEST_F(ManifestTest, LocalCheckFetchesOnlyMissingOrChangedFiles)
{
    const std::string shared = "shared repository bytes";
    m_writable.write("reply/same.lua", "same");
    m_writable.write("reply/case.lua", "case");
    m_writable.write("reply/changed.lua", "chang3");
    m_writable.write("reply/short.lua", "shor");
    m_writable.write("reply/sub/shared.repo", shared);
    const std::string pkg = "http://p.example/c/";
    PatchListBuilder builder;
    builder.patchUrl("http://p.example/c")
        .file("same.lua", "same", 5)
        .entry({"case.lua", "", 4, -5, std::nullopt, std::nullopt})
        .file("changed.lua", "change", 0)
        .entry({"short.lua", md5Hex("short"), 5, 5, std::nullopt, std::nullopt})
        .file("missing.lua", "missing", 5)
        .entry({"r1", md5Hex(shared), int64_t(shared.size()), 3, std::string("sub/shared.repo"), 0})
        .entry({"r2", md5Hex(shared), int64_t(shared.size()), 3, std::string("sub/shared.repo"), 12});
    std::string json = builder.json();
    // The service may spell a digest in upper case.
    std::string upper = md5Hex("case");
    for (char& c : upper)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    json.replace(json.find("\"md5\":\"\""), 8, "\"md5\":\"" + upper + "\"");

    Difflist list(kTestUpdaterKey);
    parseReply(list, encipherReply(json, kTestUpdaterKey));
    ASSERT_TRUE(list.isLoaded());
    DownloadUnits units;
    list.collectDownloadUnits(units);

    const std::string five = patchNumberName("5");
    const std::map<std::string, std::string> expectedUnits{
        {"changed.lua", pkg + "0/changed.lua|" + root() + "changed.lua|6"},
        {"short.lua", pkg + five + "/short.lua|" + root() + "short.lua|5"},
        {"missing.lua", pkg + five + "/missing.lua|" + root() + "missing.lua|7"},
    };
    std::map<std::string, std::string> actualUnits;
    for (const auto& [id, unit] : units) {
        EXPECT_EQ(unit.unitId, id);
        actualUnits[id] = unit.sourceUrl + "|" + unit.storagePath + "|" + std::to_string(int(unit.size));
    }
    EXPECT_EQ(actualUnits, expectedUnits);

    EXPECT_EQ(list.getAssetDownloadState("same.lua"), State::DONE);
    EXPECT_EQ(list.getAssetDownloadState("case.lua"), State::DONE) << "digests compare without regard to case";
    for (const char* name : {"changed.lua", "short.lua", "missing.lua"})
        EXPECT_EQ(list.getAssetDownloadState(name), State::NOT_STARTED) << name;
    // Both entries live in one repository: whichever comes first is checked, the other skipped.
    const std::vector<State> repository{list.getAssetDownloadState("r1"), list.getAssetDownloadState("r2")};
    EXPECT_EQ(std::count(repository.begin(), repository.end(), State::DONE), 1);
    EXPECT_EQ(std::count(repository.begin(), repository.end(), State::SKIPPED), 1);

    // A present unit id is kept; the states follow the files.
    m_writable.write("reply/changed.lua", "change");
    DownloadUnits again{{"missing.lua", DownloadUnit{"kept", "kept", "missing.lua", 1.0f}}};
    list.collectDownloadUnits(again);
    EXPECT_EQ(list.getAssetDownloadState("changed.lua"), State::DONE);
    EXPECT_EQ(again.at("missing.lua").sourceUrl, "kept");
    EXPECT_EQ(again.size(), 2u);
}

TEST_F(ManifestTest, LinksInsideTheFolderDoNotLeadTheCheckOutside)
{
    // Matching files outside the list's folder, reached through a linked file and a linked folder.
    m_root.write("outside/a.lua", "a");
    m_writable.makeDirectory("reply");
    ASSERT_EQ(::symlink(m_root.at("outside/a.lua").c_str(), m_writable.at("reply/a.lua").c_str()), 0);
    ASSERT_EQ(::symlink(m_root.at("outside").c_str(), m_writable.at("reply/linked").c_str()), 0);
    m_writable.write("reply/inside/a.lua", "a");

    Difflist list(kTestUpdaterKey);
    parseReply(list, PatchListBuilder().file("a.lua", "a").file("linked/a.lua", "a").file("inside/a.lua", "a").reply());
    DownloadUnits units;
    list.collectDownloadUnits(units);
    EXPECT_EQ(list.getAssetDownloadState("a.lua"), State::NOT_STARTED);
    EXPECT_EQ(list.getAssetDownloadState("linked/a.lua"), State::NOT_STARTED);
    EXPECT_EQ(list.getAssetDownloadState("inside/a.lua"), State::DONE);
    EXPECT_EQ(units.size(), 2u);
}

TEST_F(ManifestTest, ReviewFolderServesPatchZeroAndOutlivesRepliesWithoutIt)
{
    Difflist list(kTestUpdaterKey);
    const auto sourceOf = [this, &list](const PatchListBuilder& reply) {
        parseReply(list, reply.reply());
        DownloadUnits units;
        list.collectDownloadUnits(units);
        return units.at("a.lua").sourceUrl;
    };
    PatchListBuilder builder;
    builder.patchUrl("http://p.example").file("a.lua", "a", 0);
    EXPECT_EQ(sourceOf(builder), "http://p.example/0/a.lua");
    EXPECT_EQ(sourceOf(PatchListBuilder(builder).reviewVersion("r2")), "http://p.example/0/r2/a.lua");
    EXPECT_EQ(sourceOf(builder), "http://p.example/0/r2/a.lua") << "an absent review folder keeps the last";
    EXPECT_EQ(sourceOf(PatchListBuilder(builder).reviewVersion("")), "http://p.example/0/a.lua");
}

TEST_F(ManifestTest, PlainManifestReadsVersionsAssetsAndSearchPaths)
{
    m_writable.write("m/project.manifest", R"({
        "remoteManifestUrl": "http://m.example/project.manifest", "remoteVersionUrl": "http://m.example/version",
        "version": "1.0.1", "engineVersion": "gx 1", "packageUrl": "http://m.example/pkg",
        "groupVersions": {"g1": "1", "g2": 5, "g1": "2"},
        "assets": {
            "a": {"md5": "AA", "size": 4, "downloadState": 0},
            "b": {"path": "sub/b.png", "compressed": true},
            "c": 5,
            "d": {"downloadState": 1, "compressed": 1},
            "e": {"downloadState": 2}
        },
        "searchPaths": ["s1", "s2/", 7]
    })");
    const std::string root = m_writable.at("m/");
    Inspected<Manifest> manifest(m_writable.at("m/project.manifest"), kTestUpdaterKey);
    ASSERT_TRUE(manifest.isLoaded());
    EXPECT_TRUE(manifest.keepsDocument());
    EXPECT_EQ(manifest.getVersion(), "1.0.1");
    EXPECT_EQ(manifest.getManifestFileUrl(), "http://m.example/project.manifest");
    EXPECT_EQ(manifest.getVersionFileUrl(), "http://m.example/version");
    EXPECT_EQ(manifest.getEngineVersion(), "gx 1");
    EXPECT_EQ(manifest.getPackageUrl(), "http://m.example/pkg/");
    EXPECT_EQ(manifest.getPatch(), "manifest");
    EXPECT_FALSE(manifest.isUpdateClose());
    EXPECT_EQ(manifest.getGroups(), (std::vector<std::string>{"g1", "g2", "g1"}));
    EXPECT_EQ(manifest.getGroupVersions().at("g1"), "1");
    EXPECT_EQ(manifest.getGroupVersions().at("g2"), "0");
    EXPECT_EQ(manifest.findAsset("a")->md5, "aa");
    EXPECT_EQ(manifest.findAsset("b")->path, "sub/b.png");
    EXPECT_TRUE(manifest.findAsset("b")->compressed);
    EXPECT_FALSE(manifest.findAsset("d")->compressed);
    EXPECT_EQ(manifest.getAssetDownloadState("b"), State::SKIPPED);
    EXPECT_EQ(manifest.getAssetDownloadState("c"), State::SKIPPED);
    EXPECT_EQ(manifest.findAsset("c")->path, "c");
    EXPECT_EQ(manifest.findAsset("nothing"), nullptr);

    // Only assets still to fetch (states 0 and 1) become units.
    DownloadUnits units;
    manifest.collectDownloadUnits(units);
    ASSERT_EQ(units.size(), 2u);
    EXPECT_EQ(units.at("a").sourceUrl, "http://m.example/pkg/a");
    EXPECT_EQ(units.at("a").storagePath, root + "a");
    EXPECT_FLOAT_EQ(units.at("a").size, 4.0f);
    EXPECT_EQ(units.at("d").storagePath, root + "d");

    // The root first, then the search paths from the last; in front of the search paths in document order.
    EXPECT_EQ(manifest.getSearchPaths(), (std::vector<std::string>{root, root + "s2/", root + "s1/"}));
    FileUtils* files = FileUtils::getInstance();
    const std::vector<std::string> before = files->getSearchPaths();
    manifest.prependSearchPaths();
    std::vector<std::string> expected{root + "s1/", root + "s2/", root};
    expected.insert(expected.end(), before.begin(), before.end());
    EXPECT_EQ(files->getSearchPaths(), expected);

    // States are written into the kept document, so a reload reads them back.
    manifest.setAssetDownloadState("a", State::DONE);
    manifest.setAssetDownloadState("b", State::NOT_STARTED);
    manifest.setAssetDownloadState("nothing", State::DONE);
    EXPECT_EQ(manifest.getAssetDownloadState("nothing"), State::SKIPPED);
    manifest.reload();
    EXPECT_EQ(manifest.getAssetDownloadState("a"), State::DONE);
    EXPECT_EQ(manifest.getAssetDownloadState("b"), State::NOT_STARTED);
    EXPECT_EQ(manifest.getAssetDownloadState("e"), State::DONE);
}

TEST_F(ManifestTest, PlainManifestRefusesPathsOutsideItsFolder)
{
    m_writable.write("m/project.manifest", R"({"version":"1","assets":{"a":{"path":"../../x"}}})");
    LogCapture log;
    Manifest manifest(m_writable.at("m/project.manifest"));
    EXPECT_FALSE(manifest.isLoaded());
    EXPECT_FALSE(manifest.isVersionLoaded());
    EXPECT_NE(log.text().find("outside the manifest's folder"), std::string::npos) << log.text();
}

TEST_F(ManifestTest, PatchListStatesChangeOnlyInTheTable)
{
    Inspected<Difflist> list(kTestUpdaterKey);
    parseReply(list, PatchListBuilder().file("a", "x").reply());
    list.setAssetDownloadState("a", State::DOWNLOADING);
    list.setAssetDownloadState("b", State::DONE);
    EXPECT_EQ(list.getAssetDownloadState("a"), State::DOWNLOADING);
    EXPECT_EQ(list.getAssetDownloadState("b"), State::SKIPPED);
    EXPECT_FALSE(list.keepsDocument());
    const std::vector<std::string> before = FileUtils::getInstance()->getSearchPaths();
    list.prependSearchPaths();
    EXPECT_EQ(FileUtils::getInstance()->getSearchPaths(), before) << "patch folders come through the updater";
}

} // namespace
} // namespace gx::update
