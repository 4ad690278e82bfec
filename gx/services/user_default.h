#pragma once
// UserDefault: the engine's persistent key-value store, carrying values forward from the old "UserDefault.xml".

#include "gx/base/data.h"

#include <string>

namespace gx {

/**
 * Booleans, integers, floats, doubles, texts and byte blocks kept under text keys across launches, in the
 * platform's user-defaults database. A key still found in the old "UserDefault.xml" (caches directory) moves into
 * the database the first time it is read and leaves the file when it is written; the file is deleted once a lookup
 * finds it empty, and nothing adds to it.
 *
 * While that file exists, getters and setters read and parse it whole; once it is over 2 s old, lookups of keys it
 * does not hold are answered from the key names it held at the last parse, as long as it stays unchanged. Once a
 * lookup finds it missing, lookups skip the file system until the next frame (or the next isXMLFileExist).
 *
 * Values are kept in clear: no tokens or passwords belong here. Main thread only; null keys read the default and
 * are not stored.
 */
class UserDefault
{
public:
    /** The store; the first call fixes the XML file path. It does not read the file. */
    static UserDefault* getInstance();
    /** Deletes the store; the next getInstance makes a fresh one over the same database. */
    static void destroyInstance();
    /** The caches directory + "/UserDefault.xml"; empty before the first getInstance. */
    static const std::string& getXMLFilePath();
    /** Whether a file exists at the XML file path. */
    static bool isXMLFileExist();

    /** The boolean under key (the XML text "true" only reads as true), else defaultValue. */
    virtual bool getBoolForKey(const char* key, bool defaultValue);
    /** The 32-bit integer under key, else defaultValue. */
    virtual int getIntegerForKey(const char* key, int defaultValue);
    /** The float under key, else defaultValue. */
    virtual float getFloatForKey(const char* key, float defaultValue);
    /** The double under key, else defaultValue. */
    virtual double getDoubleForKey(const char* key, double defaultValue);
    /** The text under key, else a copy of defaultValue. */
    virtual std::string getStringForKey(const char* key, const std::string& defaultValue);
    /** A copy of the byte block under key (Base64 in the XML file), else a copy of defaultValue. */
    virtual Data getDataForKey(const char* key, const Data& defaultValue);

    /** Drops key from the XML file, then stores the value; setters do not flush. */
    virtual void setBoolForKey(const char* key, bool value);
    /** Stores a 32-bit integer. */
    virtual void setIntegerForKey(const char* key, int value);
    /** Stores a float. */
    virtual void setFloatForKey(const char* key, float value);
    /** Stores a double. */
    virtual void setDoubleForKey(const char* key, double value);
    /** Stores a text. */
    virtual void setStringForKey(const char* key, const std::string& value);
    /** Stores a copy of the bytes. */
    virtual void setDataForKey(const char* key, const Data& value);
    /** Writes the database out now. */
    virtual void flush();
    /** Removes key from the database (not from the XML file), then flushes. */
    virtual void deleteValueForKey(const char* key);

    virtual ~UserDefault();

    /** getBoolForKey(key, false). */
    bool getBoolForKey(const char* key);
    /** getIntegerForKey(key, 0). */
    int getIntegerForKey(const char* key);
    /** getFloatForKey(key, 0). */
    float getFloatForKey(const char* key);
    /** getDoubleForKey(key, 0). */
    double getDoubleForKey(const char* key);
    /** getStringForKey(key, ""). */
    std::string getStringForKey(const char* key);

protected:
    UserDefault() = default;
    UserDefault(const UserDefault&) = delete;
    UserDefault& operator=(const UserDefault&) = delete;
};

} // namespace gx
