/*
 * Checks how LuaValue trees turn into Lua values and how they hold reference-counted objects. The
 * first test builds a nested dictionary in C++, pushes it as one global and lets Lua chunks read
 * each entry back. The second never enters Lua: it follows one object's reference count through
 * copy, move and self-assignment. Both keep the creator's own reference until the end, so the
 * counts can be read after the values are gone.
 */
#include "gx/scripting/lua/lua_value.h"

#include "tests/scripting/lua/lua_test_classes.h"

#include <lua.hpp>

#include <gtest/gtest.h>

#include <utility>

namespace gx {
namespace {

using test::CountingRef;
using test::LuaTestSprite;
using LuaValueTest = test::LuaClassTest;

TEST_F(LuaValueTest, EveryKindPushesAsTheMatchingLuaValue)
{
    auto* sprite = new LuaTestSprite("sprite");
    LuaValueArray list{LuaValue::intValue(1), LuaValue::stringValue("two"), LuaValue::objectValue(sprite, "gx.Node")};
    LuaValueDict dict{
        {"int", LuaValue::intValue(-3)},
        {"float", LuaValue::floatValue(1.5f)},
        {"bool", LuaValue::booleanValue(true)},
        {"null text", LuaValue::stringValue(static_cast<const char*>(nullptr))},
        {"bytes", LuaValue::stringValue(std::string("a\0b", 3))},
        {"list", LuaValue::arrayValue(list)},
        {"empty", LuaValue::dictValue({})},
        {"object", LuaValue::objectValue(sprite, "gx.Ref")},
    };
    m_stack->pushLuaValue(LuaValue::dictValue(dict));
    lua_setglobal(L, "t");

    // The text for bytes has a zero in the middle, so length 3 shows that the push does not stop
    // there. "31two" is the list's length 3, then its items 1 and "two".
    const struct
    {
        const char* code;
        const char* result;
    } cases[] = {
        {"return type(t.int) .. t.int", "number-3"},
        {"return t.float", "1.5"},
        {"return tostring(t.bool)", "true"},
        {"return '[' .. t['null text'] .. ']'", "[]"},
        {"return #t.bytes", "3"},
        {"return #t.list .. t.list[1] .. t.list[2]", "31two"},
        {"return tostring(rawequal(t.list[3], t.object))", "true"},
        {"return tolua.type(t.object)", "gx.Sprite"},
        {"return tostring(next(t.empty))", "nil"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(run(c.code), c.result) << c.code;

    // Three values hold the sprite besides its creator; Lua itself holds none.
    EXPECT_EQ(sprite->getReferenceCount(), 4u);
    // The three are list's item, its copy inside dict, and dict's "object" entry; the temporary
    // given to pushLuaValue died with that statement.
    list.clear();
    dict.clear();
    EXPECT_EQ(sprite->getReferenceCount(), 1u);
    sprite->release();
}

TEST_F(LuaValueTest, CopiesOwnTheirTablesAndOneReferenceEach)
{
    auto* object = new CountingRef("object");
    {
        LuaValue original = LuaValue::dictValue(
            {{"list", LuaValue::arrayValue({LuaValue::objectValue(object, "gx.Ref")})}, {"n", LuaValue::intValue(1)}});
        // One for the creator and one for the nested value; the temporaries of the initializer
        // lists are already gone.
        EXPECT_EQ(object->getReferenceCount(), 2u);
        {
            LuaValue copy = original;
            EXPECT_EQ(object->getReferenceCount(), 3u);
            EXPECT_NE(copy.getDict(), original.getDict()) << "a deep copy";
            // A move hands the reference over, so the count stays 3 and the source reads as an
            // Int.
            LuaValue moved = std::move(copy);
            EXPECT_EQ(object->getReferenceCount(), 3u);
            EXPECT_EQ(copy.getType(), LuaValueType::Int);
            EXPECT_EQ(moved.getDict()->at("list").getArray()->front().getObject(), object);
        }
        EXPECT_EQ(object->getReferenceCount(), 2u);

        // Assigning a value from inside itself keeps the part alive while the whole goes.
        original = original.getDict()->at("list");
        EXPECT_EQ(original.getType(), LuaValueType::Array);
        EXPECT_EQ(object->getReferenceCount(), 2u);
        EXPECT_EQ(original.getArray()->front().getObjectTypename(), "gx.Ref");
    }
    EXPECT_EQ(object->getReferenceCount(), 1u);
    object->release();
    EXPECT_EQ(CountingRef::deaths(), std::vector<std::string>{"object"});
}

} // namespace
} // namespace gx
