#pragma once
// The platform's class runtime as scripts reach it through the static-method bridge: classes and their class
// methods found by name, method signatures, invocation with one dictionary argument, and the platform's log.

#include <cstddef>
#include <map>
#include <memory>
#include <string>

namespace gx {

class PlatformDictionary;

/** An object of the platform's object model: nil, a number with its type code, a text, a dictionary, or any other
 *  object, known by its description. */
class PlatformObject
{
public:
    enum class Kind
    {
        Nil,
        Number,
        Text,
        Dictionary,
        Other,
    };

    /** Nil. */
    PlatformObject() = default;
    /** A number holding a boolean (type code "B"). */
    static PlatformObject boolean(bool value);
    /** A number holding a 32-bit int (type code "i"). */
    static PlatformObject integer(int value);
    /** A number holding a single-precision float (type code "f"). */
    static PlatformObject floating(float value);
    /** A number holding a double (type code "d"). */
    static PlatformObject doubleNumber(double value);
    /** A text. */
    static PlatformObject text(std::string value);
    /** A dictionary (copied). */
    static PlatformObject dictionary(const PlatformDictionary& value);
    /** An object of another class, carried only by its description (an array, a date, ...). */
    static PlatformObject other(std::string description);

    Kind kind() const { return m_kind; }
    /** The number's type code ('B', 'i', 'f', 'd'); 0 for anything but a number. */
    char numberType() const { return m_numberType; }
    /** The number's value (booleans 1 or 0); 0 for anything but a number. */
    double numberValue() const { return m_number; }
    /** The text of a text object; the description of another object; empty otherwise. */
    const std::string& textValue() const { return m_text; }
    /** The dictionary of a dictionary object, else null. */
    const PlatformDictionary* dictionaryValue() const { return m_dictionary.get(); }
    /** The object as the platform's "%@" formats it. */
    std::string description() const;

private:
    Kind m_kind = Kind::Nil;
    char m_numberType = 0;
    double m_number = 0.0;
    std::string m_text;
    std::shared_ptr<const PlatformDictionary> m_dictionary;
};

/** Text keys to objects; setting a key again replaces its object. */
class PlatformDictionary
{
public:
    void setObject(const std::string& key, PlatformObject object);
    /** The object under the key, or null. */
    const PlatformObject* objectForKey(const std::string& key) const;
    size_t count() const { return m_entries.size(); }
    /** The entries in key order. */
    const std::map<std::string, PlatformObject>& entries() const { return m_entries; }

private:
    std::map<std::string, PlatformObject> m_entries;
};

/** What the class runtime tells of a class method. */
struct PlatformMethodSignature
{
    /** Method arguments: 0, or 1 (the dictionary). */
    int argumentCount = 0;
    /** The return type code: "v" none, "@" an object, "B", "i", "f", "d", ... */
    std::string returnType;
    /** Bytes of the return value; 0 for a method without result. */
    size_t returnLength = 0;
};

/** One invocation's outcome: the result, or the exception the platform raised. */
struct PlatformInvocation
{
    bool raised = false;
    /** The exception's description when raised. */
    std::string exception;
    /** The return value: an object for "@", a number of the return type for "B", "i", "f", "d"; nil for "v". */
    PlatformObject result;
};

/** Defined by each target: the class runtime (main thread). */
class PlatformClassRuntime
{
public:
    /** True when a class of that name exists. */
    static bool hasClass(const std::string& className);
    /** True when a selector can be made from the name. */
    static bool canMakeSelector(const std::string& selectorName);
    /** The signature of the class method, found only among class methods; false when the class does not answer it. */
    static bool getClassMethodSignature(const std::string& className, const std::string& selectorName,
                                       PlatformMethodSignature* outSignature);
    /** Invokes the class method with the dictionary (null for a method without argument); exceptions of the
     *  platform come back as `raised`, never thrown. */
    static PlatformInvocation invokeClassMethod(const std::string& className, const std::string& selectorName,
                                                const PlatformDictionary* argument);
    /** The platform's log line (NSLog). */
    static void log(const std::string& line);
};

} // namespace gx
