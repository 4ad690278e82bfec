// The classes older scripts use: GXPoint, GXRect and GXSize build plain tables; GXArray and GXString drive the
// engine's boxed array and string with chained checks, bare-name texts and the engine's assertions.
#include "gx/runtime/base/boxed_array.h"
#include "gx/runtime/base/boxed_number.h"
#include "gx/runtime/base/boxed_string.h"
#include "gx/scene/node.h"
#include "gx/scripting/lua-bindings/manual/lua_gx_deprecated.h"
#include "gx/scripting/lua/lua_basic_conversions.h"

#include "tests/scripting/lua-bindings/lua_binding_test.h"

#include <gtest/gtest.h>

#include <string>

namespace gx {
namespace {

using LuaGxDeprecatedTest = test::LuaBindingTest;

struct Row
{
    const char* snippet;
    const char* expected;
};

TEST_F(LuaGxDeprecatedTest, ValueClassesBuildPlainTables)
{
    const Row rows[] = {
        {"local p = GXPoint(3, 4) return p.x .. ' ' .. p.y .. ' ' .. type(p)", "3 4 table"},
        {"local p = GXPoint:new_local(3, 4) return p.x .. ' ' .. p.y", "3 4"},
        {"local s = GXSize:new() return s.width .. ' ' .. s.height", "0 0"},
        {"local r = GXRect(1, 2, 3, 4) return r.x .. r.y .. r.width .. r.height", "1234"},
        // The numbers pass through the engine's floats.
        {"return string.format('%.17g', GXPoint:new(0.1, 0).x)", "0.10000000149011612"},
        // Both forms fail: the record is the second form's.
        {"return GXRect:new(1, 2, 3)",
         "error in function 'new'.\n     argument #2 is 'number'; '[no object]' expected.\n"},
        {"return GXSize.new({})", "error in function 'new'.\n     argument #1 is 'table'; 'GXSize' expected.\n"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(outcome(row.snippet), row.expected) << row.snippet;
}

TEST_F(LuaGxDeprecatedTest, ArrayFollowsTheEngineArray)
{
    run("n1, n2, n3 = gx.Node:create(), gx.Node:create(), gx.Node:create() "
        "function three() local a = GXArray:create() a:addObject(n1) a:addObject(n2) a:addObject(n3) return a end "
        "function order(a) local t = {} for i = 0, a:count() - 1 do local o = a:objectAtIndex(i) "
        "t[#t + 1] = o == n1 and 'a' or o == n2 and 'b' or o == n3 and 'c' or '?' end return table.concat(t) end");
    const Row rows[] = {
        {"local a = GXArray:create() return a:count() .. tostring(a:lastObject()) .. tostring(a:randomObject())",
         "0nilnil"},
        {"return tolua.type(GXArray:create()) .. ' ' .. tolua.type(three():objectAtIndex(0))", "GXArray gx.Node"},
        {"return three():indexOfObject(gx.Node:create())", "4294967295"},
        {"return three():indexOfObject(nil)", "4294967295"},
        {"local a = three() return tostring(rawequal(a:objectAtIndex(a:count() - 1), n3))", "true"},
        {"local a = three() return tostring(a:objectAtIndex(a:count()))",
         "ASSERT FAILED ON LUA EXECUTE: index out of range in getObjectAtIndex()"},
        // The fraction is cut off; a negative number reads as 0, as every unsigned argument does.
        {"return tostring(rawequal(three():objectAtIndex(1.9), n2))", "true"},
        {"return tostring(rawequal(three():objectAtIndex(-1), n1))", "true"},
        {"local a = three() a:reverseObjects() return order(a)", "cba"},
        {"local a = three() a:exchangeObjectAtIndex(0, 2) a:exchangeObject(n1, n2) return order(a)", "cab"},
        {"local a = three() a:insertObject(n3, 0) a:removeLastObject() return order(a)", "cab"},
        {"local a = three() a:removeObjectAtIndex(1) a:fastRemoveObjectAtIndex(0) return order(a)", "c"},
        {"local a = three() a:replaceObjectAtIndex(1, n1) a:fastRemoveObject(n3) return order(a)", "aa"},
        {"local a = three() local b = GXArray:createWithArray(a) return order(b) .. tostring(a:isEqualToArray(b))",
         "abctrue"},
        {"local a = three() a:removeObjectsInArray(GXArray:createWithObject(n2)) return order(a)", "ac"},
        {"local a = three() a:addObjectsFromArray(three()) a:removeAllObjects() return a:count()", "0"},
        {"local a = GXArray:createWithCapacity(20) a:addObject(n1) a:reduceMemoryFootprint() "
         "return a:capacity() .. tostring(a:containsObject(n1)) .. tostring(a:containsObject(n2))",
         "1truefalse"},
        {"return GXArray:createWithContentsOfFile('no/such/file.plist'):count()", "0"},
        // The engine array holds no null.
        {"return GXArray:create():addObject(nil)", "ASSERT FAILED ON LUA EXECUTE: The object should not be nullptr"},
        {"return GXArray:createWithArray(nil)", "ASSERT FAILED ON LUA EXECUTE: __Array::createWithArray: null array"},
        {"return GXArray:create():removeLastObject()",
         "ASSERT FAILED ON LUA EXECUTE: __Array::removeLastObject: the array is empty"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(outcome(row.snippet), row.expected) << row.snippet;
    run("n1, n2, n3, three, order = nil");
}

TEST_F(LuaGxDeprecatedTest, ArrayChecksChainEachForm)
{
    const Row rows[] = {
        {"return GXArray:create():count(1)",
         "error in function 'count'.\n     argument #2 is 'number'; '[no object]' expected.\n"},
        {"return GXArray.count(gx.Node:create())",
         "error in function 'count'.\n     argument #1 is 'gx.Node'; 'GXArray' expected.\n"},
        {"return GXArray.count(nil)", "invalid 'self' in function 'count'"},
        {"return GXArray.create({})",
         "error in function 'create'.\n     argument #1 is 'table'; 'GXArray' expected.\n"},
        // An optional flag of the wrong type, then one argument too many: the last chain's record.
        {"return GXArray:create():removeLastObject(5)",
         "error in function 'removeLastObject'.\n     argument #2 is 'number'; 'boolean' expected.\n"},
        {"return GXArray:create():removeObject(nil, true, 1)",
         "error in function 'removeObject'.\n     argument #4 is 'number'; '[no object]' expected.\n"},
        {"return GXArray:create():insertObject(gx.Node:create())",
         "error in function 'insertObject'.\n     argument #3 is '[no object]'; 'number' expected.\n"},
        {"return GXArray:create():addObjectsFromArray(gx.Node:create())",
         "error in function 'addObjectsFromArray'.\n     argument #2 is 'gx.Node'; 'GXArray' expected.\n"},
        {"return GXString:create('x'):compare()",
         "error in function 'compare'.\n     argument #2 is '[no object]'; 'string' expected.\n"},
        {"return GXString.getCString(nil)", "invalid 'self' in function 'getCString'"},
        {"return GXString:createWithContentsOfFile()",
         "error in function 'createWithContentsOfFile'.\n     argument #2 is '[no object]'; 'string' expected.\n"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(outcome(row.snippet), row.expected) << row.snippet;
}

TEST_F(LuaGxDeprecatedTest, RemovingWithoutReleaseKeepsTheCount)
{
    Node* node = Node::create();
    __Array* array = __Array::createWithObject(node);
    const unsigned int held = node->getReferenceCount();
    object_to_luaval<Node>(L, "gx.Node", node);
    lua_setglobal(L, "node");
    object_to_luaval<__Array>(L, "GXArray", array);
    lua_setglobal(L, "array");

    EXPECT_EQ(outcome("array:removeObject(node, false) return array:count()"), "0");
    EXPECT_EQ(node->getReferenceCount(), held);
    // The reference the array gave up is ours to release; the native array agrees with what the script saw.
    node->release();
    EXPECT_EQ(array->count(), 0);
    EXPECT_EQ(outcome("array:addObject(node) array:removeObject(node) return array:count()"), "0");
    EXPECT_EQ(node->getReferenceCount(), held - 1);
    run("node, array = nil");
}

TEST_F(LuaGxDeprecatedTest, StringReadsItsText)
{
    const Row rows[] = {
        {"local t = {} for _, s in ipairs({'', '0', 'false', 'no', '1', 'true'}) do "
         "t[#t + 1] = tostring(GXString:create(s):boolValue()) end return table.concat(t, ' ')",
         "false false false true true true"},
        {"return GXString:create('12abc'):intValue() .. ' ' .. GXString:create(''):intValue()", "12 0"},
        {"return GXString:create('2.5'):floatValue() .. ' ' .. GXString:create('7'):uintValue()", "2.5 7"},
        {"local s = GXString:createWithData('ab\\0cd', 5) return s:length() .. s:getCString()", "2ab"},
        // A length past the data is cut to the data.
        {"local s = GXString:createWithData('abc', 100) return s:length() .. s:getCString()", "3abc"},
        {"local s = GXString:create('b') return s:compare('a') > 0 and s:compare('c') < 0 and s:compare('b')",
         "0"},
        {"local s = GXString:create('x') return tostring(s:isEqual(GXString:create('x'))) .. ' ' .. "
         "tostring(s:isEqual(gx.Node:create())) .. ' ' .. tostring(s:isEqual(nil))",
         "true false false"},
        // GXString derives from gx.Ref.
        {"local s = GXString:create('x') return tolua.type(s) .. ' ' .. s:getReferenceCount()", "GXString 1"},
        {"return GXString:createWithContentsOfFile('no/such/file.txt'):length()", "0"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(outcome(row.snippet), row.expected) << row.snippet;
}

TEST(LuaGxDeprecatedHelpers, ValueVectorFromBoxedElements)
{
    __Array* array = __Array::create();
    ValueVector values{Value(9)};
    EXPECT_FALSE(array_to_valuevector_deprecated(array, values));
    ASSERT_EQ(values.size(), 1u); // untouched

    array->addObject(__String::create("left"));
    array->addObject(__Double::create(2.5));
    array->addObject(__Integer::create(3));
    array->addObject(__Bool::create(true));
    ASSERT_TRUE(array_to_valuevector_deprecated(array, values));
    ASSERT_EQ(values.size(), 4u);
    EXPECT_EQ(values[0].asString(), "left");
    EXPECT_EQ(values[1].getType(), Value::Type::DOUBLE);
    EXPECT_EQ(values[2].asInt(), 3);
    EXPECT_TRUE(values[3].asBool());
    EXPECT_EQ(getObjectAtIndex(array, 5), nullptr);
}

} // namespace
} // namespace gx
