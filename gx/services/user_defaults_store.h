#pragma once
// UserDefaultsStore: the platform's per-user key-value database under gx::UserDefault, and the caches directory.

#include <cstdint>
#include <string>

namespace gx {

class Data;

/**
 * The platform's user-defaults database (the standard domain). Values are typed; numbers read as any numeric kind
 * and as booleans, texts read as numbers the way the platform parses them, and reading another kind gives "absent".
 * Values are kept in clear: no tokens or passwords belong here.
 */
class UserDefaultsStore
{
public:
    /** The process-wide standard database, opened on first use; it lives until the process ends. */
    static UserDefaultsStore* getStandard();

    virtual ~UserDefaultsStore() = default;

    /** The kinds a value is stored as. */
    enum class StoredKind
    {
        None,
        Bool,
        Integer,
        Float,
        Double,
        String,
        Data,
    };

    /** True when a value of any kind is stored under the key. */
    virtual bool hasKey(const std::string& key) const = 0;
    /** The kind the key's value was stored as; None when absent. */
    virtual StoredKind getKind(const std::string& key) const = 0;
    /** The value as a boolean (numbers: non-zero); false and outValue untouched when absent or not convertible. */
    virtual bool getBool(const std::string& key, bool* outValue) const = 0;
    /** The value as a signed 32-bit integer (fractions cut, out-of-range values saturated). */
    virtual bool getInteger(const std::string& key, int32_t* outValue) const = 0;
    /** The value as a float. */
    virtual bool getFloat(const std::string& key, float* outValue) const = 0;
    /** The value as a double. */
    virtual bool getDouble(const std::string& key, double* outValue) const = 0;
    /** The text, or the decimal text of a number; byte blocks are not texts. */
    virtual bool getString(const std::string& key, std::string* outValue) const = 0;
    /** A copy of a stored byte block; other kinds are not byte blocks. */
    virtual bool getData(const std::string& key, Data* outValue) const = 0;

    /** Stores a boolean number; setters change memory only, synchronize writes them out. */
    virtual void setBool(const std::string& key, bool value) = 0;
    /** Stores a 32-bit integer number. */
    virtual void setInteger(const std::string& key, int32_t value) = 0;
    /** Stores a float number. */
    virtual void setFloat(const std::string& key, float value) = 0;
    /** Stores a double number. */
    virtual void setDouble(const std::string& key, double value) = 0;
    /** Stores a text (any bytes, kept exactly). */
    virtual void setString(const std::string& key, const std::string& value) = 0;
    /** Stores a copy of size bytes (none when bytes is null). */
    virtual void setData(const std::string& key, const unsigned char* bytes, int64_t size) = 0;
    /** Forgets the key; nothing happens when it is absent. */
    virtual void removeKey(const std::string& key) = 0;
    /** Writes out unsaved changes now; false when they could not be written (they stay unsaved). */
    virtual bool synchronize() = 0;
};

/** The per-user caches directory, tilde expanded, without a trailing "/" (the device's user caches folder). */
std::string getUserCachesDirectory();

} // namespace gx
