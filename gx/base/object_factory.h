#pragma once
// gx::ObjectFactory: the registry that maps class names read from data files to creation functions.

#include <functional>
#include <string>
#include <unordered_map>

namespace gx {

class Ref;

/** Process-wide registry of creation functions by class name; main thread only. */
class ObjectFactory
{
public:
    using Instance = Ref* (*)();
    using InstanceFunc = std::function<Ref*()>;

    /** A registration record: a class name with a plain creation function and/or a function object. */
    struct TInfo
    {
        /** An empty record, to be filled and passed to registerType. */
        TInfo() = default;
        /** Fills the record and registers it at once; a static record makes its class known from process start. */
        TInfo(const std::string& name, Instance function);

        std::string className;
        Instance createFunction = nullptr;
        InstanceFunc createFunctor;
    };

    /** The factory, created with an empty registry on first use. */
    static ObjectFactory* getInstance();
    /** Deletes the factory and its registry; the next getInstance starts empty. */
    static void destroyInstance();

    /** Stores a copy of the record unless its name is already known (the first record stays) or empty. */
    void registerType(const TInfo& info);
    /** A new object of the named class as its creation function returns it, or null when there is none. */
    Ref* createObject(const std::string& name);

    virtual ~ObjectFactory();

private:
    ObjectFactory() = default;
    ObjectFactory(const ObjectFactory&) = delete;
    ObjectFactory& operator=(const ObjectFactory&) = delete;

    std::unordered_map<std::string, TInfo> m_typeMap;
};

} // namespace gx
