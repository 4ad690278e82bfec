#include "gx/scripting/lua/lua_basic_conversions.h"

#include "gx/studio/timeline/action_timeline.h"
#include "gx/renderer/gl_program.h"
#include "gx/base/color.h"
#include "gx/base/log.h"
#include "gx/base/math/affine_transform.h"
#include "gx/base/math/geometry.h"
#include "gx/base/math/mat4.h"
#include "gx/base/math/quaternion.h"
#include "gx/base/math/vec2.h"
#include "gx/base/math/vec3.h"
#include "gx/base/math/vec4.h"
#include "gx/scene/font_definition.h"
#include "gx/scene/ttf_config.h"
#include "gx/scripting/lua/lua_types.h"
#include "gx/scripting/lua/tolua_fix.h"
#include "gx/ui/resource_data.h"
#include "gx/base/math/saturating_cast.h"

#include <lua.hpp>
#include <tolua++.h>

#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <utility>

// ---- Section index: number rules · stack helpers · report and user-type test · scalars · math records ·
// containers and values · engine records · engine objects

namespace gx {

namespace {

// ---- Section: number rules (every double, NaN and infinities included, has a defined result)

uint32_t toUint32(double x)
{
    return saturatingCast<uint32_t>(x);
}

int toInt32Saturated(double x)
{
    return saturatingCast<int>(x);
}

// Scripts pass 0x80000000 as a flag word; it keeps its bit pattern, while other large numbers saturate.
int toInt32(double x)
{
    if (toUint32(x) == 0x80000000u)
        return INT_MIN;
    return toInt32Saturated(x);
}

long toLong(double x)
{
    static_assert(sizeof(long) == 8, "long is 64 bits on the targets");
    if (std::isnan(x))
        return 0;
    if (x >= 9223372036854775808.0)
        return LONG_MAX;
    if (x <= -9223372036854775808.0)
        return LONG_MIN;
    return static_cast<long>(x);
}

uint8_t toByte(double x)
{
    return static_cast<uint8_t>(toUint32(x) & 0xFFu);
}

// A finite double beyond the float range has no float; it takes the nearest end. NaN and infinities convert.
float toFloat(double x)
{
    if (x > FLT_MAX && std::isfinite(x))
        return FLT_MAX;
    if (x < -FLT_MAX && std::isfinite(x))
        return -FLT_MAX;
    return static_cast<float>(x);
}

// ---- Section: stack helpers

// The absolute index of lo; 0 when a relative index reaches below the bottom of the frame.
int absIndex(lua_State* L, int lo)
{
    if (lo < 0 && lo > LUA_REGISTRYINDEX) {
        lo = lua_gettop(L) + lo + 1;
        return lo > 0 ? lo : 0;
    }
    return lo;
}

bool report(lua_State* L, int lo, const char* type, const char* funcName)
{
    tolua_Error err{lo, 0, type};
    luaval_report_error(L, "#ferror:", &err, funcName);
    return false;
}

// The table at lo as an absolute index; 0 (reported) when lo holds no table.
int tableAt(lua_State* L, int lo, const char* funcName)
{
    const int at = absIndex(L, lo);
    if (at == 0 || !lua_istable(L, at)) {
        report(L, lo, "table", funcName);
        return 0;
    }
    return at;
}

// Field key of the table at t as Lua's number conversion reads it: nil and non-numbers give 0.
double fieldNumber(lua_State* L, int t, const char* key)
{
    lua_getfield(L, t, key); // stack: ... value
    const double value = lua_tonumber(L, -1);
    lua_pop(L, 1);
    return value;
}

double fieldNumberOr(lua_State* L, int t, const char* key, double fallback)
{
    lua_getfield(L, t, key); // stack: ... value
    const double value = lua_isnil(L, -1) ? fallback : lua_tonumber(L, -1);
    lua_pop(L, 1);
    return value;
}

// The text of a string or number at the absolute index; a number is converted on a copy, because lua_tolstring
// turns the slot itself into a string, which would break a traversal or a later trial reading a number.
std::string textAt(lua_State* L, int at)
{
    size_t length = 0;
    if (lua_type(L, at) == LUA_TNUMBER) {
        lua_pushvalue(L, at); // stack: ... copy
        const char* text = lua_tolstring(L, -1, &length);
        std::string result(text, length);
        lua_pop(L, 1);
        return result;
    }
    const char* text = lua_tolstring(L, at, &length);
    return text ? std::string(text, length) : std::string();
}

bool isStringOrNumber(lua_State* L, int at)
{
    const int type = lua_type(L, at);
    return type == LUA_TSTRING || type == LUA_TNUMBER;
}

// Ordinary (metamethod-aware) read of t[i] onto the stack.
void getIndexed(lua_State* L, int t, size_t i)
{
    lua_pushinteger(L, static_cast<lua_Integer>(i));
    lua_gettable(L, t); // stack: ... t[i]
}

void setNumber(lua_State* L, const char* key, double value)
{
    lua_pushstring(L, key);
    lua_pushnumber(L, value);
    lua_rawset(L, -3);
}

void setBoolean(lua_State* L, const char* key, bool value)
{
    lua_pushstring(L, key);
    lua_pushboolean(L, value);
    lua_rawset(L, -3);
}

template <typename Record, typename Push>
void setRecord(lua_State* L, const char* key, const Record& record, Push push)
{
    lua_pushstring(L, key);
    push(L, record);
    lua_rawset(L, -3);
}

// Record conversions: the float fields, in order, with their Lua keys.
template <typename Record>
struct FloatField
{
    const char* key;
    float Record::*field;
};

template <typename Record, size_t N>
bool readFloatRecord(lua_State* L, int lo, Record* outValue, const char* funcName,
                     const FloatField<Record> (&fields)[N])
{
    if (!L || !outValue)
        return false;
    const int t = tableAt(L, lo, funcName);
    if (t == 0)
        return false;
    for (const auto& f : fields)
        outValue->*(f.field) = toFloat(fieldNumber(L, t, f.key));
    return true;
}

template <typename Record, size_t N>
void pushFloatRecord(lua_State* L, const Record& record, const FloatField<Record> (&fields)[N])
{
    if (!L)
        return;
    lua_createtable(L, 0, static_cast<int>(N)); // stack: ... table
    for (const auto& f : fields)
        setNumber(L, f.key, record.*(f.field));
}

constexpr FloatField<Vec2> kVec2Fields[] = {{"x", &Vec2::x}, {"y", &Vec2::y}};
constexpr FloatField<Vec3> kVec3Fields[] = {{"x", &Vec3::x}, {"y", &Vec3::y}, {"z", &Vec3::z}};
constexpr FloatField<Vec4> kVec4Fields[] = {{"x", &Vec4::x}, {"y", &Vec4::y}, {"z", &Vec4::z}, {"w", &Vec4::w}};
constexpr FloatField<Quaternion> kQuaternionFields[] = {
    {"x", &Quaternion::x}, {"y", &Quaternion::y}, {"z", &Quaternion::z}, {"w", &Quaternion::w}};
constexpr FloatField<Size> kSizeFields[] = {{"width", &Size::width}, {"height", &Size::height}};
constexpr FloatField<Color4F> kColor4FFields[] = {
    {"r", &Color4F::r}, {"g", &Color4F::g}, {"b", &Color4F::b}, {"a", &Color4F::a}};
constexpr FloatField<AffineTransform> kAffineFields[] = {
    {"a", &AffineTransform::a}, {"b", &AffineTransform::b},   {"c", &AffineTransform::c},
    {"d", &AffineTransform::d}, {"tx", &AffineTransform::tx}, {"ty", &AffineTransform::ty}};

} // namespace

// ---- Section: report hook and user-type test

void luaval_report_error(lua_State* L, const char* msg, tolua_Error* err, const char* funcName)
{
    // Conversions fail silently: the false result is the whole report and the calling binding raises its own
    // text, so there is nothing to show here.
    (void)L;
    (void)msg;
    (void)err;
    (void)funcName;
}

bool luaval_is_usertype(lua_State* L, int lo, const char* type, int def)
{
    if (!L)
        return false;
    const int top = lua_gettop(L);
    if (def && top < std::abs(lo))
        return true;
    const int at = absIndex(L, lo);
    if (at == 0 || at > top)
        return false;
    switch (lua_type(L, at)) {
    case LUA_TNIL:
        return true;
    case LUA_TUSERDATA:
        return luaIsUsertype(L, at, type);
    case LUA_TTABLE: {
        if (!type)
            return false;
        // tolua++ replaces a table standing for an instance by its userdata in the slot it tests: test a copy.
        lua_pushvalue(L, at); // stack: ... copy
        tolua_Error err{};
        // It found the instance's userdata in the copy's place: that object must really be of the class.
        const bool matches = tolua_isusertype(L, top + 1, type, 0, &err) != 0 &&
                             luaHoldsObjectOf(L, top + 1, type);
        lua_settop(L, top);
        return matches;
    }
    default:
        return false;
    }
}

// ---- Section: scalars

bool luaval_to_boolean(lua_State* L, int lo, bool* outValue, const char* funcName)
{
    if (!L || !outValue)
        return false;
    const int at = absIndex(L, lo);
    const int type = at == 0 ? LUA_TNONE : lua_type(L, at);
    if (type != LUA_TNIL && type != LUA_TBOOLEAN)
        return report(L, lo, "boolean", funcName);
    *outValue = lua_toboolean(L, at) != 0;
    return true;
}

namespace {

// The number at lo when it is a number or numeric string; false (reported) otherwise.
bool numberAt(lua_State* L, int lo, double* number, const char* funcName)
{
    const int at = absIndex(L, lo);
    if (at == 0 || !lua_isnumber(L, at))
        return report(L, lo, "number", funcName);
    *number = lua_tonumber(L, at);
    return true;
}

} // namespace

namespace {

// Reads a number and narrows it with the rule its C type needs.
template <typename T, typename Narrow>
bool readNumber(lua_State* L, int lo, T* outValue, const char* funcName, Narrow narrow)
{
    double number = 0.0;
    if (!L || !outValue || !numberAt(L, lo, &number, funcName))
        return false;
    *outValue = static_cast<T>(narrow(number));
    return true;
}

} // namespace

int luaNumberToInt32(double number)
{
    return toInt32(number);
}

unsigned int luaNumberToUint32(double number)
{
    return toUint32(number);
}

bool luaval_to_number(lua_State* L, int lo, double* outValue, const char* funcName)
{
    return readNumber(L, lo, outValue, funcName, [](double n) { return n; });
}

bool luaval_to_int32(lua_State* L, int lo, int* outValue, const char* funcName)
{
    return readNumber(L, lo, outValue, funcName, toInt32);
}

bool luaval_to_uint32(lua_State* L, int lo, unsigned int* outValue, const char* funcName)
{
    return readNumber(L, lo, outValue, funcName, toUint32);
}

bool luaval_to_uint16(lua_State* L, int lo, uint16_t* outValue, const char* funcName)
{
    return readNumber(L, lo, outValue, funcName, toByte);
}

bool luaval_to_ushort(lua_State* L, int lo, unsigned short* outValue, const char* funcName)
{
    return readNumber(L, lo, outValue, funcName, [](double n) { return toUint32(n) & 0xFFFFu; });
}

bool luaval_to_long(lua_State* L, int lo, long* outValue, const char* funcName)
{
    return readNumber(L, lo, outValue, funcName, toLong);
}

bool luaval_to_ssize(lua_State* L, int lo, ssize_t* outValue, const char* funcName)
{
    (void)funcName;
    long value = 0;
    if (!outValue || !luaval_to_long(L, lo, &value, ""))
        return false;
    *outValue = static_cast<ssize_t>(value);
    return true;
}

bool luaval_to_std_string(lua_State* L, int lo, std::string* outValue, const char* funcName)
{
    if (!L || !outValue)
        return false;
    const int at = absIndex(L, lo);
    const int type = at == 0 ? LUA_TNONE : lua_type(L, at);
    if (type == LUA_TNIL)
        outValue->clear();
    else if (type == LUA_TSTRING || type == LUA_TNUMBER)
        *outValue = textAt(L, at);
    else
        return report(L, lo, "string", funcName);
    return true;
}

// ---- Section: math records

bool luaval_to_vec2(lua_State* L, int lo, Vec2* outValue, const char* funcName)
{
    return readFloatRecord(L, lo, outValue, funcName, kVec2Fields);
}

bool luaval_to_vec3(lua_State* L, int lo, Vec3* outValue, const char* funcName)
{
    return readFloatRecord(L, lo, outValue, funcName, kVec3Fields);
}

bool luaval_to_vec4(lua_State* L, int lo, Vec4* outValue, const char* funcName)
{
    return readFloatRecord(L, lo, outValue, funcName, kVec4Fields);
}

bool luaval_to_quaternion(lua_State* L, int lo, Quaternion* outValue, const char* funcName)
{
    return readFloatRecord(L, lo, outValue, funcName, kQuaternionFields);
}

bool luaval_to_size(lua_State* L, int lo, Size* outValue, const char* funcName)
{
    return readFloatRecord(L, lo, outValue, funcName, kSizeFields);
}

bool luaval_to_rect(lua_State* L, int lo, Rect* outValue, const char* funcName)
{
    if (!L || !outValue)
        return false;
    const int t = tableAt(L, lo, funcName);
    if (t == 0)
        return false;
    outValue->origin.x = toFloat(fieldNumber(L, t, "x"));
    outValue->origin.y = toFloat(fieldNumber(L, t, "y"));
    outValue->size.width = toFloat(fieldNumber(L, t, "width"));
    outValue->size.height = toFloat(fieldNumber(L, t, "height"));
    return true;
}

bool luaval_to_color3b(lua_State* L, int lo, Color3B* outValue, const char* funcName)
{
    if (!L || !outValue)
        return false;
    const int t = tableAt(L, lo, funcName);
    if (t == 0)
        return false;
    outValue->r = toByte(fieldNumber(L, t, "r"));
    outValue->g = toByte(fieldNumber(L, t, "g"));
    outValue->b = toByte(fieldNumber(L, t, "b"));
    return true;
}

bool luaval_to_color4b(lua_State* L, int lo, Color4B* outValue, const char* funcName)
{
    if (!L || !outValue)
        return false;
    const int t = tableAt(L, lo, funcName);
    if (t == 0)
        return false;
    outValue->r = toByte(fieldNumber(L, t, "r"));
    outValue->g = toByte(fieldNumber(L, t, "g"));
    outValue->b = toByte(fieldNumber(L, t, "b"));
    outValue->a = toByte(fieldNumberOr(L, t, "a", 255.0));
    return true;
}

bool luaval_to_color4f(lua_State* L, int lo, Color4F* outValue, const char* funcName)
{
    return readFloatRecord(L, lo, outValue, funcName, kColor4FFields);
}

bool luaval_to_blendfunc(lua_State* L, int lo, BlendFunc* outValue, const char* funcName)
{
    if (!L || !outValue)
        return false;
    const int t = tableAt(L, lo, funcName);
    if (t == 0)
        return false;
    outValue->src = toUint32(fieldNumber(L, t, "src"));
    outValue->dst = toUint32(fieldNumber(L, t, "dst"));
    return true;
}

bool luaval_to_affinetransform(lua_State* L, int lo, AffineTransform* outValue, const char* funcName)
{
    if (!L || !outValue)
        return false;
    const int t = tableAt(L, lo, funcName);
    if (t == 0)
        return false;
    // Every field is required; the ones before a missing field stay written.
    for (const auto& f : kAffineFields) {
        lua_getfield(L, t, f.key); // stack: ... value
        if (lua_isnil(L, -1)) {
            lua_pop(L, 1);
            return false;
        }
        outValue->*(f.field) = toFloat(lua_tonumber(L, -1));
        lua_pop(L, 1);
    }
    return true;
}

bool luaval_to_mat4(lua_State* L, int lo, Mat4* outValue, const char* funcName)
{
    if (!L || !outValue)
        return false;
    const int t = tableAt(L, lo, funcName);
    if (t == 0 || lua_objlen(L, t) != 16)
        return false;
    for (size_t i = 0; i < 16; ++i) {
        getIndexed(L, t, i + 1);
        outValue->m[i] = lua_isnumber(L, -1) ? toFloat(lua_tonumber(L, -1)) : 0.0f;
        lua_pop(L, 1);
    }
    return true;
}

void vec2_to_luaval(lua_State* L, const Vec2& vec2)
{
    pushFloatRecord(L, vec2, kVec2Fields);
}

void vec3_to_luaval(lua_State* L, const Vec3& vec3)
{
    pushFloatRecord(L, vec3, kVec3Fields);
}

void vec4_to_luaval(lua_State* L, const Vec4& vec4)
{
    pushFloatRecord(L, vec4, kVec4Fields);
}

void quaternion_to_luaval(lua_State* L, const Quaternion& inValue)
{
    pushFloatRecord(L, inValue, kQuaternionFields);
}

void size_to_luaval(lua_State* L, const Size& size)
{
    pushFloatRecord(L, size, kSizeFields);
}

void rect_to_luaval(lua_State* L, const Rect& rect)
{
    if (!L)
        return;
    lua_createtable(L, 0, 4); // stack: ... rect
    setNumber(L, "x", rect.origin.x);
    setNumber(L, "y", rect.origin.y);
    setNumber(L, "width", rect.size.width);
    setNumber(L, "height", rect.size.height);
}

void color3b_to_luaval(lua_State* L, const Color3B& color)
{
    if (!L)
        return;
    lua_createtable(L, 0, 3); // stack: ... color
    setNumber(L, "r", color.r);
    setNumber(L, "g", color.g);
    setNumber(L, "b", color.b);
}

void resourcedata_to_luaval(lua_State* L, const ResourceData& data)
{
    if (!L)
        return;
    lua_createtable(L, 0, 3); // stack: ... record
    setNumber(L, "type", data.type);
    lua_pushstring(L, "file");
    lua_pushlstring(L, data.file.data(), data.file.size());
    lua_rawset(L, -3);
    lua_pushstring(L, "plist");
    lua_pushlstring(L, data.plist.data(), data.plist.size());
    lua_rawset(L, -3);
}

void color4b_to_luaval(lua_State* L, const Color4B& color)
{
    if (!L)
        return;
    lua_createtable(L, 0, 4); // stack: ... color
    setNumber(L, "r", color.r);
    setNumber(L, "g", color.g);
    setNumber(L, "b", color.b);
    setNumber(L, "a", color.a);
}

void color4f_to_luaval(lua_State* L, const Color4F& color)
{
    pushFloatRecord(L, color, kColor4FFields);
}

void blendfunc_to_luaval(lua_State* L, const BlendFunc& func)
{
    if (!L)
        return;
    lua_createtable(L, 0, 2); // stack: ... func
    setNumber(L, "src", func.src);
    setNumber(L, "dst", func.dst);
}

bool luaval_to_animationinfo(lua_State* L, int lo, studio::timeline::AnimationInfo* outValue, const char* funcName)
{
    if (!L || !outValue)
        return false;
    const int t = tableAt(L, lo, funcName);
    if (t == 0)
        return false;
    studio::timeline::AnimationInfo info;
    lua_getfield(L, t, "name"); // stack: ... name
    if (isStringOrNumber(L, -1)) {
        size_t length = 0;
        const char* text = lua_tolstring(L, -1, &length);
        info.name.assign(text, length);
    }
    lua_pop(L, 1);
    // Only numbers count: a numeric string is no index.
    const auto index = [&](const char* key) {
        lua_getfield(L, t, key); // stack: ... value
        const int value = lua_type(L, -1) == LUA_TNUMBER ? toInt32(lua_tonumber(L, -1)) : 0;
        lua_pop(L, 1);
        return value;
    };
    info.startIndex = index("startIndex");
    info.endIndex = index("endIndex");
    *outValue = std::move(info);
    return true;
}

void animationinfo_to_luaval(lua_State* L, const studio::timeline::AnimationInfo& inValue)
{
    if (!L)
        return;
    lua_createtable(L, 0, 3); // stack: ... info
    lua_pushlstring(L, inValue.name.data(), inValue.name.size());
    lua_setfield(L, -2, "name");
    setNumber(L, "startIndex", inValue.startIndex);
    setNumber(L, "endIndex", inValue.endIndex);
}

void affinetransform_to_luaval(lua_State* L, const AffineTransform& inValue)
{
    pushFloatRecord(L, inValue, kAffineFields);
}

void mat4_to_luaval(lua_State* L, const Mat4& mat)
{
    if (!L)
        return;
    lua_createtable(L, 16, 0); // stack: ... matrix
    for (int i = 0; i < 16; ++i) {
        lua_pushnumber(L, mat.m[i]);
        lua_rawseti(L, -2, i + 1);
    }
}

// ---- Section: containers and values

namespace {

enum class Read
{
    Stored,
    Skipped,
    Refused, // nested too deep, a table holding itself among them
    Aborted, // an assertion emptied the stack under the conversion: nothing left to read or pop
};

// Both give Stored when the whole table was read.
Read readValueVector(lua_State* L, int t, ValueVector* out, int depth);
template <typename Map, typename KeyOf>
Read readValueMap(lua_State* L, int t, Map* out, int depth, KeyOf keyOf);

std::string stringKey(lua_State* L, int at)
{
    return textAt(L, at);
}

// atoi's reading (leading digits, 0 without any), saturated where atoi's result would be undefined.
int intKey(lua_State* L, int at)
{
    const std::string text = textAt(L, at);
    errno = 0;
    const long value = std::strtol(text.c_str(), nullptr, 10);
    return value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : static_cast<int>(value);
}

// Whether the table at t reads as an array: its entry 1, metamethods applied, is not nil.
bool isArray(lua_State* L, int t)
{
    getIndexed(L, t, 1);
    const bool array = !lua_isnil(L, -1);
    lua_pop(L, 1);
    return array;
}

// The element rule for the value at the absolute index at, a table being nested one level below depth.
Read readElement(lua_State* L, int at, Value& out, int depth)
{
    switch (lua_type(L, at)) {
    case LUA_TTABLE: {
        // Each level keeps a key, a value and an array probe on the stack.
        if (depth >= kLuaValueMaxDepth || !lua_checkstack(L, 4))
            return Read::Refused;
        if (isArray(L, at)) {
            Value nested{ValueVector()};
            const Read read = readValueVector(L, at, &nested.asValueVector(), depth + 1);
            if (read != Read::Stored)
                return read;
            out = std::move(nested);
        } else {
            Value nested{ValueMap()};
            const Read read = readValueMap(L, at, &nested.asValueMap(), depth + 1, stringKey);
            if (read != Read::Stored)
                return read;
            out = std::move(nested);
        }
        return Read::Stored;
    }
    case LUA_TSTRING: {
        size_t length = 0;
        const char* text = lua_tolstring(L, at, &length);
        out = std::string(text, length);
        return Read::Stored;
    }
    case LUA_TBOOLEAN:
        out = lua_toboolean(L, at) != 0;
        return Read::Stored;
    case LUA_TNUMBER:
        out = static_cast<double>(lua_tonumber(L, at));
        return Read::Stored;
    default: {
        // During a script call this raises a Lua error; otherwise it logs and the entry is left out. The script
        // engine may clear the stack when it declines to raise: then the traversal cannot go on.
        const int top = lua_gettop(L);
        GX_ASSERT(false, "not supported type");
        return lua_gettop(L) == top ? Read::Skipped : Read::Aborted;
    }
    }
}

Read readValueVector(lua_State* L, int t, ValueVector* out, int depth)
{
    const size_t length = lua_objlen(L, t);
    out->reserve(out->size() + length);
    for (size_t i = 1; i <= length; ++i) {
        getIndexed(L, t, i); // stack: ... entry
        if (!lua_isnil(L, -1)) {
            Value value;
            const Read read = readElement(L, lua_gettop(L), value, depth);
            if (read == Read::Aborted)
                return read;
            if (read == Read::Refused) {
                lua_pop(L, 1);
                return read;
            }
            if (read == Read::Stored)
                out->push_back(std::move(value));
        }
        lua_pop(L, 1);
    }
    return Read::Stored;
}

template <typename Map, typename KeyOf>
Read readValueMap(lua_State* L, int t, Map* out, int depth, KeyOf keyOf)
{
    lua_pushnil(L); // stack: ... nil
    while (lua_next(L, t)) {
        // stack: ... key, value
        const int valueIndex = lua_gettop(L);
        const int keyType = lua_type(L, valueIndex - 1);
        if (keyType == LUA_TSTRING || keyType == LUA_TNUMBER) {
            auto key = keyOf(L, valueIndex - 1);
            Value value;
            const Read read = readElement(L, valueIndex, value, depth);
            if (read == Read::Aborted)
                return read;
            if (read == Read::Refused) {
                lua_pop(L, 2);
                return read;
            }
            if (read == Read::Stored)
                out->insert_or_assign(std::move(key), std::move(value));
        }
        lua_pop(L, 1); // stack: ... key
    }
    return Read::Stored;
}

// The table at lo (reported when absent), with room for one level of traversal.
int valueTableAt(lua_State* L, int lo, const char* funcName)
{
    const int t = tableAt(L, lo, funcName);
    return t != 0 && lua_checkstack(L, 4) ? t : 0;
}

} // namespace

bool luaval_to_gxvalue(lua_State* L, int lo, Value* outValue, const char* funcName)
{
    (void)funcName;
    if (!L || !outValue)
        return false;
    const int at = absIndex(L, lo);
    const int type = at == 0 ? LUA_TNONE : lua_type(L, at);
    if (type != LUA_TTABLE && type != LUA_TSTRING && type != LUA_TBOOLEAN && type != LUA_TNUMBER)
        return true;
    Value value;
    const Read read = readElement(L, at, value, 0);
    if (read == Read::Refused || read == Read::Aborted)
        return false;
    *outValue = std::move(value);
    return true;
}

bool luaval_to_gxvaluevector(lua_State* L, int lo, ValueVector* outValue, const char* funcName)
{
    if (!L || !outValue)
        return false;
    const int t = valueTableAt(L, lo, funcName);
    return t != 0 && readValueVector(L, t, outValue, 0) == Read::Stored;
}

bool luaval_to_gxvaluemap(lua_State* L, int lo, ValueMap* outValue, const char* funcName)
{
    if (!L || !outValue)
        return false;
    const int t = valueTableAt(L, lo, funcName);
    return t != 0 && readValueMap(L, t, outValue, 0, stringKey) == Read::Stored;
}

bool luaval_to_gxvaluemapintkey(lua_State* L, int lo, ValueMapIntKey* outValue, const char* funcName)
{
    if (!L || !outValue)
        return false;
    const int t = valueTableAt(L, lo, funcName);
    return t != 0 && readValueMap(L, t, outValue, 0, intKey) == Read::Stored;
}

bool luavals_variadic_to_gxvaluevector(lua_State* L, int argc, ValueVector* ret)
{
    // The count must name arguments that are there: 2 to argc + 1, after the receiver.
    if (!L || !ret || argc <= 0 || argc > lua_gettop(L) - 1 || !lua_checkstack(L, 4))
        return false;
    for (int i = 0; i < argc; ++i) {
        Value value;
        const Read read = readElement(L, i + 2, value, 0);
        if (read == Read::Refused || read == Read::Aborted)
            return false;
        if (read == Read::Stored)
            ret->push_back(std::move(value));
    }
    return true;
}

namespace {

// The table argument of a typed list conversion: false without a report when the argument is absent.
int listTableAt(lua_State* L, int lo, const char* funcName)
{
    const int at = absIndex(L, lo);
    if (at == 0 || at > lua_gettop(L))
        return 0;
    return tableAt(L, at, funcName);
}

// Reads entries 1 to the raw length of the table at t with read(entryIndex) → bool; at the first entry it
// refuses, pops it, raises the assertion and stops with false.
template <typename ReadEntry>
bool readList(lua_State* L, int t, const char* assertion, ReadEntry read)
{
    const size_t length = lua_objlen(L, t);
    for (size_t i = 1; i <= length; ++i) {
        getIndexed(L, t, i); // stack: ... entry
        const bool ok = read(lua_gettop(L));
        lua_pop(L, 1);
        if (!ok) {
            GX_ASSERT(false, assertion);
            return false;
        }
    }
    return true;
}

} // namespace

bool luaval_to_std_vector_string(lua_State* L, int lo, std::vector<std::string>* ret, const char* funcName)
{
    if (!L || !ret)
        return false;
    const int t = listTableAt(L, lo, funcName);
    return t != 0 && readList(L, t, "string type is needed", [&](int at) {
               if (!isStringOrNumber(L, at))
                   return false;
               ret->push_back(textAt(L, at));
               return true;
           });
}

bool luaval_to_std_vector_int(lua_State* L, int lo, std::vector<int>* ret, const char* funcName)
{
    if (!L || !ret)
        return false;
    const int t = listTableAt(L, lo, funcName);
    return t != 0 && readList(L, t, "int type is needed", [&](int at) {
               if (!lua_isnumber(L, at))
                   return false;
               ret->push_back(toInt32Saturated(lua_tonumber(L, at)));
               return true;
           });
}

bool luaval_to_std_vector_float(lua_State* L, int lo, std::vector<float>* ret, const char* funcName)
{
    if (!L || !ret)
        return false;
    const int t = listTableAt(L, lo, funcName);
    return t != 0 && readList(L, t, "float type is needed", [&](int at) {
               if (!lua_isnumber(L, at))
                   return false;
               ret->push_back(toFloat(lua_tonumber(L, at)));
               return true;
           });
}

bool luaval_to_std_map_string_string(lua_State* L, int lo, std::map<std::string, std::string>* ret,
                                     const char* funcName)
{
    if (!L || !ret)
        return false;
    const int t = listTableAt(L, lo, funcName);
    if (t == 0)
        return false;
    lua_pushnil(L); // stack: ... nil
    while (lua_next(L, t)) {
        // stack: ... key, value
        const int valueIndex = lua_gettop(L);
        if (!isStringOrNumber(L, valueIndex - 1) || !isStringOrNumber(L, valueIndex)) {
            lua_pop(L, 2);
            GX_ASSERT(false, "string type is needed");
            return false;
        }
        (*ret)[textAt(L, valueIndex - 1)] = textAt(L, valueIndex);
        lua_pop(L, 1); // stack: ... key
    }
    return true;
}

bool luaval_to_array_of_vec2(lua_State* L, int lo, Vec2** points, int* numPoints, const char* funcName)
{
    if (!L || !points || !numPoints)
        return false;
    const int t = tableAt(L, lo, funcName);
    if (t == 0)
        return false;
    const size_t length = lua_objlen(L, t);
    if (length == 0)
        return true;
    if (length > static_cast<size_t>(INT_MAX))
        return false;
    Vec2* array = new (std::nothrow) Vec2[length];
    if (!array)
        return false;
    for (size_t i = 0; i < length; ++i) {
        getIndexed(L, t, i + 1); // stack: ... entry
        if (!lua_istable(L, -1)) {
            report(L, -1, "table", funcName);
            lua_pop(L, 1);
            delete[] array;
            return false;
        }
        luaval_to_vec2(L, lua_gettop(L), &array[i], funcName);
        lua_pop(L, 1);
    }
    *numPoints = static_cast<int>(length);
    *points = array;
    return true;
}

namespace {

bool pushValueElement(lua_State* L, const Value& value);

// Containers need room for their table, a key and a value; without it the value is nil, never a missing push.
bool roomForContainer(lua_State* L)
{
    if (lua_checkstack(L, 3))
        return true;
    lua_pushnil(L);
    return false;
}

void pushValueVector(lua_State* L, const ValueVector& vector)
{
    if (!roomForContainer(L))
        return;
    lua_createtable(L, static_cast<int>(vector.size() < INT_MAX ? vector.size() : 0), 0); // stack: ... array
    int index = 1;
    for (const Value& value : vector) {
        if (pushValueElement(L, value))
            lua_rawseti(L, -2, index++);
    }
}

void pushValueMap(lua_State* L, const ValueMap& map)
{
    if (!roomForContainer(L))
        return;
    lua_newtable(L); // stack: ... map
    for (const auto& entry : map) {
        lua_pushstring(L, entry.first.c_str());
        if (pushValueElement(L, entry.second))
            lua_rawset(L, -3);
        else
            lua_pop(L, 1);
    }
}

void pushValueMapIntKey(lua_State* L, const ValueMapIntKey& map)
{
    if (!roomForContainer(L))
        return;
    lua_newtable(L); // stack: ... map
    for (const auto& entry : map) {
        char key[16];
        std::snprintf(key, sizeof key, "%d", entry.first);
        lua_pushstring(L, key);
        if (pushValueElement(L, entry.second))
            lua_rawset(L, -3);
        else
            lua_pop(L, 1);
    }
}

// Pushes one value; false, with nothing pushed, for the kinds containers leave out.
bool pushValueElement(lua_State* L, const Value& value)
{
    switch (value.getType()) {
    case Value::Type::INTEGER:
    case Value::Type::FLOAT:
    case Value::Type::DOUBLE:
        lua_pushnumber(L, value.asDouble());
        return true;
    case Value::Type::BOOLEAN:
        lua_pushboolean(L, value.asBool());
        return true;
    case Value::Type::STRING:
        lua_pushstring(L, value.asString().c_str());
        return true;
    case Value::Type::VECTOR:
        pushValueVector(L, value.asValueVector());
        return true;
    case Value::Type::MAP:
        pushValueMap(L, value.asValueMap());
        return true;
    case Value::Type::INT_KEY_MAP:
        pushValueMapIntKey(L, value.asIntKeyMap());
        return true;
    case Value::Type::NONE:
    case Value::Type::BYTE:
    case Value::Type::UNSIGNED:
        break;
    }
    return false;
}

} // namespace

void gxvalue_to_luaval(lua_State* L, const Value& inValue)
{
    if (!L || pushValueElement(L, inValue))
        return;
    // A binding returns one result: a value containers would leave out still gives exactly one.
    switch (inValue.getType()) {
    case Value::Type::BYTE:
        lua_pushnumber(L, inValue.asByte());
        break;
    case Value::Type::UNSIGNED:
        lua_pushnumber(L, inValue.asUnsignedInt());
        break;
    default:
        lua_pushnil(L);
        break;
    }
}

void gxvaluevector_to_luaval(lua_State* L, const ValueVector& inValue)
{
    if (L)
        pushValueVector(L, inValue);
}

void gxvaluemap_to_luaval(lua_State* L, const ValueMap& inValue)
{
    if (L)
        pushValueMap(L, inValue);
}

void gxvaluemapintkey_to_luaval(lua_State* L, const ValueMapIntKey& inValue)
{
    if (L)
        pushValueMapIntKey(L, inValue);
}

void std_vector_string_to_luaval(lua_State* L, const std::vector<std::string>& inValue)
{
    if (!L)
        return;
    lua_createtable(L, static_cast<int>(inValue.size() < INT_MAX ? inValue.size() : 0), 0); // stack: ... array
    int index = 1;
    for (const std::string& text : inValue) {
        lua_pushstring(L, text.c_str());
        lua_rawseti(L, -2, index++);
    }
}

void std_vector_float_to_luaval(lua_State* L, const std::vector<float>& inValue)
{
    if (!L)
        return;
    lua_createtable(L, static_cast<int>(inValue.size() < INT_MAX ? inValue.size() : 0), 0); // stack: ... array
    int index = 1;
    for (float number : inValue) {
        lua_pushnumber(L, number);
        lua_rawseti(L, -2, index++);
    }
}

// ---- Section: engine records

namespace {

// Reads field key of the table at t; calls read(index of the value) when it is not nil. Stack unchanged.
template <typename ReadValue>
void readFieldIfSet(lua_State* L, int t, const char* key, ReadValue read)
{
    lua_getfield(L, t, key); // stack: ... value
    if (!lua_isnil(L, -1))
        read(lua_gettop(L));
    lua_pop(L, 1);
}

} // namespace

bool luaval_to_fontdefinition(lua_State* L, int lo, FontDefinition* outValue, const char* funcName)
{
    if (!L || !outValue)
        return false;
    const int t = tableAt(L, lo, funcName);
    if (t == 0)
        return false;
    FontDefinition& font = *outValue;
    font.shadow.shadowEnabled = false;
    font.stroke.strokeEnabled = false;
    font.fontFillColor = Color3B::WHITE;

    lua_getfield(L, t, "fontName"); // stack: ... name
    font.fontName = isStringOrNumber(L, -1) ? textAt(L, lua_gettop(L)) : std::string("Arial");
    lua_pop(L, 1);
    font.fontSize = toInt32Saturated(fieldNumberOr(L, t, "fontSize", 32.0));
    font.alignment = static_cast<TextHAlignment>(toInt32Saturated(fieldNumber(L, t, "fontAlignmentH")));
    font.vertAlignment = static_cast<TextVAlignment>(toInt32Saturated(fieldNumber(L, t, "fontAlignmentV")));
    // A nested value of the wrong type fails inside and leaves the default.
    readFieldIfSet(L, t, "fontFillColor", [&](int at) { luaval_to_color3b(L, at, &font.fontFillColor, funcName); });
    readFieldIfSet(L, t, "fontDimensions", [&](int at) { luaval_to_size(L, at, &font.dimensions, funcName); });

    bool hasShadowFlag = false;
    readFieldIfSet(L, t, "shadowEnabled", [&](int at) {
        hasShadowFlag = true;
        luaval_to_boolean(L, at, &font.shadow.shadowEnabled, funcName);
    });
    if (hasShadowFlag) {
        if (font.shadow.shadowEnabled) {
            font.shadow.shadowOffset = Size(5.0f, 5.0f);
            font.shadow.shadowBlur = 1.0f;
            font.shadow.shadowOpacity = 1.0f;
        }
        readFieldIfSet(L, t, "shadowOffset",
                       [&](int at) { luaval_to_size(L, at, &font.shadow.shadowOffset, funcName); });
        readFieldIfSet(L, t, "shadowBlur", [&](int at) { font.shadow.shadowBlur = toFloat(lua_tonumber(L, at)); });
        readFieldIfSet(L, t, "shadowOpacity",
                       [&](int at) { font.shadow.shadowOpacity = toFloat(lua_tonumber(L, at)); });
    }

    readFieldIfSet(L, t, "strokeEnabled",
                   [&](int at) { luaval_to_boolean(L, at, &font.stroke.strokeEnabled, funcName); });
    if (font.stroke.strokeEnabled) {
        font.stroke.strokeSize = 1.0f;
        font.stroke.strokeColor = Color3B(0, 0, 255);
        readFieldIfSet(L, t, "strokeColor",
                       [&](int at) { luaval_to_color3b(L, at, &font.stroke.strokeColor, funcName); });
        readFieldIfSet(L, t, "strokeSize", [&](int at) { font.stroke.strokeSize = toFloat(lua_tonumber(L, at)); });
    }
    return true;
}

void fontdefinition_to_luaval(lua_State* L, const FontDefinition& inValue)
{
    if (!L)
        return;
    lua_createtable(L, 0, 13); // stack: ... font
    lua_pushstring(L, "fontName");
    lua_pushlstring(L, inValue.fontName.data(), inValue.fontName.size());
    lua_rawset(L, -3);
    setNumber(L, "fontSize", inValue.fontSize);
    setNumber(L, "fontAlignmentH", static_cast<int32_t>(inValue.alignment));
    setNumber(L, "fontAlignmentV", static_cast<int32_t>(inValue.vertAlignment));
    setRecord(L, "fontFillColor", inValue.fontFillColor, color3b_to_luaval);
    setRecord(L, "fontDimensions", inValue.dimensions, size_to_luaval);
    setBoolean(L, "shadowEnabled", inValue.shadow.shadowEnabled);
    setRecord(L, "shadowOffset", inValue.shadow.shadowOffset, size_to_luaval);
    setNumber(L, "shadowBlur", inValue.shadow.shadowBlur);
    setNumber(L, "shadowOpacity", inValue.shadow.shadowOpacity);
    setBoolean(L, "strokeEnabled", inValue.stroke.strokeEnabled);
    setRecord(L, "strokeColor", inValue.stroke.strokeColor, color3b_to_luaval);
    setNumber(L, "strokeSize", inValue.stroke.strokeSize);
}

bool luaval_to_ttfconfig(lua_State* L, int lo, TTFConfig* outValue, const char* funcName)
{
    if (!L || !outValue)
        return false;
    const int t = tableAt(L, lo, funcName);
    if (t == 0)
        return false;
    TTFConfig& config = *outValue;
    // Lua's number test also passes numeric strings.
    auto intField = [&](const char* key, int fallback) {
        lua_getfield(L, t, key); // stack: ... value
        const int value = lua_isnumber(L, -1) ? toInt32Saturated(lua_tonumber(L, -1)) : fallback;
        lua_pop(L, 1);
        return value;
    };
    auto textField = [&](const char* key) {
        lua_getfield(L, t, key); // stack: ... value
        std::string text = isStringOrNumber(L, -1) ? textAt(L, lua_gettop(L)) : std::string();
        lua_pop(L, 1);
        return text;
    };
    config.fontFilePath = textField("fontFilePath");
    config.fontSize = static_cast<float>(intField("fontSize", 0));
    config.requestedFontSize = config.fontSize;
    config.glyphs = static_cast<GlyphCollection>(intField("glyphs", 1));
    // The record owns the text, so it outlives the Lua string.
    config.customGlyphs = textField("customGlyphs");
    lua_getfield(L, t, "distanceFieldEnabled"); // stack: ... value
    config.distanceFieldEnabled = lua_isboolean(L, -1) && lua_toboolean(L, -1);
    lua_pop(L, 1);
    config.outlineSize = intField("outlineSize", 0);
    return true;
}

void ttfconfig_to_luaval(lua_State* L, const TTFConfig& inValue)
{
    if (!L)
        return;
    lua_createtable(L, 0, 6); // stack: ... config
    lua_pushstring(L, "fontFilePath");
    lua_pushlstring(L, inValue.fontFilePath.data(), inValue.fontFilePath.size());
    lua_rawset(L, -3);
    setNumber(L, "fontSize", inValue.fontSize);
    setNumber(L, "glyphs", static_cast<int32_t>(inValue.glyphs));
    lua_pushstring(L, "customGlyphs");
    lua_pushlstring(L, inValue.customGlyphs.data(), inValue.customGlyphs.size());
    lua_rawset(L, -3);
    setBoolean(L, "distanceFieldEnabled", inValue.distanceFieldEnabled);
    setNumber(L, "outlineSize", inValue.outlineSize);
}

namespace {

// The four keys a uniform and an attribute share but for the first.
void programRecordToLuaval(lua_State* L, const char* firstKey, double first, int32_t size, uint32_t type,
                           const std::string& name)
{
    lua_createtable(L, 0, 4); // stack: ... record
    setNumber(L, firstKey, first);
    setNumber(L, "size", size);
    setNumber(L, "type", type);
    lua_pushstring(L, "name");
    lua_pushlstring(L, name.data(), name.size());
    lua_rawset(L, -3);
}

} // namespace

void uniform_to_luaval(lua_State* L, const UniformInfo& inValue)
{
    if (L)
        programRecordToLuaval(L, "location", inValue.location, inValue.size, inValue.type, inValue.name);
}

void vertexattrib_to_luaval(lua_State* L, const VertexAttribInfo& inValue)
{
    if (L)
        programRecordToLuaval(L, "index", inValue.index, inValue.size, inValue.type, inValue.name);
}

// ---- Section: engine objects

namespace detail {

namespace {

bool isRegisteredClass(lua_State* L, const char* type)
{
    if (!type)
        return false;
    luaL_getmetatable(L, type); // stack: ... class
    const bool registered = lua_istable(L, -1);
    lua_pop(L, 1);
    return registered;
}

} // namespace

const char* luaTypeNameOf(const char* typeName)
{
    if (!typeName)
        return nullptr;
    const auto found = luaTypeNameByTypeId.find(typeName);
    return found != luaTypeNameByTypeId.end() ? found->second.c_str() : nullptr;
}

void pushRefObject(lua_State* L, const char* type, Ref* object)
{
    if (!L)
        return;
    if (!object) {
        lua_pushnil(L);
        return;
    }
    toluafix_push_object(L, object, type); // nil when no class fits
}

void pushPlainObject(lua_State* L, const char* type, const char* typeName, void* object)
{
    if (!L)
        return;
    const char* luaName = luaTypeNameOf(typeName);
    if (!isRegisteredClass(L, luaName))
        luaName = type;
    // tolua++ reads the class's metatable unchecked: an unregistered name must never reach it.
    if (!object || !isRegisteredClass(L, luaName)) {
        lua_pushnil(L);
        return;
    }
    luaPushBorrowed(L, object, luaName);
}

bool toObject(lua_State* L, int lo, const char* type, void** outObject)
{
    if (!L)
        return false;
    const int top = lua_gettop(L);
    const int at = absIndex(L, lo);
    if (at == 0 || at > top || !luaval_is_usertype(L, at, type, 0))
        return false;
    // tolua++ reads a table standing for an instance by replacing it with its userdata: read a copy.
    lua_pushvalue(L, at); // stack: ... copy
    *outObject = tolua_tousertype(L, top + 1, nullptr);
    lua_settop(L, top);
    return true;
}

void pushNewTable(lua_State* L)
{
    lua_newtable(L);
}

void appendRefObject(lua_State* L, Ref* object, int* nextIndex)
{
    if (!object)
        return;
    // An object pushed before under its own class has a registered class: no type-name look-up.
    if (toluafix_push_pushed_object(L, object)) { // stack: ... array, userdata
        lua_rawseti(L, -2, *nextIndex);
        ++*nextIndex;
        return;
    }
    const char* luaName = luaTypeNameOf(typeid(*object).name());
    if (!luaName)
        return;
    lua_pushinteger(L, *nextIndex); // stack: ... array, index
    if (toluafix_push_object(L, object, luaName) != 0) {
        lua_pop(L, 2);
        return;
    }
    lua_rawset(L, -3); // stack: ... array
    ++*nextIndex;
}

void setRefObjectField(lua_State* L, const std::string& key, Ref* object)
{
    if (!object)
        return;
    if (!toluafix_push_pushed_object(L, object)) {
        const char* luaName = luaTypeNameOf(typeid(*object).name());
        if (!luaName)
            return;
        if (toluafix_push_object(L, object, luaName) != 0) {
            lua_pop(L, 1); // the nil it pushed
            return;
        }
    }
    // stack: ... table, userdata
    lua_pushlstring(L, key.data(), key.size());
    lua_insert(L, -2);
    lua_rawset(L, -3);
}

bool forEachObject(lua_State* L, int lo, const char* type, const char* funcName,
                   void (*append)(void* list, void* object), void* list)
{
    const int t = absIndex(L, lo);
    if (t == 0 || !lua_istable(L, t))
        return false;
    const size_t length = lua_objlen(L, t);
    int foreign = 0;
    // Elements of exactly the class are known by their metatable; only others take the full test (subclasses).
    luaL_getmetatable(L, type); // stack: ... class
    const int classIndex = lua_gettop(L);
    for (size_t i = 1; i <= length; ++i) {
        getIndexed(L, t, i); // stack: ... class, entry
        // Light userdata hold no object block: only full userdata are read.
        if (lua_type(L, -1) == LUA_TUSERDATA) {
            bool exact = false;
            if (lua_getmetatable(L, -1)) { // stack: ... class, entry, metatable
                exact = lua_rawequal(L, -1, classIndex) != 0;
                lua_pop(L, 1);
            }
            if (exact || luaIsUsertype(L, lua_gettop(L), type)) {
                if (void* object = *static_cast<void**>(lua_touserdata(L, -1)))
                    append(list, object);
            } else {
                ++foreign;
            }
        }
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    if (foreign > 0)
        gx::log("%s: %d list entries that are not %s left out", funcName && *funcName ? funcName : "list", foreign,
                type);
    return true;
}

} // namespace detail

} // namespace gx
