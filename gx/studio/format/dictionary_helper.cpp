/*
 * Turns lookups in parsed JSON into plain values without tripping a rapidjson assertion. Local
 * functions work in two steps: some find a member or element and return null when it is not there,
 * others convert a found number and report whether it fits. The typed getters chain the two and
 * fall back to the caller's default, while those returning a reference fall back to one shared
 * null value. Because that null is neither object nor array, the result of a failed lookup can be
 * passed straight into the next one.
 */
#include "gx/studio/format/dictionary_helper.h"

#include <rapidjson/document.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace studio {

namespace {

// A function-local static gives the fallback an address that outlives the call, so getters can
// return it by reference.
const rapidjson::Value& sharedNull()
{
    static const rapidjson::Value null;
    return null;
}

// The first member named key; FindMember would assert on a non-object and on a null key.
const rapidjson::Value* findMember(const rapidjson::Value& root, const char* key)
{
    if (key == nullptr || !root.IsObject())
        return nullptr;
    const auto length = static_cast<rapidjson::SizeType>(std::strlen(key));
    for (auto it = root.MemberBegin(); it != root.MemberEnd(); ++it) {
        const rapidjson::Value& name = it->name;
        // Comparing lengths first keeps a key from matching a longer name it begins: "x" (1) is
        // not "xy" (2). It also keeps memcmp inside the stored name.
        if (name.GetStringLength() == length && std::memcmp(name.GetString(), key, length) == 0)
            return &it->value;
    }
    return nullptr;
}

// The member when present and not null.
const rapidjson::Value* presentMember(const rapidjson::Value& root, const char* key)
{
    const rapidjson::Value* value = findMember(root, key);
    return value != nullptr && !value->IsNull() ? value : nullptr;
}

const rapidjson::Value* element(const rapidjson::Value& array, int index)
{
    // The sign test must come before the cast, as -1 would turn into 4294967295. rapidjson asserts
    // on an index at or past Size().
    if (!array.IsArray() || index < 0 || static_cast<rapidjson::SizeType>(index) >= array.Size())
        return nullptr;
    return &array[static_cast<rapidjson::SizeType>(index)];
}

const rapidjson::Value* presentElement(const rapidjson::Value& root, const char* key, int index)
{
    const rapidjson::Value* array = presentMember(root, key);
    const rapidjson::Value* value = array != nullptr ? element(*array, index) : nullptr;
    return value != nullptr && !value->IsNull() ? value : nullptr;
}

bool toFloat(const rapidjson::Value& value, float* out)
{
    if (!value.IsNumber())
        return false;
    // GetDouble converts every stored number kind.
    *out = static_cast<float>(value.GetDouble());
    return true;
}

// Writes out only on success. 7 is taken as it is; 2.0 and 2.9 both give 2, since the cast drops
// the fraction; 3000000000 is stored as an unsigned integer, neither int nor double, and is
// refused.
bool toInt(const rapidjson::Value& value, int* out)
{
    if (value.IsInt()) {
        *out = value.GetInt();
        return true;
    }
    if (!value.IsDouble())
        return false;
    const double number = value.GetDouble();
    // Casting a double outside int's range is undefined, so such numbers, NaN and infinities are
    // refused first. The upper bound, max + 1.0 = 2147483648.0, is itself excluded: 2147483647.5
    // passes and truncates to 2147483647.
    if (!std::isfinite(number) || number < std::numeric_limits<int>::min() ||
        number >= static_cast<double>(std::numeric_limits<int>::max()) + 1.0)
        return false;
    *out = static_cast<int>(number);
    return true;
}

} // namespace

DictionaryHelper* DictionaryHelper::getInstance()
{
    static DictionaryHelper instance;
    return &instance;
}

void DictionaryHelper::destroyInstance() {}

const rapidjson::Value& DictionaryHelper::getSubDictionary(const rapidjson::Value& root, const char* key)
{
    // Uses findMember, not presentMember: a member holding JSON null comes back as itself, which
    // reads the same as the shared null.
    const rapidjson::Value* value = findMember(root, key);
    return value != nullptr ? *value : sharedNull();
}

const rapidjson::Value& DictionaryHelper::getSubDictionary(const rapidjson::Value& root, const char* key, int index)
{
    // A missing key yields the shared null, which is no array, so element returns null without a
    // separate test.
    const rapidjson::Value* value = element(getSubDictionary(root, key), index);
    return value != nullptr ? *value : sharedNull();
}

const rapidjson::Value& DictionaryHelper::getSubDictionary(const rapidjson::Value& root, int index)
{
    const rapidjson::Value* value = element(root, index);
    return value != nullptr ? *value : sharedNull();
}

const rapidjson::Value& DictionaryHelper::getDictionaryFromArray(const rapidjson::Value& root, const char* key,
                                                                 int index)
{
    return getSubDictionary(root, key, index);
}

int DictionaryHelper::getIntValue(const rapidjson::Value& root, const char* key, int defaultValue)
{
    const rapidjson::Value* value = presentMember(root, key);
    int result = defaultValue;
    return value != nullptr && toInt(*value, &result) ? result : defaultValue;
}

float DictionaryHelper::getFloatValue(const rapidjson::Value& root, const char* key, float defaultValue)
{
    const rapidjson::Value* value = presentMember(root, key);
    float result = defaultValue;
    return value != nullptr && toFloat(*value, &result) ? result : defaultValue;
}

bool DictionaryHelper::getBooleanValue(const rapidjson::Value& root, const char* key, bool defaultValue)
{
    const rapidjson::Value* value = presentMember(root, key);
    // A present member of another kind does not fall back: 1 or "true" gives false even when
    // defaultValue is true.
    return value != nullptr ? value->IsTrue() : defaultValue;
}

const char* DictionaryHelper::getStringValue(const rapidjson::Value& root, const char* key, const char* defaultValue)
{
    const rapidjson::Value* value = presentMember(root, key);
    return value != nullptr && value->IsString() ? value->GetString() : defaultValue;
}

int DictionaryHelper::getArrayCount(const rapidjson::Value& root, const char* key, int defaultValue)
{
    const rapidjson::Value* value = presentMember(root, key);
    // Size() is unsigned, so a count above 2147483647 would not fit the int result.
    if (value == nullptr || !value->IsArray() || value->Size() > static_cast<unsigned>(std::numeric_limits<int>::max()))
        return defaultValue;
    return static_cast<int>(value->Size());
}

float DictionaryHelper::getFloatValueFromArray(const rapidjson::Value& root, const char* key, int index,
                                               float defaultValue)
{
    const rapidjson::Value* value = presentElement(root, key, index);
    float result = defaultValue;
    return value != nullptr && toFloat(*value, &result) ? result : defaultValue;
}

const char* DictionaryHelper::getStringValueFromArray(const rapidjson::Value& root, const char* key, int index,
                                                      const char* defaultValue)
{
    const rapidjson::Value* value = presentElement(root, key, index);
    return value != nullptr && value->IsString() ? value->GetString() : defaultValue;
}

bool DictionaryHelper::checkObjectExist(const rapidjson::Value& root)
{
    return !root.IsNull();
}

bool DictionaryHelper::checkObjectExist(const rapidjson::Value& root, const char* key)
{
    return findMember(root, key) != nullptr;
}

bool DictionaryHelper::checkObjectExist(const rapidjson::Value& root, int index)
{
    return element(root, index) != nullptr;
}

} // namespace studio
