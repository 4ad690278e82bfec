#pragma once
// The one runtime of generated Lua bindings: entries described as data, and gxb::run, which checks the receiver,
// picks a trial by argument count, converts the arguments into slots, applies guards, calls and pushes.

#include "gx/base/ref.h"
#include "gx/base/vector.h"
#include "gx/scripting/lua/lua_basic_conversions.h"
#include "gx/scripting/lua/lua_binding_checks.h"
#include "gx/scripting/lua/lua_types.h"

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

struct lua_State;

namespace gx {
class Action;
}

// tools/bindgen/bindgen.py writes, from the description files, one unit per file: a constant Entry per Lua entry,
// a one-line function per trial, a named lua_CFunction per entry that calls gxb::run, and register_<module>_<Class>.
namespace gxb {

class Call;

/** What an argument is converted to; each kind has one conversion of the Lua host. */
enum class Kind : std::uint8_t
{
    Int,    // luaval_to_int32
    UInt,   // luaval_to_uint32
    UInt16, // luaval_to_uint16: the low 8 bits, for byte parameters
    UShort, // luaval_to_ushort
    SSize,  // luaval_to_ssize
    Number, // luaval_to_number, read as float or double
    Bool,
    String,
    Vec2,
    Vec3,
    Vec4,
    Size,
    Rect,
    Quaternion,
    AffineTransform,
    Mat4,
    Color3B,
    Color4B,
    Color4F,
    BlendFunc,
    FontDefinition,
    TTFConfig,
    Value,
    ValueMap,
    ValueVector,
    ValueMapIntKey,
    StringList,
    FloatList, // luaval_to_std_vector_float
    IntList,   // luaval_to_std_vector_int
    StringMap, // luaval_to_std_map_string_string
    AnimationInfo, // luaval_to_animationinfo
    Object,     // nil or userdata of the class or a subclass
    ObjectList, // array of such userdata; others are skipped
    NilOnly,    // only nil, for classes no registration creates
    None,       // no conversion: the trial always fails
};

/** One argument of a trial; luaClass names the class of Object, ObjectList and NilOnly. */
struct Arg
{
    Kind kind;
    const char* luaClass = nullptr;
};

/** A refusal rule checked after the conversions: slot is the argument, kSelf the receiver, kCall the whole call. */
struct Guard
{
    bool (*passes)(const Call& call, int slot);
    int slot;
    const char* name;
};

inline constexpr int kSelf = -1;
inline constexpr int kCall = -2;
inline constexpr int kMaxArgs = 15;
/** Bytes of one argument slot: room for the largest kind's value (a font definition). */
inline constexpr std::size_t kSlotSize = 112;

/** One accepted argument count of one engine overload. call is null when the trial can never succeed. */
struct Trial
{
    std::uint8_t argc;
    const Arg* args;
    int (*call)(Call& call);
    const Guard* guards = nullptr;
    std::uint8_t guardCount = 0;
};

/** How an entry checks its arguments. */
enum class Checks : std::uint8_t
{
    Counted, // the argument count picks the trial, its conversions decide (the generated shape)
    Chained, // each trial is one chain of type checks (receiver, each argument, nothing after the last) tried in
             // order; none holding raises "#ferror" with the last chain's record, a null receiver "invalid 'self'"
};

enum class Form : std::uint8_t
{
    Method,      // receiver at index 1
    Static,      // class table at index 1
    Constructor, // index 1 not looked at
    Function,    // a function of a global table: arguments from index 1, each checked by its kind (see checkArguments)
};

/**
 * A Lua entry. Single form (one engine overload): every conversion of the trial whose count matches runs, and a
 * failure raises the invalid-arguments text. Overloaded form: trials are tried in order, each abandoned at its
 * first failed conversion. No trial taken: the wrong-count text with the expected count.
 */
struct Entry
{
    const char* luaClass; // "gx.Node"
    const char* wrapper;  // C name in the receiver and argument texts: "lua_gx_Node_addChild"
    const char* display;  // Lua name in the wrong-count text and the conversions: "gx.Node:addChild"
    Form form;
    bool overloaded;
    std::uint8_t expected;
    gx::LuaArgCountText countText;
    const Trial* trials;
    std::uint8_t trialCount;
    Checks checks = Checks::Counted;
};

/** Runs the entry on the state's arguments; raises its texts as Lua errors. */
int run(lua_State* L, const Entry& entry);

/** The tolua++ check of one argument of a table function: nil passes String and Boolean, a numeric string Number. */
enum class Check : std::uint8_t
{
    Number,
    String,
    Boolean,
    Table,
    OptionalNumber, // absent, or a number
    OptionalTable,  // absent, or a table
};

/**
 * The check model of table functions: each argument from index 1 by its check, then nothing after the last. The
 * first failure raises "#ferror in function '<cName>'." with its record (a missing argument is found as
 * "[no object]"; an extra one expects "[no object]"). The entry's function form runs it; hand-written table
 * functions call it before they read anything.
 */
void checkArguments(lua_State* L, const char* cName, const Check* checks, int count);
inline void checkArguments(lua_State* L, const char* cName, std::initializer_list<Check> checks)
{
    checkArguments(L, cName, checks.begin(), static_cast<int>(checks.size()));
}

/** A function of a class table. */
struct Function
{
    const char* name;
    int (*function)(lua_State*);
};

/** A class of a generated module, as its registration and the checks of tests see it. */
struct ClassInfo
{
    const char* luaName;
    const char* name;
    const char* baseLuaName;
    int (*registration)(lua_State*);
    /** typeid(T).name(): the key of luaTypeNameByTypeId. */
    const char* (*typeName)();
    /** Where gx::Ref sits in the class (userdata hold the pushed pointer); -1 when not reference-counted. */
    std::ptrdiff_t (*refOffset)();
    int entryCount;
};

/** The classes of one module, in registration order; a module of table form has functions instead. */
struct ModuleInfo
{
    const char* name;
    const ClassInfo* const* classes;
    std::size_t classCount;
    const Function* functions = nullptr;
    std::size_t functionCount = 0;
    /** The classes go in the global table instead of the module's table. */
    bool global = false;
};

/** Puts the functions into the class table of the class `name` of the open module. 1. */
int addFunctions(lua_State* L, const char* name, const Function* functions, std::size_t count);
template <std::size_t N>
int addFunctions(lua_State* L, const char* name, const Function (&functions)[N])
{
    return addFunctions(L, name, functions, N);
}

/** Opens tolua++ and the module's table (keeping one that exists; the global table for a global module), runs the
 *  class registrations in order (or sets its functions) and closes the module; the stack is left as it was. 1. */
int registerModule(lua_State* L, const ModuleInfo& module);

template <class T>
const char* typeNameOf()
{
    return typeid(T).name();
}

template <class T>
std::ptrdiff_t refOffsetOf()
{
    if constexpr (std::is_base_of_v<gx::Ref, T>) {
        // Only the addresses are used: no object is made.
        alignas(T) static unsigned char storage[sizeof(T)];
        T* object = reinterpret_cast<T*>(storage);
        return reinterpret_cast<unsigned char*>(static_cast<gx::Ref*>(object)) - storage;
    } else {
        return -1;
    }
}

/** The engine object behind a pointer held by a userdata: reference-counted objects are held as their Ref*. */
template <class T>
T* held(void* pointer)
{
    if constexpr (std::is_base_of_v<gx::Ref, T>)
        return static_cast<T*>(static_cast<gx::Ref*>(pointer));
    else
        return static_cast<T*>(pointer);
}

template <class T>
struct Identity
{
    using type = T;
};

/**
 * One call of an entry: the receiver, the converted arguments (slot n is argument n + 1 after the receiver) and
 * the result pushes. Trial functions read slots with the accessor of their kind and return one push.
 */
class Call
{
public:
    explicit Call(lua_State* state, const Entry& entry) : L(state), m_entry(entry) {}
    ~Call()
    {
        if (m_owned)
            destroySlots();
    }
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;

