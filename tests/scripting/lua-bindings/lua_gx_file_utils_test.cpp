// gx.FileUtils from scripts over a temporary tree (resources, a writable folder and a folder outside it): search
// paths, names, property lists, listing, renaming and removing, the writable-folder confinement, the callback
// forms, lookups and mappings, and the singleton across its deletion.
#include "gx/files/file_utils.h"
#include "gx/files/linux/file_utils_linux.h"
#include "gx/base/scheduler.h"
#include "tests/files/file_test_support.h"
#include "tests/scripting/lua-bindings/lua_binding_test.h"
#include "tests/support/base/game_folder.h"
#include "tests/support/base/log_capture.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

namespace gx {
namespace {

// Checks the file bindings by running Lua snippets against a temporary tree and comparing each
// result or error text with a Row's expected string. The fixture builds three sibling folders,
// opens two of them as the resource and writable folders, and leaves the third outside as a target
// that scripts must not touch. It publishes the singleton and the three paths as the Lua globals
// fu, r, w and outside, from which snippets compose their paths. Rows of one test run in order on
// the same state, so a later row often uses the file, search path or lookup that an earlier one
// left. Where a refusal matters, the tests also look at the log and at the disk from C++, not just
// at the error text.
struct Row
{
    const char* snippet;
    const char* expected;
};

class LuaGxFileUtilsTest : public test::LuaBindingTest
{
protected:
    void SetUp() override
    {
        LuaBindingTest::SetUp();
        // With an empty path the writes below would not land in a temporary folder, so the setup
        // stops here.
        ASSERT_FALSE(m_tree.path().empty());
        m_tree.write("res/a.png", "A");
        m_tree.write("res/front/c.png", "front");
        m_tree.write("res/back/c.png", "back");
        m_tree.write("res/back/only.png", "only");
        m_tree.write("w/a.txt", "a");
        m_tree.write("outside/keep.txt", "keep");
        // The folders are opened before the script asks for the singleton, so that w already holds
        // the temporary writable folder.
        test::openGameFolder(m_tree.at("res/"), m_tree.at("w/"));
        run("fu = gx.FileUtils:getInstance() r = '" + m_tree.at("res/") + "' w = fu:getWritablePath() outside = '" +
            m_tree.at("outside/") + "'");
    }

    // The script lets go of the singleton first, then the Lua state goes, and the game folder
    // closes last, after its users.
    void TearDown() override
    {
        run("fu = nil");
        LuaBindingTest::TearDown();
        test::closeGameFolder();
    }

    // A failed row does not stop the ones after it, and the snippet is printed to identify it.
    // Since rows build on each other, the first failure is the one to read.
    void expectRows(const std::vector<Row>& rows)
    {
        for (const Row& row : rows)
            EXPECT_EQ(outcome(row.snippet), row.expected) << row.snippet;
    }

