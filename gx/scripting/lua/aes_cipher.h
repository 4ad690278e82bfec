#pragma once
// The AES layer under the script module "aes": key and cipher instances with the numbered result codes of the
// reference AES interface, over OpenSSL's block cipher.

#include <cstdint>

namespace gx::aes {

constexpr int kDirectionEncrypt = 0;
constexpr int kDirectionDecrypt = 1;

constexpr int kModeEcb = 1;
constexpr int kModeCbc = 2;
constexpr int kModeCfb1 = 3;

constexpr int kSuccess = 1;
constexpr int kBadKeyDirection = -1;
constexpr int kBadKeyMaterial = -2;
constexpr int kBadKeyInstance = -3;
constexpr int kBadCipherMode = -4;
constexpr int kBadCipherState = -5;
constexpr int kBadCipherInstance = -7;

/** A key for one direction: the material as hexadecimal text and as bytes. */
struct KeyInstance
{
    int direction = kDirectionEncrypt;
    /** Bits: 128, 192 or 256. */
    int keyLength = 0;
    /** Up to 64 hexadecimal characters, zero-terminated. */
    char keyMaterial[65] = {};
    /** 10, 12 or 14. */
    int rounds = 0;
    uint8_t key[32] = {};
};

/** A mode and its initialisation vector. */
struct CipherInstance
{
    int mode = 0;
    uint8_t iv[16] = {};
};

/** Fills the key from keyLength / 4 hexadecimal characters of the material (upper or lower case). 1, or -3 without
 *  an instance, -1 for another direction, -2 for another length or a character that is not a hexadecimal digit. */
int makeKey(KeyInstance* key, int direction, int keyLength, const char* keyMaterial);
/** Sets the mode (1 ECB, 2 CBC, 3 CFB-1) and the vector from 32 hexadecimal characters (zeros without text). 1, or
 *  -4 for another mode, -7 for a character that is not a hexadecimal digit or without an instance. */
int cipherInit(CipherInstance* cipher, int mode, const char* iv);
/**
 * Encrypts the whole 128-bit blocks of the input (bits beyond them are ignored) into output; CBC chains from the
 * cipher's vector, which stays as it is. The bits processed; 0 for no input; -5 without instances, with a
 * decryption key, or in a mode other than CBC (the module asks for no other).
 */
int blockEncrypt(const CipherInstance* cipher, const KeyInstance* key, const uint8_t* input, int inputLength,
                 uint8_t* output);
/** Decrypts as blockEncrypt encrypts; -5 also with an encryption key. */
int blockDecrypt(const CipherInstance* cipher, const KeyInstance* key, const uint8_t* input, int inputLength,
                 uint8_t* output);

} // namespace gx::aes
