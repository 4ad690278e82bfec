#pragma once
// What a test needs from the machine, and what happens when the machine lacks it: the test fails with a message
// naming what is missing and the Debian package that brings it (tools/setup.sh installs them all). Only a kind
// named in GX_TEST_ALLOW_MISSING (a comma list, for instance "gl,font", or "all") turns that failure into a skip,
// and tools/test lists every skip at the end.

#include <gtest/gtest.h>

#include <string>

namespace gx::test {

enum class Need
{
    gl,     // an OpenGL ES 2 context and surface through EGL
    font,   // a TrueType font the font lookup finds
    locale, // a locale with a decimal comma
};

/** The TrueType font tests draw system-font text with (fonts-dejavu-core). */
inline constexpr const char* kSystemFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

/** A font of a script DejaVu lacks, which the system font falls back on, and the Debian package that brings it. */
struct ScriptFont
{
    const char* file;
    const char* package;
};
inline constexpr ScriptFont kThaiFont{"/usr/share/fonts/truetype/tlwg/Garuda.ttf", "fonts-tlwg-garuda-ttf"};
inline constexpr ScriptFont kDevanagariFont{"/usr/share/fonts/truetype/lohit-devanagari/Lohit-Devanagari.ttf",
                                            "fonts-lohit-deva"};
inline constexpr ScriptFont kBengaliFont{"/usr/share/fonts/truetype/lohit-bengali/Lohit-Bengali.ttf",
                                         "fonts-lohit-beng-bengali"};
inline constexpr ScriptFont kChineseJapaneseFont{"/usr/share/fonts/truetype/wqy/wqy-microhei.ttc",
                                                 "fonts-wqy-microhei"};

/** Whether the running test has stopped: skipped, or failed fatally (as a missing requirement fails it). A derived
 *  fixture's SetUp checks it after its base's SetUp. */
inline bool setUpStopped() { return ::testing::Test::IsSkipped() || ::testing::Test::HasFatalFailure(); }

/** Whether GX_TEST_ALLOW_MISSING lets tests that need this skip. */
bool allowedMissing(Need need);
/** "missing: <what> (<package>) ..." for the failure or skip message. */
std::string missingText(Need need);
/** Whether the font's file is there. */
bool isInstalled(const ScriptFont& font);
/** The same message for a script font, naming its file and package. */
std::string missingText(const ScriptFont& font);

} // namespace gx::test

/** Fails the test (or, when allowed, skips it) with the message unless `available` holds. Use in a test body,
 *  SetUp or a void helper, as GTEST_SKIP. */
#define GX_REQUIRE_SAYING(need, available, message)                                                                   \
    do {                                                                                                               \
        if (!(available)) {                                                                                            \
            if (::gx::test::allowedMissing(need))                                                                      \
                GTEST_SKIP() << (message);                                                                             \
            else                                                                                                       \
                FAIL() << (message);                                                                                   \
        }                                                                                                              \
    } while (false)

#define GX_REQUIRE(need, available) GX_REQUIRE_SAYING(need, available, ::gx::test::missingText(need))

#define GX_REQUIRE_GL(available) GX_REQUIRE(::gx::test::Need::gl, available)
#define GX_REQUIRE_FONT(available) GX_REQUIRE(::gx::test::Need::font, available)
#define GX_REQUIRE_LOCALE(available) GX_REQUIRE(::gx::test::Need::locale, available)
/** A script font (kThaiFont, …), as a font: named with its package when missing. */
#define GX_REQUIRE_SCRIPT_FONT(scriptFont)                                                                             \
    GX_REQUIRE_SAYING(::gx::test::Need::font, ::gx::test::isInstalled(scriptFont), ::gx::test::missingText(scriptFont))
