#pragma once
// Script handler entries: script functions kept alive by handler id, and the script timer the scheduler steps.

#include "gx/base/ref.h"
#include "gx/base/scheduler.h"

namespace gx {

/** A script function held by handler id; releases it on the script side when the entry dies. */
class ScriptHandlerEntry : public Ref
{
public:
    /** Tells the script engine to release the handler, when there is one. */
    ~ScriptHandlerEntry() override;

    /** The script handler id; 0 means none. */
    int getHandler() const { return m_handler; }
    /** The process-unique entry id; the first entry ever made gets 1. */
    int getEntryId() const { return m_entryId; }

protected:
    /** Stores the handler and takes the next entry id. */
    explicit ScriptHandlerEntry(int handler);

    int m_handler;
    int m_entryId;
};

/** Timer that sends a schedule tick for a script handler; it fires at most once per update. */
class TimerScriptHandler : public Timer
{
public:
    /** Arms the timer for the handler with the interval; no delay, no repeats. */
    bool initWithScriptHandler(int handler, float seconds);
    /** The script handler id. */
    int getScriptHandler() const { return m_scriptHandler; }

    /** Sends a schedule tick with the delta to the script engine, unless the handler is 0. */
    void trigger(float dt) override;
    /** Nothing: a script timer ends only when the scheduler drops its entry. */
    void cancel() override;

private:
    int m_scriptHandler = 0;
};

/** A script timer held by the scheduler's script entries. */
class SchedulerScriptHandlerEntry : public ScriptHandlerEntry
{
public:
    /** A new autoreleased entry for the handler with its timer armed. */
    static SchedulerScriptHandlerEntry* create(int handler, float interval, bool paused);
    /** Releases the timer. */
    ~SchedulerScriptHandlerEntry() override;

    /** Creates the timer and stores the paused flag. */
    bool init(float interval, bool paused);

    /** The entry's timer. */
    TimerScriptHandler* getTimer() const { return m_timer; }
    /** Whether the scheduler skips this entry. */
    bool isPaused() const { return m_paused; }
    /** Whether the scheduler removes this entry at its next update. */
    bool isMarkedForDeletion() const { return m_markedForDeletion; }
    /** Asks the scheduler to remove this entry at its next update. */
    void markForDeletion() { m_markedForDeletion = true; }

protected:
    explicit SchedulerScriptHandlerEntry(int handler) : ScriptHandlerEntry(handler) {}

private:
    TimerScriptHandler* m_timer = nullptr;
    bool m_paused = false;
    bool m_markedForDeletion = false;
};

} // namespace gx
