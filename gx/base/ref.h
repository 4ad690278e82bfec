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
    /** The current reference count. 0 means the last reference went during a turn: the object stays usable, and
     *  may be taken again, until the outermost turn ends (gx/base/turn.h); or that it is being destroyed. */
    unsigned int getReferenceCount() const { return m_referenceCount; }
    /** Whether the object's destruction has begun: it is never listed, revived or destroyed again, and scripts no
     *  longer reach it. */
    bool isBeingDestroyed() const { return m_beingDestroyed; }

    /** Process-unique id; the first object of a run gets 1. */
    unsigned int getObjectId() const { return m_objectId; }
    /** Id under which the script host knows this object; 0 while it has no script side. */
    int getLuaId() const { return m_luaId; }
    /** Set by the script host when it first hands the object to scripts. */
    void setLuaId(int id) { m_luaId = id; }
    /** References scripts took (their retains, and objects handed to them as theirs) and have not given back: the
     *  only ones a script may release. */
    unsigned int getScriptReferenceCount() const { return m_scriptReferenceCount; }
    /** Set by the script bindings as scripts take and give back references; at most kMaxScriptReferences. */
    void setScriptReferenceCount(unsigned int count)
    {
        m_scriptReferenceCount = count < kMaxScriptReferences ? count : kMaxScriptReferences;
    }
    /** The most references scripts may hold of one object. */
    static constexpr unsigned int kMaxScriptReferences = (1u << 30) - 1;

protected:
    Ref();

private:
    friend class Turn;
    // Called when the outermost turn ends: destroys the object unless something took a reference meanwhile; whether
    // it did.
    static bool destroyIfUnused(Ref* object);
    // Marks the object as going, cuts scripts off it and deletes it.
    static void destroy(Ref* object);

    unsigned int m_referenceCount = 1;
    unsigned int m_objectId;
    int m_luaId = 0;
    // The two flags share the script count's word, so every object stays three words and a pointer.
    unsigned int m_scriptReferenceCount : 30;
    // Listed for the turn's end: listed once however often its count falls to 0 and rises again meanwhile.
    unsigned int m_waitingForTurnEnd : 1;
    unsigned int m_beingDestroyed : 1;

    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
};

} // namespace gx
