#include "gx/scripting/lua-bindings/handwritten/lua_gx_extension_manual.h"

#include "gx/base/boxed_dictionary.h"
#include "gx/base/log.h"
#include "gx/base/script_engine_manager.h"
#include "gx/base/script_engine_protocol.h"
#include "gx/base/script_event.h"
#include "gx/extension/control.h"
#include "gx/extension/scroll_view.h"
#include "gx/extension/table_view_cell.h"
#include "gx/scripting/lua-bindings/generated/lua_hand_entries.h"
#include "gx/scripting/lua-bindings/generated/lua_hand_member_names.h"
#include "gx/scripting/lua-bindings/handwritten/internal/member_checks.h"
#include "gx/scripting/lua-bindings/handwritten/internal/network_arguments.h"
#include "gx/scripting/lua/lua_basic_conversions.h"
#include "gx/scripting/lua/lua_binding_checks.h"
#include "gx/scripting/lua/lua_class_patch.h"
#include "gx/scripting/lua/lua_engine.h"
#include "gx/scripting/lua/lua_function_capture.h"
#include "gx/scripting/lua/lua_stack.h"
#include "gx/scripting/lua/lua_types.h"
#include "gx/scripting/lua/tolua_fix.h"
#include "gx/update/assets_manager_ex.h"
#include "gx/update/event_assets_manager_ex.h"
#include "gx/update/event_listener_assets_manager_ex.h"

#include <lua.hpp>
#include <tolua++.h>

#include <cmath>
#include <new>

