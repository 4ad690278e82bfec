#pragma once
// The built-in programs: their keys and GLSL ES 1.00 source texts, for the program cache only.

namespace gx::detail {

/** What a built-in program needs besides its two sources. */
enum class BuiltInExtra
{
    kNone,
    /** "aVertex" is bound to location 0 before linking. */
    kBindVertexAlias,
    /** "a_texcoord" is bound to location 2 before linking, where draw nodes put their texture coordinates. */
    kBindLowerCaseTexcoord,
    /** The light-count macros go in front of both sources. */
    kLights,
    /** The light-count macros and the normal-mapping define go in front of both sources. */
    kLightsNormalMapped,
};

/** One built-in program; its type number is its index in the table. */
struct BuiltInProgram
{
    const char* key;
    const char* vertex;
    const char* fragment;
    BuiltInExtra extra;
};

constexpr int kBuiltInProgramCount = 35;

/** The program of a type number from 0 to kBuiltInProgramCount - 1. */
const BuiltInProgram& builtInProgram(int type);

} // namespace gx::detail
