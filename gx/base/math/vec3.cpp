#include "gx/base/math/vec3.h"

#include "gx/base/math/internal/tolerance.h"

#include <cmath>

namespace gx {

float Vec3::length() const
{
    return std::sqrt(x * x + y * y + z * z);
}

float Vec3::distance(const Vec3& other) const
{
    return (*this - other).length();
}

void Vec3::normalize()
{
    float n = x * x + y * y + z * z;
    if (n == 1.0f)
        return;
    n = std::sqrt(n);
    // Too short to have a direction: keep it rather than blow it up to infinity.
    if (n < detail::kTolerance)
        return;
    n = 1.0f / n;
    x *= n;
    y *= n;
    z *= n;
}

Vec3 Vec3::getNormalized() const
{
    Vec3 v = *this;
    v.normalize();
    return v;
}

} // namespace gx
