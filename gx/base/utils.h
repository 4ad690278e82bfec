#pragma once
// Pure helpers: time, number parsing, powers of two, MD5 of bytes, hex, language codes, the engine version.

#include "gx/base/language.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace gx {

class Data;

/** The smallest power of two at least x, for x from 1 to 2^30; 0 for x of 0 or less and for x above 2^30. */
int gxNextPOT(int x);
/** The engine's version text, "gx-3.17". */
const char* getEngineVersion();

} // namespace gx

namespace gx::utils {

/** The language of a code by its first two characters ("pt-BR" is Portuguese); English for anything unknown. */
Language getLanguageTypeByISO2(const char* code);

/** Seconds since the Unix epoch, with microseconds: the wall clock unless a clock source is set. */
double gettime();
/** Milliseconds since the Unix epoch, from the same clock as gettime. */
int64_t getTimeInMilliseconds();

/** Seconds since the Unix epoch, read by gettime and getTimeInMilliseconds in place of the wall clock. */
using ClockSource = std::function<double()>;
/** Makes gettime and getTimeInMilliseconds read the source (tests step it; a repeatable run points it at game
 *  time); null restores the wall clock. Set it while no other thread reads the time. */
void setClockSource(ClockSource source);

/** Reads a double from text, keeping at most 255 characters and 7 digits after the first "."; null gives 0. */
double atof(const char* str);

/** The MD5 digest of length bytes as 32 lower-case hexadecimal digits; empty when it cannot be computed. */
std::string getMD5Hex(const void* data, size_t length);
/** A new[] array of 2 x length lower-case hex digits and a NUL (null when out of memory); free with delete[]. */
char* bytesToHex(const unsigned char* data, size_t length);
/** The MD5 hex of a Data's bytes; empty for a null Data. */
std::string getDataMD5Hash(const Data& data);

} // namespace gx::utils
