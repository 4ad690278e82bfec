#pragma once
// studio::CustomGUIReader: a widget class defined by a script. Older studio UI files that name the class get their
// widget from the script's create function, and the widget's "customProperty" JSON goes to its property function;
// the scripting layer runs both through the calls it sets.

#include "gx/base/ref.h"

#include <rapidjson/fwd.h>

#include <string>

namespace gx::ui {
class Widget;
}

namespace studio {

/** One script-defined widget class: its name and the handler ids of its two Lua functions (0 = none). */
class CustomGUIReader : public gx::Ref
{
public:
    /** How the scripting layer runs a reader's functions, given by their handler ids. */
    struct ScriptCalls
    {
        /** Runs the create function of the class: the widget it returns, or null (logged). */
        gx::Ref* (*create)(int handler, const std::string& className) = nullptr;
        /** Calls the property function with (class name, widget, the options as compact JSON text). */
        void (*applyProperties)(int handler, const std::string& classType, gx::ui::Widget* widget,
                                const std::string& json) = nullptr;
        /** Gives a handler id back. */
        void (*release)(int handler) = nullptr;
    };
    /** Set by the scripting layer when it registers the reader's script entry; unset calls do nothing. */
    static void setScriptCalls(const ScriptCalls& calls);

    /**
     * A reader with its reference count at 1, entered in the object factory (an earlier record of the name stays)
     * and in the GUI reader's registries (replacing an earlier entry); null when out of memory. It owns both ids.
     */
    static CustomGUIReader* create(const std::string& className, int createHandler, int propsHandler);

    ~CustomGUIReader() override;

    /** Stores the name and ids and enters the reader as create does. */
    void init(const std::string& className, int createHandler, int propsHandler);

    /** Runs the create function: the widget it returns, or null (logged) when it returns anything else. */
    gx::Ref* createInstance();

    /** Calls the property function with (class name, widget, the options as compact JSON text). */
    void applyCustomProperties(const std::string& classType, gx::ui::Widget* widget,
                               const rapidjson::Value& customOptions);

    const std::string& getClassName() const { return m_className; }

private:
    CustomGUIReader() = default;

    std::string m_className;
    int m_createHandler = 0;
    int m_propsHandler = 0;
};

} // namespace studio
