// The secure item store on Linux: a 0700 folder, one 0600 file per key text (named by its SHA-256), each holding the
// item's attributes and value enciphered with AES-256-GCM under a random per-install key kept in its own 0600 file.
#include "sdk/platform/secure_item_store.h"

#include "gx/files/linux/user_directories_linux.h"
#include "gx/base/log.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

namespace sdk {
namespace {

constexpr char kMagic[] = "GXSI";
// One less than the array's size, because the literal's terminating null is not written to the
// file. With the version byte the header is 5 bytes, so the smallest item file is 5 + 12 + 16 = 33
// bytes.
constexpr size_t kMagicSize = 4;
constexpr unsigned char kVersion = 1;
constexpr size_t kHeaderSize = kMagicSize + 1;
// This is GCM's default nonce length in OpenSSL, which is why seal and openSealed never set a
// length. Another size would need an extra control call in both.
constexpr size_t kNonceSize = 12;
constexpr size_t kTagSize = 16;
// AES-256 reads exactly this many bytes from the key pointer and is given no length, so storeKey
// must never hand out a key of another size.
constexpr size_t kKeySize = 32;
constexpr const char* kKeyFile = "store.key";

/** Serialises every change to a store folder in this process (writes, removals, the key's creation). */
std::mutex& storeMutex()
{
    // One mutex serves every store object, so two stores on the same folder also take turns. It is
    // not recursive: the public methods lock it, and Impl's methods rely on it being held already.
    static std::mutex* s_mutex = new std::mutex();
    return *s_mutex;
}

// Turns a key text of any length, slashes included, into a fixed name of 64 hex digits that is
// valid as a file name. Each byte gives its high half first, so 0x3F becomes "3f".
std::string sha256Hex(const std::string& text)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr);
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        hex += kDigits[digest[i] >> 4];
        hex += kDigits[digest[i] & 0x0F];
    }
    return hex;
}

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

/** header, nonce, ciphertext, tag; the header and the key text are authenticated with it. */
std::optional<std::string> seal(const std::string& key, const std::string& keyText, const std::string& plain)
{
    std::string sealed(kMagic, kMagicSize);
    sealed += static_cast<char>(kVersion);
    unsigned char nonce[kNonceSize];
    // Every seal draws a new nonce, even when the same item is rewritten, because GCM loses its
    // protection if a nonce repeats under one key. Without random bytes nothing is sealed.
    if (RAND_bytes(nonce, sizeof(nonce)) != 1)
        return std::nullopt;
    sealed.append(reinterpret_cast<const char*>(nonce), sizeof(nonce));
    // Binding the key text means an item file copied to another key's path fails authentication
    // there. openSealed must build exactly the same bytes.
    const std::string associated = sealed.substr(0, kHeaderSize) + keyText;

    CipherContext context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    // GCM ciphertext is as long as its plain text, so the only extra room needed is for the tag. A
    // 100-byte record gives 116 bytes here and a 133-byte file.
    std::string out(plain.size() + kTagSize, '\0');
    auto* outData = reinterpret_cast<unsigned char*>(&out[0]);
    int written = 0;
    int finalWritten = 0;
    // The order is fixed: key and nonce, then the associated data (a null output pointer marks
    // it), then the plain text. The count from the associated data is overwritten by the next
    // update, so only ciphertext bytes are added up below.
    if (!context
        || EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr,
                              reinterpret_cast<const unsigned char*>(key.data()), nonce) != 1
        || EVP_EncryptUpdate(context.get(), nullptr, &written,
                             reinterpret_cast<const unsigned char*>(associated.data()),
                             static_cast<int>(associated.size())) != 1
        || EVP_EncryptUpdate(context.get(), outData, &written, reinterpret_cast<const unsigned char*>(plain.data()),
                             static_cast<int>(plain.size())) != 1
        || EVP_EncryptFinal_ex(context.get(), outData + written, &finalWritten) != 1)
        return std::nullopt;
    const size_t cipherSize = static_cast<size_t>(written + finalWritten);
    // The tag exists only once the final step has run; it is written directly behind the
    // ciphertext.
    if (EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagSize), outData + cipherSize)
        != 1)
        return std::nullopt;
    out.resize(cipherSize + kTagSize);
    return sealed + out;
}

