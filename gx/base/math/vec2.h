#pragma once
// gx::Vec2, the 2D point and vector, and the line-crossing test over plain coordinates.

namespace gx {

/** A 2D point or vector of two floats. */
struct Vec2
{
    float x = 0.0f;
    float y = 0.0f;

    constexpr Vec2() = default;
    constexpr Vec2(float xx, float yy) : x(xx), y(yy) {}

    /** Sets both components. */
    void set(float xx, float yy)
    {
        x = xx;
        y = yy;
    }

    /** True when |Δx| and |Δy| are both below FLT_EPSILON. */
    bool equals(const Vec2& other) const;
    /** √(x² + y²). */
    float length() const;
    /** x² + y². */
    constexpr float lengthSquared() const { return x * x + y * y; }
    /** Euclidean distance to another point. */
    float distance(const Vec2& other) const;
    /** Squared distance to another point. */
    constexpr float distanceSquared(const Vec2& other) const { return (*this - other).lengthSquared(); }
    /** Dot product. */
    constexpr float dot(const Vec2& other) const { return x * other.x + y * other.y; }
    /** z of the 3D cross product: x·other.y − y·other.x. */
    constexpr float cross(const Vec2& other) const { return x * other.y - y * other.x; }

    /** Scales to length 1; vectors of length 1 or of length below 2e-37 stay as they are. */
    void normalize();
    /** A normalised copy (see normalize). */
    Vec2 getNormalized() const;
    /** This point rotated about the pivot by an angle in radians (counter-clockwise). */
    Vec2 rotateByAngle(const Vec2& pivot, float angle) const;

    /**
     * Whether the lines AB and CD cross; false when A == B, C == D (exactly) or the lines are parallel.
     * outS is the parameter of the crossing along AB, outT along CD; each is written only on true.
     */
    static bool isLineIntersect(const Vec2& A, const Vec2& B, const Vec2& C, const Vec2& D,
                                float* outS = nullptr, float* outT = nullptr);

    constexpr Vec2 operator+(const Vec2& v) const { return {x + v.x, y + v.y}; }
    constexpr Vec2 operator-(const Vec2& v) const { return {x - v.x, y - v.y}; }
    constexpr Vec2 operator-() const { return {-x, -y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
    Vec2& operator+=(const Vec2& v) { return *this = *this + v; }
    Vec2& operator-=(const Vec2& v) { return *this = *this - v; }
    Vec2& operator*=(float s) { return *this = *this * s; }
    Vec2& operator/=(float s) { return *this = *this / s; }
    /** Exact comparison; use equals for a tolerance. */
    constexpr bool operator==(const Vec2& v) const { return x == v.x && y == v.y; }
    constexpr bool operator!=(const Vec2& v) const { return !(*this == v); }

    /** (0, 0). */
    static const Vec2 ZERO;
};

inline constexpr Vec2 Vec2::ZERO{0.0f, 0.0f};

constexpr Vec2 operator*(float s, const Vec2& v) { return v * s; }

/**
 * Parameter T along AB (0 at A, 1 at B) where the line through C and D crosses the line through A and B,
 * computed in AB's own frame; may lie outside either segment. False, T unwritten, when A == B, C == D or the lines
 * are parallel.
 */
bool gxVertexLineCrossing(float ax, float ay, float bx, float by, float cx, float cy, float dx, float dy,
                          float* outT);

} // namespace gx
