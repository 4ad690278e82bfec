#pragma once
// studio::ActionManagerEx: the older studio UI actions of every UI file read, played and stopped by name.

#include "gx/base/ref.h"
#include "gx/base/vector.h"

#include <rapidjson/fwd.h>

#include <string>
#include <unordered_map>

namespace gx {
class CallFunc;
} // namespace gx

namespace studio {

class ActionObject;
class BinaryDocument;
struct BinaryNode;

/** Lists are kept under the file name after its last "/", so "ui/a.json" and "a.json" share one. */
class ActionManagerEx : public gx::Ref
{
public:
    /** The registry, made on first use. */
    static ActionManagerEx* getInstance();
    /** Releases every list and the registry; the next getInstance makes a new one. */
    static void destroyInstance();

    /** Reads the file's "actionlist" from its JSON "animation" object, replacing a list read before. */
    void initWithDictionary(const char* jsonName, const rapidjson::Value& dic, gx::Ref* root, int version = 1600);
    /** The same from the binary "animation" node; without an "actionlist" child the file gets an empty list. */
    void initWithBinary(const char* file, gx::Ref* root, BinaryDocument* loader, const BinaryNode* node);

    /** The file's first action with that name, or null. */
    ActionObject* getActionByName(const char* jsonName, const char* actionName);
    /** Plays the action when found. */
    ActionObject* playActionByName(const char* jsonName, const char* actionName);
    /** Plays the action with that end callback when found. */
    ActionObject* playActionByName(const char* jsonName, const char* actionName, gx::CallFunc* func);
    /** Stops the action when found. */
    ActionObject* stopActionByName(const char* jsonName, const char* actionName);
    /** Stops every action of every file and forgets them all. */
    void releaseActions();

    /** The version last given to initWithDictionary; 0 before. */
    int getStudioVersionNumber() const { return m_studioVersionNumber; }

private:
    ActionManagerEx() = default;
    ~ActionManagerEx() override;

    std::unordered_map<std::string, gx::Vector<ActionObject*>> m_actionDic;
    int m_studioVersionNumber = 0;
};

} // namespace studio
