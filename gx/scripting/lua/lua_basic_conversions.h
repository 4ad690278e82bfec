#pragma once
// Conversions between Lua values and engine values: one luaval_to_x / x_to_luaval pair per value type, and the
// object and object-list templates that bindings use for engine classes.

#include "gx/base/map.h"
#include "gx/base/math/math_fwd.h"
#include "gx/base/value.h"
#include "gx/base/vector.h"

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

struct lua_State;
struct tolua_Error;

// Every Lua-to-engine conversion has the shape (state, stack index, out value, calling binding's Lua name) → bool
// and every engine-to-Lua one (state, value) → void, so a table-driven binding can hold them as plain pointers.
// A failed conversion returns false, leaves the out value as it was and says nothing: the binding raises its own
// text. Each leaves the Lua stack as it found it; each push adds exactly one value (nothing for a null state).
// Table conversions take relative indices too.

namespace studio::timeline {
struct AnimationInfo;
}

namespace gx {

struct Color3B;
struct Color4B;
struct Color4F;
struct BlendFunc;
struct FontDefinition;
struct ResourceData;
struct TTFConfig;
struct UniformInfo;
struct VertexAttribInfo;

// ---- Section: report hook and user-type test

/** The report hook of a failed type test; deliberately shows nothing, the failure is the false result. */
void luaval_report_error(lua_State* L, const char* msg, tolua_Error* err, const char* funcName);

/** True for nil, for an absent argument when def is set, and for a userdata (or a table standing for an
 *  instance) of the Lua class or a class derived from it; the stack is left as it was. */
bool luaval_is_usertype(lua_State* L, int lo, const char* type, int def);

// ---- Section: scalars

/** The number rules of the conversions below, for code that reads numbers another way (table entries). */
int luaNumberToInt32(double number);
unsigned int luaNumberToUint32(double number);

/** nil or a boolean; nil gives false. */
bool luaval_to_boolean(lua_State* L, int lo, bool* outValue, const char* funcName = "");
/** A number or numeric string. */
bool luaval_to_number(lua_State* L, int lo, double* outValue, const char* funcName = "");
/** Truncated and saturated; 2^31 up to 2^31 + 1 gives the bit pattern 0x80000000, NaN gives 0. */
bool luaval_to_int32(lua_State* L, int lo, int* outValue, const char* funcName = "");
/** Truncated; negatives and NaN give 0, 2^32 and above 4294967295. */
bool luaval_to_uint32(lua_State* L, int lo, unsigned int* outValue, const char* funcName = "");
/** As uint32, then the low 8 bits: the byte argument of opacities and colour components. */
bool luaval_to_uint16(lua_State* L, int lo, uint16_t* outValue, const char* funcName = "");
/** As uint32, then the low 16 bits. */
bool luaval_to_ushort(lua_State* L, int lo, unsigned short* outValue, const char* funcName = "");
/** Truncated and saturated to 64 bits; NaN gives 0. */
bool luaval_to_long(lua_State* L, int lo, long* outValue, const char* funcName = "");
/** As luaval_to_long. */
bool luaval_to_ssize(lua_State* L, int lo, ssize_t* outValue, const char* funcName = "");
/** nil (the empty text), a string with all its bytes, or a number as tostring writes it. */
bool luaval_to_std_string(lua_State* L, int lo, std::string* outValue, const char* funcName = "");

// ---- Section: math and colour records; a field that is nil or not a number reads 0

/** {x, y}. */
bool luaval_to_vec2(lua_State* L, int lo, Vec2* outValue, const char* funcName = "");
/** {x, y, z}. */
bool luaval_to_vec3(lua_State* L, int lo, Vec3* outValue, const char* funcName = "");
/** {x, y, z, w}. */
bool luaval_to_vec4(lua_State* L, int lo, Vec4* outValue, const char* funcName = "");
/** {x, y, z, w}; a nil w reads 0 too. */
bool luaval_to_quaternion(lua_State* L, int lo, Quaternion* outValue, const char* funcName = "");
/** {width, height}. */
bool luaval_to_size(lua_State* L, int lo, Size* outValue, const char* funcName = "");
/** {x, y, width, height}. */
bool luaval_to_rect(lua_State* L, int lo, Rect* outValue, const char* funcName = "");
/** {r, g, b}, each by the uint32 rule and its low 8 bits. */
bool luaval_to_color3b(lua_State* L, int lo, Color3B* outValue, const char* funcName = "");
/** {r, g, b, a} as bytes; a nil a gives 255. */
bool luaval_to_color4b(lua_State* L, int lo, Color4B* outValue, const char* funcName = "");
/** {r, g, b, a} as floats. */
bool luaval_to_color4f(lua_State* L, int lo, Color4F* outValue, const char* funcName = "");
/** {src, dst}, each by the uint32 rule. */
bool luaval_to_blendfunc(lua_State* L, int lo, BlendFunc* outValue, const char* funcName = "");
/** {a, b, c, d, tx, ty}, all required: at the first nil it stops with false, the fields before it written. */
bool luaval_to_affinetransform(lua_State* L, int lo, AffineTransform* outValue, const char* funcName = "");
/** An array of exactly 16 numbers in storage order; another length fails with the matrix untouched. */
bool luaval_to_mat4(lua_State* L, int lo, Mat4* outValue, const char* funcName = "");

void vec2_to_luaval(lua_State* L, const Vec2& vec2);
void vec3_to_luaval(lua_State* L, const Vec3& vec3);
void vec4_to_luaval(lua_State* L, const Vec4& vec4);
void quaternion_to_luaval(lua_State* L, const Quaternion& inValue);
void size_to_luaval(lua_State* L, const Size& size);
void rect_to_luaval(lua_State* L, const Rect& rect);
void color3b_to_luaval(lua_State* L, const Color3B& color);
void color4b_to_luaval(lua_State* L, const Color4B& color);
void color4f_to_luaval(lua_State* L, const Color4F& color);
void blendfunc_to_luaval(lua_State* L, const BlendFunc& func);
void affinetransform_to_luaval(lua_State* L, const AffineTransform& inValue);
/** The 16 floats at 1 to 16 in storage order. */
void mat4_to_luaval(lua_State* L, const Mat4& mat);
/** A widget image's source: {type = n, file = s, plist = s}. */
void resourcedata_to_luaval(lua_State* L, const ResourceData& data);

// ---- Section: containers and gx::Value
// A nested table is an array when its entry 1 is not nil, else a map. Targets are added to, never cleared.
// Values of a type no Value holds (functions, userdata, threads) raise the assertion "not supported type" and
// are skipped. Tables nested deeper than kLuaValueMaxDepth, a table holding itself among them, are refused.

/** How deep value tables may nest. */
inline constexpr int kLuaValueMaxDepth = 64;

/** A table (vector or map value), string, boolean or number (a double value); other values leave the target. */
bool luaval_to_gxvalue(lua_State* L, int lo, Value* outValue, const char* funcName = "");
/** Entries 1 to the raw length, nil entries skipped. */
bool luaval_to_gxvaluevector(lua_State* L, int lo, ValueVector* outValue, const char* funcName = "");
/** Every pair with a string or number key (a number key as its Lua text). */
bool luaval_to_gxvaluemap(lua_State* L, int lo, ValueMap* outValue, const char* funcName = "");
/** As luaval_to_gxvaluemap, keys read as atoi reads their text. */
bool luaval_to_gxvaluemapintkey(lua_State* L, int lo, ValueMapIntKey* outValue, const char* funcName = "");
/** The argc values at stack indices 2 to argc + 1 (the arguments after the receiver), one value each. */
bool luavals_variadic_to_gxvaluevector(lua_State* L, int argc, ValueVector* ret);
/** Strings or numbers; another entry raises the assertion "string type is needed" and stops with false. */
bool luaval_to_std_vector_string(lua_State* L, int lo, std::vector<std::string>* ret, const char* funcName = "");
/** Numbers, truncated and saturated; another entry raises "int type is needed" and stops with false. */
bool luaval_to_std_vector_int(lua_State* L, int lo, std::vector<int>* ret, const char* funcName = "");
/** Numbers; another entry raises "float type is needed" and stops with false. */
bool luaval_to_std_vector_float(lua_State* L, int lo, std::vector<float>* ret, const char* funcName = "");
/** Keys and values strings or numbers; another raises "string type is needed" and stops with false. */
bool luaval_to_std_map_string_string(lua_State* L, int lo, std::map<std::string, std::string>* ret,
                                     const char* funcName = "");
/** An array of {x, y} tables into a new[] array the caller delete[]s; an empty table writes nothing; an entry
 *  that is not a table fails with nothing written. */
bool luaval_to_array_of_vec2(lua_State* L, int lo, Vec2** points, int* numPoints, const char* funcName = "");

/** Exactly one value: nil for NONE; vectors and maps as tables (their NONE, BYTE and UNSIGNED entries left
 *  out); strings up to their first zero byte. */
void gxvalue_to_luaval(lua_State* L, const Value& inValue);
/** Entries at 1, 2, 3, …; NONE, BYTE and UNSIGNED entries are left out and take no index. */
void gxvaluevector_to_luaval(lua_State* L, const ValueVector& inValue);
/** One field per entry; NONE, BYTE and UNSIGNED entries are left out. */
void gxvaluemap_to_luaval(lua_State* L, const ValueMap& inValue);
/** As gxvaluemap_to_luaval, keyed by the decimal text of each key ("-5"). */
void gxvaluemapintkey_to_luaval(lua_State* L, const ValueMapIntKey& inValue);
void std_vector_string_to_luaval(lua_State* L, const std::vector<std::string>& inValue);
void std_vector_float_to_luaval(lua_State* L, const std::vector<float>& inValue);

// ---- Section: engine records

/** The font keys with their defaults ("Arial", size 32, white fill, shadow and stroke off unless enabled). */
bool luaval_to_fontdefinition(lua_State* L, int lo, FontDefinition* outValue, const char* funcName = "");
/** All thirteen font keys. */
void fontdefinition_to_luaval(lua_State* L, const FontDefinition& inValue);
/** The TrueType keys with their defaults (empty path, size 0, glyphs 1, no custom glyphs, no distance field,
 *  outline 0); the style flags keep the target's values. The size fills both size fields. */
bool luaval_to_ttfconfig(lua_State* L, int lo, TTFConfig* outValue, const char* funcName = "");
/** The six TrueType keys. */
void ttfconfig_to_luaval(lua_State* L, const TTFConfig& inValue);
/** A GL program's uniform as {location, size, type, name}. */
void uniform_to_luaval(lua_State* L, const UniformInfo& inValue);
/** A GL program's vertex attribute as {index, size, type, name}. */
void vertexattrib_to_luaval(lua_State* L, const VertexAttribInfo& inValue);
/** A timeline's named frame range from {name, startIndex, endIndex}: a name that is a string or number (as text),
 *  else ""; each index a number as a 32-bit integer, else 0. The end callback stays empty. */
bool luaval_to_animationinfo(lua_State* L, int lo, studio::timeline::AnimationInfo* outValue,
                             const char* funcName = "");
/** A new {name, startIndex, endIndex}. */
void animationinfo_to_luaval(lua_State* L, const studio::timeline::AnimationInfo& inValue);

// ---- Section: engine objects

namespace detail {
/** Pushes a reference-counted object under the Lua class of its dynamic type, else type; nil when neither is
 *  registered or the object is null. */
void pushRefObject(lua_State* L, const char* type, Ref* object);
/** Pushes an object Lua does not track under the class recorded for typeName, else type; nil when neither is
 *  registered or the object is null. */
void pushPlainObject(lua_State* L, const char* type, const char* typeName, void* object);
/** The pointer held by the value at lo when it passes luaval_is_usertype; null for nil or a dead object. */
bool toObject(lua_State* L, int lo, const char* type, void** outObject);
/** Pushes a new empty table. */
void pushNewTable(lua_State* L);
/** Appends the object to the array on top of the stack at *nextIndex when its dynamic type is registered. */
void appendRefObject(lua_State* L, Ref* object, int* nextIndex);
/** Sets table[key] (the table on top) to the object under the Lua class of its dynamic type; an object of
 *  no registered class is left out. */
void setRefObjectField(lua_State* L, const std::string& key, Ref* object);
/** Hands each live object of class type (or a subclass) in the array at lo to append; entries that are not
 *  userdata are skipped, userdata of another class too, with one log line. False when lo holds no table. */
bool forEachObject(lua_State* L, int lo, const char* type, const char* funcName,
                   void (*append)(void* list, void* object), void* list);
/** The Lua class registered for the engine type's typeid name; null when none is. */
const char* luaTypeNameOf(const char* typeName);

template <typename T>
const char* runtimeTypeName(T* object)
{
    if constexpr (std::is_polymorphic_v<T>)
        return typeid(*object).name();
    else
        return typeid(T).name();
}
} // namespace detail

/** Pushes the object as userdata of the Lua class of its dynamic type (type when that is not registered); nil for
 *  null. Reference-counted objects are tracked by their script reference id; others are borrowed, never owned. */
template <typename T>
void object_to_luaval(lua_State* L, const char* type, T* ret)
{
    if constexpr (std::is_base_of_v<Ref, T>)
        detail::pushRefObject(L, type, ret);
    else
        detail::pushPlainObject(L, type, ret ? detail::runtimeTypeName(ret) : nullptr, static_cast<void*>(ret));
}

/** The object held by the value at lo when it is nil (null) or userdata of the class type or a subclass. */
template <typename T>
bool luaval_to_object(lua_State* L, int lo, const char* type, T** ret, const char* funcName = "")
{
    (void)funcName;
    void* object = nullptr;
    if (!ret || !detail::toObject(L, lo, type, &object))
        return false;
    // Reference-counted objects are pushed as their Ref*.
    if constexpr (std::is_base_of_v<Ref, T>)
        *ret = static_cast<T*>(static_cast<Ref*>(object));
    else
        *ret = static_cast<T*>(object);
    return true;
}

/** A new array of the list's objects whose dynamic types are registered, without holes. */
template <typename T>
void gxvector_to_luaval(lua_State* L, const Vector<T>& inValue)
{
    if (!L)
        return;
    detail::pushNewTable(L);
    int nextIndex = 1;
    for (auto* object : inValue)
        detail::appendRefObject(L, object, &nextIndex);
}

/** A new table of the map's objects by their string keys; objects of no registered class are left out. */
template <typename T>
void gxmap_string_key_to_luaval(lua_State* L, const Map<std::string, T>& inValue)
{
    if (!L)
        return;
    detail::pushNewTable(L);
    for (const auto& [key, object] : inValue)
        detail::setRefObjectField(L, key, object);
}

/** Appends the live objects of the array at lo that are of T's Lua class or a subclass; other entries are
 *  skipped. False when lo holds no table or T has no Lua class. */
template <typename T>
bool luaval_to_gxvector(lua_State* L, int lo, Vector<T>* ret, const char* funcName = "")
{
    using Element = typename Vector<T>::element_type;
    if (!L || !ret)
        return false;
    const char* type = detail::luaTypeNameOf(typeid(Element).name());
    if (!type)
        return false;
    auto append = [](void* list, void* object) {
        static_cast<Vector<T>*>(list)->pushBack(static_cast<Element*>(static_cast<Ref*>(object)));
    };
    return detail::forEachObject(L, lo, type, funcName, append, ret);
}

} // namespace gx