/** The plain bytes; nothing with why in outReason. */
std::optional<std::string> openSealed(const std::string& key, const std::string& keyText, const std::string& sealed,
                                const char** outReason)
{
    // The length is checked first so that the subtraction for cipherSize below cannot wrap around.
    // A 33-byte file passes and holds an empty ciphertext.
    if (sealed.size() < kHeaderSize + kNonceSize + kTagSize || sealed.compare(0, kMagicSize, kMagic) != 0) {
        *outReason = "not an item file";
        return std::nullopt;
    }
    if (static_cast<unsigned char>(sealed[kMagicSize]) != kVersion) {
        *outReason = "unknown version";
        return std::nullopt;
    }
    const std::string associated = sealed.substr(0, kHeaderSize) + keyText;
    const auto* nonce = reinterpret_cast<const unsigned char*>(sealed.data() + kHeaderSize);
    const size_t cipherStart = kHeaderSize + kNonceSize;
    // For a 133-byte file the ciphertext starts at 17 and is 133 - 17 - 16 = 100 bytes long.
    const size_t cipherSize = sealed.size() - cipherStart - kTagSize;
    std::string tag = sealed.substr(sealed.size() - kTagSize);

    CipherContext context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    // The spare bytes keep the buffer non-empty even for an empty ciphertext; the resize at the
    // end cuts them off.
    std::string plain(cipherSize + 16, '\0');
    auto* plainData = reinterpret_cast<unsigned char*>(&plain[0]);
    int written = 0;
    int finalWritten = 0;
    // The tag has to be set before the final step, which does the comparison. Until that succeeds
    // the decrypted bytes are unverified, so a failure returns nothing rather than partial text. A
    // wrong key, another key text and a changed byte all end here alike.
    if (!context
        || EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr,
                              reinterpret_cast<const unsigned char*>(key.data()), nonce) != 1
        || EVP_DecryptUpdate(context.get(), nullptr, &written,
                             reinterpret_cast<const unsigned char*>(associated.data()),
                             static_cast<int>(associated.size())) != 1
        || EVP_DecryptUpdate(context.get(), plainData, &written,
                             reinterpret_cast<const unsigned char*>(sealed.data() + cipherStart),
                             static_cast<int>(cipherSize)) != 1
        || EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagSize), &tag[0]) != 1
        || EVP_DecryptFinal_ex(context.get(), plainData + written, &finalWritten) != 1) {
        *outReason = "authentication failed";
        return std::nullopt;
    }
    plain.resize(static_cast<size_t>(written + finalWritten));
    return plain;
}

} // namespace

// Does the file and key work for one folder and takes no lock itself; callers must hold
// storeMutex().
struct SecureItemStore::Impl
{
    std::string directory;
    // Empty until the key has been read or made. A failure leaves it empty, so the next call tries
    // again.
    std::string key;

    /** The per-install key, made on first use; empty (logged) when it cannot be read or made. */
    const std::string& storeKey(bool create)
    {
        if (!key.empty())
            return key;
        const std::string path = directory + kKeyFile;
        std::string bytes;
        if (gx::detail::readWholeFile(path, bytes)) {
            // A key file of the wrong size is reported but never replaced, even when create is
            // true, since a new key could not open the items sealed under the old one.
            if (bytes.size() == kKeySize)
                key = bytes;
            else
                gx::log("SecureItemStore: the store key in %s is damaged; items cannot be read", directory.c_str());
            return key;
        }
        // Reads pass false, so looking up an item never creates the folder or a key.
        if (!create)
            return key;
        // The chmod applies the private mode even when the folder was already there.
        if (!gx::detail::makeDirectories(directory, 0700) || chmod(directory.c_str(), 0700) != 0) {
            gx::log("SecureItemStore: cannot make %s: %s", directory.c_str(), std::strerror(errno));
            return key;
        }
        unsigned char fresh[kKeySize];
        if (RAND_bytes(fresh, sizeof(fresh)) != 1) {
            gx::log("SecureItemStore: no random bytes for the store key");
            return key;
        }
        // O_EXCL: a key another store made meanwhile is kept, never overwritten.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            // EEXIST means another process made the key after the read above. Its key is adopted,
            // so that both seal items under the same one.
            if (errno == EEXIST && gx::detail::readWholeFile(path, bytes) && bytes.size() == kKeySize)
                key = bytes;
            else
                gx::log("SecureItemStore: cannot make the store key in %s", directory.c_str());
            return key;
        }
        // A short write counts as a failure. The sync comes before any item is sealed, because
        // items that outlived a lost key could not be read again.
        const bool written = ::write(fd, fresh, sizeof(fresh)) == static_cast<ssize_t>(sizeof(fresh)) && fsync(fd) == 0;
        ::close(fd);
        if (!written) {
            // The incomplete file is removed; left behind, it would be taken for a damaged key on
            // each later call and block the making of a new one.
            gx::log("SecureItemStore: cannot write the store key in %s", directory.c_str());
            ::unlink(path.c_str());
            return key;
        }
        key.assign(reinterpret_cast<const char*>(fresh), sizeof(fresh));
        return key;
    }

    /** The item's stored record; nothing when missing or unreadable (logged, without its bytes). */
    std::optional<SdkValue> record(const std::string& keyText, const std::string& path)
    {
        std::string sealed;
        // A file that cannot be read gives nothing and no log line here, as an item that was never
        // written is an ordinary case.
        if (!gx::detail::readWholeFile(path, sealed))
            return std::nullopt;
        // The reason follows how far the read got: this text stands if there is no key, openSealed
        // replaces it on failure, and the text below applies once decryption has worked.
        const char* reason = "no store key";
        std::optional<std::string> plain;
        // The call also fills the key member, which is what the next line passes on.
        if (!storeKey(false).empty())
            plain = openSealed(key, keyText, sealed, &reason);
        std::optional<SdkValue> value;
        if (plain) {
            value = SdkValue::fromStoredForm(*plain);
            reason = "not a stored value";
        }
        // Callers rely on this check: read() dereferences the "value" entry without testing it.
        if (!value || !value->isDictionary() || !value->find("value")) {
            gx::log("Unarchive of %s failed: %s", keyText.c_str(), reason);
            return std::nullopt;
        }
        return value;
    }
};

