/*
 * Builds the message for a missing requirement and reads the environment to tell whether that
 * requirement may be skipped. Both go through kindOf, so the name a message tells the reader to
 * set is the same one that allowedMissing compares with.
 */
#include "tests/support/base/requirements.h"

#include <sys/stat.h>

#include <cstdlib>
#include <sstream>

namespace gx::test {

namespace {

struct Kind
{
    const char* name;
    const char* what;
    const char* packages;
};

Kind kindOf(Need need)
{
    switch (need) {
    case Need::gl:
        return {"gl", "an OpenGL ES 2 context on an EGL surface (Mesa's llvmpipe)",
                "libegl-mesa0 libgl1-mesa-dri libgles2"};
    case Need::font:
        return {"font", "a TrueType font found through fontconfig", "fonts-dejavu-core fontconfig"};
    case Need::locale:
        return {"locale", "a locale with a decimal comma (de_DE.UTF-8, or one built with localedef)", "locales"};
    }
    // Reached only by a value outside the enumerators; without a default label, compilers can warn
    // about an enumerator that has no case.
    return {"?", "?", "?"};
}

std::string missing(const std::string& what, const std::string& packages, Need need)
{
    return "missing: " + what + "; Debian packages: " + packages +
           " (tools/setup.sh installs them). To skip instead on a machine that cannot have it, set "
           "GX_TEST_ALLOW_MISSING=" + kindOf(need).name;
}

} // namespace

bool allowedMissing(Need need)
{
    const char* allowed = std::getenv("GX_TEST_ALLOW_MISSING");
    if (allowed == nullptr)
        return false;
    const std::string name = kindOf(need).name;
    std::stringstream list(allowed);
    std::string item;
    // Items are compared whole and untrimmed: "gl,font" allows both, but "gl, font" yields "
    // font", which matches nothing.
    while (std::getline(list, item, ','))
        if (item == name || item == "all")
            return true;
    return false;
}

bool isInstalled(const ScriptFont& font)
{
    struct stat info;
    // stat follows symbolic links, so a link to a font file counts, while a directory does not.
    return ::stat(font.file, &info) == 0 && S_ISREG(info.st_mode);
}

std::string missingText(Need need)
{
    const Kind kind = kindOf(need);
    return missing(kind.what, kind.packages, need);
}

std::string missingText(const ScriptFont& font)
{
    return missing(std::string("the font ") + font.file, font.package, Need::font);
}

} // namespace gx::test
