#pragma once
// gx::utils: engine-wide helper functions.

#include <cstddef>
#include <string>

namespace gx {
class Data;
} // namespace gx

namespace gx::utils {

/** Reads a double from text, keeping at most 255 characters and 7 digits after the first "."; null gives 0. */
double atof(const char* str);

/** The MD5 digest of length bytes as 32 lower-case hexadecimal digits; empty when it cannot be computed. */
std::string getMD5Hex(const void* data, size_t length);
/** A new[] array of 2 x length lower-case hex digits and a NUL (null when out of memory); free with delete[]. */
char* bytesToHex(const unsigned char* data, size_t length);
/** The MD5 hex of a Data's bytes; empty for a null Data. */
std::string getDataMD5Hash(const Data& data);
/** The MD5 hex of a resource as getDataFromFile reads it (sections cut, containers unpacked); empty when unread. */
std::string getFileMD5Hash(const std::string& filename);
/** The MD5 hex of a file as getDataFromFileRaw reads it (the whole stored file); empty when unread. */
std::string getRawFileMD5Hash(const std::string& filename);

} // namespace gx::utils
