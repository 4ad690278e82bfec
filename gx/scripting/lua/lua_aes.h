#pragma once
// The script module "aes": AES-CBC under the module's fixed initialisation vector with keys given as hexadecimal
// text. A fixed vector, zero-padded text keys and no integrity check make it deterministic and malleable: it keeps
// the game's existing data readable (obfuscation), and must not protect new secrets (use AES-GCM with a random
// vector for those).

struct lua_State;

/** Opens "aes" (global, package.loaded entry and table) with key128Hex, encryptCBC and decryptCBC; the module's
 *  vector is built at the first opening. 1. */
int luaopen_aes(lua_State* L);

namespace gx::detail {
/** Replaces the module's vector (32 hexadecimal digits; null restores the module's own), so tests can check
 *  published vectors. */
void setAesModuleIv(const char* hexIv);
} // namespace gx::detail
