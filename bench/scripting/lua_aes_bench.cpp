// AES-CBC over 1 MB: the script call (argument checks, key setup, pool buffer, result string) beside OpenSSL's EVP
// on the same bytes.

#include "gx/scripting/lua/lua_aes.h"

#include <lua.hpp>
#include <openssl/evp.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// A whole number of 16-byte AES blocks, 65,536 of them, as encryption without padding requires; a
// size such as 1,000 would leave a partial block behind.
constexpr size_t kBytes = 1 << 20;
// The same sixteen bytes as the baseline's key array, as 32 hex digits. Change both together or
// the rows no longer do the same work.
constexpr const char kHexKey[] = "2b7e151628aed2a6abf7158809cf4f3c";

std::string plainText()
{
    std::string text(kBytes, '\0');
    // The cast keeps the low byte: i = 0, 1, 2 give 7, 138 and 13 (269 less 256).
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char>(i * 131 + 7);
    return text;
}

// Baseline: one EVP AES-128-CBC pass without padding.
void BM_Baseline_EvpAes128Cbc(benchmark::State& state)
{
    const std::string plain = plainText();
    std::vector<uint8_t> out(kBytes);
    const uint8_t key[16] = {0x2b, 0x7e, 0x15, 0x16, 0x28, 0xae, 0xd2, 0xa6,
                             0xab, 0xf7, 0x15, 0x88, 0x09, 0xcf, 0x4f, 0x3c};
    const uint8_t iv[16] = {};
    for (auto _ : state) {
        // Created and keyed inside the loop, because the script call also pays for its key setup
        // each time.
        EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
        EVP_EncryptInit_ex(context, EVP_aes_128_cbc(), nullptr, key, iv);
        // With padding off and whole blocks as input, the update writes the full output and no
        // final block is due.
        EVP_CIPHER_CTX_set_padding(context, 0);
        int written = 0;
        EVP_EncryptUpdate(context, out.data(), &written, reinterpret_cast<const uint8_t*>(plain.data()),
                          static_cast<int>(plain.size()));
        EVP_CIPHER_CTX_free(context);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kBytes));
}
BENCHMARK(BM_Baseline_EvpAes128Cbc)->Unit(benchmark::kMicrosecond);

void BM_ScriptEncryptCbc(benchmark::State& state)
{
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    luaopen_aes(L);
    lua_settop(L, 0);
    const std::string plain = plainText();
    // Copies the text into Lua once, outside the loop; each pass then pushes only a reference to
    // it.
    lua_pushlstring(L, plain.data(), plain.size());
    lua_setglobal(L, "plain");
    for (auto _ : state) {
        lua_getglobal(L, "aes");
        lua_getfield(L, -1, "encryptCBC");
        lua_getglobal(L, "plain");
        lua_pushstring(L, kHexKey);
        // Takes the function and its two arguments and leaves the result above the aes table;
        // lua_settop then drops both.
        lua_pcall(L, 2, 1, 0);
        benchmark::DoNotOptimize(lua_tostring(L, -1));
        lua_settop(L, 0);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kBytes));
    lua_close(L);
}
BENCHMARK(BM_ScriptEncryptCbc)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
