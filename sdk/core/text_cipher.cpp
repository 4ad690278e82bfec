/*
 * Turns text into AES ciphertext written as hex and back, and holds the hex parsers and the
 * device-model lookup. Both directions go through runCipher, which takes its key from
 * TextCipher::keyBytes; encryption formats the bytes afterwards, while decryption parses the hex
 * first and checks the result for UTF-8 last. A failed encryption or decryption comes back as an
 * empty optional, not as partial text. No state is shared between calls.
 */
#include "sdk/core/text_cipher.h"

#include "gx/base/hex_digit.h"
#include "gx/base/string_utils.h"

#include <openssl/evp.h>

#include <sys/utsname.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace sdk {

namespace {

bool isUtf8(const std::string& bytes)
{
    // The conversion is run only for its verdict; the UTF-32 text is dropped.
    std::u32string unused;
    return gx::StringUtils::UTF8ToUTF32(bytes, unused);
}

/** One pass of AES-128-ECB with PKCS#7 padding; nothing when the cipher refuses the input. */
std::optional<std::string> runCipher(bool encrypt, const std::string& input, const std::string& keyText)
{
    const std::string key = TextCipher::keyBytes(keyText);
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(),
                                                                            &EVP_CIPHER_CTX_free);
    if (!context)
        return std::nullopt;
    const auto* keyData = reinterpret_cast<const unsigned char*>(key.data());
    // ECB takes no IV, hence the null; padding stays at OpenSSL's default, which is on.
    if (EVP_CipherInit_ex(context.get(), EVP_aes_128_ecb(), nullptr, keyData, nullptr, encrypt ? 1 : 0) != 1)
        return std::nullopt;
    // Padding adds 1 to 16 bytes when encrypting, so 16 spare bytes hold the largest result: 16
    // bytes in give 32 out, 5 give 16.
    std::string output(input.size() + 16, '\0');
    int written = 0;
    int finalWritten = 0;
    auto* out = reinterpret_cast<unsigned char*>(&output[0]);
    // The final call writes behind what the update wrote. When decrypting it also checks the
    // padding, which is where a wrong key usually shows.
    if (EVP_CipherUpdate(context.get(), out, &written, reinterpret_cast<const unsigned char*>(input.data()),
                         static_cast<int>(input.size())) != 1
        || EVP_CipherFinal_ex(context.get(), out + written, &finalWritten) != 1)
        return std::nullopt;
    output.resize(static_cast<size_t>(written + finalWritten));
    return output;
}

} // namespace

std::string TextCipher::keyBytes(const std::string& keyText)
{
    // The first 16 bytes, so longer key texts give one fixed key on every platform.
    std::string key = keyText.substr(0, 16);
    key.resize(16, '\0');
    return key;
}

std::optional<std::string> TextCipher::encryptToHex(const std::string& plainText,
                                                    const std::string& keyText)
{
    const auto cipherText = runCipher(true, plainText, keyText);
    if (!cipherText)
        return std::nullopt;
    return hexStringFromData(*cipherText);
}

std::optional<std::string> TextCipher::decryptFromHex(const std::string& hexText,
                                                      const std::string& keyText)
{
    const auto cipherText = dataForHexString(hexText);
    // Empty hex passes this test, but decryption then fails, as padded ciphertext has at least one
    // block.
    if (!cipherText || cipherText->size() % 16 != 0)
        return std::nullopt;
    auto plainText = runCipher(false, *cipherText, keyText);
    if (!plainText || !isUtf8(*plainText))
        return std::nullopt;
    return plainText;
}

std::string TextCipher::hexStringFromData(const std::string& bytes)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (const unsigned char byte : bytes) {
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 0x0F];
    }
    return hex;
}

std::optional<std::string> TextCipher::dataForHexString(const std::optional<std::string>& hexText)
{
    if (!hexText)
        return std::nullopt;
    const std::string& text = *hexText;
    // A zero byte ends the text as the terminator would.
    const size_t end = text.find('\0') == std::string::npos ? text.size() : text.find('\0');
    std::string bytes;
    size_t i = 0;
    while (i < end) {
        if (text[i] == ' ') {
            ++i;
            continue;
        }
        // A blank is skipped only at the start of a pair; inside one it counts as 0, so "A B"
        // gives the bytes A0 and B0.
        const int high = std::max(gx::hexDigitValue(text[i]), 0);
        ++i;
        int low = 0;
        if (i < end) {
            low = std::max(gx::hexDigitValue(text[i]), 0);
            ++i;
        }
        bytes += static_cast<char>(high * 16 + low);
    }
    return bytes;
}

std::string TextCipher::stringFromHexString(const std::string& hexText)
{
    std::string bytes;
    for (size_t i = 0; i + 1 < hexText.size(); i += 2) {
        const int high = gx::hexDigitValue(hexText[i]);
        const int low = gx::hexDigitValue(hexText[i + 1]);
        // A bad first digit gives 0, a bad second one leaves the first digit's value: "4G" is 4,
        // "G4" is 0. A zero ends the text, so "48690021" reads as "Hi".
        const int value = high < 0 ? 0 : (low < 0 ? high : high * 16 + low);
        if (value == 0)
            break;
        bytes += static_cast<char>(value);
    }
    return isUtf8(bytes) ? bytes : std::string();
}

std::string DeviceModel::modelName() const
{
    // An override set to an empty text counts as not set.
    if (const char* model = std::getenv("GX_SDK_DEVICE_MODEL"); model && *model)
        return model;
    struct utsname name = {};
    if (uname(&name) != 0)
        return std::string();
    return name.machine;
}

} // namespace sdk
