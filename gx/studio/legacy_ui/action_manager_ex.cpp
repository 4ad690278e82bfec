#include "gx/studio/legacy_ui/action_manager_ex.h"

#include "gx/studio/legacy_ui/action_object.h"
#include "gx/studio/format/dictionary_helper.h"
#include "gx/studio/format/binary_document.h"
#include "gx/studio/format/internal/binary_children.h"

#include <rapidjson/document.h>

#include <cstring>
#include <utility>

namespace studio {

namespace {

ActionManagerEx* s_instance = nullptr;

std::string fileKey(const char* name)
{
    const std::string text = name != nullptr ? name : "";
    const size_t slash = text.find_last_of('/');
    return slash == std::string::npos ? text : text.substr(slash + 1);
}

} // namespace

ActionManagerEx* ActionManagerEx::getInstance()
{
    if (s_instance == nullptr)
        s_instance = new ActionManagerEx();
    return s_instance;
}

void ActionManagerEx::destroyInstance()
{
    ActionManagerEx* instance = s_instance;
    s_instance = nullptr;
    if (instance != nullptr) {
        instance->releaseActions();
        instance->release();
    }
}

ActionManagerEx::~ActionManagerEx()
{
    if (s_instance == this)
        s_instance = nullptr;
}

void ActionManagerEx::initWithDictionary(const char* jsonName, const rapidjson::Value& dic, gx::Ref* root,
                                         int version)
{
    m_studioVersionNumber = version;
    DictionaryHelper* h = DictionaryHelper::getInstance();
    gx::Vector<ActionObject*> list;
    const int count = h->getArrayCount(dic, "actionlist");
    for (int i = 0; i < count; ++i) {
        auto* action = new ActionObject();
        action->autorelease();
        action->initWithDictionary(h->getSubDictionary(dic, "actionlist", i), root);
        list.pushBack(action);
    }
    m_actionDic[fileKey(jsonName)] = std::move(list);
}

void ActionManagerEx::initWithBinary(const char* file, gx::Ref* root, BinaryDocument* loader, const BinaryNode* node)
{
    gx::Vector<ActionObject*> list;
    const BinaryNode* first = detail::BinaryChildren::of(node, loader).at(0);
    if (first != nullptr && std::strcmp(first->getName(loader), "actionlist") == 0) {
        for (const BinaryNode& item : detail::BinaryChildren(*first, *loader)) {
            auto* action = new ActionObject();
            action->autorelease();
            action->initWithBinary(loader, &item, root);
            list.pushBack(action);
        }
    }
    m_actionDic[fileKey(file)] = std::move(list);
}

ActionObject* ActionManagerEx::getActionByName(const char* jsonName, const char* actionName)
{
    const auto found = m_actionDic.find(fileKey(jsonName));
    if (found == m_actionDic.end() || actionName == nullptr)
        return nullptr;
    for (ActionObject* action : found->second)
        if (std::strcmp(action->getName(), actionName) == 0)
            return action;
    return nullptr;
}

ActionObject* ActionManagerEx::playActionByName(const char* jsonName, const char* actionName)
{
    ActionObject* action = getActionByName(jsonName, actionName);
    if (action != nullptr)
        action->play();
    return action;
}

ActionObject* ActionManagerEx::playActionByName(const char* jsonName, const char* actionName, gx::CallFunc* func)
{
    ActionObject* action = getActionByName(jsonName, actionName);
    if (action != nullptr)
        action->play(func);
    return action;
}

ActionObject* ActionManagerEx::stopActionByName(const char* jsonName, const char* actionName)
{
    ActionObject* action = getActionByName(jsonName, actionName);
    if (action != nullptr)
        action->stop();
    return action;
}

void ActionManagerEx::releaseActions()
{
    // Taken out first, so nothing reached from a stop finds half a map.
    auto lists = std::move(m_actionDic);
    m_actionDic.clear();
    for (auto& entry : lists)
        for (ActionObject* action : entry.second)
            action->stop();
}

} // namespace studio
