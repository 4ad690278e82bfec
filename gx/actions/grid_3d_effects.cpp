/*
 * Implements timed effects that bend a Grid3D. Each update fetches the current grid, leaves if
 * there is none, reads base vertices, displaces them and writes the drawn ones. Because the base
 * is not modified here, a frame depends on the time passed in and the parameters rather than on
 * the previous frame, and displacements do not add up. Two exceptions to pure timing are Lens3D,
 * which recomputes only when marked dirty, and Shaky3D, which draws random numbers. The create
 * functions allocate and initialise through one shared helper, and the clones start again from the
 * stored parameters.
 */
#include "gx/actions/grid_3d_effects.h"

#include "gx/actions/grid_3d.h"
#include "gx/base/create_ref.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

namespace gx {

namespace {

constexpr float kPi = 3.1415927f;

// Points per side the updates visit: the action's cells, kept within the grid drawn (which may be another, smaller
// one when an inactive grid was kept for reuse).
struct Extent
{
    // An extent of -1 makes the inclusive loops of the updates run zero times.
    int width = -1;
    int height = -1;
};

Extent extentOf(const Size& actionSize, const Grid3D* grid)
{
    const Size& gridSize = grid->getGridSize();
    // An action of 10 x 8 cells over a grid of 4 x 6 gives 4 x 6, so an inclusive loop visits 5 x
    // 7 points.
    const float w = std::min(actionSize.width, gridSize.width);
    const float h = std::min(actionSize.height, gridSize.height);
    Extent extent;
    // A negative size, or a NaN in the action's size, fails this test and leaves the extent empty.
    if (w >= 0.0f && h >= 0.0f) {
        // The cap keeps the conversion to int defined for very large sizes.
        extent.width = static_cast<int>(std::min(w, 65536.0f));
        extent.height = static_cast<int>(std::min(h, 65536.0f));
    }
    return extent;
}

// One offset in [-range, range - 1] from the shared generator.
float shake(int range)
{
    // A range of 5 gives a remainder from 0 to 9 and so an offset from -5 to 4. The range must be
    // positive, which Shaky3D checks before calling.
    return static_cast<float>(std::rand() % (range * 2) - range);
}

} // namespace

// ---- Waves3D

Waves3D* Waves3D::create(float duration, const Size& gridSize, unsigned int waves, float amplitude)
{
    using Init = bool (Waves3D::*)(float, const Size&, unsigned int, float);
    return detail::finishCreate(new (std::nothrow) Waves3D(), static_cast<Init>(&Waves3D::initWithDuration),
                                duration, gridSize, waves, amplitude);
}

bool Waves3D::initWithDuration(float duration, const Size& gridSize, unsigned int waves, float amplitude)
{
    // The base goes first; if it refuses, the effect's own fields stay untouched.
    if (!Grid3DAction::initWithDuration(duration, gridSize))
        return false;
    m_waves = waves;
    m_amplitude = amplitude;
    // The rate is a separate multiplier on the amplitude, so the wave can be faded without losing
    // the amplitude that clone passes on. It starts at full strength.
    m_amplitudeRate = 1.0f;
    return true;
}

Waves3D* Waves3D::clone() const
{
    return create(m_duration, m_gridSize, m_waves, m_amplitude);
}

void Waves3D::update(float t)
{
    Grid3D* grid = currentGrid();
    if (!grid)
        return;
    const Extent e = extentOf(m_gridSize, grid);
    for (int i = 0; i <= e.width; ++i) {
        for (int j = 0; j <= e.height; ++j) {
            const Vec2 point(static_cast<float>(i), static_cast<float>(j));
            Vec3 v = grid->getOriginalGridVertex(point);
            // The phase makes m_waves whole turns while t runs from 0 to 1, and x + y shifts it so
            // the crests run diagonally. At t 0 with amplitude 40, a vertex whose x + y is 157 has
            // a phase of 1.57 and rises by about 40.
            v.z += std::sin(t * kPi * m_waves * 2 + (v.y + v.x) * 0.01f) * m_amplitude * m_amplitudeRate;
            grid->setGridVertex(point, v);
        }
    }
}

// ---- FlipX3D

FlipX3D* FlipX3D::create(float duration)
{
    using Init = bool (FlipX3D::*)(float);
    return detail::finishCreate(new (std::nothrow) FlipX3D(), static_cast<Init>(&FlipX3D::initWithDuration),
                                duration);
}

bool FlipX3D::initWithDuration(float duration)
{
    // The flip moves the four corners of a single cell, hence the fixed 1 x 1 grid.
    return Grid3DAction::initWithDuration(duration, Size(1, 1));
}

bool FlipX3D::initWithSize(const Size& gridSize, float duration)
{
    // Any other size is refused, because update addresses only points (0, 0) to (1, 1).
    if (gridSize.width != 1.0f || gridSize.height != 1.0f)
        return false;
    return Grid3DAction::initWithDuration(duration, gridSize);
}

FlipX3D* FlipX3D::clone() const
{
    auto* action = new (std::nothrow) FlipX3D();
    return detail::finishCreate(action, &FlipX3D::initWithSize, m_gridSize, m_duration);
}

void FlipX3D::update(float t)
{
    Grid3D* grid = currentGrid();
    if (!grid)
        return;
    const float angle = kPi * t;
    const float mz = std::sin(angle);
    // Half the angle is used, so this falls from 1 to about 0 over the whole run, while the sine
    // above peaks midway.
    const float mx = std::cos(angle / 2);

    const Vec3 p11 = grid->getOriginalGridVertex(Vec2(1, 1));
    const Vec3 p00 = grid->getOriginalGridVertex(Vec2(0, 0));
    Vec2 a, b, c, d;
    float x;
    // Finds which column of points currently lies at the smaller x. After an earlier flip was made
    // the base shape, column 1 lies there, and the roles swap. In both cases a and b name the edge
    // at the smaller x, c and d the other one.
    if (p11.x > p00.x) {
        a.set(0, 0);
        b.set(0, 1);
        c.set(1, 0);
        d.set(1, 1);
        x = p11.x;
    } else {
        a.set(1, 0);
        b.set(1, 1);
        c.set(0, 0);
        d.set(0, 1);
        x = p00.x;
    }
    // For x 480 at t 0.5, dx is about 140.6 and dz is 120. The edge that started at 0 is then at
    // 140.6 and raised by 120, the other at 339.4 and lowered by 120; by t 1 they have traded
    // places.
    const float dx = x - x * mx;
    const float dz = std::fabs(std::floor(x * mz / 4.0f));

    for (const Vec2& point : {a, b}) {
        Vec3 v = grid->getOriginalGridVertex(point);
        v.x = dx;
        v.z += dz;
        grid->setGridVertex(point, v);
    }
    for (const Vec2& point : {c, d}) {
        Vec3 v = grid->getOriginalGridVertex(point);
        v.x -= dx;
        v.z -= dz;
        grid->setGridVertex(point, v);
    }
}

// ---- FlipY3D

FlipY3D* FlipY3D::create(float duration)
{
    using Init = bool (FlipY3D::*)(float);
    return detail::finishCreate(new (std::nothrow) FlipY3D(), static_cast<Init>(&FlipY3D::initWithDuration),
                                duration);
}

FlipY3D* FlipY3D::clone() const
{
    using Init = bool (GridAction::*)(float, const Size&);
    // Initialises through the base overload that takes a size, so the copy receives this action's
    // grid size directly.
    return detail::finishCreate(new (std::nothrow) FlipY3D(), static_cast<Init>(&GridAction::initWithDuration),
                                m_duration, m_gridSize);
}

void FlipY3D::update(float t)
{
    Grid3D* grid = currentGrid();
    if (!grid)
        return;
    const float angle = kPi * t;
    const float mz = std::sin(angle);
    const float my = std::cos(angle / 2);

    const Vec3 p11 = grid->getOriginalGridVertex(Vec2(1, 1));
    const Vec3 p00 = grid->getOriginalGridVertex(Vec2(0, 0));
    Vec2 a, b, c, d;
    float y;
    // The same choice as in FlipX3D, by rows: a and c name the edge at the smaller y, b and d the
    // other one, also when the base shape is already flipped.
    if (p11.y > p00.y) {
        a.set(0, 0);
        b.set(0, 1);
        c.set(1, 0);
        d.set(1, 1);
        y = p11.y;
    } else {
        a.set(0, 1);
        b.set(0, 0);
        c.set(1, 1);
        d.set(1, 0);
        y = p00.y;
    }
    // For y 320 at t 0.5, dy is about 93.7 and dz is 80, so the two edges stand at 93.7 and 226.3
    // with opposite depths.
    const float dy = y - y * my;
    const float dz = std::fabs(std::floor(y * mz / 4.0f));

    for (const Vec2& point : {a, c}) {
        Vec3 v = grid->getOriginalGridVertex(point);
        v.y = dy;
        v.z += dz;
        grid->setGridVertex(point, v);
    }
    for (const Vec2& point : {b, d}) {
        Vec3 v = grid->getOriginalGridVertex(point);
        v.y -= dy;
        v.z -= dz;
        grid->setGridVertex(point, v);
    }
}

// ---- Lens3D

Lens3D* Lens3D::create(float duration, const Size& gridSize, const Vec2& position, float radius)
{
    using Init = bool (Lens3D::*)(float, const Size&, const Vec2&, float);
    return detail::finishCreate(new (std::nothrow) Lens3D(), static_cast<Init>(&Lens3D::initWithDuration),
                                duration, gridSize, position, radius);
}

bool Lens3D::initWithDuration(float duration, const Size& gridSize, const Vec2& position, float radius)
{
    if (!Grid3DAction::initWithDuration(duration, gridSize))
        return false;
    // Gives setPosition a defined value to compare with, also when the action is initialised a
    // second time.
    m_position.set(-1, -1);
    setPosition(position);
    m_radius = radius;
    m_lensEffect = 0.7f;
    m_concave = false;
    // Set explicitly, because setPosition leaves the flag alone when the position equals the one
    // just stored.
    m_dirty = true;
    return true;
}

void Lens3D::setPosition(const Vec2& position)
{
    // An unchanged position keeps the mesh as it is and saves a full recomputation.
    if (position == m_position)
        return;
    m_position = position;
    m_dirty = true;
}

Lens3D* Lens3D::clone() const
{
    // Passes on the creation parameters; the lens strength and direction of the copy are those set
    // by initWithDuration.
    return create(m_duration, m_gridSize, m_position, m_radius);
}

void Lens3D::update(float /*t*/)
{
    // The lens does not depend on time, so frames without a change cost nothing.
    if (!m_dirty)
        return;
    Grid3D* grid = currentGrid();
    if (!grid)
        return;
    const Extent e = extentOf(m_gridSize, grid);
    for (int i = 0; i <= e.width; ++i) {
        for (int j = 0; j <= e.height; ++j) {
            const Vec2 point(static_cast<float>(i), static_cast<float>(j));
            Vec3 v = grid->getOriginalGridVertex(point);
            Vec2 toCentre = m_position - Vec2(v.x, v.y);
            const float r = toCentre.length();
            // A radius of zero or less never passes this test, so the division below cannot be by
            // zero.
            if (r < m_radius) {
                float pre = (m_radius - r) / m_radius;
                // The logarithm of zero is minus infinity, so a small positive value takes its
                // place.
                if (pre == 0.0f)
                    pre = 0.001f;
                // Log and exp together raise pre to the power m_lensEffect. For radius 100, r 50
                // and strength 0.7, pre is 0.5, newRadius about 61.6 and the depth changes by
                // about 43.1.
                const float l = std::log(pre) * m_lensEffect;
                const float newRadius = std::exp(l) * m_radius;
                // A vertex exactly at the centre has no direction to normalise and keeps its base
                // depth.
                if (r > 0.0f) {
                    toCentre.normalize();
                    const Vec2 scaled = toCentre * newRadius;
                    v.z += (m_concave ? -1.0f : 1.0f) * scaled.length() * m_lensEffect;
                }
            }
            // Vertices outside the lens are written too, which flattens those that an earlier lens
            // position had raised.
            grid->setGridVertex(point, v);
        }
    }
    // Cleared only after the mesh was written; an update that finds no grid leaves the work
    // pending.
    m_dirty = false;
}

// ---- Ripple3D

Ripple3D* Ripple3D::create(float duration, const Size& gridSize, const Vec2& position, float radius,
                           unsigned int waves, float amplitude)
{
    using Init = bool (Ripple3D::*)(float, const Size&, const Vec2&, float, unsigned int, float);
    return detail::finishCreate(new (std::nothrow) Ripple3D(), static_cast<Init>(&Ripple3D::initWithDuration),
                                duration, gridSize, position, radius, waves, amplitude);
}

bool Ripple3D::initWithDuration(float duration, const Size& gridSize, const Vec2& position, float radius,
                                unsigned int waves, float amplitude)
{
    if (!Grid3DAction::initWithDuration(duration, gridSize))
        return false;
    m_position = position;
    m_radius = radius;
    m_waves = waves;
    m_amplitude = amplitude;
    m_amplitudeRate = 1.0f;
    return true;
}

Ripple3D* Ripple3D::clone() const
{
    return create(m_duration, m_gridSize, m_position, m_radius, m_waves, m_amplitude);
}

void Ripple3D::update(float t)
{
    Grid3D* grid = currentGrid();
    if (!grid)
        return;
    const Extent e = extentOf(m_gridSize, grid);
    for (int i = 0; i <= e.width; ++i) {
        for (int j = 0; j <= e.height; ++j) {
            const Vec2 point(static_cast<float>(i), static_cast<float>(j));
            Vec3 v = grid->getOriginalGridVertex(point);
            const float r = (m_position - Vec2(v.x, v.y)).length();
            if (r < m_radius) {
                const float inside = m_radius - r;
                // The squared falloff is 1 at the centre and nears 0 at the rim, so the ripple
                // joins the still part without a step. Halfway out it is 0.25.
                const float rate = std::pow(inside / m_radius, 2.0f);
                // The phase depends on the distance to the rim, so vertices equally far from the
                // centre move together as rings.
                v.z += std::sin(t * kPi * m_waves * 2 + inside * 0.1f) * m_amplitude * m_amplitudeRate * rate;
            }
            grid->setGridVertex(point, v);
        }
    }
}

// ---- Shaky3D

Shaky3D* Shaky3D::create(float duration, const Size& gridSize, int range, bool shakeZ)
{
    using Init = bool (Shaky3D::*)(float, const Size&, int, bool);
    return detail::finishCreate(new (std::nothrow) Shaky3D(), static_cast<Init>(&Shaky3D::initWithDuration),
                                duration, gridSize, range, shakeZ);
}

bool Shaky3D::initWithDuration(float duration, const Size& gridSize, int range, bool shakeZ)
{
    if (!Grid3DAction::initWithDuration(duration, gridSize))
        return false;
    m_randrange = range;
    m_shakeZ = shakeZ;
    return true;
}

Shaky3D* Shaky3D::clone() const
{
    return create(m_duration, m_gridSize, m_randrange, m_shakeZ);
}

void Shaky3D::update(float /*t*/)
{
    Grid3D* grid = currentGrid();
    if (!grid)
        return;
    // The remainder by 2 × range is undefined for 0 and meaningless below (or overflows near INT_MAX).
    const bool shaking = m_randrange > 0 && m_randrange <= RAND_MAX / 2;
    const Extent e = extentOf(m_gridSize, grid);
    for (int i = 0; i <= e.width; ++i) {
        for (int j = 0; j <= e.height; ++j) {
            const Vec2 point(static_cast<float>(i), static_cast<float>(j));
            Vec3 v = grid->getOriginalGridVertex(point);
            // With an unusable range the base vertices are still written, so the mesh lies still
            // instead of keeping an old shape.
            if (shaking) {
                // Each axis takes its own number, so a point uses two, or three with m_shakeZ.
                // Other users of std::rand share the same sequence.
                v.x += shake(m_randrange);
                v.y += shake(m_randrange);
                if (m_shakeZ)
                    v.z += shake(m_randrange);
            }
            grid->setGridVertex(point, v);
        }
    }
}

// ---- Liquid

Liquid* Liquid::create(float duration, const Size& gridSize, unsigned int waves, float amplitude)
{
    using Init = bool (Liquid::*)(float, const Size&, unsigned int, float);
    return detail::finishCreate(new (std::nothrow) Liquid(), static_cast<Init>(&Liquid::initWithDuration), duration,
                                gridSize, waves, amplitude);
}

bool Liquid::initWithDuration(float duration, const Size& gridSize, unsigned int waves, float amplitude)
{
    if (!Grid3DAction::initWithDuration(duration, gridSize))
        return false;
    m_waves = waves;
    m_amplitude = amplitude;
    m_amplitudeRate = 1.0f;
    return true;
}

Liquid* Liquid::clone() const
{
    return create(m_duration, m_gridSize, m_waves, m_amplitude);
}

void Liquid::update(float t)
{
    Grid3D* grid = currentGrid();
    if (!grid)
        return;
    const Extent e = extentOf(m_gridSize, grid);
    // Starts at 1 and stops before the extent, so the outermost points are not moved and the
    // picture's border holds still. A 10 x 8 grid has 9 x 7 such inner points; one a single cell
    // wide has none.
    for (int i = 1; i < e.width; ++i) {
        for (int j = 1; j < e.height; ++j) {
            const Vec2 point(static_cast<float>(i), static_cast<float>(j));
            Vec3 v = grid->getOriginalGridVertex(point);
            const float base = t * kPi * m_waves * 2;
            // Each axis is shifted by a phase from its own coordinate, which squeezes and
            // stretches the picture along that axis.
            v.x = v.x + std::sin(base + v.x * 0.01f) * m_amplitude * m_amplitudeRate;
            v.y = v.y + std::sin(base + v.y * 0.01f) * m_amplitude * m_amplitudeRate;
            grid->setGridVertex(point, v);
        }
    }
}

// ---- Waves

Waves* Waves::create(float duration, const Size& gridSize, unsigned int waves, float amplitude, bool displaceY,
                     bool displaceX)
{
    using Init = bool (Waves::*)(float, const Size&, unsigned int, float, bool, bool);
    return detail::finishCreate(new (std::nothrow) Waves(), static_cast<Init>(&Waves::initWithDuration), duration,
                                gridSize, waves, amplitude, displaceY, displaceX);
}

bool Waves::initWithDuration(float duration, const Size& gridSize, unsigned int waves, float amplitude,
                             bool displaceY, bool displaceX)
{
    if (!Grid3DAction::initWithDuration(duration, gridSize))
        return false;
    m_waves = waves;
    m_amplitude = amplitude;
    m_amplitudeRate = 1.0f;
    m_displaceY = displaceY;
    m_displaceX = displaceX;
    return true;
}

Waves* Waves::clone() const
{
    // The vertical flag comes before the horizontal one. Both are bool, so swapping them would
    // compile without complaint.
    return create(m_duration, m_gridSize, m_waves, m_amplitude, m_displaceY, m_displaceX);
}

void Waves::update(float t)
{
    Grid3D* grid = currentGrid();
    if (!grid)
        return;
    const Extent e = extentOf(m_gridSize, grid);
    for (int i = 0; i <= e.width; ++i) {
        for (int j = 0; j <= e.height; ++j) {
            const Vec2 point(static_cast<float>(i), static_cast<float>(j));
            Vec3 v = grid->getOriginalGridVertex(point);
            const float base = t * kPi * m_waves * 2;
            // Here x is shifted by a phase taken from y, so rows slide sideways. It runs first:
            // with both flags set, the y shift below takes its phase from the x already moved.
            if (m_displaceX)
                v.x = v.x + std::sin(base + v.y * 0.01f) * m_amplitude * m_amplitudeRate;
            if (m_displaceY)
                v.y = v.y + std::sin(base + v.x * 0.01f) * m_amplitude * m_amplitudeRate;
            grid->setGridVertex(point, v);
        }
    }
}

// ---- Twirl

Twirl* Twirl::create(float duration, const Size& gridSize, const Vec2& position, unsigned int twirls, float amplitude)
{
    using Init = bool (Twirl::*)(float, const Size&, const Vec2&, unsigned int, float);
    return detail::finishCreate(new (std::nothrow) Twirl(), static_cast<Init>(&Twirl::initWithDuration), duration,
                                gridSize, position, twirls, amplitude);
}

bool Twirl::initWithDuration(float duration, const Size& gridSize, const Vec2& position, unsigned int twirls,
                             float amplitude)
{
    if (!Grid3DAction::initWithDuration(duration, gridSize))
        return false;
    m_position = position;
    m_twirls = twirls;
    m_amplitude = amplitude;
    m_amplitudeRate = 1.0f;
    return true;
}

Twirl* Twirl::clone() const
{
    return create(m_duration, m_gridSize, m_position, m_twirls, m_amplitude);
}

void Twirl::update(float t)
{
    Grid3D* grid = currentGrid();
    if (!grid)
        return;
    const Vec2 c = m_position;
    const Extent e = extentOf(m_gridSize, grid);
    for (int i = 0; i <= e.width; ++i) {
        for (int j = 0; j <= e.height; ++j) {
            const Vec2 point(static_cast<float>(i), static_cast<float>(j));
            Vec3 v = grid->getOriginalGridVertex(point);
            // Measured in cells from the middle of the action's grid, not from m_position, which
            // is only the point the vertices turn about.
            const Vec2 fromCentre(i - m_gridSize.width / 2.0f, j - m_gridSize.height / 2.0f);
            const float r = fromCentre.length();
            const float amp = 0.1f * m_amplitude * m_amplitudeRate;
            // The quarter turn added to the phase makes the angle about 0 at t 0 and again at t 1,
            // so the picture starts and ends untwisted. With one twirl, amplitude 1 and r 5, t
            // 0.25 gives about -0.5 radians.
            const float angle = r * std::cos(1.5707964f + t * kPi * m_twirls * 2) * amp;
            // Both distances are taken before v is changed, since the new y also needs the old x.
            const float dx = v.x - c.x;
            const float dy = v.y - c.y;
            // A rotation about c; a positive angle turns clockwise when y points up. The angle
            // grows with r, so outer points turn further than inner ones.
            v.x = c.x + std::sin(angle) * dy + std::cos(angle) * dx;
            v.y = c.y + std::cos(angle) * dy - std::sin(angle) * dx;
            grid->setGridVertex(point, v);
        }
    }
}

} // namespace gx
