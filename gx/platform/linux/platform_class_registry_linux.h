#pragma once
// The Linux class runtime: a registry of the classes the system itself registers, each with named methods. Scripts
// reach only what is registered here, so the registry is the bridge's allow-list.

#include "gx/platform/platform_class_runtime.h"

#include <functional>
#include <string>

namespace gx {

/** Classes by name with their class and instance methods by selector name; main thread. */
class PlatformClassRegistry
{
public:
    /** A class method: gets the dictionary (null for a method without argument) and returns the value of its return
     *  type; a C++ exception it throws becomes the platform exception of the invocation. */
    using ClassMethod = std::function<PlatformObject(const PlatformDictionary* argument)>;

    /**
     * Adds or replaces a class method. The selector is "name" for a method without argument or "name:" for one
     * taking the dictionary; returnType is a type code ("v", "@", "B", "i", "f", "d", ...). False (nothing
     * registered) for an empty class name, a selector with more than one argument or an empty return type.
     */
    static bool registerClassMethod(const std::string& className, const std::string& selectorName,
                                    const std::string& returnType, ClassMethod method);
    /** Declares an instance method: its class exists, but the method answers only instances, never the bridge. */
    static bool registerInstanceMethod(const std::string& className, const std::string& selectorName);
    /** Removes the class and all its methods. */
    static void unregisterClass(const std::string& className);
};

} // namespace gx
