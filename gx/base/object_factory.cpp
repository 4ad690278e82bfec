#include "gx/base/object_factory.h"

#include <utility>

namespace gx {

namespace {
// Zero-initialised before any dynamic initialisation, so static records in other units may register safely.
ObjectFactory* s_sharedFactory = nullptr;
} // namespace

ObjectFactory::TInfo::TInfo(const std::string& name, Instance function) : className(name), createFunction(function)
{
    ObjectFactory::getInstance()->registerType(*this);
}

ObjectFactory* ObjectFactory::getInstance()
{
    if (!s_sharedFactory)
        s_sharedFactory = new ObjectFactory();
    return s_sharedFactory;
}

void ObjectFactory::destroyInstance()
{
    delete s_sharedFactory;
    s_sharedFactory = nullptr;
}

ObjectFactory::~ObjectFactory() = default;

void ObjectFactory::registerType(const TInfo& info)
{
    // An empty name can never be asked for meaningfully; scene files leave optional class fields empty.
    if (info.className.empty())
        return;
    m_typeMap.emplace(info.className, info);
}

Ref* ObjectFactory::createObject(const std::string& name)
{
    if (name.empty())
        return nullptr;
    // An unknown name is remembered with an empty record, which keeps later registrations of it out.
    auto it = m_typeMap.find(name);
    if (it == m_typeMap.end()) {
        TInfo empty;
        empty.className = name;
        it = m_typeMap.emplace(name, std::move(empty)).first;
    }
    // A copy, so a creation function that registers further types cannot invalidate what is being called.
    TInfo info = it->second;
    if (info.createFunction)
        return info.createFunction();
    if (info.createFunctor)
        return info.createFunctor();
    return nullptr;
}

} // namespace gx
