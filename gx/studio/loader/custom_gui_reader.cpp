/*
 * Makes widget classes defined by scripts available to the object factory and the GUI reader, and
 * passes their callbacks on to script functions through one process-wide table of calls. create
 * leads to init, which enters the reader under its class name in both registries; from then on the
 * factory asks it for widgets and the GUI reader hands it custom properties. The table is read at
 * each call, so setting it anew also changes what existing readers do.
 */
#include "gx/studio/loader/custom_gui_reader.h"

#include "gx/base/log.h"
#include "gx/base/object_factory.h"
#include "gx/studio/loader/gui_reader.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <new>
#include <vector>

namespace studio {

namespace {

CustomGUIReader::ScriptCalls g_scriptCalls;

void releaseHandler(int handler)
{
    // An id of 0 stands for no function and is not given back.
    if (handler != 0 && g_scriptCalls.release)
        g_scriptCalls.release(handler);
}

// Every reader made: readers live for the rest of the process, also once the factory keeps an earlier reader of
// their name and the GUI reader has been destroyed. Never freed, so the readers stay reachable to the end.
std::vector<CustomGUIReader*>& madeReaders()
{
    static auto* readers = new std::vector<CustomGUIReader*>();
    return *readers;
}

} // namespace

void CustomGUIReader::setScriptCalls(const ScriptCalls& calls)
{
    g_scriptCalls = calls;
}

CustomGUIReader* CustomGUIReader::create(const std::string& className, int createHandler, int propsHandler)
{
    auto* reader = new (std::nothrow) CustomGUIReader();
    if (!reader)
        return nullptr;
    reader->init(className, createHandler, propsHandler);
    madeReaders().push_back(reader);
    return reader;
}

CustomGUIReader::~CustomGUIReader()
{
    releaseHandler(m_createHandler);
    m_createHandler = 0;
    releaseHandler(m_propsHandler);
    m_propsHandler = 0;
}

void CustomGUIReader::init(const std::string& className, int createHandler, int propsHandler)
{
    m_className = className;
    m_createHandler = createHandler;
    m_propsHandler = propsHandler;

    gx::ObjectFactory::TInfo info;
    info.className = className;
    // The functor holds a bare this and takes no reference, so the reader has to outlive its
    // factory record.
    info.createFunctor = [this]() { return createInstance(); };
    gx::ObjectFactory::getInstance()->registerType(info);

    GUIReader::getInstance()->registerCustomReader(
        className, this, static_cast<GUIReader::CustomPropertyCallback>(&CustomGUIReader::applyCustomProperties));
}

gx::Ref* CustomGUIReader::createInstance()
{
    if (!g_scriptCalls.create || m_createHandler == 0)
        return nullptr;
    return g_scriptCalls.create(m_createHandler, m_className);
}

void CustomGUIReader::applyCustomProperties(const std::string& classType, gx::ui::Widget* widget,
                                            const rapidjson::Value& customOptions)
{
    if (m_propsHandler == 0)
        return;
    // The 256 bytes here and the 32 nesting levels below are starting capacities that grow when
    // needed, not limits.
    rapidjson::StringBuffer text(nullptr, 256);
    rapidjson::Writer<rapidjson::StringBuffer> writer(text, nullptr, 32);
    // The writer refuses numbers that JSON has no form for, such as NaN or infinity; the property
    // function is then not called with half a text.
    if (!customOptions.Accept(writer)) {
        gx::log("CustomGUIReader: the custom properties of \"%s\" cannot be written as JSON", classType.c_str());
        return;
    }
    if (g_scriptCalls.applyProperties)
        g_scriptCalls.applyProperties(m_propsHandler, classType, widget,
                                      std::string(text.GetString(), text.GetSize()));
}

} // namespace studio
