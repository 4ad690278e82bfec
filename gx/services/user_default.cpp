#include "gx/services/user_default.h"

#include "gx/files/file_utils.h"
#include "gx/base/base64.h"
#include "gx/base/log.h"
#include "gx/base/memory_pool.h"
#include "gx/base/script_engine_manager.h"
#include "gx/services/internal/old_user_defaults_file.h"
#include "gx/services/user_defaults_store.h"

#include <tinyxml2.h>

#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <new>
#include <typeinfo>
#include <unordered_set>

namespace gx {

namespace {

constexpr const char* kXmlFileName = "UserDefault.xml";

UserDefault* s_userDefault = nullptr;
// Set by the first getInstance and never changed afterwards, even across destroyInstance.
std::string s_xmlFilePath;
bool s_xmlFilePathSet = false;

// ---- The old XML file

// True once a lookup found the file missing, until the next frame: nothing of this program recreates the file,
// so while it stays missing a lookup costs no file-system call, and one made by someone else is seen from the
// next frame on. isXMLFileExist always asks, and updates this. Atomic only because the director's frame hook
// writes it whichever thread last used the store.
std::atomic<bool> s_xmlKnownMissing{false};

bool knownMissing()
{
    return s_xmlKnownMissing.load(std::memory_order_relaxed);
}

bool xmlFileMayExist()
{
    return !knownMissing() && UserDefault::isXMLFileExist();
}

// What stat says about the file; any write or replacement changes some field.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};
};

bool sameTime(const timespec& a, const timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool operator==(const FileIdentity& a, const FileIdentity& b)
{
    return a.device == b.device && a.inode == b.inode && a.size == b.size && sameTime(a.modified, b.modified) &&
           sameTime(a.changed, b.changed);
}

bool readIdentity(const std::string& path, FileIdentity& out)
{
    struct stat info;
    if (::stat(path.c_str(), &info) != 0)
        return false;
    out.device = info.st_dev;
    out.inode = info.st_ino;
    out.size = info.st_size;
    out.modified = info.st_mtim;
    out.changed = info.st_ctim;
    return true;
}

// File times may advance in steps of up to 2 s (FAT), so a file changed less than that before it was read could
// change again without its times moving: only a file older than this is taken as settled.
constexpr time_t kSettledSeconds = 2;

// The names of the root's child elements in the file as last parsed. While the file keeps its identity, a lookup
// of a key outside the set finds nothing and changes nothing, exactly what the full read and parse would give, so
// it is answered here: otherwise every getter pays for the whole parse as long as the file holds keys nobody asks
// for. Any other outcome (the key present, an empty root, a read error) takes the full path.
struct XmlKeyCache {
    bool valid = false;
    FileIdentity identity;
    std::unordered_set<std::string> keys;
};
XmlKeyCache s_keyCache;

void forgetXmlKeys()
{
    s_keyCache.valid = false;
    s_keyCache.keys.clear();
}

void rememberXmlKeys(const FileIdentity& identity, const tinyxml2::XMLElement* root)
{
    forgetXmlKeys();
    if (identity.modified.tv_sec > std::time(nullptr) - kSettledSeconds)
        return;
    for (const tinyxml2::XMLElement* child = root->FirstChildElement(); child; child = child->NextSiblingElement())
        s_keyCache.keys.insert(child->Name());
    s_keyCache.identity = identity;
    s_keyCache.valid = true;
}

// The key's element in the XML file, read and parsed into document; null when there is nothing to find.
// Finding the root empty deletes the file. The caller has seen that the file may exist.
tinyxml2::XMLElement* findXmlElement(const char* key, tinyxml2::XMLDocument& document)
{
    // Taken before the read: a change after it gives another identity next time.
    FileIdentity identity;
    const bool identified = readIdentity(s_xmlFilePath, identity);
    if (identified && s_keyCache.valid && s_keyCache.identity == identity && s_keyCache.keys.count(key) == 0)
        return nullptr;
    forgetXmlKeys();
    const std::string text = FileUtils::getInstance()->getStringFromFile(s_xmlFilePath);
    if (text.empty()) {
        log("can not read xml file");
        return nullptr;
    }
    document.Parse(text.data(), text.size());
    tinyxml2::XMLElement* root = document.RootElement();
    if (root == nullptr) {
        log("read root node error");
        return nullptr;
    }
    tinyxml2::XMLElement* element = root->FirstChildElement();
    if (element == nullptr) {
        if (FileUtils::getInstance()->removeFile(s_xmlFilePath))
            s_xmlKnownMissing.store(true, std::memory_order_relaxed);
        return nullptr;
    }
    for (; element != nullptr; element = element->NextSiblingElement()) {
        if (std::strcmp(element->Name(), key) == 0)
            return element;
    }
    if (identified)
        rememberXmlKeys(identity, root);
    return nullptr;
}

// Deletes the element and saves the document over the file in tinyxml2's indented form. The file is replaced
// through a temporary file, so a failed save leaves the old one whole.
void removeXmlElement(tinyxml2::XMLDocument& document, tinyxml2::XMLElement* element)
{
    forgetXmlKeys();
    document.DeleteNode(element);
    tinyxml2::XMLPrinter printer;
    document.Print(&printer);
    const std::string text(printer.CStr(), static_cast<size_t>(printer.CStrSize() > 0 ? printer.CStrSize() - 1 : 0));
    if (!FileUtils::getInstance()->writeStringToFile(text, s_xmlFilePath))
        log("can not save xml file %s", s_xmlFilePath.c_str());
}

UserDefaultsStore* database()
{
    return UserDefaultsStore::getStandard();
}

// The setters' step: the key leaves the XML file before the database takes the new value.
void dropXmlKey(const char* key)
{
    if (key == nullptr || !xmlFileMayExist())
        return;
    tinyxml2::XMLDocument document;
    if (tinyxml2::XMLElement* element = findXmlElement(key, document))
        removeXmlElement(document, element);
}

// The getters' step. When the key's element holds a value that convert accepts, storeValue puts it in the database,
// the database is flushed, the element leaves the file and true is returned. An empty element leaves the file and
// false is returned, as when the key is not there or convert refuses the text; then the caller reads the database.
template <typename T, typename Convert, typename Store>
bool migrateFoundXmlValue(const char* key, T& outValue, Convert convert, Store storeValue)
{
    if (!UserDefault::isXMLFileExist())
        return false;
    tinyxml2::XMLDocument document;
    tinyxml2::XMLElement* element = findXmlElement(key, document);
    if (element == nullptr)
        return false;
    const tinyxml2::XMLNode* node = element->FirstChild();
    if (node == nullptr) {
        removeXmlElement(document, element);
        return false;
    }
    const char* text = node->Value();
    if (!convert(text != nullptr ? text : "", outValue))
        return false;
    // Straight into the database: the setter would read, parse and save the file again only to drop this element.
    storeValue(outValue);
    database()->synchronize();
    removeXmlElement(document, element);
    return true;
}

// Small enough to inline: with the file known missing, a getter goes straight to the database.
template <typename T, typename Convert, typename Store>
bool migrateXmlValue(const char* key, T& outValue, Convert convert, Store storeValue)
{
    return key != nullptr && !knownMissing() && migrateFoundXmlValue(key, outValue, convert, storeValue);
}

bool convertBool(const char* text, bool& out)
{
    out = std::strcmp(text, "true") == 0;
    return true;
}

// atoi's reading, saturated where atoi's result would be undefined.
bool convertInteger(const char* text, int& out)
{
    const long long value = std::strtoll(text, nullptr, 10);
    if (value > std::numeric_limits<int>::max())
        out = std::numeric_limits<int>::max();
    else if (value < std::numeric_limits<int>::min())
        out = std::numeric_limits<int>::min();
    else
        out = static_cast<int>(value);
    return true;
}

bool convertDouble(const char* text, double& out)
{
    out = std::atof(text);
    return true;
}

bool convertFloat(const char* text, float& out)
{
    out = static_cast<float>(std::atof(text));
    return true;
}

bool convertString(const char* text, std::string& out)
{
    out = text;
    return true;
}

// Text that decodes to no bytes counts as not Base64: there is nothing to carry forward.
bool convertData(const char* text, Data& out)
{
    unsigned char* bytes = nullptr;
    const int32_t length = base64DecodeAlloc(reinterpret_cast<const unsigned char*>(text),
                                             static_cast<uint32_t>(std::strlen(text)), &bytes);
    if (bytes == nullptr || length <= 0) {
        MemoryPool::free(bytes);
        return false;
    }
    out.clear();
    out.fastSet(bytes, length);
    return true;
}

} // namespace

// ---- Instance

UserDefault* UserDefault::getInstance()
{
    if (!s_xmlFilePathSet) {
        s_xmlFilePath = getUserCachesDirectory() + "/" + kXmlFileName;
        s_xmlFilePathSet = true;
    }
    if (s_userDefault == nullptr)
        s_userDefault = new (std::nothrow) UserDefault();
    return s_userDefault;
}

void UserDefault::destroyInstance()
{
    delete s_userDefault;
    s_userDefault = nullptr;
}

const std::string& UserDefault::getXMLFilePath()
{
    return s_xmlFilePath;
}

bool UserDefault::isXMLFileExist()
{
    const bool exists = FileUtils::getInstance()->isFileExist(s_xmlFilePath);
    s_xmlKnownMissing.store(!exists, std::memory_order_relaxed);
    return exists;
}

void detail::lookAgainForOldUserDefaultsFile()
{
    s_xmlKnownMissing.store(false, std::memory_order_relaxed);
}

UserDefault::~UserDefault()
{
    ScriptEngineManager::removePlainObject(this, typeid(UserDefault).name());
}

// ---- Getters

bool UserDefault::getBoolForKey(const char* key)
{
    return getBoolForKey(key, false);
}

int UserDefault::getIntegerForKey(const char* key)
{
    return getIntegerForKey(key, 0);
}

float UserDefault::getFloatForKey(const char* key)
{
    return getFloatForKey(key, 0.0f);
}

double UserDefault::getDoubleForKey(const char* key)
{
    return getDoubleForKey(key, 0.0);
}

std::string UserDefault::getStringForKey(const char* key)
{
    return getStringForKey(key, std::string());
}

bool UserDefault::getBoolForKey(const char* key, bool defaultValue)
{
    bool value = false;
    if (migrateXmlValue(key, value, convertBool, [&](bool v) { database()->setBool(key, v); }))
        return value;
    if (key == nullptr || !database()->getBool(key, &value))
        return defaultValue;
    return value;
}

int UserDefault::getIntegerForKey(const char* key, int defaultValue)
{
    int value = 0;
    if (migrateXmlValue(key, value, convertInteger, [&](int v) { database()->setInteger(key, v); }))
        return value;
    int32_t stored = 0;
    if (key == nullptr || !database()->getInteger(key, &stored))
        return defaultValue;
    return stored;
}

float UserDefault::getFloatForKey(const char* key, float defaultValue)
{
    float value = 0.0f;
    if (migrateXmlValue(key, value, convertFloat, [&](float v) { database()->setFloat(key, v); }))
        return value;
    if (key == nullptr || !database()->getFloat(key, &value))
        return defaultValue;
    return value;
}

double UserDefault::getDoubleForKey(const char* key, double defaultValue)
{
    double value = 0.0;
    if (migrateXmlValue(key, value, convertDouble, [&](double v) { database()->setDouble(key, v); }))
        return value;
    if (key == nullptr || !database()->getDouble(key, &value))
        return defaultValue;
    return value;
}

std::string UserDefault::getStringForKey(const char* key, const std::string& defaultValue)
{
    std::string value;
    if (migrateXmlValue(key, value, convertString, [&](const std::string& v) { database()->setString(key, v); }))
        return value;
    if (key == nullptr || !database()->getString(key, &value))
        return defaultValue;
    return value;
}

Data UserDefault::getDataForKey(const char* key, const Data& defaultValue)
{
    Data value;
    if (migrateXmlValue(key, value, convertData,
                        [&](const Data& v) { database()->setData(key, v.getBytes(), v.getSize()); }))
        return value;
    if (key == nullptr || !database()->getData(key, &value))
        return defaultValue;
    return value;
}

// ---- Setters

void UserDefault::setBoolForKey(const char* key, bool value)
{
    dropXmlKey(key);
    if (key != nullptr)
        database()->setBool(key, value);
}

void UserDefault::setIntegerForKey(const char* key, int value)
{
    dropXmlKey(key);
    if (key != nullptr)
        database()->setInteger(key, value);
}

void UserDefault::setFloatForKey(const char* key, float value)
{
    dropXmlKey(key);
    if (key != nullptr)
        database()->setFloat(key, value);
}

void UserDefault::setDoubleForKey(const char* key, double value)
{
    dropXmlKey(key);
    if (key != nullptr)
        database()->setDouble(key, value);
}

void UserDefault::setStringForKey(const char* key, const std::string& value)
{
    dropXmlKey(key);
    if (key != nullptr)
        database()->setString(key, value);
}

void UserDefault::setDataForKey(const char* key, const Data& value)
{
    dropXmlKey(key);
    if (key != nullptr)
        database()->setData(key, value.getBytes(), value.getSize());
}

void UserDefault::flush()
{
    database()->synchronize();
}

void UserDefault::deleteValueForKey(const char* key)
{
    if (key != nullptr)
        database()->removeKey(key);
    flush();
}

} // namespace gx
