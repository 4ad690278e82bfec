#pragma once
// LaunchSettings: the launch's configurable values, read from the launch file and the environment.

#include <array>
#include <cstdint>
#include <string>

/** The four 32-bit parts of the key for enciphered gxz files, in the reader's order. */
using GxzKey = std::array<uint32_t, 4>;

/**
 * Settings the launch reads before anything else. The gxz key is a secret: it is never logged, and a malformed
 * value is reported by where it came from, not by what it says.
 */
class LaunchSettings
{
public:
    /** The launch file, found through the file search paths. */
    static constexpr const char kFile[] = "launch.plist";
    /** Its entry for the gxz key: 32 hexadecimal digits, the four parts in order. */
    static constexpr const char kGxzKeyEntry[] = "gxz_key";
    /** The environment variable that overrides the launch file's key. */
    static constexpr const char kGxzKeyVariable[] = "GX_GXZ_KEY";

    /** The gxz key: the environment's, else the launch file's, else the built-in one. */
    static GxzKey gxzKey();
    /** The same choice between given values; null or empty values are absent, malformed ones are skipped. */
    static GxzKey resolveGxzKey(const char* environmentValue, const std::string& fileValue);
    /** Reads exactly 32 hexadecimal digits as four parts; false for anything else. */
    static bool parseGxzKey(const std::string& text, GxzKey* outKey);
};
