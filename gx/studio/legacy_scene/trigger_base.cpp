#include "gx/studio/legacy_scene/trigger_base.h"

namespace studio {

bool BaseTriggerCondition::init()
{
    return true;
}

bool BaseTriggerCondition::detect()
{
    return true;
}

void BaseTriggerCondition::serialize(const rapidjson::Value&) {}

void BaseTriggerCondition::serialize(const BinaryDocument*, const BinaryNode*) {}

void BaseTriggerCondition::removeAll() {}

bool BaseTriggerAction::init()
{
    return true;
}

void BaseTriggerAction::done() {}

void BaseTriggerAction::serialize(const rapidjson::Value&) {}

void BaseTriggerAction::serialize(const BinaryDocument*, const BinaryNode*) {}

void BaseTriggerAction::removeAll() {}

} // namespace studio
