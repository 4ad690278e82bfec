#pragma once
// saturatingCast: a floating-point number to an integer type, range-checked (a plain cast outside the range is undefined).

#include <limits>
#include <type_traits>

namespace gx {

/** The value truncated toward zero, as a cast; NaN gives 0 and values beyond the type's range (infinities too) its
 *  nearest limit. */
template <typename Int, typename Float>
constexpr Int saturatingCast(Float value)
{
    static_assert(std::is_integral_v<Int> && std::is_floating_point_v<Float>, "a floating-point number to an integer");
    if (!(value == value))
        return 0;
    // The limits as Float may round up (2^31 - 1 becomes 2^31 as a float): anything at or past them saturates.
    if (value >= static_cast<Float>(std::numeric_limits<Int>::max()))
        return std::numeric_limits<Int>::max();
    if (value <= static_cast<Float>(std::numeric_limits<Int>::min()))
        return std::numeric_limits<Int>::min();
    return static_cast<Int>(value);
}

} // namespace gx
