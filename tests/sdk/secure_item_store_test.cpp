// The secure item store and the SDK's keychain slots over it: replacement, reopening, file modes, damaged items and a
// crash before the rename.
#include "sdk/core/keychain_slots.h"
#include "sdk/platform/secure_item_store.h"

#include "tests/files/file_test_support.h"
#include "tests/support/base/log_capture.h"
#include "tests/support/settings_environment.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace sdk {
namespace {

using gx::test::LogCapture;
using gx::test::TempDir;

// Stream buffer iterators copy each byte, white space included. A file that cannot be opened gives
// an empty string.
std::string fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// The mask removes the file type bits and leaves the permissions. A failed stat gives 0, which
// matches none of the modes expected below.
mode_t modeOf(const std::string& path)
{
    struct stat info = {};
    return ::stat(path.c_str(), &info) == 0 ? (info.st_mode & 0777) : 0;
}

// Mixes text, a double and raw bytes, so that comparing a stored receipt also checks that their
// kinds survive. The bytes need an explicit length because they start with a NUL.
SdkValue receipt(const std::string& text)
{
    SdkValue value = SdkValue::dictionary();
    value.set("receipt", SdkValue::text(text));
    value.set("amount", SdkValue::number(4.99));
    value.set("raw", SdkValue::bytes(std::string("\x00\xFF", 2)));
    return value;
}

TEST(SecureItemStore, ReplacesReopensAndKeepsAttributes)
{
    TempDir dir;
    const std::string folder = dir.at("items");
    {
        // The inner block ends this store before the next one opens the folder, so the value read
        // later must come from disk.
        SecureItemStore store(folder);
        EXPECT_FALSE(store.read("com.keychainKeyCZ")) << "a fresh store holds nothing";
        ASSERT_TRUE(store.write("com.keychainKeyCZ", receipt("first")));
        ASSERT_TRUE(store.write("com.keychainKeyCZ", receipt("second")));
        EXPECT_EQ(store.read("com.keychainKeyCZ"), receipt("second"));
        // Removing an item that does not exist must leave the others alone, as the read after
        // reopening confirms.
        store.remove("never saved");
    }
    SecureItemStore reopened(folder);
    EXPECT_EQ(reopened.read("com.keychainKeyCZ"), receipt("second"));
    const auto attributes = reopened.attributes("com.keychainKeyCZ");
    ASSERT_TRUE(attributes);
    EXPECT_EQ(attributes->service, "com.keychainKeyCZ");
    // The one key text serves as both service and account.
    EXPECT_EQ(attributes->account, "com.keychainKeyCZ");
    EXPECT_EQ(attributes->accessible, SecureItemStore::kAccessibleAfterFirstUnlock);

    // One item file and the key, nothing in the clear, modes 0700 and 0600.
    EXPECT_EQ(dir.entries("items").size(), 2u);
    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_EQ(modeOf(reopened.itemPath("com.keychainKeyCZ")), 0600u);
    EXPECT_EQ(modeOf(folder + "/store.key"), 0600u);
    // Searches the raw file for the text of the latest receipt, which would show up if the value
    // were written unenciphered.
    EXPECT_EQ(fileBytes(reopened.itemPath("com.keychainKeyCZ")).find("second"), std::string::npos);

    reopened.remove("com.keychainKeyCZ");
    EXPECT_FALSE(reopened.read("com.keychainKeyCZ"));
}

TEST(SecureItemStore, DamagedItemsReadAsNullWithALineThatHoldsNoneOfTheirBytes)
{
    const std::string secret = "s3cr3t-receipt";
    const struct
    {
        const char* name;
        // Takes the file's bytes and returns the damaged ones. A plain function pointer is enough
        // since the lambdas capture nothing.
        std::string (*damage)(std::string);
    } cases[] = {
        {"truncated", [](std::string bytes) { return bytes.substr(0, bytes.size() / 2); }},
        {"short", [](std::string bytes) { return bytes.substr(0, 8); }},
        {"bad tag",
         [](std::string bytes) {
             // Flips a single bit in the last byte and keeps the length, so only the
             // authentication can notice it.
             bytes.back() = static_cast<char>(bytes.back() ^ 1);
             return bytes;
         }},
        {"wrong version",
         [](std::string bytes) {
             // Changes only the byte at offset 4; the rest of the item stays as written.
             bytes[4] = 9;
             return bytes;
         }},
        {"not an item", [](std::string) { return std::string("plain text, not enciphered"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        SecureItemStore store(dir.at("items"));
        ASSERT_TRUE(store.write("AppleLoginXinXi", SdkValue::text(secret)));
        const std::string path = store.itemPath("AppleLoginXinXi");
        writeBytes(path, c.damage(fileBytes(path)));
        // Starts after the write, so the log holds just what reading the damaged item reports.
        LogCapture log;
        EXPECT_FALSE(store.read("AppleLoginXinXi"));
        EXPECT_NE(log.text().find("Unarchive of AppleLoginXinXi failed"), std::string::npos) << log.text();
        EXPECT_EQ(log.text().find(secret), std::string::npos);
    }

    // An item moved under another key text does not authenticate there.
    TempDir dir;
    SecureItemStore store(dir.at("items"));
    ASSERT_TRUE(store.write("a", SdkValue::text(secret)));
    // The bytes are undamaged and the store's key is the same, so the refusal shows that an item
    // is tied to the key text it was saved under.
    writeBytes(store.itemPath("b"), fileBytes(store.itemPath("a")));
    EXPECT_FALSE(store.read("b"));
}

TEST(SecureItemStore, ThreadsOnOneFreshFolderShareItsKeyAndSeeWholeValues)
{
    // Two stores over a folder that has no key yet race to make it; writers replace one item while readers read it.
    TempDir dir;
    const std::string folder = dir.at("items");
    SecureItemStore first(folder);
    SecureItemStore second(folder);
    std::atomic<int> damaged{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // t is captured by value because the loop changes it. The rest is captured by reference,
        // which holds because all threads are joined before those variables go away.
        threads.emplace_back([&, t] {
            // Threads 0 and 1 write and 2 and 3 read. Odd numbers use the second store, so each
            // store has one writer and one reader.
            SecureItemStore& store = (t % 2) ? second : first;
            for (int i = 0; i < 12; ++i) {
                if (t < 2) {
                    if (!store.write("com.keychainKeyCZ", receipt("writer" + std::to_string(t))))
                        ++damaged;
                } else if (const std::optional<SdkValue> value = store.read("com.keychainKeyCZ")) {
                    if (*value != receipt("writer0") && *value != receipt("writer1"))
                        ++damaged;
                }
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(damaged.load(), 0);
    // A third store reads with the key found on disk. Had the two stores settled on different
    // keys, the item of one of them could not be read here.
    const std::optional<SdkValue> last = SecureItemStore(folder).read("com.keychainKeyCZ");
    EXPECT_TRUE(last == receipt("writer0") || last == receipt("writer1"));
    EXPECT_EQ(dir.entries("items").size(), 2u) << "one item and one key, no temporary file left";
}

TEST(SecureItemStore, AStrayTemporaryFileOrAFailedWriteKeepsTheOldValue)
{
    TempDir dir;
    SecureItemStore store(dir.at("items"));
    ASSERT_TRUE(store.write("com.keychainKeyCZ", receipt("paid")));
    // A crash before the rename leaves a temporary file beside the item.
    writeBytes(store.itemPath("com.keychainKeyCZ") + ".tmp", "half written");
    // A second leftover, this one not named after any item.
    writeBytes(dir.at("items/") + ".tmpXXXX", "half written");
    EXPECT_EQ(store.read("com.keychainKeyCZ"), receipt("paid"));

    // A folder that refuses writes: the save fails with a line and the paid receipt stays.
    ASSERT_EQ(::chmod(dir.at("items").c_str(), 0500), 0);
    LogCapture log;
    // Root is not bound by the folder's mode, so its write would succeed; the check is left out
    // there.
    if (::geteuid() != 0) {
        EXPECT_FALSE(store.write("com.keychainKeyCZ", receipt("next")));
        EXPECT_NE(log.text().find("could not be saved"), std::string::npos);
        // The log line about the failed save must not quote the value.
        EXPECT_EQ(log.text().find("next"), std::string::npos);
    }
    ::chmod(dir.at("items").c_str(), 0700);
    EXPECT_EQ(store.read("com.keychainKeyCZ"), receipt("paid"));
}

TEST(KeychainSlots, SlotsKeepOneEntryDictionaries)
{
    TempDir dir;
    // The slot functions are called without a store, so this variable is what points them at the
    // temporary folder. It has to be set before the first call.
    gx::test::ScopedEnv folder("GX_SECURE_STORE_PATH", dir.at("device").c_str());
    const struct
    {
        void (*save)(const SdkValue&);
        std::optional<SdkValue> (*load)();
        void (*remove)();
        std::string item;
        std::string entry;
    } slots[] = {
        {sdk::KeychainSlots::saveGuestRecord, sdk::KeychainSlots::loadGuestRecord, sdk::KeychainSlots::deleteGuestRecord, "com.keychainKey.sw",
         "com.dictionaryKey.sw"},
        {sdk::KeychainSlots::saveDeviceRecord, sdk::KeychainSlots::loadDeviceRecord, sdk::KeychainSlots::deleteDeviceRecord,
         "com.keychainKeyid", "com.id"},
        {sdk::KeychainSlots::savePurchaseRecord, sdk::KeychainSlots::loadPurchaseRecord, sdk::KeychainSlots::deletePurchaseRecord,
         "com.keychainKeyCZ", "com.CZ"},
    };
    EXPECT_EQ(sdk::KeychainSlots::guestKeychainItem(), slots[0].item);
    EXPECT_EQ(sdk::KeychainSlots::deviceRecordKey(), slots[1].entry);
    EXPECT_EQ(sdk::KeychainSlots::purchaseKeychainItem(), slots[2].item);
    for (const auto& slot : slots) {
        SCOPED_TRACE(slot.item);
        EXPECT_FALSE(slot.load());
        // The value contains the item's name, so a slot that read another slot's item would be
        // noticed.
        const SdkValue value = SdkValue::array({SdkValue::text("v-" + slot.item)});
        slot.save(value);
        EXPECT_EQ(slot.load(), value);
        // Reading the whole item shows the wrapping: a dictionary with a single entry, under which
        // the slot's value sits.
        const auto whole = sdk::KeychainSlots::loadItem(slot.item);
        ASSERT_TRUE(whole);
        EXPECT_EQ(whole->dictionaryValue().size(), 1u);
        EXPECT_EQ(*whole->find(slot.entry), value);

        // An item without the slot's entry reads as null.
        sdk::KeychainSlots::saveItem(slot.item, SdkValue::dictionary());
        EXPECT_FALSE(slot.load());
        slot.remove();
        // The item itself must be gone. If remove() only cleared the entry, loadItem would still
        // return an empty dictionary.
        EXPECT_FALSE(sdk::KeychainSlots::loadItem(slot.item));
    }
}

TEST(KeychainSlots, DeviceIdIsEntryZeroOfTheList)
{
    TempDir dir;
    gx::test::ScopedEnv folder("GX_SECURE_STORE_PATH", dir.at("device").c_str());
    // The id is the text form of the first element, so the integer 42 reads as "42". An empty list
    // and a value that is no list both give an empty id.
    const struct
    {
        SdkValue stored;
        const char* id;
    } cases[] = {
        {SdkValue::array({SdkValue::text("A1B2-C3"), SdkValue::text("other")}), "A1B2-C3"},
        {SdkValue::array(), ""},
        {SdkValue::text("not a list"), ""},
        {SdkValue::array({SdkValue::integer(42)}), "42"},
    };
    // Asked before anything is saved: a missing record gives an empty id as well.
    EXPECT_EQ(sdk::KeychainSlots::deviceId(), "");
    for (const auto& c : cases) {
        sdk::KeychainSlots::saveDeviceRecord(c.stored);
        EXPECT_EQ(sdk::KeychainSlots::deviceId(), c.id);
    }
}

} // namespace
} // namespace sdk
