/*
 * Turns hexadecimal key and vector text into instances and runs AES-CBC over whole blocks through
 * OpenSSL's EVP interface. A caller fills a KeyInstance with makeKey and a CipherInstance with
 * cipherInit, then passes both to blockEncrypt or blockDecrypt, which check the key's direction
 * and share runCbc. Lengths are in bits, and failures come back as negative codes. The block calls
 * only read the instances, so one pair can serve several calls.
 */
#include "gx/scripting/lua/aes_cipher.h"

#include "gx/base/hex_digit.h"

#include <openssl/evp.h>

#include <cstring>
#include <memory>

namespace gx::aes {

namespace {

// Reads count bytes from 2 × count characters, high digit first; false at the first character that is no digit.
bool readHex(const char* text, int count, uint8_t* out)
{
    for (int i = 0; i < count; ++i) {
        const int high = hexDigitValue(text[2 * i]);
        if (high < 0)
            return false;
        const int low = hexDigitValue(text[2 * i + 1]);
        if (low < 0)
            return false;
        // The first digit gives the upper four bits: "4f" becomes 4 << 4 | 15 = 79.
        out[i] = static_cast<uint8_t>(high << 4 | low);
    }
    return true;
}

const EVP_CIPHER* cbcCipher(int keyLength)
{
    switch (keyLength) {
    case 128:
        return EVP_aes_128_cbc();
    case 192:
        return EVP_aes_192_cbc();
    case 256:
        return EVP_aes_256_cbc();
    default:
        return nullptr;
    }
}

struct ContextDeleter
{
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};

int runCbc(const CipherInstance* cipher, const KeyInstance* key, const uint8_t* input, int inputLength,
           uint8_t* output, bool encrypt)
{
    if (!input || inputLength <= 0)
        return 0;
    if (cipher->mode != kModeCbc)
        return kBadCipherState;
    // Bits to whole blocks: 300 bits give 2 blocks, so 32 bytes are processed and 256 is returned.
    const int blocks = inputLength / 128;
    if (blocks == 0)
        return 0;
    const EVP_CIPHER* type = cbcCipher(key->keyLength);
    std::unique_ptr<EVP_CIPHER_CTX, ContextDeleter> context(EVP_CIPHER_CTX_new());
    if (!type || !context)
        return kBadCipherState;
    // Whole blocks only, no padding: the callers pad themselves.
    int written = 0;
    // Padding must be off before the update: with it on, decryption holds back the last block and
    // written falls short. With whole blocks and no padding nothing stays buffered, so no final
    // call is needed.
    if (EVP_CipherInit_ex(context.get(), type, nullptr, key->key, cipher->iv, encrypt ? 1 : 0) != 1 ||
        EVP_CIPHER_CTX_set_padding(context.get(), 0) != 1 ||
        EVP_CipherUpdate(context.get(), output, &written, input, blocks * 16) != 1 || written != blocks * 16)
        return kBadCipherState;
    return 128 * blocks;
}

} // namespace

int makeKey(KeyInstance* key, int direction, int keyLength, const char* keyMaterial)
{
    if (!key)
        return kBadKeyInstance;
    if (direction != kDirectionEncrypt && direction != kDirectionDecrypt)
        return kBadKeyDirection;
    if (keyLength != 128 && keyLength != 192 && keyLength != 256)
        return kBadKeyMaterial;
    key->direction = direction;
    key->keyLength = keyLength;
    // Clearing all 65 characters keeps the text terminated, since at most 64 are copied below.
    std::memset(key->keyMaterial, 0, sizeof key->keyMaterial);
    // A shorter text leaves zeros, which are no digits.
    if (keyMaterial)
        std::strncpy(key->keyMaterial, keyMaterial, static_cast<size_t>(keyLength / 4));
    if (!readHex(key->keyMaterial, keyLength / 8, key->key))
        return kBadKeyMaterial;
    // 128 bits give 128 / 32 + 6 = 10 rounds, 192 give 12 and 256 give 14.
    key->rounds = keyLength / 32 + 6;
    return kSuccess;
}

int cipherInit(CipherInstance* cipher, int mode, const char* iv)
{
    if (!cipher)
        return kBadCipherInstance;
    if (mode != kModeEcb && mode != kModeCbc && mode != kModeCfb1)
        return kBadCipherMode;
    cipher->mode = mode;
    std::memset(cipher->iv, 0, sizeof cipher->iv);
    if (iv) {
        char text[33] = {};
        std::strncpy(text, iv, 32);
        // Text shorter than 32 digits fails here at its first zero; characters after the 32nd are
        // ignored.
        if (!readHex(text, 16, cipher->iv))
            return kBadCipherInstance;
    }
    return kSuccess;
}

int blockEncrypt(const CipherInstance* cipher, const KeyInstance* key, const uint8_t* input, int inputLength,
                 uint8_t* output)
{
    if (!cipher || !key || key->direction == kDirectionDecrypt)
        return kBadCipherState;
    return runCbc(cipher, key, input, inputLength, output, true);
}

int blockDecrypt(const CipherInstance* cipher, const KeyInstance* key, const uint8_t* input, int inputLength,
                 uint8_t* output)
{
    // CFB decrypts with the forward cipher, so an encryption key passes this test in that mode;
    // runCbc still refuses the mode once there is input.
    if (!cipher || !key || (cipher->mode != kModeCfb1 && key->direction == kDirectionEncrypt))
        return kBadCipherState;
    return runCbc(cipher, key, input, inputLength, output, false);
}

} // namespace gx::aes
