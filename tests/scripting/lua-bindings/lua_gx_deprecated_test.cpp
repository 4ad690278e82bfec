// The classes older scripts use: GXPoint, GXRect and GXSize build plain tables; GXArray and GXString drive the
// engine's boxed array and string with chained checks, bare-name texts and the engine's assertions.
#include "gx/actions/action_interval.h"
#include "gx/base/boxed_array.h"
#include "gx/base/boxed_number.h"
#include "gx/base/boxed_string.h"
#include "gx/base/math/mat4.h"
#include "gx/director/director.h"
#include "gx/menu/menu.h"
#include "gx/menu/menu_item.h"
#include "gx/scene/animation.h"
#include "gx/scene/layer.h"
#include "gx/scene/node.h"
#include "gx/scene/sprite.h"
#include "gx/scripting/lua-bindings/handwritten/lua_gx_deprecated.h"
#include "gx/scripting/lua/lua_basic_conversions.h"
#include "gx/scripting/lua/lua_types.h"

#include "tests/scripting/lua-bindings/lua_binding_test.h"

#include <tolua++.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

std::vector<float> entries(const Mat4& matrix)
{
    return std::vector<float>(matrix.m, matrix.m + 16);
}

TEST_F(LuaGxDeprecatedTest, MatrixGlobalsDriveTheModelViewStack)
{
    using Stack = Director::MATRIX_STACK_TYPE;
    Director* director = Director::getInstance();
    const Mat4 before = director->getMatrix(Stack::kModelView);
    run("kmGLPushMatrix() kmGLTranslatef(10, 20, 0)");
    EXPECT_EQ(director->getMatrix(Stack::kModelView).m[12], before.m[12] + 10.0f);
    run("kmGLPopMatrix()");
    EXPECT_EQ(entries(director->getMatrix(Stack::kModelView)), entries(before));

    // The first column is 1, 2, 3, 4; entries past 16 are not read.
    run("kmGLPushMatrix() kmGLLoadMatrix({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18})");
    const Mat4& loaded = director->getMatrix(Stack::kModelView);
    EXPECT_EQ(entries(loaded), (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}));
    run("kmGLLoadMatrix({})");
    EXPECT_EQ(entries(director->getMatrix(Stack::kModelView)), entries(Mat4::IDENTITY));
    run("kmGLLoadMatrix({'2'})"); // a numeric string is a number
    EXPECT_EQ(director->getMatrix(Stack::kModelView).m[0], 2.0f);
    run("kmGLPopMatrix()");
    EXPECT_EQ(entries(director->getMatrix(Stack::kModelView)), entries(before));

    const Row rows[] = {
        {"kmGLTranslatef(1, 2)",
         "error in function 'kmGLTranslatef'.\n     argument #3 is '[no object]'; 'number' expected.\n"},
        {"kmGLPushMatrix(1)", "error in function 'kmGLPushMatrix'.\n     argument #1 is 'number'; '[no object]' expected.\n"},
        {"kmGLLoadMatrix({1, {}})", "error in function 'kmGLLoadMatrix'.\n     argument #1 is 'table'; 'number' expected.\n"},
        {"kmGLLoadMatrix(1)", "error in function 'kmGLLoadMatrix'.\n     argument #1 is 'number'; 'table' expected.\n"},
        // The director keeps the last matrix.
        {"for i = 1, 64 do kmGLPopMatrix() end",
         "ASSERT FAILED ON LUA EXECUTE: MatrixStack::pop: unbalanced pop of the last matrix"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(outcome(row.snippet), row.expected) << row.snippet;
}

TEST_F(LuaGxDeprecatedTest, CastKnowsOldNamesAndChecksTheObject)
{
    // A sprite the script first saw as a node, and a string object.
    luaPushBorrowed(L, static_cast<Ref*>(Sprite::create()), "gx.Node");
    lua_setglobal(L, "sprite");
    run("text = GXString:create('x')");
    const Row rows[] = {
        {"return tolua.type(sprite) .. ' ' .. tolua.type(tolua.cast(sprite, 'Sprite'))", "gx.Node gx.Sprite"},
        {"return tolua.type(tolua.cast(sprite, 'gx.Sprite'))", "gx.Sprite"},
        // The old prefix over a plain name stands for the current class.
        {"return tolua.type(tolua.cast(sprite, 'GXSprite'))", "gx.Sprite"},
        {"return tostring(rawequal(tolua.cast(sprite, 'Node'), sprite))", "true"},
        {"return tolua.type(tolua.cast(tolua.cast(text, 'Ref'), 'GXString'))", "GXString"},
        // Nothing of that name, or an object of another class: nil.
        {"return tostring(tolua.cast(sprite, 'GXNoSuchClass'))", "nil"},
        {"return tostring(tolua.cast(sprite, 'GX'))", "nil"},
        {"return tostring(tolua.cast(gx.Node:create(), 'Sprite'))", "nil"},
        {"return tostring(tolua.cast(sprite, 'GXString'))", "nil"},
        {"return tostring(tolua.cast(GXArray:create(), 'Node'))", "nil"},
        {"return tostring(tolua.cast(nil, 'Node'))", "nil"},
        {"return tostring(tolua.cast(sprite))", "nil"},
        {"return tostring(tolua.cast(io.stdout, 'Node'))", "nil"},
        {"return tostring(tolua.cast(12, 'Node'))", "nil"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(outcome(row.snippet), row.expected) << row.snippet;
    run("sprite, text = nil");
}

// No registration makes the bare class names, so the array functions stay unattached; where a table of such a name
// exists they take GXArray lists.
TEST_F(LuaGxDeprecatedTest, BareClassNamesTakeArraysOnlyWhereTheyExist)
{
    EXPECT_EQ(outcome("return tostring(Sequence) .. tostring(Menu) .. tostring(rawget(gx.Menu, "
                      "'alignItemsInColumnsWithArray')) .. tostring(rawget(gx.LayerMultiplex, 'createWithArray'))"),
              "nilnilnilnil");

    const int top = lua_gettop(L);
    tolua_open(L);
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    // Registered as the engine registers classes, so their objects' real class is known; the type name is none of
    // the engine's, so objects keep being pushed under their gx classes.
    const struct
    {
        const char* bare;
        detail::RefCheck isRef;
    } bareClasses[] = {{"Animation", &detail::isRefOf<Animation>},
                       {"Sequence", &detail::isRefOf<Sequence>},
                       {"Menu", &detail::isRefOf<Menu>},
                       {"LayerMultiplex", &detail::isRefOf<LayerMultiplex>}};
    for (const auto& c : bareClasses)
        detail::registerLuaClass(L, c.bare, c.bare, (std::string("gx.") + c.bare).c_str(), "(bare class name)",
                                 nullptr, true, c.isRef);
    tolua_endmodule(L);
    lua_settop(L, top);
    register_deprecated_manual_bindings(L);

    // A menu of two items the script sees under the bare class name, and two items of no menu.
    auto* menu = Menu::create();
    for (int i = 0; i < 2; ++i) {
        MenuItem* item = MenuItem::create();
        item->setContentSize(Size(10, 10));
        menu->addChild(item);
    }
    for (const char* name : {"item1", "item2"}) {
        object_to_luaval<MenuItem>(L, "gx.MenuItem", MenuItem::create());
        lua_setglobal(L, name);
    }
    luaPushBorrowed(L, static_cast<Ref*>(menu), "Menu");
    lua_setglobal(L, "menu");
    run("function list(...) local a = GXArray:create() for _, o in ipairs({...}) do a:addObject(o) end return a end");
    const Row rows[] = {
        {"local s = Sequence:create(list(gx.DelayTime:create(0.25), gx.DelayTime:create(0.5))) "
         "return tolua.type(s) .. ' ' .. s:getDuration()",
         "gx.Sequence 0.75"},
        {"return Sequence:createWithTwoActions(gx.DelayTime:create(1), gx.DelayTime:create(1))",
         "error in function 'createWithTwoActions'.\n     argument #2 is 'gx.DelayTime'; 'FiniteTimeAction' "
         "expected.\n"},
        {"local m = Menu:createWithArray(list(item1, gx.Node:create(), item2)) "
         "return tolua.type(m) .. ' ' .. m:getChildrenCount()",
         "gx.Menu 2"},
        {"local m = LayerMultiplex:createWithArray(list(gx.Layer:create())) return tolua.type(m)", "gx.LayerMultiplex"},
        {"return Animation:createWithSpriteFrames(GXArray:create(), 0.5):getDelayPerUnit()", "0.5"},
        {"return tolua.type(Animation:createWithSpriteFrames(GXArray:create()))", "gx.Animation"},
        // One row of two, then two rows of one.
        {"local a, b = menu:getChildren()[1], menu:getChildren()[2] "
         "menu:alignItemsInColumnsWithArray(list(GXString:create('2'))) local same = a:getPositionY() == b:getPositionY() "
         "menu:alignItemsInColumnsWithArray(list(GXString:create('1'), GXString:create('1'))) "
         "return tostring(same) .. ' ' .. tostring(a:getPositionY() == b:getPositionY())",
         "true false"},
        {"menu:alignItemsInRowsWithArray(list(gx.Node:create()))",
         "ASSERT FAILED ON LUA EXECUTE: the type isn't supported."},
        {"return Menu.alignItemsInRowsWithArray(nil, GXArray:create())",
         "invalid 'self' in function 'alignItemsInRowsWithArray'"},
        {"return Menu:createWithArray({})",
         "error in function 'createWithArray'.\n     argument #2 is 'table'; 'GXArray' expected.\n"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(outcome(row.snippet), row.expected) << row.snippet;
    run("menu, item1, item2, list, Animation, Sequence, Menu, LayerMultiplex = nil");
}

TEST(LuaGxDeprecatedHelpersTest, ArraysAsVectorsAndValues)
{
    __Array* array = __Array::create();
    Vector<Node*> nodes;
    EXPECT_FALSE(array_to_vector_deprecated(array, nodes));
    array->addObject(Node::create());
    array->addObject(__String::create("skipped"));
    ASSERT_TRUE(array_to_vector_deprecated(array, nodes));
    EXPECT_EQ(nodes.size(), 1u);
    array->removeAllObjects();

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
