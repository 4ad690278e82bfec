// gx.Properties from scripts over a tree parsed in C++ and handed to Lua's collector (as the hand-written
// createNonRefCounted does): namespaces, cursors, variables through parents, typed readers with nil destinations,
// bounded variable references, and children cut off when their root is collected.
#include "gx/services/properties.h"

#include "tests/files/file_test_support.h"
#include "tests/scripting/lua-bindings/lua_binding_test.h"

#include <tolua++.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gx {
namespace {

// One chunk of Lua and the exact text it must give, whether a returned value or an error. The
// chunk is run by expectRows, which stops at no failure, so later rows still run after a mismatch.
struct Row
{
    std::string snippet;
    // Not copied, so it has to point at text that outlives the row; string literals do.
    const char* expected;
};

// Gives each test two parsed trees as the globals root and types. Both belong to Lua's collector,
// so C++ code here must not delete them, and a namespace taken from a tree lives only as long as
// its root.
class LuaGxPropertiesTest : public test::LuaBindingTest
{
protected:
    void SetUp() override
    {
        LuaBindingTest::SetUp();
        // The tree is nested so that searches can be told apart: parent and child are namespace
        // names, p1 and c1 are their ids, and q exists only at the innermost level.
        m_dir.write("p.properties", "a = 1\n"
                                    "b = two\n"
                                    "parent p1\n"
                                    "{\n"
                                    "    child c1\n"
                                    "    {\n"
                                    "        q = 3\n"
                                    "    }\n"
                                    "}\n");
        m_dir.write("types.properties", "t1 = -1.5\n"
                                        "t2 = 1.2.3\n"
                                        "t3 = abc\n"
                                        "t4 = 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1\n"
                                        "v2 = 1,2\n"
                                        "v3 = 1,2,3\n"
                                        "caps = TRUE\n");
        pushRoot("root", "p.properties");
        pushRoot("types", "types.properties");
    }
    void TearDown() override
    {
        // Both roots go while the state still exists, since the collector is what destroys them.
        run("root = nil types = nil child = nil collectgarbage()");
        LuaBindingTest::TearDown();
    }

    // Parses a file and stores the root under a global name. A root that cannot be parsed fails
    // the test before anything is pushed.
    void pushRoot(const char* global, const char* file)
    {
        Properties* root = Properties::createNonRefCounted(m_dir.at(file));
        ASSERT_NE(root, nullptr);
        // Passes ownership to the collector; the lua_setglobal after it takes the value off the
        // stack again.
        luaPushOwned(L, root, "gx.Properties");
        lua_setglobal(L, global);
    }

    void expectRows(const std::vector<Row>& rows)
    {
        // Compares whole texts, so the space and newline that end some argument-count messages
        // count too.
        for (const Row& row : rows)
            EXPECT_EQ(outcome(row.snippet), row.expected) << row.snippet;
    }