    // Being a member, the tree is destroyed after TearDown has run, so the folders still exist
    // while the game folder is closed.
    test::TempDir m_tree;
};

TEST_F(LuaGxFileUtilsTest, SearchPathsAndNameHelpers)
{
    // c.png lies in both front and back, and only.png just in back. With the order front, back,
    // root, c.png resolves to front and only.png falls through to back. Once the slim list holds
    // front alone, only.png is no longer found and the lookup gives an empty string, though three
    // paths are still reported. Changing the default root drops the cached record of a.png. The
    // four backslashes reach Lua as two and the binding as one, so the basename is cut at either
    // kind of slash.
    expectRows({
        // "back" goes before the default root, "front" before everything.
        {"fu:addSearchPath('back') fu:addSearchPath('front', true) "
         "return fu:fullPathForFilename('c.png'):sub(#r + 1) .. ' ' .. fu:fullPathForFilename('only.png'):sub(#r + 1)",
         "front/c.png back/only.png"},
        {"local p = fu:getSearchPaths() return #p .. ' ' .. p[1]:sub(#r + 1) .. ' ' .. p[2]:sub(#r + 1) .. ' ' .. "
         "tostring(p[3] == r) .. ' ' .. table.concat(fu:getOriginalSearchPaths(), ',')",
         "3 front/ back/ true front,back"},
        // The slim list is what lookups walk; the reported list stays.
        {"fu:setSlimSearchPaths({'front/'}) return table.concat(fu:getOriginalSearchPaths(), ',') .. ' ' .. "
         "#fu:getSearchPaths() .. ' [' .. fu:fullPathForFilename('x/../only.png') .. ']'",
         "front/ 3 []"},
        {"fu:fullPathForFilename('a.png') local before = fu:isInFullPathCache('a.png') "
         "fu:setDefaultResourceRootPath(outside) return tostring(before) .. ' ' .. tostring(fu:isInFullPathCache('a.png'))",
         "true false"},
        {"return fu:addSearchPath('a', true, 1)",
         "gx.FileUtils:addSearchPath has wrong number of arguments: 3, was expecting 1 \n"},
        {"return fu:getFileExtension('Dir/Pic.PNG') .. '|' .. fu:getFileExtension('noext') .. '|'", ".png||"},
        {"return fu:getFileBasename('a/b\\\\c.txt') .. ' ' .. fu:getFileBasename('a/b/d.txt')", "c.txt d.txt"},
        {"return fu:getFileSize('absent.png')", "0"},
    });
}

TEST_F(LuaGxFileUtilsTest, PropertyListsRoundTripAndDataSizesAreChecked)
{
    // The first row writes m.plist, which four later rows read back. The expected "1x3vtrue" is n,
    // s, the length of t, the k of its third entry and the nested boolean in turn. In the vector
    // row the nil makes four slots become three values, so 'three' moves from index 3 to 2. The
    // size passed with a data string may equal its length but not exceed it.
    expectRows({
        {"return fu:writeValueMapToFile({n = 1, s = 'x', t = {1, 2, {k = 'v'}}, m = {a = true}}, w .. 'm.plist')",
         "true"},
        {"local m = fu:getValueMapFromFile(w .. 'm.plist') "
         "return m.n .. m.s .. #m.t .. m.t[3].k .. tostring(m.m.a)",
         "1x3vtrue"},
        // nil holes of a list are left out.
        {"local t = {1, nil, 'three', 4} fu:writeValueVectorToFile(t, w .. 'v.plist') "
         "local v = fu:getValueVectorFromFile(w .. 'v.plist') return #t .. ' ' .. #v .. v[2]",
         "4 3three"},
        {"return fu:writeToFile({a = 'b'}, w .. 'd.plist') and fu:getValueMapFromFile(w .. 'd.plist').a", "b"},
        {"local s = fu:getStringFromFile(w .. 'm.plist') return fu:getValueMapFromData(s, #s).s", "x"},
        {"return next(fu:getValueMapFromData('', 0))", "nil"},
        // A count past the string's bytes, or below zero, never reaches the reader.
        {"local s = fu:getStringFromFile(w .. 'm.plist') return fu:getValueMapFromData(s, #s + 1)",
         "invalid arguments in function 'lua_gx_FileUtils_getValueMapFromData'"},
        {"return fu:getValueMapFromData('abc', -1)",
         "invalid arguments in function 'lua_gx_FileUtils_getValueMapFromData'"},
    });
}

TEST_F(LuaGxFileUtilsTest, ListsRenamesAndRemovesInTheWritableFolder)
{
    // The rows follow one file through its life: d/e/f.txt is created, renamed to g.txt within its
    // folder, moved to d/h.txt and removed, after which d itself goes. Three arguments to
    // renameFile mean folder, old name and new name; two mean full paths. The plain listing
    // includes the "." and ".." entries, the recursive one does not. It is sorted to fix the
    // order: "d/../" precedes "d/./" because '.' (46) is below '/' (47) at the fourth character.
    expectRows({
        {"return fu:createDirectory(w .. 'd/e/') and fu:writeStringToFile('x', w .. 'd/e/f.txt')", "true"},
        {"local l = fu:listFiles(w .. 'd/') table.sort(l) return table.concat(l, ','):gsub(w, '')",
         "d/../,d/./,d/e/"},
        // The entry collects the tree into a list of its own and returns it.
        {"return table.concat(fu:listFilesRecursively(w .. 'd', nil), ','):gsub(w, '')", "d/e/,d/e/f.txt"},
        {"return fu:listFilesRecursively(w, {})",
         "invalid arguments in function 'lua_gx_FileUtils_listFilesRecursively'"},
        {"return tostring(fu:renameFile(w .. 'd/e/', 'f.txt', 'g.txt')) .. ' ' .. tostring(fu:isFileExist(w .. 'd/e/g.txt'))",
         "true true"},
        {"return tostring(fu:renameFile(w .. 'd/e/g.txt', w .. 'd/h.txt')) .. ' ' .. tostring(fu:isFileExist(w .. 'd/h.txt'))",
         "true true"},
        {"return tostring(fu:removeFile(w .. 'd/h.txt')) .. ' ' .. tostring(fu:removeDirectory(w .. 'd/')) .. ' ' .. "
         "tostring(fu:isDirectoryExist(w .. 'd/'))",
         "true true false"},
        {"return fu:removeFile(w .. 'absent.txt')", "false"},
    });
}

TEST_F(LuaGxFileUtilsTest, ScriptWritesRemovalsAndRenamesStayInTheWritableFolder)
{
    // The link lies inside the writable folder but leads outside it, so a check of the path text
    // alone would accept names below it.
    ASSERT_EQ(::symlink(m_tree.at("outside").c_str(), m_tree.at("w/link").c_str()), 0);
    // Capturing has to start before the refused calls, whose log lines are checked afterwards.
    test::LogCapture log;
    // Each pair is an entry name and the Lua source of its arguments, pasted between the
    // parentheses of the call. The paths leave the writable folder in different ways: directly,
    // through "..", through the link, or as a relative or empty name. Renames are tried with the
    // source outside and with the target outside, because either end alone must be enough for a
    // refusal.
    const std::vector<std::pair<std::string, std::string>> refused = {
        {"removeFile", "outside .. 'keep.txt'"},
        {"removeFile", "w .. '../outside/keep.txt'"},
        {"removeFile", "'keep.txt'"},
        {"removeFile", "''"},
        {"removeDirectory", "'/'"},
        {"removeDirectory", "outside"},
        {"removeDirectory", "w .. 'link/'"},
        {"createDirectory", "outside .. 'made/'"},
        {"writeStringToFile", "'x', outside .. 'new.txt'"},
        {"writeStringToFile", "'x', w .. 'link/new.txt'"},
        {"writeToFile", "{a = 1}, outside .. 'new.plist'"},
        {"writeValueMapToFile", "{a = 1}, outside .. 'new.plist'"},
        {"writeValueVectorToFile", "{1}, outside .. 'new.plist'"},
        {"renameFile", "w, '../outside/keep.txt', 'stolen.txt'"},
        {"renameFile", "w, 'a.txt', '../outside/a.txt'"},
        {"renameFile", "w .. 'a.txt', outside .. 'a.txt'"},
        {"renameFile", "outside .. 'keep.txt', w .. 'keep.txt'"},
    };
    for (const auto& [entry, args] : refused)
        EXPECT_EQ(outcome("return fu:" + entry + "(" + args + ")"),
                  "invalid arguments in function 'lua_gx_FileUtils_" + entry + "'")
            << entry << "(" << args << ")";
    // The script sees just the general "invalid arguments" text; the log is where the argument and
    // the broken rule are named.
    EXPECT_NE(log.text().find("lua_gx_FileUtils_removeFile: argument 1 is refused (writablePath)"), std::string::npos);

    // A writable folder moved to the root of the file system confines nothing, so nothing is allowed.
    EXPECT_EQ(outcome("fu:setWritablePath('/') local ok, e = pcall(fu.writeStringToFile, fu, 'x', outside .. 'new.txt') "
                      "fu:setWritablePath(w) return e"),
              "invalid arguments in function 'lua_gx_FileUtils_writeStringToFile'");

    // The error text alone would not prove that nothing happened, so the disk is compared too: no
    // new.txt, new.plist or made folder has appeared, and keep.txt was neither moved nor removed.
    EXPECT_EQ(m_tree.entries("outside"), std::vector<std::string>{"keep.txt"});
    // A file that cannot be read counts as empty text here, which differs from "keep" and fails
    // the check.
    EXPECT_EQ(test::TempDir::read(m_tree.at("outside/keep.txt")).value_or(""), "keep");
    std::vector<std::string> writable = m_tree.entries("w");
    // Sorting makes the comparison independent of the order in which the folder is listed.
    std::sort(writable.begin(), writable.end());
    EXPECT_EQ(writable, (std::vector<std::string>{"a.txt", "link"}));
    // The counter-check: an ordinary write in the folder still works, so the refusals were not due
    // to a folder that refuses everything. It also shows that w is in force again after the step
    // with '/', where pcall caught the error so that the path could be restored.
    EXPECT_EQ(outcome("return fu:writeStringToFile('y', w .. 'a.txt')"), "true");
}

TEST_F(LuaGxFileUtilsTest, CallbackFormsFailBeforeTheEngine)
{
    // A trailing callback counts as one argument too many. The two-path renameFile plus a function
    // makes three arguments, which is a valid count for the folder form, but the function is no
    // file name; hence "3, was expecting 3". listFilesAsync has the right count with its callback
    // and is refused at the next stage, with a different text.
    expectRows({
        {"return fu:removeFile(w .. 'a.txt', function() end)",
         "gx.FileUtils:removeFile has wrong number of arguments: 2, was expecting 1 \n"},
        {"return fu:removeFile(w .. 'a.txt', 1)",
         "gx.FileUtils:removeFile has wrong number of arguments: 2, was expecting 1 \n"},
        {"return fu:renameFile(w, 'a.txt', 'b.txt', function() end)",
         "gx.FileUtils:renameFile has wrong number of arguments: 4, was expecting 3 \n"},
        {"return fu:renameFile(w .. 'a.txt', w .. 'b.txt', function() end)",
         "gx.FileUtils:renameFile has wrong number of arguments: 3, was expecting 3 \n"},
        {"return fu:writeStringToFile('x', w .. 'new.txt', function() end)",
         "gx.FileUtils:writeStringToFile has wrong number of arguments: 3, was expecting 2 \n"},
        {"return fu:createDirectory(w .. 'made/', function() end)",
         "gx.FileUtils:createDirectory has wrong number of arguments: 2, was expecting 1 \n"},
        {"return fu:listFilesAsync(w)", "gx.FileUtils:listFilesAsync has wrong number of arguments: 1, was expecting 2 \n"},
        {"return fu:listFilesAsync(w, function() end)", "invalid arguments in function 'lua_gx_FileUtils_listFilesAsync'"},
    });
    // Nothing ran, now or later.
    Director::getInstance()->getScheduler()->update(0.0f);
    // The scheduler has been run once, so work queued for the next frame would show by now. A lone
    // a.txt means that no remove, rename, write or directory creation took place.
    std::vector<std::string> writable = m_tree.entries("w");
    EXPECT_EQ(writable, std::vector<std::string>{"a.txt"});
}

TEST_F(LuaGxFileUtilsTest, LookupDictionariesMappingsAndUnsupportedValues)
{
    m_tree.write("w/repo.mapping", R"({"alias.png": {"mapping": "a.png", "keep": true}})");
    // The first row writes a dictionary that maps old.png to a.png and loads it, so asking for the
    // old name yields the path of the new one. The dictionary stays loaded for the next row.
    // Unsupported values inside a table, such as a table among the search paths or a function in
    // the dictionary, end in an assertion text and not in the usual argument error.
    expectRows({
        {"fu:writeValueMapToFile({metadata = {version = 1}, filenames = {['old.png'] = 'a.png'}}, w .. 'lookup.plist') "
         "return rawequal(fu:loadFilenameLookup(w .. 'lookup.plist'), fu) and fu:fullPathForFilename('old.png'):sub(#r + 1)",
         "a.png"},
        {"return tostring(fu:isInLookupDictionary('old.png')) .. ' ' .. tostring(fu.loadFilenameLookupDictionaryFromFile)",
         "true nil"},
        {"fu:addFilenameLookup('new.png', 'a.png') return fu:getNewFilename('new.png')", "a.png"},
        // A full path has no cache record, and none is made up: the file is read as a repository section, which a
        // bare JSON text is not.
        {"return tostring(fu:loadFileMappingFromFile(w .. 'repo.mapping')) .. ' ' .. "
         "tostring(fu:loadFileMappingFromFile(w .. 'absent.mapping'))",
         "false false"},
        {"return fu:setSearchPaths({'a', {}})", "ASSERT FAILED ON LUA EXECUTE: string type is needed"},
        {"return fu:setFilenameLookupDictionary({a = function() end})",
         "ASSERT FAILED ON LUA EXECUTE: not supported type"},
    });
}

TEST_F(LuaGxFileUtilsTest, TheSingletonStaysForScriptsAndItsDeletionCutsThemOff)
{
    test::LogCapture log;
    // The third row repeats the identity check after the refused deletion: the script still gets
    // the same userdata, so the singleton was left alone.
    expectRows({
        {"return rawequal(gx.FileUtils:getInstance(), fu)", "true"},
        {"return gx.FileUtils:destroyInstance()", "invalid arguments in function 'lua_gx_FileUtils_destroyInstance'"},
        {"return tostring(fu:isPopupNotify()) .. ' ' .. tostring(rawequal(gx.FileUtils:getInstance(), fu))",
         "true true"},
    });
    EXPECT_NE(log.text().find("lua_gx_FileUtils_destroyInstance: the call is refused (engineOnly)"),
              std::string::npos);

    // The flag is moved off its initial true before the deletion. Had it stayed true, a fresh
    // singleton that reset it would look the same as one that kept it.
    run("fu:setPopupNotify(false)");
    // Deleted from C++, because scripts are refused this call. Lua still holds fu, whose next use
    // must raise an error and not reach the freed object.
    FileUtils::destroyInstance();
    expectRows({
        {"return fu:getWritablePath()", "invalid 'cobj' in function 'lua_gx_FileUtils_getWritablePath'"},
        // The flag belongs to the process, not to the singleton.
        {"local fresh = gx.FileUtils:getInstance() return tostring(rawequal(fresh, fu)) .. ' ' .. "
         "tostring(fresh:isPopupNotify())",
         "false false"},
    });
    // The flag outlives the singleton and would carry over into later tests, so it is put back to
    // true.
    run("gx.FileUtils:getInstance():setPopupNotify(true)");
}

} // namespace
} // namespace gx
