#pragma once
// The SDK's text cipher (AES-128, ECB, PKCS#7 padding, uppercase hexadecimal ciphertext) and its
// hexadecimal helpers. Stateless; any thread.
//
// ECB under a fixed key text is obfuscation, not secrecy: equal texts give equal ciphertexts. It stays because the
// saved-account list compares ciphertexts; the key texts come from settings and the results live in the secure store.

#include <optional>
#include <string>

namespace sdk {

class TextCipher
{
public:
    TextCipher() = delete;

    /** The 16-byte key of a key text: its first 16 UTF-8 bytes, zero-padded. */
    static std::string keyBytes(const std::string& keyText);

    /** The ciphertext as uppercase hex (a multiple of 32 digits); nothing when the cipher
     *  fails. */
    static std::optional<std::string> encryptToHex(const std::string& plainText, const std::string& keyText);
    /** The plain text; nothing when the ciphertext is not whole blocks, the padding is bad or
     *  the result is not UTF-8. */
    static std::optional<std::string> decryptFromHex(const std::string& hexText, const std::string& keyText);

    /** hexStringFromData: two uppercase digits per byte, no separators. */
    static std::string hexStringFromData(const std::string& bytes);
    /** dataForHexString: case-blind; blanks between pairs are skipped, other non-digits count as 0, an odd last
     *  digit is the high half of a byte. Nothing for nothing. */
    static std::optional<std::string> dataForHexString(const std::optional<std::string>& hexText);
    /** stringFromHexString: pairs read as bytes (a pair that is not hex gives 0, a trailing odd digit is ignored),
     *  the text up to the first zero byte; empty when that is not UTF-8. */
    static std::string stringFromHexString(const std::string& hexText);
};

/** The device-model query. */
class DeviceModel
{
public:
    /** The machine field of uname ("x86_64" here), unless the "GX_SDK_DEVICE_MODEL" setting overrides
     *  it. */
    std::string modelName() const;
};

} // namespace sdk
