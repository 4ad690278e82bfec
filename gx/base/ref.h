#pragma once
// gx::Ref: the reference-counted base of every engine object.

#include <cstdint>

namespace gx {

/** Base of every engine object: a count starting at 1, a process-unique id and the id of its script twin. */
class Ref
{
public:
    virtual ~Ref();

    /** Adds one reference. */
    void retain();
    /** Drops one reference; the last one destroys the object, when the outermost turn ends if one is open on this
     *  thread (gx/base/turn.h), at once otherwise. */
    void release();
    /** Queues one release for the current autorelease pool's next clear; returns this object. */
    Ref* autorelease();
    /** The current reference count; 0 for an object that waits for the turn's end to be destroyed. */
    unsigned int getReferenceCount() const { return m_referenceCount; }

    /** Process-unique id; the first object of a run gets 1. */
    unsigned int getObjectId() const { return m_objectId; }
    /** Id under which the script host knows this object; 0 while it has no script side. */
    int getLuaId() const { return m_luaId; }
    /** Set by the script host when it first hands the object to scripts. */
    void setLuaId(int id) { m_luaId = id; }
    /** References scripts took (their retains, and objects handed to them as theirs) and have not given back: the
     *  only ones a script may release. */
    unsigned int getScriptReferenceCount() const { return m_scriptReferenceCount; }
    /** Set by the script bindings as scripts take and give back references. */
    void setScriptReferenceCount(unsigned int count) { m_scriptReferenceCount = count; }

protected:
    Ref();

private:
    friend class Turn;
    // Called when the outermost turn ends: destroys the object unless something took a reference meanwhile.
    static void destroyIfUnused(Ref* object);

    unsigned int m_referenceCount = 1;
    unsigned int m_objectId;
    int m_luaId = 0;
    unsigned int m_scriptReferenceCount = 0;
    // Listed for the turn's end: listed once however often its count falls to 0 and rises again meanwhile.
    bool m_waitingForTurnEnd = false;

    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
};

} // namespace gx