    lua_State* const L;

    template <class T>
    T* self() const
    {
        return held<T>(m_self);
    }
    void* rawSelf() const { return m_self; }
    const Entry& entry() const { return m_entry; }
    /** The kind of argument slot n of the trial being run. */
    Kind kind(int n) const { return m_trial->args[n].kind; }

    int i32(int n) const { return slot<int>(n); }
    unsigned int u32(int n) const { return slot<unsigned int>(n); }
    std::uint16_t u16(int n) const { return slot<std::uint16_t>(n); }
    unsigned short ushort(int n) const { return slot<unsigned short>(n); }
    ssize_t ssize(int n) const { return slot<ssize_t>(n); }
    float f32(int n) const { return static_cast<float>(slot<double>(n)); }
    double f64(int n) const { return slot<double>(n); }
    bool b(int n) const { return slot<bool>(n); }
    const std::string& str(int n) const { return slot<std::string>(n); }
    const gx::Vec2& vec2(int n) const { return slot<gx::Vec2>(n); }
    const gx::Vec3& vec3(int n) const { return slot<gx::Vec3>(n); }
    const gx::Vec4& vec4(int n) const { return slot<gx::Vec4>(n); }
    const gx::Size& size(int n) const { return slot<gx::Size>(n); }
    const gx::Rect& rect(int n) const { return slot<gx::Rect>(n); }
    const gx::Quaternion& quaternion(int n) const { return slot<gx::Quaternion>(n); }
    const gx::AffineTransform& affine(int n) const { return slot<gx::AffineTransform>(n); }
    const gx::Mat4& mat4(int n) const { return slot<gx::Mat4>(n); }
    const gx::Color3B& color3b(int n) const { return slot<gx::Color3B>(n); }
    const gx::Color4B& color4b(int n) const { return slot<gx::Color4B>(n); }
    const gx::Color4F& color4f(int n) const { return slot<gx::Color4F>(n); }
    const gx::BlendFunc& blendFunc(int n) const { return slot<gx::BlendFunc>(n); }
    const gx::FontDefinition& fontDefinition(int n) const { return slot<gx::FontDefinition>(n); }
    const gx::TTFConfig& ttfConfig(int n) const { return slot<gx::TTFConfig>(n); }
    const gx::Value& value(int n) const { return slot<gx::Value>(n); }
    const gx::ValueMap& valueMap(int n) const { return slot<gx::ValueMap>(n); }
    const gx::ValueVector& valueVector(int n) const { return slot<gx::ValueVector>(n); }
    const gx::ValueMapIntKey& valueMapIntKey(int n) const { return slot<gx::ValueMapIntKey>(n); }
    const std::vector<std::string>& strings(int n) const { return slot<std::vector<std::string>>(n); }
    const std::vector<float>& floats(int n) const { return slot<std::vector<float>>(n); }
    const std::vector<int>& ints(int n) const { return slot<std::vector<int>>(n); }
    const std::map<std::string, std::string>& stringMap(int n) const
    {
        return slot<std::map<std::string, std::string>>(n);
    }
    const studio::timeline::AnimationInfo& animationInfo(int n) const;
    /** The object of an Object slot; null for nil and for a destroyed object. */
    template <class T>
    T* obj(int n) const
    {
        return held<T>(slot<void*>(n));
    }
    /** The objects of an ObjectList slot, as the list the engine takes. */
    template <class T>
    gx::Vector<T*> list(int n) const
    {
        const auto& objects = slot<gx::Vector<gx::Ref*>>(n);
        gx::Vector<T*> result(objects.size());
        for (gx::Ref* object : objects)
            result.pushBack(static_cast<T*>(object));
        return result;
    }

