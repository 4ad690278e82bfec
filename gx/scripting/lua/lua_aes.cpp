/*
 * Gives Lua scripts AES-CBC encryption and decryption of strings, plus a helper that turns text
 * into a hexadecimal key. Both directions go through runCbc, which checks the arguments, fills new
 * key and cipher instances, works in a temporary buffer and pushes the result as a new string.
 * They share one process-wide vector text, which must be set by luaopen_aes or setAesModuleIv
 * before a call can succeed. Failures are raised as Lua errors.
 */
#include "gx/scripting/lua/lua_aes.h"

#include "gx/base/memory_pool.h"
#include "gx/scripting/lua/aes_cipher.h"

#include <lua.hpp>

#include <cstdio>
#include <cstring>
#include <string>

namespace gx {

namespace {

// The vector is spelled through the module's own digit table; data written by earlier builds needs this value.
constexpr char kIvDigits[] = "9c2e7f05b1a4d836";
// Each entry is a position in kIvDigits and must stay below 16; the 32 digits picked make the 16
// bytes of one block.
constexpr unsigned char kIvIndexes[32] = {3, 12, 9, 0, 14, 6, 2, 11, 7, 5, 15, 1, 10, 4, 13, 8,
                                          6, 0, 11, 3, 9, 14, 12, 2, 5, 1, 8, 15, 4, 7, 10, 13};
// The longest text one call takes: its length in bits must fit the cipher layer's int.
constexpr size_t kMaxTextLength = 0x0FFFFFF0;

std::string& moduleIv()
{
    static std::string s_iv;
    return s_iv;
}

void buildModuleIv()
{
    std::string iv(32, '0');
    for (size_t i = 0; i < 32; ++i)
        iv[i] = kIvDigits[kIvIndexes[i]];
    moduleIv() = iv;
}

// Raised as the error value itself, without a position in front.
int raise(lua_State* L, const char* text)
{
    lua_pushstring(L, text);
    return lua_error(L);
}

// The local buffer may go away with the error, because lua_pushstring copies the text first.
int raiseCode(lua_State* L, const char* format, int code)
{
    char text[128];
    std::snprintf(text, sizeof text, format, code);
    return raise(L, text);
}

int key128Hex(lua_State* L)
{
    size_t length = 0;
    const char* text = luaL_checklstring(L, 1, &length);
    static const char kHex[] = "0123456789abcdef";
    char digits[32];
    // Takes exactly 16 bytes: shorter text is filled up with zero bytes and longer text is cut.
    // "A" gives "41" followed by thirty zeros.
    for (size_t i = 0; i < 16; ++i) {
        const unsigned char byte = i < length ? static_cast<unsigned char>(text[i]) : 0;
        digits[2 * i] = kHex[byte >> 4];
        digits[2 * i + 1] = kHex[byte & 0x0F];
    }
    lua_pushlstring(L, digits, sizeof digits);
    return 1;
}

int runCbc(lua_State* L, bool encrypt)
{
    // Both arguments are read before any check, so a wrong type always wins.
    size_t length = 0;
    const char* text = luaL_checklstring(L, 1, &length);
    size_t keyLength = 0;
    const char* hexKey = luaL_checklstring(L, 2, &keyLength);

    // Empty text passes, as 0 is a multiple of 16, and comes back as an empty string.
    if (length % 16 != 0)
        return raise(L, encrypt ? "AES need plaintextLength is multiple of 16!"
                                : "AES need ciphertextLength is multiple of 16!");
    if (keyLength != 32 && keyLength != 64)
        return raise(L, "AES need hex key, use key128Hex() convert!");
    aes::KeyInstance key;
    // Each hexadecimal digit holds 4 bits, so 32 digits make a 128-bit key and 64 a 256-bit one.
    const int keyCode = aes::makeKey(&key, encrypt ? aes::kDirectionEncrypt : aes::kDirectionDecrypt,
                                     static_cast<int>(keyLength * 4), hexKey);
    if (keyCode != aes::kSuccess)
        return raiseCode(L, "AES makeKey error %d!", keyCode);
    aes::CipherInstance cipher;
    // A new instance for each call: chaining starts from the module's vector again and nothing
    // carries over from the call before.
    const int cipherCode = aes::cipherInit(&cipher, aes::kModeCbc, moduleIv().c_str());
    if (cipherCode != aes::kSuccess)
        return raiseCode(L, "AES cipherInit error %d!", cipherCode);
    if (length > kMaxTextLength)
        return raise(L, "AES text too long!");

    auto* buffer = static_cast<uint8_t*>(MemoryPool::allocate(length + 1));
    if (!buffer)
        return raise(L, "not enough memory");
    const auto* input = reinterpret_cast<const uint8_t*>(text);
    // Cannot overflow: kMaxTextLength × 8 is 2147483520, just below the int limit.
    const int bits = static_cast<int>(length * 8);
    const int processed = encrypt ? aes::blockEncrypt(&cipher, &key, input, bits, buffer)
                                  : aes::blockDecrypt(&cipher, &key, input, bits, buffer);
    if (processed >= 0)
        lua_pushlstring(L, reinterpret_cast<const char*>(buffer), static_cast<size_t>(processed / 8));
    // Freed before the error below is raised, because lua_error does not return.
    MemoryPool::free(buffer);
    if (processed < 0)
        return raiseCode(L, encrypt ? "AES blockEncrypt error %d!" : "AES blockDecrypt error %d!", processed);
    return 1;
}

int encryptCBC(lua_State* L)
{
    return runCbc(L, true);
}

int decryptCBC(lua_State* L)
{
    return runCbc(L, false);
}

constexpr luaL_Reg kFunctions[] = {
    {"key128Hex", key128Hex},
    {"encryptCBC", encryptCBC},
    {"decryptCBC", decryptCBC},
    {nullptr, nullptr},
};

} // namespace

namespace detail {

// The text is stored unchecked; a character that is no digit shows up as cipherInit error -7 at
// the next encryption or decryption.
void setAesModuleIv(const char* hexIv)
{
    if (hexIv)
        moduleIv() = hexIv;
    else
        buildModuleIv();
}

} // namespace detail

} // namespace gx

int luaopen_aes(lua_State* L)
{
    // A vector set before the opening is kept.
    if (gx::moduleIv().empty())
        gx::buildModuleIv();
    luaL_register(L, "aes", gx::kFunctions); // stack: aes
    lua_pushliteral(L, "LuaAES 1.0");
    lua_setfield(L, -2, "_VERSION");
    lua_pushliteral(L, "Copyright (C) the gx developers");
    lua_setfield(L, -2, "_COPYRIGHT");
    lua_pushliteral(L, "the gx developers");
    lua_setfield(L, -2, "_AUTHORS");
    return 1;
}
