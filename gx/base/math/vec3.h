#pragma once
// gx::Vec3, the 3D point and vector.

namespace gx {

/** A 3D point or vector of three floats. */
struct Vec3
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr Vec3() = default;
    constexpr Vec3(float xx, float yy, float zz) : x(xx), y(yy), z(zz) {}

    /** Sets the three components. */
    void set(float xx, float yy, float zz)
    {
        x = xx;
        y = yy;
        z = zz;
    }

    /** √(x² + y² + z²). */
    float length() const;
    /** x² + y² + z². */
    constexpr float lengthSquared() const { return x * x + y * y + z * z; }
    /** Euclidean distance to another point. */
    float distance(const Vec3& other) const;
    /** Dot product. */
    constexpr float dot(const Vec3& v) const { return x * v.x + y * v.y + z * v.z; }
    /** Cross product this × v. */
    constexpr Vec3 cross(const Vec3& v) const { return {y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x}; }

    /** Scales to length 1; vectors of length 1 or of length below 2e-37 stay as they are. */
    void normalize();
    /** A normalised copy (see normalize). */
    Vec3 getNormalized() const;

    constexpr Vec3 operator+(const Vec3& v) const { return {x + v.x, y + v.y, z + v.z}; }
    constexpr Vec3 operator-(const Vec3& v) const { return {x - v.x, y - v.y, z - v.z}; }
    constexpr Vec3 operator-() const { return {-x, -y, -z}; }
    constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
    Vec3& operator+=(const Vec3& v) { return *this = *this + v; }
    Vec3& operator-=(const Vec3& v) { return *this = *this - v; }
    Vec3& operator*=(float s) { return *this = *this * s; }
    Vec3& operator/=(float s) { return *this = *this / s; }
    /** Exact comparison. */
    constexpr bool operator==(const Vec3& v) const { return x == v.x && y == v.y && z == v.z; }
    constexpr bool operator!=(const Vec3& v) const { return !(*this == v); }

    /** (0, 0, 0). */
    static const Vec3 ZERO;
};

inline constexpr Vec3 Vec3::ZERO{0.0f, 0.0f, 0.0f};

constexpr Vec3 operator*(float s, const Vec3& v) { return v * s; }

} // namespace gx