namespace gx {

namespace {

using HandlerType = ScriptHandlerMgr::HandlerType;
using Count = LuaArgCountText;
using detail::LuaMemberNames;
using detail::luaMemberSelf;
using update::AssetsManagerEx;
using extension::Control;
using extension::ScrollView;
using extension::TableView;
using extension::TableViewCell;
using update::EventAssetsManagerEx;
using update::EventListenerAssetsManagerEx;

// ---- Section: the updater's listener

// gx.EventListenerAssetsManagerEx:create(manager, f): the updater's events reach a script function.
constexpr const char kListenerClass[] = "gx.EventListenerAssetsManagerEx";

// ---- Section: control events

// Bits 0 to 8 of a mask stand for the nine control events, handler types 7 to 15.
constexpr int kControlEventBits = 9;

HandlerType controlType(int bit)
{
    return static_cast<HandlerType>(static_cast<int>(HandlerType::CONTROL_EVENT_FIRST) + bit);
}

// ---- Section: script handlers of scroll and table views

// Event numbers 0 to 8 stand for handler types 21 to 29; others would name unrelated handler types.
constexpr int kFirstViewType = static_cast<int>(HandlerType::SCROLLVIEW_SCROLL);
constexpr int kLastViewEvent = static_cast<int>(HandlerType::TABLEVIEW_NUMS_OF_CELLS) - kFirstViewType;

/** The handler type of the event number at index, or false (with a log line) outside 0 to 8. */
bool viewEventType(lua_State* L, int index, const char* luaName, HandlerType* type)
{
    int number = 0;
    luaval_to_int32(L, index, &number, luaName);
    if (number < 0 || number > kLastViewEvent) {
        log("%s: event number %d is not one of 0 to %d; nothing changes", luaName, number, kLastViewEvent);
        return false;
    }
    *type = static_cast<HandlerType>(kFirstViewType + number);
    return true;
}

int registerViewHandler(lua_State* L, Ref* view, const LuaMemberNames& names)
{
    tolua_Error error{};
    if (!toluafix_isfunction(L, 2, "LUA_FUNCTION", 0, &error) || !tolua_isnumber(L, 3, 0, &error))
        return luaBindingError(L, LuaErrorText::TypeMismatch, names.typeName, &error);
    HandlerType type{};
    if (viewEventType(L, 3, names.countName, &type))
        luaCaptureObjectHandler(L, 2, names.typeName, view, type);
    return 0;
}

int unregisterViewHandler(lua_State* L, Ref* view, const LuaMemberNames& names)
{
    tolua_Error error{};
    if (!tolua_isnumber(L, 2, 0, &error))
        return luaBindingError(L, LuaErrorText::TypeMismatch, names.typeName, &error);
    HandlerType type{};
    if (viewEventType(L, 2, names.countName, &type))
        ScriptHandlerMgr::getInstance()->removeObjectHandler(view, type);
    return 0;
}

// ---- Section: gx.TableView

constexpr const char kDelegateKey[] = "TableViewDelegate";
constexpr const char kDataSourceKey[] = "TableViewDataSource";

/** The table view's adapters' dictionary, made when it has no user object; null (with a log line) when its user
 *  object is something else, which is never treated as the dictionary. */
__Dictionary* adapterDictionary(TableView* view, const char* luaName)
{
    Ref* held = view->getUserObject();
    if (!held) {
        __Dictionary* made = __Dictionary::create();
        if (made)
            view->setUserObject(made);
        return made;
    }
    auto* dictionary = dynamic_cast<__Dictionary*>(held);
    if (!dictionary)
        log("%s: the table view's user object is not its adapters' dictionary; nothing changes", luaName);
    return dictionary;
}

/** Gives the table view a new adapter through install and keeps it in the view's adapters' dictionary under key. */
template <typename Adapter, typename Install>
int installTableAdapter(lua_State* L, const LuaMemberNames& names, const char* luaName, const char* key,
                        Install install)
{
    auto* self = luaMemberSelf<TableView>(L, names);
    __Dictionary* dictionary = adapterDictionary(self, luaName);
    if (!dictionary)
        return 0;
    auto* adapter = new (std::nothrow) Adapter();
    if (!adapter)
        return 0;
    // The view holds the adapter too (a script may replace the user object), and is told first: the dictionary may
    // release the adapter the view is about to drop.
    install(self, adapter);
    dictionary->setObject(adapter, key);
    adapter->release();
    return 0;
}

// ---- Section: the adapters' calls

// The scroll delegate's handlers take the empty event name as their one argument.
void sendScrollEvent(ScrollView* view, HandlerType type)
{
    if (view)
        detail::sendCommonScriptEvent(ScriptHandlerMgr::getInstance()->getObjectHandler(static_cast<Ref*>(view), type));
}

void sendTableEvent(ScrollView* view, HandlerType type, TableViewCell* cell)
{
    auto* table = dynamic_cast<TableView*>(view);
    if (!table)
        return;
    TableViewEventData value(cell);
    ObjectScriptData data(static_cast<Ref*>(table), &value);
    luaDispatchObjectEvent(type, &data);
}

/** Asks the handler of type on the table for numResults values; reader runs only when they arrived. */
void askTable(TableView* table, HandlerType type, int64_t* index, int numResults, const char* countError,
              const std::function<void(lua_State*)>& reader)
{
    LuaEngine* engine = LuaEngine::getExistingInstance();
    if (!table || !engine || ScriptHandlerMgr::getInstance()->getObjectHandler(static_cast<Ref*>(table), type) == 0)
        return;
    TableViewEventData value(index);
    ObjectScriptData data(static_cast<Ref*>(table), &value);
    engine->handleEventWithResult(type, &data, numResults, [&](lua_State* L, int count) {
        if (count != numResults) {
            ScriptEngineManager::sendAssert(countError);
            return;
        }
        reader(L);
    });
}

// A number a script answered, as a finite float (0 for anything else).
float finiteNumber(lua_State* L, int index)
{
    const double value = tolua_tonumber(L, index, 0);
    return std::isfinite(value) ? static_cast<float>(value) : 0.0f;
}

} // namespace

namespace hand {

int gx_Control_registerControlEventHandler(lua_State* L)
{
    auto* self = luaMemberSelf<Control>(L, names::gx_Control_registerControlEventHandler);
    tolua_Error error{};
    if (!toluafix_isfunction(L, 2, "LUA_FUNCTION", 0, &error) || !tolua_isnumber(L, 3, 0, &error))
        return luaBindingError(L, LuaErrorText::TypeMismatch, names::gx_Control_registerControlEventHandler.cName,
                               &error);
    int events = 0;
    luaval_to_int32(L, 3, &events, names::gx_Control_registerControlEventHandler.countName);
    ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine();
    int handler = 0;
    for (int bit = 0; bit < kControlEventBits; ++bit) {
        if ((events & (1 << bit)) == 0)
            continue;
        // Each event gets its own id for the function: unregistering one event must not release the others'.
        const int id = handler == 0 ? toluafix_ref_function(L, 2, 0)
                                    : (engine ? engine->reallocateScriptHandler(handler) : 0);
        if (id <= 0)
            continue;
        handler = id;
        ScriptHandlerMgr::getInstance()->addObjectHandler(static_cast<Ref*>(self), id, controlType(bit));
    }
    return 0;
}

int gx_Control_unregisterControlEventHandler(lua_State* L)
{
    auto* self = luaMemberSelf<Control>(L, names::gx_Control_unregisterControlEventHandler);
    tolua_Error error{};
    if (!tolua_isnumber(L, 2, 0, &error))
        return luaBindingError(L, LuaErrorText::TypeMismatch, names::gx_Control_unregisterControlEventHandler.cName,
                               &error);
    int events = 0;
    luaval_to_int32(L, 2, &events, names::gx_Control_unregisterControlEventHandler.countName);
    // Only the lowest event named goes, however many bits are set.
    for (int bit = 0; bit < kControlEventBits; ++bit) {
        if ((events & (1 << bit)) != 0) {
            ScriptHandlerMgr::getInstance()->removeObjectHandler(static_cast<Ref*>(self), controlType(bit));
            break;
        }
    }
    return 0;
}

int gx_ScrollView_setDelegate(lua_State* L)
{
    auto* self = luaMemberSelf<ScrollView>(L, names::gx_ScrollView_setDelegate);
    // A table view is its own scroll delegate and keeps its adapters in its user object: replacing either would
    // leave it calling freed adapters.
    if (dynamic_cast<TableView*>(self)) {
        log("gx.ScrollView:setDelegate: a table view takes its delegate from gx.TableView:setDelegate; nothing "
            "changes");
        return 0;
    }
    auto* delegate = new (std::nothrow) LuaScrollViewDelegate();
    if (!delegate)
        return 0;
    // The view holds it as well: a script may replace the user object.
    self->setDelegate(delegate, delegate);
    self->setUserObject(delegate);
    delegate->release();
    return 0;
}

int gx_ScrollView_registerScriptHandler(lua_State* L)
{
    return registerViewHandler(L, luaMemberSelf<ScrollView>(L, names::gx_ScrollView_registerScriptHandler),
                               names::gx_ScrollView_registerScriptHandler);
}

int gx_ScrollView_unregisterScriptHandler(lua_State* L)
{
    return unregisterViewHandler(L, luaMemberSelf<ScrollView>(L, names::gx_ScrollView_unregisterScriptHandler),
                                 names::gx_ScrollView_unregisterScriptHandler);
}

int gx_TableView_setDelegate(lua_State* L)
{
    return installTableAdapter<LUA_TableViewDelegate>(
        L, names::gx_TableView_setDelegate, "gx.TableView:setDelegate", kDelegateKey,
        [](TableView* view, LUA_TableViewDelegate* delegate) { view->setDelegate(delegate, delegate); });
}

int gx_TableView_setDataSource(lua_State* L)
{
    return installTableAdapter<LUA_TableViewDataSource>(
        L, names::gx_TableView_setDataSource, "gx.TableView:setDataSource", kDataSourceKey,
        [](TableView* view, LUA_TableViewDataSource* source) { view->setDataSource(source, source); });
}

int gx_TableView_create(lua_State* L)
{
    luaBindingClassTable(L, "gx.TableView", "create");
    const int argc = luaArgumentCount(L);
    if (argc != 1 && argc != 2)
        return luaArgCountError(L, Count::FunctionOfClassNoHas, "create", argc, 1, "TableView");
    Node* container = nullptr;
    if (argc == 2) {
        tolua_Error error{};
        if (!gx::luaCheckUsertype(L, 3, "gx.Node", &error))
            return luaBindingError(L, LuaErrorText::TypeMismatch, "create", &error);
        luaval_to_object<Node>(L, 3, "gx.Node", &container, "gx.TableView:create");
    }
    Size size;
    // A size that does not convert stays 0 by 0.
    if (!luaval_to_size(L, 2, &size, "gx.TableView:create"))
        size = Size::ZERO;
    auto* source = new (std::nothrow) LUA_TableViewDataSource();
    if (!source)
        return 0;
    TableView* view = argc == 1 ? TableView::create(source, size) : TableView::create(source, size, container);
    __Dictionary* dictionary = view ? __Dictionary::create() : nullptr;
    if (!dictionary) {
        if (view)
            view->setDataSource(nullptr);
        source->release();
        return 0;
    }
    dictionary->setObject(source, kDataSourceKey);
    view->setUserObject(dictionary);
    view->setDataSource(source, source);
    source->release();
    view->reloadData();
    toluafix_push_object(L, view, "gx.TableView");
    return 1;
}

int gx_TableView_registerScriptHandler(lua_State* L)
{
    return registerViewHandler(L, luaMemberSelf<TableView>(L, names::gx_TableView_registerScriptHandler),
                               names::gx_TableView_registerScriptHandler);
}

int gx_TableView_unregisterScriptHandler(lua_State* L)
{
    return unregisterViewHandler(L, luaMemberSelf<TableView>(L, names::gx_TableView_unregisterScriptHandler),
                                 names::gx_TableView_unregisterScriptHandler);
}

int gx_EventListenerAssetsManagerEx_create(lua_State* L)
{
    luaBindingClassTable(L, kListenerClass, names::gx_EventListenerAssetsManagerEx_create.cName);
    const int argc = luaArgumentCount(L);
    if (argc != 2)
        return luaArgCountError(L, names::gx_EventListenerAssetsManagerEx_create, argc);
    tolua_Error error{};
    if (!gx::luaCheckUsertype(L, 2, "gx.AssetsManagerEx", &error) ||
        !toluafix_isfunction(L, 3, "LUA_FUNCTION", 0, &error))
        return luaBindingTypeError(L, names::gx_EventListenerAssetsManagerEx_create, &error);
    AssetsManagerEx* manager = nullptr;
    luaval_to_object<AssetsManagerEx>(L, 2, "gx.AssetsManagerEx", &manager,
                                      names::gx_EventListenerAssetsManagerEx_create.cName);

    auto* listener = new EventListenerAssetsManagerEx();
    // The listener owns the function: it is released when the listener dies, not kept for the state's life.
    const int handler =
        luaCaptureCustomHandler(L, 3, names::gx_EventListenerAssetsManagerEx_create.cName, static_cast<Ref*>(listener));
    const bool made = handler != 0 && listener->init(manager, [handler](EventAssetsManagerEx* event) {
        // The stack is fetched when the event arrives: the state may have been replaced since.
        luaCallHandler(handler, [event](LuaStack& stack) {
            stack.pushObject(event, "gx.EventAssetsManagerEx");
            return 1;
        });
    });
    if (!made) {
        ScriptHandlerMgr::getInstance()->removeObjectAllHandlers(static_cast<Ref*>(listener));
        listener->release();
        lua_pushnil(L);
        return 1;
    }
    listener->autorelease();
    object_to_luaval<EventListenerAssetsManagerEx>(L, kListenerClass, listener);
    return 1;
}

} // namespace hand

void LuaScrollViewDelegate::scrollViewDidScroll(ScrollView* view)
{
    sendScrollEvent(view, HandlerType::SCROLLVIEW_SCROLL);
}

void LuaScrollViewDelegate::scrollViewDidZoom(ScrollView* view)
{
    sendScrollEvent(view, HandlerType::SCROLLVIEW_ZOOM);
}

void LUA_TableViewDelegate::scrollViewDidScroll(ScrollView* view)
{
    sendTableEvent(view, HandlerType::SCROLLVIEW_SCROLL, nullptr);
}

void LUA_TableViewDelegate::scrollViewDidZoom(ScrollView* view)
{
    sendTableEvent(view, HandlerType::SCROLLVIEW_ZOOM, nullptr);
}

void LUA_TableViewDelegate::cellTouched(TableView* table, TableViewCell* cell)
{
    if (cell)
        sendTableEvent(table, HandlerType::TABLECELL_TOUCHED, cell);
}

void LUA_TableViewDelegate::cellHighlighted(TableView* table, TableViewCell* cell)
{
    if (cell)
        sendTableEvent(table, HandlerType::TABLECELL_HIGHLIGHT, cell);
}

void LUA_TableViewDelegate::cellUnhighlighted(TableView* table, TableViewCell* cell)
{
    if (cell)
        sendTableEvent(table, HandlerType::TABLECELL_UNHIGHLIGHT, cell);
}

void LUA_TableViewDelegate::cellWillRecycle(TableView* table, TableViewCell* cell)
{
    if (cell)
        sendTableEvent(table, HandlerType::TABLECELL_WILL_RECYCLE, cell);
}

Size LUA_TableViewDataSource::tableCellSizeForIndex(TableView* table, int64_t idx)
{
    Size size = Size::ZERO;
    askTable(table, HandlerType::TABLECELL_SIZE_FOR_INDEX, &idx, 2, "tableCellSizeForIndex return count error",
             [&size](lua_State* L) {
                 // Width first, then height: a handler answering one number gives a height of 0.
                 size.width = finiteNumber(L, -2);
                 size.height = finiteNumber(L, -1);
             });
    return size;
}

TableViewCell* LUA_TableViewDataSource::tableCellAtIndex(TableView* table, int64_t idx)
{
    TableViewCell* cell = nullptr;
    askTable(table, HandlerType::TABLECELL_AT_INDEX, &idx, 1, "tableCellAtIndex return count error",
             [&cell](lua_State* L) {
                 if (lua_isnil(L, -1))
                     return;
                 // Any other object would be used as a cell: only a real one is taken.
                 if (!luaIsUsertype(L, -1, "gx.TableViewCell")) {
                     log("gx.TableView: the cell handler answered a %s, not a gx.TableViewCell; no cell is placed",
                         luaL_typename(L, -1));
                     return;
                 }
                 cell = static_cast<TableViewCell*>(static_cast<Ref*>(tolua_tousertype(L, -1, nullptr)));
             });
    return cell;
}

int64_t LUA_TableViewDataSource::numberOfCellsInTableView(TableView* table)
{
    int64_t count = 0;
    askTable(table, HandlerType::TABLEVIEW_NUMS_OF_CELLS, nullptr, 1, "numberOfCellsInTableView return count error",
             [&count](lua_State* L) {
                 const double value = tolua_tonumber(L, -1, 0);
                 if (!(value >= 0.0))
                     return;
                 if (value > static_cast<double>(kMaxCells)) {
                     log("gx.TableView: the count handler answered %.0f cells, more than %lld; the table shows none",
                         value, static_cast<long long>(kMaxCells));
                     return;
                 }
                 count = static_cast<int64_t>(value);
             });
    return count;
}

} // namespace gx

int register_extension_manual(lua_State* L)
{
    if (!L)
        return 0;
    using namespace gx;
    luaPatchClasses(L, hand::extensionClassExtensions());
    return 1;
}
