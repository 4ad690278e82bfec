#pragma once
// gx::Grid3D: a grid that deforms the captured texture as one continuous mesh, one vertex per grid point.

#include "gx/actions/grid_base.h"
#include "gx/base/math/vec3.h"

#include <cstdint>

namespace gx {

/**
 * Grid point (i, j), i in [0, width] and j in [0, height], is element i × (height + 1) + j of the vertex arrays.
 * Effects read the base vertices and write the drawn ones; the arrays are made only by calculateVertexPoints.
 */
class Grid3D : public GridBase
{
public:
    /** Over a window-sized texture; autoreleased, or null. */
    static Grid3D* create(const Size& gridSize);
    static Grid3D* create(const Size& gridSize, const Rect& rect);
    static Grid3D* create(const Size& gridSize, Texture2D* texture, bool flipped);
    static Grid3D* create(const Size& gridSize, Texture2D* texture, bool flipped, const Rect& rect);

    ~Grid3D() override;

    /** Draw the mesh with depth testing and depth writes on (a turning page hides itself). */
    bool getNeedDepthTestForBlit() const { return m_needDepthTestForBlit; }
    void setNeedDepthTestForBlit(bool value) { m_needDepthTestForBlit = value; }

    // Inline: effects call these for every point of every frame.
    /** The vertex of the point before any effect; zero for a point outside the grid. */
    Vec3 getOriginalGridVertex(const Vec2& pos) const { return readVertex(m_originalVertices, pointIndex(pos)); }
    /** The vertex drawn at the point; zero for a point outside the grid. */
    Vec3 getGridVertex(const Vec2& pos) const { return readVertex(m_vertices, pointIndex(pos)); }
    /** Sets the vertex drawn at the point; a point outside the grid is ignored. */
    void setGridVertex(const Vec2& pos, const Vec3& vertex)
    {
        const int index = pointIndex(pos);
        if (index < 0)
            return;
        float* v = m_vertices + index * 3;
        v[0] = vertex.x;
        v[1] = vertex.y;
        v[2] = vertex.z;
    }

    void beforeBlit() override;
    void afterBlit() override;
    void blit() override;
    /** With a positive reuse count: the drawn shape becomes the base shape and the count drops by one. */
    void reuse() override;
    void calculateVertexPoints() override;

    /** A grid without cells or texture until initWithSize; scripts' new() makes one. */
    Grid3D() = default;

protected:

    /** Element of point pos in the per-point arrays, or -1 outside the grid the arrays were built for. */
    int pointIndex(const Vec2& pos) const
    {
        // Written so that NaN falls outside.
        if (!(pos.x >= 0.0f && pos.y >= 0.0f && pos.x < m_meshWidth + 1.0f && pos.y < m_meshHeight + 1.0f))
            return -1;
        return static_cast<int>(pos.x) * (m_meshHeight + 1) + static_cast<int>(pos.y);
    }
    static Vec3 readVertex(const float* array, int index)
    {
        if (index < 0)
            return Vec3::ZERO;
        const float* v = array + index * 3;
        return Vec3(v[0], v[1], v[2]);
    }
    void freeArrays();

    float* m_texCoordinates = nullptr;
    float* m_vertices = nullptr;
    float* m_originalVertices = nullptr;
    uint16_t* m_indices = nullptr;
    // Cells the arrays were built for; the grid size may change later without a rebuild.
    int m_meshWidth = 0;
    int m_meshHeight = 0;
    bool m_needDepthTestForBlit = false;
    bool m_oldDepthTestValue = false;
    bool m_oldDepthWriteValue = false;

private:
    Grid3D(const Grid3D&) = delete;
    Grid3D& operator=(const Grid3D&) = delete;
};

} // namespace gx
