#pragma once
// Base64 coding with the standard alphabet and "=" padding, for uploads, stored settings and resource texts.

#include <cstdint>

namespace gx {

/** Decodes into out (room for inLength / 4 * 3 bytes); returns 1 for a lone character before "=", else 0; always stores the bytes written. */
int base64Decode(const unsigned char* in, uint32_t inLength, unsigned char* out, uint32_t* outLength);

/** Decodes into a new MemoryPool block stored in *out and returns its length; on an error stores null and returns 0. */
int32_t base64DecodeAlloc(const unsigned char* in, uint32_t inLength, unsigned char** out);

/** Encodes into a new NUL-terminated MemoryPool block stored in *out; returns the text's length (*out is null when allocation failed). */
uint32_t base64Encode(const unsigned char* in, uint32_t inLength, char** out);

/** Writes the base64 text of in and a NUL into out, which holds (inLength + 2) / 3 * 4 + 1 bytes. */
void base64EncodeInternal(const unsigned char* in, uint32_t inLength, char* out);

} // namespace gx