SecureItemStore::SecureItemStore(std::string directory)
    : m_impl(new Impl{gx::detail::withTrailingSlash(std::move(directory)), std::string()})
{
}

SecureItemStore::~SecureItemStore() = default;

std::shared_ptr<SecureItemStore> SecureItemStore::shared()
{
    static std::mutex s_mutex;
    static std::shared_ptr<SecureItemStore> s_store;
    std::lock_guard<std::mutex> lock(s_mutex);
    // The folder is worked out again on each call, so a changed GX_SECURE_STORE_PATH gives a new
    // store. Holders of the earlier pointer keep using the old folder.
    if (!s_store || s_store->directory() != defaultDirectory())
        s_store = std::make_shared<SecureItemStore>(defaultDirectory());
    return s_store;
}

std::string SecureItemStore::defaultDirectory()
{
    const std::string override = gx::detail::environment("GX_SECURE_STORE_PATH");
    // An override is used as the folder itself, without "secure-items/" added. The trailing slash
    // matters because file paths are made by plain joining.
    if (!override.empty())
        return gx::detail::withTrailingSlash(override);
    return gx::detail::userDirectoryPath({"GX_SECURE_STORE_PATH", "XDG_DATA_HOME", ".local/share/gx/", false}, "/tmp")
         + "secure-items/";
}

const std::string& SecureItemStore::directory() const
{
    return m_impl->directory;
}

std::string SecureItemStore::itemPath(const std::string& key) const
{
    // The ".item" ending keeps items apart from the key file in the same folder.
    return m_impl->directory + sha256Hex(key) + ".item";
}

std::optional<SdkValue> SecureItemStore::read(const std::string& key)
{
    std::lock_guard<std::mutex> lock(storeMutex());
    auto record = m_impl->record(key, itemPath(key));
    if (!record)
        return std::nullopt;
    return *record->find("value");
}

std::optional<SecureItemAttributes> SecureItemStore::attributes(const std::string& key)
{
    std::lock_guard<std::mutex> lock(storeMutex());
    // The attributes lie in the same ciphertext as the value, so the whole item is decrypted and
    // authenticated to get them.
    const auto record = m_impl->record(key, itemPath(key));
    if (!record)
        return std::nullopt;
    return SecureItemAttributes{SdkValue::textForm(record->find("service")),
                                SdkValue::textForm(record->find("account")),
                                SdkValue::textForm(record->find("accessible"))};
}

bool SecureItemStore::write(const std::string& key, const SdkValue& value)
{
    std::lock_guard<std::mutex> lock(storeMutex());
    SdkValue record = SdkValue::dictionary();
    record.set("service", SdkValue::text(key));
    record.set("account", SdkValue::text(key));
    record.set("accessible", SdkValue::text(kAccessibleAfterFirstUnlock));
    record.set("value", value);
    std::optional<std::string> sealed;
    // This is the one place that may create the key. Without a key, sealed stays empty and the
    // write fails below just as if sealing had failed.
    if (!m_impl->storeKey(true).empty())
        sealed = seal(m_impl->key, key, record.toStoredForm());
    // The new item replaces the old in one rename: a failure keeps the old value.
    if (!sealed || !gx::detail::replaceFileAtomically(itemPath(key), sealed->data(), sealed->size(), 0600)) {
        gx::log("SecureItemStore: the item %s could not be saved; it keeps its old value", key.c_str());
        return false;
    }
    return true;
}

void SecureItemStore::remove(const std::string& key)
{
    std::lock_guard<std::mutex> lock(storeMutex());
    // An item that is already gone counts as removed and is not logged. The store key stays, since
    // the other items need it.
    if (::unlink(itemPath(key).c_str()) != 0 && errno != ENOENT)
        gx::log("SecureItemStore: the item %s could not be removed: %s", key.c_str(), std::strerror(errno));
}

} // namespace sdk
