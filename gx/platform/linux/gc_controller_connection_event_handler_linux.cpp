/*
 * Keeps one process-wide pair of connection callbacks behind a singleton made on first use.
 * Subscribing stores both callbacks under a mutex; each notification method copies its callback
 * under the same mutex and runs the copy after unlocking. The static unique_ptr owns the handler,
 * so a pointer from getInstance dangles once destroyInstance has run.
 */
#include "gx/platform/linux/gc_controller_connection_event_handler_linux.h"

#include <memory>

namespace gx {

namespace {

std::unique_ptr<GCControllerConnectionEventHandler>& sharedHandler()
{
    static std::unique_ptr<GCControllerConnectionEventHandler> s_handler;
    return s_handler;
}

} // namespace

GCControllerConnectionEventHandler* GCControllerConnectionEventHandler::getInstance()
{
    std::unique_ptr<GCControllerConnectionEventHandler>& handler = sharedHandler();
    if (!handler)
        handler.reset(new GCControllerConnectionEventHandler());
    return handler.get();
}

void GCControllerConnectionEventHandler::destroyInstance()
{
    sharedHandler().reset();
}

GCControllerConnectionEventHandler::GCControllerConnectionEventHandler() = default;

GCControllerConnectionEventHandler::~GCControllerConnectionEventHandler() = default;

void GCControllerConnectionEventHandler::observerConnection(const ControllerBlock& connection,
                                                            const ControllerBlock& disconnection)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_connectionBlock = connection;
    m_disconnectionBlock = disconnection;
    // Set even when both callbacks are empty; nothing here sets it back, so only a new handler
    // starts out as not observing.
    m_isObserving = true;
}

void GCControllerConnectionEventHandler::onControllerConnected(Controller* controller)
{
    // Running a copy keeps the mutex free during the call: std::mutex is not recursive, so a
    // callback that called observerConnection or isObserving under the lock would deadlock.
    ControllerBlock block;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        block = m_connectionBlock;
    }
    // Calling an empty std::function throws std::bad_function_call, so a callback left empty is
    // skipped.
    if (block)
        block(controller);
}

void GCControllerConnectionEventHandler::onControllerDisconnected(Controller* controller)
{
    ControllerBlock block;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        block = m_disconnectionBlock;
    }
    if (block)
        block(controller);
}

bool GCControllerConnectionEventHandler::isObserving() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_isObserving;
}

} // namespace gx
