// gx.utils: table functions over gx::utils, called with a colon on the table (gx.utils:gettime()).
#include "gx/scripting/lua-bindings/handwritten/lua_gx_utils.h"

#include "gx/base/log.h"
#include "gx/base/scheduler.h"
#include "gx/director/director.h"
#include "gx/director/scene_utils.h"
#include "gx/files/path_check.h"
#include "gx/renderer/image.h"
#include "gx/scene/node.h"
#include "gx/scene/sprite.h"
#include "gx/scripting/lua-bindings/generated/lua_hand_entries.h"
#include "gx/scripting/lua-bindings/runtime/binding_runtime.h"
#include "gx/scripting/lua/lua_basic_conversions.h"
#include "gx/scripting/lua/lua_binding_checks.h"
#include "gx/scripting/lua/lua_function_capture.h"
#include "gx/scripting/lua/lua_stack.h"
#include "gx/scripting/lua/tolua_fix.h"

#include <lua.hpp>
#include <tolua++.h>

#include <memory>
#include <string>
#include <vector>

namespace gx {

namespace {

constexpr const char kCaptureScreen[] = "tolua_gx_utils_captureScreen";
constexpr const char kFindChildren[] = "tolua_gx_utils_findChildren";
constexpr const char kFindChild[] = "tolua_gx_utils_findChild";
constexpr const char kGetCascadeBoundingBox[] = "tolua_gx_utils_getCascadeBoundingBox";
constexpr const char kGetFileMD5Hash[] = "tolua_gx_utils_getFileMD5Hash";
constexpr const char kCaptureNode[] = "tolua_gx_utils_captureNode";
constexpr const char kCaptureNodeSprite[] = "tolua_gx_utils_captureNodeSprite";
constexpr const char kGettime[] = "tolua_gx_utils_gettime";
constexpr const char kGetTimeInMilliseconds[] = "tolua_gx_utils_getTimeInMilliseconds";

constexpr const char kNodeClass[] = "gx.Node";

int typeError(lua_State* L, const char* cName, const tolua_Error& error)
{
    return luaBindingError(L, LuaErrorText::TypeMismatch, cName, &error);
}

// tolua++'s string check: numbers and nil pass too (nil reads as "").
void checkString(lua_State* L, int index, const char* cName)
{
    tolua_Error error{};
    if (!tolua_isstring(L, index, 0, &error))
        typeError(L, cName, error);
}

// An optional number: absent passes, anything present must be a number.
void checkOptionalNumber(lua_State* L, int index, const char* cName)
{
    tolua_Error error{};
    if (!tolua_isnumber(L, index, 1, &error))
        typeError(L, cName, error);
}

// A gx.Node (or subclass) or nil; null for nil and for a node that is gone.
Node* checkNode(lua_State* L, int index, const char* cName)
{
    Node* node = nullptr;
    if (!luaval_to_object<Node>(L, index, kNodeClass, &node)) {
        tolua_Error error{};
        luaFillError(&error, index, kNodeClass);
        typeError(L, cName, error);
    }
    return node;
}

std::string stringAt(lua_State* L, int index)
{
    std::string text;
    luaval_to_std_string(L, index, &text);
    return text;
}

float numberOr(lua_State* L, int index, float fallback)
{
    return lua_gettop(L) >= index ? static_cast<float>(lua_tonumber(L, index)) : fallback;
}

} // namespace

namespace hand {

int gx_utils_captureScreen(lua_State* L)
{
    luaBindingTable(L, kCaptureScreen);
    tolua_Error error{};
    if (!toluafix_isfunction(L, 2, "LUA_FUNCTION", 0, &error))
        return typeError(L, kCaptureScreen, error);
    checkString(L, 3, kCaptureScreen);
    const std::string name = stringAt(L, 3);

    // The completion owns the id: released once its last copy is gone, after the call or when the engine drops
    // the request unanswered. The stack is fetched when it runs, never kept.
    auto handler = std::make_shared<ScopedLuaHandler>(luaCaptureFunction(L, 2, kCaptureScreen));
    auto completion = [handler](bool succeeded, const std::string& path) {
        luaCallHandler(handler->get(), [succeeded, &path](LuaStack& stack) {
            stack.pushBoolean(succeeded);
            stack.pushString(path.c_str(), static_cast<int>(path.size()));
            return 2;
        });
    };

    // A full path inside the writable folder, or a name under it.
    const std::string fullPath = writableFullPathOrName(name);
    if (fullPath.empty()) {
        gx::log("gx.utils:captureScreen: \"%s\" does not name a file under the writable folder", name.c_str());
        // Answered like a capture the engine refuses: once, from the main-thread queue.
        if (Scheduler* scheduler = Director::getInstance()->getScheduler())
            scheduler->performFunctionInGxThread([completion, name] { completion(false, name); });
        return 0;
    }
    utils::captureScreen(completion, fullPath);
    return 0;
}

int gx_utils_findChildren(lua_State* L)
{
    luaBindingTable(L, kFindChildren);
    Node* node = checkNode(L, 2, kFindChildren);
    checkString(L, 3, kFindChildren);
    const std::vector<Node*> found = node ? utils::findChildren(*node, stringAt(L, 3)) : std::vector<Node*>();
    lua_newtable(L); // stack: ..., list
    int next = 1;
    for (Node* child : found) {
        if (!child)
            continue;
        object_to_luaval<Node>(L, kNodeClass, child); // stack: ..., list, child
        lua_rawseti(L, -2, next++);                   // stack: ..., list
    }
    return 1;
}

int gx_utils_findChild(lua_State* L)
{
    luaBindingTable(L, kFindChild);
    Node* node = checkNode(L, 2, kFindChild);
    checkString(L, 3, kFindChild);
    Node* found = nullptr;
    if (lua_type(L, 3) == LUA_TNUMBER) {
        int tag = 0;
        luaval_to_int32(L, 3, &tag);
        found = utils::findChild(node, tag);
    } else {
        found = utils::findChild(node, stringAt(L, 3));
    }
    object_to_luaval<Node>(L, kNodeClass, found);
    return 1;
}

int gx_utils_getCascadeBoundingBox(lua_State* L)
{
    luaBindingTable(L, kGetCascadeBoundingBox);
    Node* node = checkNode(L, 2, kGetCascadeBoundingBox);
    rect_to_luaval(L, utils::getCascadeBoundingBox(node));
    return 1;
}

int gx_utils_getFileMD5Hash(lua_State* L)
{
    luaBindingTable(L, kGetFileMD5Hash);
    checkString(L, 2, kGetFileMD5Hash);
    const std::string hash = utils::getFileMD5Hash(stringAt(L, 2));
    lua_pushlstring(L, hash.data(), hash.size());
    return 1;
}

int gx_utils_captureNode(lua_State* L)
{
    luaBindingTable(L, kCaptureNode);
    Node* node = checkNode(L, 2, kCaptureNode);
    checkOptionalNumber(L, 3, kCaptureNode);
    // The image carries the one reference the script holds; the script releases it.
    object_to_luaval<Image>(L, "gx.Image", gxb::scriptOwned(utils::captureNode(node, numberOr(L, 3, 1.0f))));
    return 1;
}

int gx_utils_captureNodeSprite(lua_State* L)
{
    luaBindingTable(L, kCaptureNodeSprite);
    Node* node = checkNode(L, 2, kCaptureNodeSprite);
    for (int index = 3; index <= 6; ++index)
        checkOptionalNumber(L, index, kCaptureNodeSprite);
    int pixelFormat = 2;
    if (lua_gettop(L) >= 3)
        luaval_to_int32(L, 3, &pixelFormat);
    Sprite* sprite = utils::captureNodeSprite(node, pixelFormat, numberOr(L, 4, 1.0f), numberOr(L, 5, 0.0f),
                                              numberOr(L, 6, 0.0f));
    object_to_luaval<Sprite>(L, "gx.Sprite", sprite);
    return 1;
}

int gx_utils_gettime(lua_State* L)
{
    luaBindingTable(L, kGettime);
    lua_pushnumber(L, utils::gettime());
    return 1;
}

int gx_utils_getTimeInMilliseconds(lua_State* L)
{
    luaBindingTable(L, kGetTimeInMilliseconds);
    lua_pushnumber(L, static_cast<lua_Number>(utils::getTimeInMilliseconds()));
    return 1;
}

} // namespace hand

} // namespace gx

int register_utils_module(lua_State* L)
{
    if (!L)
        return 0;
    tolua_open(L);
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr); // stack: globals
    tolua_module(L, "gx", 0);
    tolua_beginmodule(L, "gx"); // stack: globals, gx
    tolua_module(L, "utils", 0);
    tolua_beginmodule(L, "utils"); // stack: globals, gx, utils
    for (const gx::LuaPatchFunction& function : gx::hand::utilsFunctions())
        tolua_function(L, function.name, function.function);
    tolua_endmodule(L);
    tolua_endmodule(L);
    tolua_endmodule(L);
    return 0;
}
