#pragma once
// studio::DictionaryHelper: typed reads of parsed studio JSON values, each with the caller's default.

#include <rapidjson/fwd.h>

namespace studio {

/**
 * Every studio JSON reader goes through these getters. A missing member, a JSON null and a value of another kind
 * than the getter reads all give the caller's default; no call reaches a rapidjson accessor on an unchecked kind.
 * Member lookup takes the first member with the key, so a later duplicate is never seen. Returned texts and values
 * point into the document. The helper holds no state and is never destroyed, so any thread may use it on a document
 * that thread owns.
 */
class DictionaryHelper
{
public:
    /** The one helper; it lives as long as the process. */
    static DictionaryHelper* getInstance();
    /** Kept for callers that release the studio singletons: the helper has nothing to free. */
    static void destroyInstance();

    /** The member under key, or the shared null value. */
    const rapidjson::Value& getSubDictionary(const rapidjson::Value& root, const char* key);
    /** Element index of the array member key, or the shared null value. */
    const rapidjson::Value& getSubDictionary(const rapidjson::Value& root, const char* key, int index);
    /** Element index of the array root, or the shared null value. */
    const rapidjson::Value& getSubDictionary(const rapidjson::Value& root, int index);
    /** The same as getSubDictionary(root, key, index). */
    const rapidjson::Value& getDictionaryFromArray(const rapidjson::Value& root, const char* key, int index);

    /** The member as a 32-bit integer (a whole-valued number in range counts), or the default. */
    int getIntValue(const rapidjson::Value& root, const char* key, int defaultValue = 0);
    /** Any number member narrowed to float, or the default. */
    float getFloatValue(const rapidjson::Value& root, const char* key, float defaultValue = 0.0f);
    /** True only for JSON true; any other present value is false; absent gives the default. */
    bool getBooleanValue(const rapidjson::Value& root, const char* key, bool defaultValue = false);
    /** The member's text, or the default. */
    const char* getStringValue(const rapidjson::Value& root, const char* key, const char* defaultValue = nullptr);
    /** The element count of the array member, or the default. */
    int getArrayCount(const rapidjson::Value& root, const char* key, int defaultValue = 0);
    /** Element index of the array member key as a float, or the default. */
    float getFloatValueFromArray(const rapidjson::Value& root, const char* key, int index, float defaultValue = 0.0f);
    /** Element index of the array member key as text, or the default. */
    const char* getStringValueFromArray(const rapidjson::Value& root, const char* key, int index,
                                        const char* defaultValue = nullptr);

    /** True when the value is not JSON null. */
    bool checkObjectExist(const rapidjson::Value& root);
    /** True when root is an object with a member key (also when that member is JSON null). */
    bool checkObjectExist(const rapidjson::Value& root, const char* key);
    /** True when root is an array and 0 <= index < its element count. */
    bool checkObjectExist(const rapidjson::Value& root, int index);

private:
    DictionaryHelper() = default;
};

} // namespace studio