    // ---- Results: each pushes exactly one value and returns 1.

    /** The receiver of a method, the class table of a static: the stack is cut to index 1. */
    int pushSelf();
    int pushNil();
    int pushBool(bool value);
    template <class T>
    int pushNumber(T value)
    {
        if constexpr (std::is_enum_v<T>)
            return pushDouble(static_cast<double>(static_cast<std::underlying_type_t<T>>(value)));
        else
            return pushDouble(static_cast<double>(value));
    }
    /** All the bytes, zero bytes kept. */
    int pushString(const std::string& value);
    /** Up to the first zero byte; nil for null. */
    int pushString(const char* value);
    /** A value through its conversion of the Lua host (vec2_to_luaval, gxvaluemap_to_luaval, …). */
    template <class V>
    int push(void (*toLua)(lua_State*, const V&), const typename Identity<V>::type& value)
    {
        toLua(L, value);
        return 1;
    }
    /** As push, nil for null (an engine record looked up by name that does not exist). */
    template <class V>
    int push(void (*toLua)(lua_State*, const V&), const typename Identity<V>::type* value)
    {
        if (!value)
            return pushNil();
        toLua(L, *value);
        return 1;
    }
    /** The object under the Lua class of its dynamic type, else luaClass; nil for null or no class. */
    template <class T>
    int pushObject(const T* object, const char* luaClass)
    {
        gx::object_to_luaval<T>(L, luaClass, const_cast<T*>(object));
        return 1;
    }
    /** A new array of the objects whose dynamic types have Lua classes, without holes. */
    template <class T>
    int pushList(const gx::Vector<T>& objects)
    {
        gx::gxvector_to_luaval(L, objects);
        return 1;
    }
    /** A new table of the objects by their string keys, those whose dynamic types have Lua classes. */
    template <class T>
    int pushMap(const gx::Map<std::string, T>& objects)
    {
        gx::gxmap_string_key_to_luaval(L, objects);
        return 1;
    }
    /** The value an engine call left on top of the engine's current stack (moved here from another thread's
     *  stack); nil when it left none. What it left below that value is dropped. */
    template <class F>
    int pushLeft(F&& engineCall)
    {
        lua_State* engine = engineState();
        const int top = engineTop(engine);
        engineCall();
        return takeLeft(engine, top);
    }
    /** A constructor's object: a reference-counted one is autoreleased and tracked by its script reference id;
     *  another is handed to Lua's collector. */
    template <class T>
    int pushNew(T* object)
    {
        if constexpr (std::is_base_of_v<gx::Ref, T>) {
            object->autorelease();
            return pushObject<T>(object, m_entry.luaClass);
        } else {
            return pushOwned(object);
        }
    }

private:
    friend int run(lua_State* L, const Entry& entry);
    friend int runTableFunction(lua_State* L, const Entry& entry);

