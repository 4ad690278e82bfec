#pragma once
// gx::ScriptHandlerMgr: which Lua functions (handler ids) belong to which engine object, under which handler type.

#include <unordered_map>
#include <utility>
#include <vector>

struct lua_State;

namespace gx {

/**
 * The process-wide registry from an engine object (its gx::Ref address) to its (handler type, handler id) pairs,
 * in registration order. It holds no reference on the objects and survives the replacement of the Lua engine:
 * ids of the old state then find no function. Main thread only.
 */
class ScriptHandlerMgr
{
public:
    /** Kinds under which a function is registered for an object; the numbers are shared with scripts. */
    enum class HandlerType : int
    {
        NODE = 0,
        MENU_CLICKED = 1,
        CALLFUNC = 2,
        TOUCHES = 4,
        KEYPAD = 5,
        ACCELEROMETER = 6,
        // One type per control event bit 0..8.
        CONTROL_EVENT_FIRST = 7,
        CONTROL_EVENT_LAST = 15,
        WEBSOCKET_OPEN = 16,
        WEBSOCKET_MESSAGE = 17,
        WEBSOCKET_CLOSE = 18,
        WEBSOCKET_ERROR = 19,
        GL_NODE_DRAW = 20,
        SCROLLVIEW_SCROLL = 21,
        SCROLLVIEW_ZOOM = 22,
        TABLECELL_TOUCHED = 23,
        TABLECELL_HIGHLIGHT = 24,
        TABLECELL_UNHIGHLIGHT = 25,
        TABLECELL_WILL_RECYCLE = 26,
        TABLECELL_SIZE_FOR_INDEX = 27,
        TABLECELL_AT_INDEX = 28,
        TABLEVIEW_NUMS_OF_CELLS = 29,
        XMLHTTPREQUEST_READY_STATE_CHANGE = 30,
        ASSETSMANAGER_PROGRESS = 31,
        ASSETSMANAGER_SUCCESS = 32,
        ASSETSMANAGER_ERROR = 33,
        ARMATURE_EVENT = 35,
        EVENT_ACC = 36,
        EVENT_CUSTOM = 37,
        EVENT_KEYBOARD_PRESSED = 38,
        EVENT_KEYBOARD_RELEASED = 39,
        EVENT_TOUCH_BEGAN = 40,
        EVENT_TOUCH_MOVED = 41,
        EVENT_TOUCH_ENDED = 42,
        EVENT_TOUCH_CANCELLED = 43,
        EVENT_TOUCHES_BEGAN = 44,
        EVENT_TOUCHES_MOVED = 45,
        EVENT_TOUCHES_ENDED = 46,
        EVENT_TOUCHES_CANCELLED = 47,
        EVENT_MOUSE_DOWN = 48,
        EVENT_MOUSE_UP = 49,
        EVENT_MOUSE_MOVE = 50,
        EVENT_MOUSE_SCROLL = 51,
        EVENT_FOCUS = 57,
        EVENT_SINEW_ANIMATION_START = 64,
        EVENT_SINEW_ANIMATION_INTERRUPT = 65,
        EVENT_SINEW_ANIMATION_END = 66,
        EVENT_SINEW_ANIMATION_DISPOSE = 67,
        EVENT_SINEW_ANIMATION_COMPLETE = 68,
        EVENT_SINEW_ANIMATION_EVENT = 69,
        // Given out by addCustomHandler only, never looked up by type.
        EVENT_CUSTOM_BEGAN = 10000,
        EVENT_CUSTOM_ENDED = 11000,
    };

    /** The singleton, created on first use; it lives for the process. */
    static ScriptHandlerMgr* getInstance();
    virtual ~ScriptHandlerMgr();

    /** Makes the handler the object's only one of that type, releasing the one it replaces. Nothing for a null
     *  object; a type outside 0..9999 is a programming error and registers nothing. */
    void addObjectHandler(void* object, int handler, HandlerType type);
    /** The object's handler id of that type; 0 when there is none. */
    int getObjectHandler(void* object, HandlerType type) const;
    /** Releases and forgets the object's handler of that type, if any. */
    void removeObjectHandler(void* object, HandlerType type);
    /** Releases and forgets every handler of the object (custom ones too), in registration order. */
    void removeObjectAllHandlers(void* object);
    /**
     * Keeps the handler with the object under the next free custom type (from EVENT_CUSTOM_BEGAN), which is
     * returned; the pair exists only so that the function dies with the object. A null object, or one whose
     * custom types would pass EVENT_CUSTOM_ENDED, is a programming error: nothing changes and -1 is returned.
     */
    HandlerType addCustomHandler(void* object, int handler);

private:
    ScriptHandlerMgr() = default;

    using Handlers = std::vector<std::pair<HandlerType, int>>;
    // A hash map: every dispatched event looks its object up here (see bench/scripting/lua_engine_bench.cpp).
    std::unordered_map<const void*, Handlers> m_mapObjectHandlers;
};

namespace detail {
/** Calls the script handler with one argument, the empty string, through the current script engine; nothing for
 *  the handler 0. */
void sendCommonScriptEvent(int handler);
} // namespace detail

} // namespace gx

/** Registers the global Lua class "ScriptHandlerMgr" (getInstance, registerScriptHandler,
 *  unregisterScriptHandler, removeObjectAllHandlers) and the empty user type "ScheduleHandlerDelegate". */
int register_script_handler_mgr(lua_State* L);
