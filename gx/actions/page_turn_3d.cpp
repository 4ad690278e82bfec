/*
 * Bends a flat grid of vertices around an imaginary cone so that the picture turns like a page.
 * getGrid supplies a depth-tested Grid3D laid over the target's grid rectangle. Each update starts
 * from the grid's original vertices, not from the ones it wrote before, so frames do not build on
 * each other. The apex height, the cone angle and the turn about the y axis are worked out once
 * per update and then applied to each vertex.
 */
#include "gx/actions/page_turn_3d.h"

#include "gx/actions/grid_3d.h"
#include "gx/base/create_ref.h"
#include "gx/scene/node_grid.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace gx {

namespace {

constexpr float kHalfPi = 1.5707964f;
constexpr double kPiDouble = 3.141592653589793;

} // namespace

PageTurn3D* PageTurn3D::create(float duration, const Size& gridSize)
{
    using Init = bool (GridAction::*)(float, const Size&);
    return detail::finishCreate(new (std::nothrow) PageTurn3D(), static_cast<Init>(&GridAction::initWithDuration),
                                duration, gridSize);
}

PageTurn3D* PageTurn3D::clone() const
{
    return create(m_duration, m_gridSize);
}

GridBase* PageTurn3D::getGrid()
{
    if (!m_gridNodeTarget)
        return nullptr;
    Grid3D* grid = Grid3D::create(m_gridSize, m_gridNodeTarget->getGridRect());
    if (grid)
        grid->setNeedDepthTestForBlit(true);
    return grid;
}

void PageTurn3D::update(float t)
{
    Grid3D* grid = currentGrid();
    if (!grid)
        return;
    // The apex stays at -100 up to t = 0.25, then drops ever faster: at t = 1 it is at -100 - 0.75
    // × 0.75 × 500 = -381.25.
    const float tt = std::max(0.0f, t - 0.25f);
    const float deltaAy = tt * tt * 500.0f;
    const float ay = -100.0f - deltaAy;

    const float deltaTheta = std::sqrt(t);
    // The cone angle falls from 90° at t = 0 to 45° at t = 0.25 and rises to 90° again at t = 1;
    // the branches meet at 45°, so nothing jumps.
    const float theta = deltaTheta > 0.5f ? kHalfPi * deltaTheta : kHalfPi * (1.0f - deltaTheta);
    const float rotateByYAxis = static_cast<float>((2.0 - static_cast<double>(t)) * kPiDouble);

    const float sinTheta = std::sin(theta);
    const float cosTheta = std::cos(theta);
    const float sinRotate = std::sin(rotateByYAxis);
    const float cosRotate = std::cos(rotateByYAxis);
    const float originX = grid->getGridRect().origin.x;

    const Size& gridSize = grid->getGridSize();
    // Taking the smaller of both sizes keeps the loops on vertices the current grid has.
    const int gw = static_cast<int>(std::min(std::min(m_gridSize.width, gridSize.width), 65536.0f));
    const int gh = static_cast<int>(std::min(std::min(m_gridSize.height, gridSize.height), 65536.0f));
    for (int i = 0; i <= gw; ++i) {
        for (int j = 0; j <= gh; ++j) {
            const Vec2 point(static_cast<float>(i), static_cast<float>(j));
            Vec3 p = grid->getOriginalGridVertex(point);
            // The bend is computed from the rectangle's left edge, so the origin comes off here
            // and goes back on before the vertex is stored.
            const float x = p.x - originX;
            const float bigR = std::sqrt(x * x + (p.y - ay) * (p.y - ay));
            const float r = bigR * sinTheta;
            const float alpha = std::asin(x / bigR);
            const float beta = alpha / sinTheta;
            const float cosBeta = std::cos(beta);

            // Past half a turn around the cone, x is held at 0.
            p.x = static_cast<double>(beta) <= kPiDouble ? r * std::sin(beta) : 0.0f;
            p.y = bigR + ay - (r * (1.0f - cosBeta) * sinTheta);
            p.z = r * (1.0f - cosBeta) * cosTheta;
            p.x = p.z * sinRotate + p.x * cosRotate;
            p.z = (p.z * cosRotate - p.x * sinRotate) / 7.0f;
            // The page never sinks below the one underneath.
            if (!(p.z >= 0.5f))
                p.z = 0.5f;
            p.x += originX;
            grid->setGridVertex(point, p);
        }
    }
}

} // namespace gx
