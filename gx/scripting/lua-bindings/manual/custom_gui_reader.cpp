/*
 * Lets scripts supply the reader for a custom widget class, with one function that makes the
 * widget and one that applies its properties. Creating a reader registers it twice under the class
 * name: with the object factory, which leads to createInstance, and with the GUI reader, which
 * leads to applyCustomProperties. Both registrations refer to the reader by raw pointer, so it
 * must outlive them, and the list of made readers keeps it reachable.
 */
#include "gx/scripting/lua-bindings/manual/custom_gui_reader.h"

#include "gx/studio/loader/gui_reader.h"
#include "gx/base/log.h"
#include "gx/base/object_factory.h"
#include "gx/scripting/lua/lua_basic_conversions.h"
#include "gx/scripting/lua/lua_function_capture.h"
#include "gx/scripting/lua/lua_stack.h"
#include "gx/scripting/lua/lua_types.h"
#include "gx/ui/widget.h"

#include <lua.hpp>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <new>
#include <vector>

namespace studio {

namespace {

constexpr const char kWidgetClass[] = "gxui.Widget";

// Every reader made: readers live for the rest of the process, also once the factory keeps an earlier reader of
// their name and the GUI reader has been destroyed. Never freed, so the readers stay reachable to the end.
std::vector<CustomGUIReader*>& madeReaders()
{
    static auto* readers = new std::vector<CustomGUIReader*>();
    return *readers;
}

} // namespace

// Null means that the allocation failed, in which case nothing has been registered under the name.
CustomGUIReader* CustomGUIReader::create(const std::string& className, int createHandler, int propsHandler)
{
    auto* reader = new (std::nothrow) CustomGUIReader();
    if (!reader)
        return nullptr;
    reader->init(className, createHandler, propsHandler);
    madeReaders().push_back(reader);
    return reader;
}

// The reader owns both handler numbers from init on, so whoever passed them in must not release
// them as well.
CustomGUIReader::~CustomGUIReader()
{
    gx::luaReleaseHandler(m_createHandler);
    m_createHandler = 0;
    gx::luaReleaseHandler(m_propsHandler);
    m_propsHandler = 0;
}

void CustomGUIReader::init(const std::string& className, int createHandler, int propsHandler)
{
    m_className = className;
    m_createHandler = createHandler;
    m_propsHandler = propsHandler;

    gx::ObjectFactory::TInfo info;
    info.className = className;
    info.createFunctor = [this]() { return createInstance(); };
    gx::ObjectFactory::getInstance()->registerType(info);

    // The member function is cast to the GUI reader's callback type, so it is meaningful only
    // together with the object passed beside it.
    GUIReader::getInstance()->registerCustomReader(
        className, this, static_cast<GUIReader::CustomPropertyCallback>(&CustomGUIReader::applyCustomProperties));
}

gx::Ref* CustomGUIReader::createInstance()
{
    gx::LuaStack* stack = gx::luaCurrentStack();
    if (!stack || m_createHandler == 0)
        return nullptr;
    gx::Ref* made = nullptr;
    // Stays "nothing" if the callback never runs, so the log below still has a text to print.
    // lua_typename gives a string that does not depend on the stack slot, so it can be used after
    // the call.
    const char* returned = "nothing";
    stack->executeFunctionWithCallback(m_createHandler, 0, 1, [&](lua_State* L, int) {
        returned = lua_typename(L, lua_type(L, -1));
        if (!lua_isuserdata(L, -1))
            return;
        // Only a widget's userdata is read as an object: other userdata need not hold a gx::Ref at all.
        gx::ui::Widget* widget = nullptr;
        if (gx::luaIsUsertype(L, -1, kWidgetClass) && gx::luaval_to_object(L, -1, kWidgetClass, &widget) && widget)
            made = widget;
        else
            returned = "a userdata that is no live widget";
    });
    if (!made)
        gx::log("CustomGUIReader: the create function of \"%s\" gave %s, not a widget", m_className.c_str(),
                returned);
    // The widget is passed on without an extra retain; a caller that wants to keep it must take
    // its own reference.
    return made;
}

void CustomGUIReader::applyCustomProperties(const std::string& classType, gx::ui::Widget* widget,
                                            const rapidjson::Value& customOptions)
{
    if (m_propsHandler == 0)
        return;
    // 256 bytes and 32 nesting levels are starting capacities that RapidJSON enlarges when needed,
    // not limits on the properties.
    rapidjson::StringBuffer text(nullptr, 256);
    rapidjson::Writer<rapidjson::StringBuffer> writer(text, nullptr, 32);
    if (!customOptions.Accept(writer)) {
        gx::log("CustomGUIReader: the custom properties of \"%s\" cannot be written as JSON", classType.c_str());
        return;
    }
    // The script receives class name, widget and JSON text in this order, and the returned 3 must
    // match the number of values pushed.
    gx::luaCallHandler(m_propsHandler, [&](gx::LuaStack& stack) {
        stack.pushString(classType.c_str(), static_cast<int>(classType.size()));
        stack.pushObject(widget, "gx.Ref");
        stack.pushString(text.GetString(), static_cast<int>(text.GetSize()));
        return 3;
    });
}

} // namespace studio
