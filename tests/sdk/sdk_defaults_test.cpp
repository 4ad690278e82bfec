// The SDK's user defaults: every kind back as it was stored, values written by others, and secrets kept out of the
// user-defaults file.
#include "sdk/core/sdk_defaults.h"
#include "sdk/platform/secure_item_store.h"

#include "gx/services/linux/user_defaults_store_linux.h"
#include "tests/sdk/sdk_test_support.h"
#include "tests/support/base/log_capture.h"

#include <fstream>
#include <iterator>
#include <map>
#include <mutex>

namespace gx::test {
namespace {

using sdk::SdkDefaults;
using sdk::SdkValue;

// The cast is unchecked, so it holds only where the standard store is the Linux one. Going to the
// store directly lets the tests write and inspect values without passing through SdkDefaults.
UserDefaultsStoreLinux* standardStore()
{
    return static_cast<UserDefaultsStoreLinux*>(UserDefaultsStore::getStandard());
}

// Returns the raw bytes of the file, with nothing decoded. A file that can't be opened gives an
// empty string, in which no secret would be found, so callers assert that synchronize() succeeded
// before they search the text.
std::string storeFile()
{
    std::ifstream file(standardStore()->getFilePath(), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// A secure store in memory.
class MemorySecrets : public sdk::SecretStore
{
public:
    // Returns a copy made under the lock. An absent key gives nullopt, which stays distinct from a
    // key that holds a null SdkValue.
    std::optional<SdkValue> read(const std::string& key) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = m_values.find(key);
        return it == m_values.end() ? std::nullopt : std::optional<SdkValue>(it->second);
    }
    // Replaces an earlier value of the key and reports success in every case, so tests with this
    // store don't cover a failing write.
    bool write(const std::string& key, const SdkValue& value) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_values[key] = value;
        return true;
    }
    void remove(const std::string& key) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_values.erase(key);
    }

private:
    std::mutex m_mutex;
    std::map<std::string, SdkValue> m_values;
};

class SdkDefaultsTest : public SdkTest
{
protected:
    // The device store is put back first, so that the removals below reach it and not a store the
    // test had set. Synchronizing afterwards writes the removals out before the base fixture is
    // torn down.
    void TearDown() override
    {
        SdkDefaults::useDeviceSecretStore();
        for (const char* key : {"sdk.test", "State", "YongHuYanZhengXinXi", "last_password"})
            SdkDefaults::removeObject(key);
        SdkDefaults::synchronize();
        SdkTest::TearDown();
    }
};

TEST_F(SdkDefaultsTest, EveryKindReadsBackAfterANewLaunch)
{
    SdkValue record = SdkValue::dictionary();
    record.set("serverCode", SdkValue::text("fkdjxen12"));
    // The null element checks that a null inside a container keeps its place when the record is
    // stored and read back.
    record.set("list", SdkValue::array({SdkValue::integer(1), SdkValue::number(2.5), SdkValue()}));
    // Each value is paired with the kind the store should hold it as. An integer such as -5 stays
    // an Integer, while 1 << 40 (1099511627776) doesn't fit 32 bits and is kept as Data, yet both
    // must read back as integers.
    const struct
    {
        SdkValue value;
        UserDefaultsStore::StoredKind stored;
    } cases[] = {
        {SdkValue::text("1"), UserDefaultsStore::StoredKind::String},
        {SdkValue::boolean(true), UserDefaultsStore::StoredKind::Bool},
        {SdkValue::integer(-5), UserDefaultsStore::StoredKind::Integer},
        {SdkValue::integer(int64_t(1) << 40), UserDefaultsStore::StoredKind::Data},
        {SdkValue::number(4.99), UserDefaultsStore::StoredKind::Double},
        {SdkValue(), UserDefaultsStore::StoredKind::Data},
        {SdkValue::bytes("\x01\x02"), UserDefaultsStore::StoredKind::Data},
        {record, UserDefaultsStore::StoredKind::Data},
    };
    for (const auto& c : cases) {
        // The cases share one key, so each write also has to replace a value of the previous case,
        // often of another kind.
        SdkDefaults::setObject("sdk.test", c.value);
        ASSERT_TRUE(SdkDefaults::synchronize());
        // Writing out and then reloading stands in for a new launch, so the comparison doesn't
        // rest on the value just set in memory.
        standardStore()->reload();
        EXPECT_EQ(standardStore()->getKind("sdk.test"), c.stored) << c.value.textForm();
        const std::optional<SdkValue> back = SdkDefaults::objectForKey("sdk.test");
        ASSERT_TRUE(back.has_value()) << c.value.textForm();
        EXPECT_EQ(*back, c.value);
    }
    SdkDefaults::removeObject("sdk.test");
    EXPECT_FALSE(SdkDefaults::objectForKey("sdk.test").has_value());
}

TEST_F(SdkDefaultsTest, ValuesOthersStoreReadAsTheyWereStored)
{
    // The application delegate stores the review state as text.
    standardStore()->setString("State", "2");
    EXPECT_EQ(SdkDefaults::stringForKey("State"), std::optional<std::string>("2"));
    standardStore()->setInteger("State", 2);
    EXPECT_FALSE(SdkDefaults::stringForKey("State").has_value()) << "a number is no text";
    EXPECT_EQ(SdkDefaults::objectForKey("State"), SdkValue::integer(2));
    // The trailing zero byte shows that the length decides where the data ends. The expected
    // string is built with its length too, since the plain literal would stop after "gx".
    const unsigned char raw[] = {'g', 'x', 0};
    standardStore()->setData("State", raw, 3);
    EXPECT_EQ(SdkDefaults::objectForKey("State"), SdkValue::bytes(std::string("gx\0", 3)));
}

TEST_F(SdkDefaultsTest, SecretsNeverReachTheUserDefaultsFile)
{
    const std::string password = "pa+ss%word";
    SdkValue record = SdkValue::dictionary();
    record.set("ck", SdkValue::text("check-value"));

    // Without a secure store a secret is not kept at all.
    SdkDefaults::setSecretStore(nullptr);
    LogCapture log;
    // Written past SdkDefaults, so plain text really lies under a secret key. The lookup below
    // must not return it, and the file check at the end must not find it.
    standardStore()->setString("last_password", password); // as an older build might have left it
    SdkDefaults::setObject("last_password", SdkValue::text(password));
    SdkDefaults::setObject("YongHuYanZhengXinXi", record);
    EXPECT_FALSE(SdkDefaults::objectForKey("last_password").has_value());
    EXPECT_NE(log.text().find("\"last_password\" holds a secret"), std::string::npos);
    EXPECT_EQ(log.text().find(password), std::string::npos) << "never logged";

    // The test keeps its own pointer to the store, so it can later ask the store itself whether
    // the removal arrived.
    auto secrets = std::make_shared<MemorySecrets>();
    SdkDefaults::setSecretStore(secrets);
    SdkDefaults::setObject("last_password", SdkValue::text(password));
    SdkDefaults::setObject("YongHuYanZhengXinXi", record);
    EXPECT_EQ(SdkDefaults::stringForKey("last_password"), std::optional<std::string>(password));
    EXPECT_EQ(SdkDefaults::objectForKey("YongHuYanZhengXinXi"), record);

    ASSERT_TRUE(SdkDefaults::synchronize());
    const std::string file = storeFile();
    // The password is searched for both as it is and with its "+" escaped as "%2B", so an escaping
    // file format can't hide it. The key names must be absent as well.
    for (const char* secret : {"pa+ss", "pa%2Bss", "check-value", "last_password", "YongHuYanZhengXinXi"})
        EXPECT_EQ(file.find(secret), std::string::npos) << secret;

    SdkDefaults::removeObject("last_password");
    EXPECT_FALSE(secrets->read("last_password").has_value());
    // The key alone decides whether a value is secret; the content plays no part.
    EXPECT_TRUE(SdkDefaults::isSecretKey("IPComeChuZhi"));
    EXPECT_FALSE(SdkDefaults::isSecretKey("UrlStr"));
}

TEST_F(SdkDefaultsTest, SecretsGoToTheDeviceSecureStoreUnlessAnotherIsSet)
{
    const std::string password = "device+secret";
    // Another store is set first, so the test shows that useDeviceSecretStore() really replaces
    // it.
    SdkDefaults::setSecretStore(std::make_shared<MemorySecrets>());
    SdkDefaults::useDeviceSecretStore();
    SdkDefaults::setObject("last_password", SdkValue::text(password));

    // Asking the device store directly proves where the value went; the lookup through SdkDefaults
    // alone would also succeed if it had stayed in the memory store.
    EXPECT_EQ(sdk::SecureItemStore::shared()->read("last_password"), SdkValue::text(password));
    EXPECT_EQ(SdkDefaults::stringForKey("last_password"), std::optional<std::string>(password));
    ASSERT_TRUE(SdkDefaults::synchronize());
    EXPECT_EQ(storeFile().find(password), std::string::npos);

    SdkDefaults::removeObject("last_password");
    EXPECT_FALSE(sdk::SecureItemStore::shared()->read("last_password").has_value());
}

} // namespace
} // namespace gx::test