    test::TempDir m_dir;
};

TEST_F(LuaGxPropertiesTest, NamespacesCursorsAndVariables)
{
    // The cursor gives a, b, then nil, and the fourth call starts over at a. getString without a
    // name reads the property under the cursor. A zero byte ends a name, so the junk after it is
    // ignored and a is found. c1 sits below p1, so a search of root that does not recurse misses
    // it. Type 3 for '${v}' differs from the 1 that plain text gets, so the type comes from the
    // expanded value. exists looks at root's own properties, which is why q is not found.
    expectRows({
        {"return root:getNextProperty() .. root:getNextProperty() .. tostring(root:getNextProperty()) .. "
         "root:getNextProperty()",
         "abnila"},
        {"root:rewind() return root:getNextProperty() .. root:getString()", "a1"},
        {"return root:getString('b') .. ' ' .. tostring(root:getString('absent')) .. ' ' .. root:getString('absent', 'd')",
         "two nil d"},
        {"return root:getString('a\\0junk')", "1"},
        {"local p = root:getNamespace('p1') return '[' .. root:getNamespace() .. '] ' .. p:getNamespace() .. ' ' .. "
         "p:getId() .. ' ' .. p:getNextNamespace():getId() .. ' ' .. tostring(p:getNextNamespace())",
         "[] parent p1 c1 nil"},
        {"return tostring(root:getNamespace('c1', false, false)) .. ' ' .. root:getNamespace('child', true):getId()",
         "nil c1"},
        // A variable set on the parent is read through the child's reference.
        {"local p = root:getNamespace('p1') local c = p:getNamespace('c1') p:setVariable('v', '1,2') "
         "c:setString('p', '${v}') return c:getString('p') .. ' ' .. c:getType('p') .. ' ' .. c:getVariable('v')",
         "1,2 3 1,2"},
        {"return tostring(root:getVariable('nothing')) .. ' ' .. root:getVariable('nothing', 'd')", "nil d"},
        {"return tostring(root:exists('a')) .. ' ' .. tostring(root:exists('q'))", "true false"},
        {"return root:getPath('a', 'x')", "invalid arguments in function 'lua_gx_Properties_getPath'"},
        {"return root:getPath('a')", "gx.Properties:getPath has wrong number of arguments: 1, was expecting 2 \n"},
    });
}

TEST_F(LuaGxPropertiesTest, TypedReadersAnswerWhetherTheTextParses)
{
    // The digits 21160 are the types of t1, t2, t3, t4 and a missing name in that order: 1.2.3
    // counts as text like abc, and the missing name gives 0. getInt reads the leading 1 of 1,2,3,
    // and getLong gives 0 for text. TRUE in capitals is not true. With nil as destination a reader
    // stores nothing and only tells whether enough components are there, so v2 fails as a
    // three-component vector.
    expectRows({
        {"return types:getType('t1') .. types:getType('t2') .. types:getType('t3') .. types:getType('t4') .. "
         "types:getType('absent')",
         "21160"},
        {"return types:getFloat('t1') .. ' ' .. types:getInt('v3') .. ' ' .. types:getLong('t3')", "-1.5 1 0"},
        {"return tostring(types:getBool('caps')) .. ' ' .. tostring(types:getBool('absent', true))", "false true"},
        {"return tostring(types:getVec3('v3', nil)) .. ' ' .. tostring(types:getVec3('v2', nil)) .. ' ' .. "
         "tostring(types:getVec2('v2', nil))",
         "true false true"},
        // nil always takes the four-component form.
        {"return tostring(gx.Properties:parseColor('#aabbccdd', nil)) .. ' ' .. "
         "tostring(gx.Properties:parseColor('#aabbcc', nil)) .. ' ' .. tostring(types:getColor('t3', nil))",
         "true false false"},
        {"return tostring(types:getMat4('t4', nil)) .. ' ' .. tostring(types:getMat4('v3', nil))", "true false"},
        {"return tostring(gx.Properties:parseAxisAngle('0,0,1,90', nil)) .. ' ' .. "
         "tostring(types:getQuaternionFromAxisAngle('v3', nil))",
         "true false"},
        {"return types:getVec3('v3', {})", "invalid arguments in function 'lua_gx_Properties_getVec3'"},
        {"return gx.Properties:parseColor('#aabbcc', {})",
         "gx.Properties:parseColor has wrong number of arguments: 2, was expecting 2"},
    });
}

TEST_F(LuaGxPropertiesTest, VariableReferencesAreBounded)
{
    // A reference whose name has 300 characters is not expanded, even though a variable of that
    // name exists. The self-referring variable tests only that the read comes to an end with some
    // string, not which one.
    expectRows({
        {"root:setVariable(string.rep('v', 300), 'x') root:setString('long', '${' .. string.rep('v', 300) .. '}') "
         "return tostring(root:getString('long'))",
         "nil"},
        {"root:setVariable('loop', '${loop}') root:setString('self', '${loop}') return type(root:getString('self'))",
         "string"},
    });
}

TEST_F(LuaGxPropertiesTest, ChildrenDieWithTheirCollectedRoot)
{
    // Keeps a script reference to a namespace that root owns, and proves that it works before root
    // goes.
    run("child = root:getNamespace('c1')");
    EXPECT_EQ(outcome("return child:getString('q')"), "3");
    run("root = nil collectgarbage() collectgarbage()");
    // The userdata is still there but its object was destroyed along with root, so the binding
    // must report an invalid object and not read freed memory.
    EXPECT_EQ(outcome("return child:getString('q')"), "invalid 'cobj' in function 'lua_gx_Properties_getString'");
}

} // namespace
} // namespace gx