    template <class T>
    const T& slot(int n) const
    {
        return *reinterpret_cast<const T*>(m_slots[n]);
    }
    int pushDouble(double value);
    int pushOwned(void* object);
    static lua_State* engineState();
    static int engineTop(lua_State* engine);
    int takeLeft(lua_State* engine, int top);
    void setSelf(void* self) { m_self = self; }
    bool convert(const Trial& trial, bool all);
    // The receiver and object arguments as they are once every conversion ran.
    void rereadObjects(const Trial& trial);
    bool passesGuards(const Trial& trial);
    // The trial's guards, then its engine call; a refusal raises the invalid-arguments text.
    int finish(const Trial& trial);
    void destroySlots();

    const Entry& m_entry;
    void* m_self = nullptr;
    // Stack index of argument slot 0: after the receiver or class table, or 1 for a table function.
    int m_first = 2;
    // Bit n: slot n holds a value whose destructor must run.
    std::uint16_t m_owned = 0; // one bit per slot that holds a value to destroy
    static_assert(kMaxArgs <= 16, "m_owned has a bit per slot");
    const Trial* m_trial = nullptr;
    alignas(16) unsigned char m_slots[kMaxArgs][kSlotSize];
};

// ---- Guards: named refusals that descriptions attach to entry arguments (`guard <entry> <param>: <name>`).
namespace guards {
/** The object argument is not null. */
bool nonnull(const Call& call, int slot);
/** The receiver holds a reference that scripts took and have not given back (gx::Ref::getScriptReferenceCount):
 *  a script releasing one it never took would free the object under its owner (a parent, a cache, a pool). */
bool releasable(const Call& call, int slot);
/** Never passes: what only engine code may do (deleting a singleton that other threads read). */
bool engineOnly(const Call& call, int slot);
/** The text argument is a full path inside FileUtils's writable folder, links resolved; never "/". */
bool writablePath(const Call& call, int slot);
/** Argument 1 (a folder) followed by this text argument is such a path. */
bool writableName(const Call& call, int slot);
/** The int argument is a byte count from 0 to the length of the string argument before it. */
bool withinPreviousString(const Call& call, int slot);
/** The number argument is finite and above 0. */
bool positive(const Call& call, int slot);
/** The int argument is a place to insert a frame into the receiver, a timeline: 0 to its frame count. */
bool timelineInsertIndex(const Call& call, int slot);
/** The most entries a script may build or reserve a container with, as the gl table's limit: a pool zero-fills what
 *  it commits, and 2^31 entries would commit 16 GB. */
inline constexpr long long kMostContainerEntries = 16777216;
/** The int, uint or ssize argument (a capacity or count a container is made or reserved with) is at most
 *  kMostContainerEntries. */
bool containerCount(const Call& call, int slot);
/** The int argument is 1 or more (a count of things run at once, where 0 would run none). */
bool atLeastOne(const Call& call, int slot);
/** The int argument is a pixel format textures know: AUTO (0) to ATC_INTERPOLATED_ALPHA (20). */
bool pixelFormat(const Call& call, int slot);
/** The uint argument counts projection stacks: 1 to 16. */
bool projectionStackCount(const Call& call, int slot);
/** The rect argument is a view frame: finite, sides from 0 to 8192 points, origin within ±8192. */
bool viewFrame(const Call& call, int slot);
/** The receiver, a director, has a GL view. */
bool withGLView(const Call& call, int slot);
/** The interval argument is 0.002 s or more, or the receiver, a director, has a GL view. */
bool paceableInterval(const Call& call, int slot);
/** The receiver, a label menu item, shows a text label (one that has a string). */
bool withTextLabel(const Call& call, int slot);
/** The receiver, a font menu item, shows a gx::Label, the only label whose font it can change. */
bool withFontLabel(const Call& call, int slot);
/** The receiver, a node, has a program state to draw with (a node made by `new` has none before init). */
bool withProgramState(const Call& call, int slot);
/** The receiver, an extension scroll view, has its container (one made by `new` has none before
 *  initWithViewSize). */
bool withContainer(const Call& call, int slot);
/** The receiver is not the GL view the director draws through. */
bool notInstalledView(const Call& call, int slot);
/** The node argument is nil or holds the receiver (a component) under the receiver's name. */
bool holdsReceiver(const Call& call, int slot);
/** The batch-node argument is nil, the receiver's (a sprite's) batch node, or lists the receiver among the sprites
 *  it draws: a sprite pointing at a batch that does not list it would keep the pointer once the batch is gone. */
bool batchHoldingReceiver(const Call& call, int slot);
/** The node argument holds the receiver (a node) in its own child list, or is the receiver's parent already; nil
 *  only while no parent holds the receiver. A parent link that no child list backs is never cleared, so it would
 *  outlive the parent. The receiver itself and its descendants pass: the engine refuses them with its own error. */
bool parentHoldingReceiver(const Call& call, int slot);
/** The particle batch argument is nil, the receiver's (a particle system's) batch node, or one of its children: a
 *  batch clears the link only of the systems it holds. */
bool particleBatchHoldingReceiver(const Call& call, int slot);
/** The ssize argument is -1 (no quad) or, for a receiver sprite drawn into a texture atlas, the index of a quad
 *  the atlas holds: the sprite later writes its quad there. */
bool atlasIndex(const Call& call, int slot);
/** The ssize argument is a place in the receiver's (a sprite batch node's) list of descendants, 0 to its count, or
 *  the sprite argument before it is nil. The rebuild numbers sprites from it into atlas indices. */
bool descendantPlace(const Call& call, int slot);
/** The action argument, or each action of a list argument, is neither the receiver (an action) nor holds it among
 *  its inner actions, however deep: a composite that held itself would step itself without end. */
bool notNestingReceiver(const Call& call, int slot);
/** Composites a script builds nest at most this deep: running, copying and freeing one recurse once per level,
 *  about 70 bytes of stack a level in an optimised build, and a main thread may have 1 MB. */
inline constexpr int kMostNestedActions = 1000;
/** Levels of composites from the action down to its deepest plain action (0 for a plain one); hand-written
 *  composite entries hold their results to kMostNestedActions with it too. */
int nestingDepth(const gx::Action* action);
/** The receiver (a composite) initialised with the action argument, or with the fold of a list argument, would nest
 *  at most kMostNestedActions levels deep. */
bool shallowNesting(const Call& call, int slot);
/** The receiver, a particle batch node, has an atlas (one made by `new` has none until an init). */
bool withAtlas(const Call& call, int slot);
/** The receiver, an atlas node, has a texture atlas (one made by `new` has none until an init; nil clears it). */
bool withTextureAtlas(const Call& call, int slot);
/** The int argument is a quad of the receiver's atlas: 0 to its capacity - 1. */
bool atlasQuad(const Call& call, int slot);
/** The int argument is where quads may go in the receiver's atlas: 0 to the quads in use. */
bool atlasInsertPlace(const Call& call, int slot);
/** The int argument is a position in the receiver's children. */
bool childIndex(const Call& call, int slot);
/** The texture argument is not null when the receiver draws quads (a plain particle system may drop its texture). */
bool textureForQuads(const Call& call, int slot);
/** The int argument is 0 or more and leaves the receiver's particles inside its batch node's atlas, if any. */
bool atlasRun(const Call& call, int slot);
/** The int argument is a particle of the receiver, a particle record with arrays: 0 to its count - 1. */
bool particleIndex(const Call& call, int slot);
/** The text argument is a script name gx::ComponentLua::create can run (see ComponentLua::isScriptName). */
bool scriptName(const Call& call, int slot);
/** The receiver, a grid action, runs on a node grid that holds a grid (a target is set only while it runs). */
bool onGridNode(const Call& call, int slot);
/** The receiver, a tiled grid action, runs on a node grid that holds a tiled grid, and the Vec2 argument is a tile
 *  of that grid: column 0 to its width - 1, row 0 to its height - 1. */
bool runningTile(const Call& call, int slot);
/** The receiver, a shuffling action, runs (its tile order exists only once it has started), and the Size argument
 *  is a tile of its grid size: width the column, height the row. */
bool shuffledTile(const Call& call, int slot);
} // namespace guards

// ---- Script references: retain, release and autorelease from scripts, counted per object.
/** Counts one reference of the object as the script's. */
void scriptTook(gx::Ref* object);
/** A script's retain through the class's own retain (a texture stamps its last use): one more reference, counted
 *  as the script's. */
template <class T>
void scriptRetain(T* object)
{
    object->retain();
    scriptTook(object);
}
/** The object's reference count as scripts see it: without the holds of the bound calls in progress. */
unsigned int scriptReferenceCount(const gx::Ref* object);
/** A script's release of a reference it took (`releasable` has checked that it holds one). */
void scriptRelease(gx::Ref* object);
/** A script's autorelease: the pool's drain gives back a reference the script took. */
gx::Ref* scriptAutorelease(gx::Ref* object);
/** An object an engine call hands over with one reference for the caller: that reference is the script's. */
template <class T>
T* scriptOwned(T* object)
{
    if (object)
        scriptTook(object);
    return object;
}

/** The colour as a table {r, g, b}, or nil without one. */
gx::Value colourOrNil(bool present, const gx::Color3B& colour);

} // namespace gxb
