#pragma once
// Forward declarations of the math value types, for headers that only pass them by reference.

namespace gx {

struct Vec2;
struct Vec3;
struct Vec4;
struct Quaternion;
struct Mat4;
struct Size;
struct Rect;
struct AffineTransform;

} // namespace gx
