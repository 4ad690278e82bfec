#pragma once
// The vertex and quad records that sprites, labels, atlases, draw nodes and triangles commands hand to GL.

#include "gx/base/color.h"
#include "gx/base/math/vec2.h"
#include "gx/base/math/vec3.h"

#include <cstddef>
#include <type_traits>

namespace gx {

/** Texture coordinates. */
struct Tex2F
{
    float u = 0.0f;
    float v = 0.0f;

    constexpr Tex2F() = default;
    constexpr Tex2F(float uu, float vv) : u(uu), v(vv) {}
};

/** A vertex of 24 bytes: position (3 floats), colour (4 bytes), texture coordinates (2 floats). */
struct V3F_C4B_T2F
{
    Vec3 vertices;
    Color4B colors;
    Tex2F texCoords;
};

/** A vertex of 20 bytes with a 2D position: the vertex of draw nodes and progress timers. */
struct V2F_C4B_T2F
{
    Vec2 vertices;
    Color4B colors;
    Tex2F texCoords;
};

/** Four vertices drawn as the triangles (tl, bl, tr) and (br, tr, bl). */
struct V3F_C4B_T2F_Quad
{
    V3F_C4B_T2F tl;
    V3F_C4B_T2F bl;
    V3F_C4B_T2F tr;
    V3F_C4B_T2F br;
};

// GL reads these arrays with fixed strides and offsets: the layouts are part of the contract.
static_assert(sizeof(V3F_C4B_T2F) == 24 && offsetof(V3F_C4B_T2F, colors) == 12 &&
                  offsetof(V3F_C4B_T2F, texCoords) == 16,
              "V3F_C4B_T2F layout");
static_assert(sizeof(V2F_C4B_T2F) == 20 && offsetof(V2F_C4B_T2F, colors) == 8, "V2F_C4B_T2F layout");
static_assert(sizeof(V3F_C4B_T2F_Quad) == 96, "V3F_C4B_T2F_Quad layout");
static_assert(std::is_trivially_copyable<V3F_C4B_T2F_Quad>::value, "vertices are copied with memcpy");

} // namespace gx
