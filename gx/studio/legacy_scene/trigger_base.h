#pragma once
// studio::BaseTriggerCondition and studio::BaseTriggerAction: the game-supplied parts of scene triggers, made by
// class name through the object factory.

#include "gx/base/ref.h"

#include <rapidjson/fwd.h>

namespace studio {

class BinaryDocument;
struct BinaryNode;

/** A test a trigger asks before it runs its actions. The defaults read nothing and detect true. */
class BaseTriggerCondition : public gx::Ref
{
public:
    ~BaseTriggerCondition() override = default;

    /** Runs once, right after serialize; its result is not looked at. */
    virtual bool init();
    virtual bool detect();
    /** The entry object of the condition in a JSON scene file. */
    virtual void serialize(const rapidjson::Value& value);
    /** The data node of the condition in binary studio data. */
    virtual void serialize(const BinaryDocument* loader, const BinaryNode* node);
    /** Lets go of whatever the condition holds; the trigger is being dropped. */
    virtual void removeAll();

protected:
    BaseTriggerCondition() = default;
};

/** What a trigger does once a condition holds. The defaults read nothing and do nothing. */
class BaseTriggerAction : public gx::Ref
{
public:
    ~BaseTriggerAction() override = default;

    /** Runs once, right after serialize; its result is not looked at. */
    virtual bool init();
    virtual void done();
    virtual void serialize(const rapidjson::Value& value);
    virtual void serialize(const BinaryDocument* loader, const BinaryNode* node);
    virtual void removeAll();

protected:
    BaseTriggerAction() = default;
};

} // namespace studio
