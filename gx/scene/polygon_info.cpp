/*
 * Holds the triangles of a sprite, either in arrays it must free or as pointers to arrays kept by
 * someone else. m_isVertsOwner decides which, and releaseVertsAndIndices() relies on it, so each
 * setter releases the old arrays before changing the flag. Copying goes through copyFrom(), which
 * allocates fresh arrays; moving takes the pointers over when the source owns them and copies
 * otherwise.
 */
#include "gx/scene/polygon_info.h"

#include "gx/renderer/vertex_types.h"
#include "gx/base/log.h"

#include <algorithm>
#include <new>

namespace gx {

namespace {

// Quad k uses entries 6k..6k+5: (tl, bl, tr) and (br, tr, bl). Shared by every quad and nine-slice sprite; never
// written.
unsigned short s_quadIndices[PolygonInfo::kMaxSharedQuads * 6] = {
    0,  1,  2,  3,  2,  1,  4,  5,  6,  7,  6,  5,  8,  9,  10, 11, 10, 9,  12, 13, 14, 15, 14, 13, 16, 17, 18,
    19, 18, 17, 20, 21, 22, 23, 22, 21, 24, 25, 26, 27, 26, 25, 28, 29, 30, 31, 30, 29, 32, 33, 34, 35, 34, 33,
};

} // namespace

PolygonInfo::PolygonInfo(const PolygonInfo& other)
{
    copyFrom(other);
}

PolygonInfo::PolygonInfo(PolygonInfo&& other) noexcept
{
    if (!other.m_isVertsOwner) {
        copyFrom(other);
        return;
    }
    m_triangles = other.m_triangles;
    m_rect = other.m_rect;
    m_filename = std::move(other.m_filename);
    // Emptying the source keeps its destructor from freeing the arrays now held here. It may stay
    // marked as owner, since delete[] on null does nothing.
    other.m_triangles = TrianglesCommand::Triangles();
}

PolygonInfo::~PolygonInfo()
{
    releaseVertsAndIndices();
}

PolygonInfo& PolygonInfo::operator=(const PolygonInfo& other)
{
    if (this != &other) {
        releaseVertsAndIndices();
        copyFrom(other);
    }
    return *this;
}

PolygonInfo& PolygonInfo::operator=(PolygonInfo&& other) noexcept
{
    if (this == &other)
        return *this;
    // The cast selects the copy assignment; without it this operator would call itself.
    if (!other.m_isVertsOwner)
        return *this = static_cast<const PolygonInfo&>(other);
    releaseVertsAndIndices();
    m_triangles = other.m_triangles;
    m_isVertsOwner = true;
    m_rect = other.m_rect;
    m_filename = std::move(other.m_filename);
    other.m_triangles = TrianglesCommand::Triangles();
    return *this;
}

// Overwrites the pointers without freeing them, so a caller holding arrays must release them
// first, as operator= does.
void PolygonInfo::copyFrom(const PolygonInfo& other)
{
    m_filename = other.m_filename;
    m_rect = other.m_rect;
    m_isVertsOwner = true;
    m_triangles = TrianglesCommand::Triangles();
    // A null array or a negative count becomes zero, so the allocation size and the copy range
    // below stay valid.
    const int vertCount = other.m_triangles.verts ? std::max(other.m_triangles.vertCount, 0) : 0;
    const int indexCount = other.m_triangles.indices ? std::max(other.m_triangles.indexCount, 0) : 0;
    if (vertCount == 0 && indexCount == 0)
        return;
    auto* verts = new (std::nothrow) V3F_C4B_T2F[vertCount];
    auto* indices = new (std::nothrow) unsigned short[indexCount];
    // If either allocation fails, both are dropped and the object stays an empty owner, with file
    // name and rectangle already copied.
    if (!verts || !indices) {
        delete[] verts;
        delete[] indices;
        log("PolygonInfo: out of memory copying %d vertices", vertCount);
        return;
    }
    std::copy(other.m_triangles.verts, other.m_triangles.verts + vertCount, verts);
    std::copy(other.m_triangles.indices, other.m_triangles.indices + indexCount, indices);
    m_triangles.verts = verts;
    m_triangles.indices = indices;
    m_triangles.vertCount = vertCount;
    m_triangles.indexCount = indexCount;
}

void PolygonInfo::releaseVertsAndIndices()
{
    if (m_isVertsOwner) {
        delete[] m_triangles.verts;
        delete[] m_triangles.indices;
    }
    m_triangles = TrianglesCommand::Triangles();
}

void PolygonInfo::setQuad(V3F_C4B_T2F_Quad* quad)
{
    setQuads(quad, 1);
}

void PolygonInfo::setQuads(V3F_C4B_T2F_Quad* quads, int count)
{
    // The check comes before the release, so a refused call keeps the current triangles.
    if (!quads || count < 1 || count > kMaxSharedQuads) {
        log("PolygonInfo::setQuads: %d quads refused (1 to %d)", count, kMaxSharedQuads);
        return;
    }
    releaseVertsAndIndices();
    m_isVertsOwner = false;
    // A quad is four V3F_C4B_T2F in a row.
    m_triangles.verts = &quads->tl;
    // The shared table must not reach delete[]; the cleared owner flag above ensures that. Two
    // quads, for example, use 8 vertices and the first 12 indices.
    m_triangles.indices = s_quadIndices;
    m_triangles.vertCount = 4 * count;
    m_triangles.indexCount = 6 * count;
}

void PolygonInfo::setTriangles(const TrianglesCommand::Triangles& triangles)
{
    releaseVertsAndIndices();
    m_isVertsOwner = false;
    m_triangles = triangles;
}

// Vertices and indices must be two separate new[] arrays, as each gets its own delete[].
void PolygonInfo::setOwnedTriangles(const TrianglesCommand::Triangles& triangles)
{
    releaseVertsAndIndices();
    m_isVertsOwner = true;
    m_triangles = triangles;
}

unsigned int PolygonInfo::getVertCount() const
{
    return static_cast<unsigned int>(std::max(m_triangles.vertCount, 0));
}

// Integer division drops an incomplete triangle: 7 indices count as 2.
unsigned int PolygonInfo::getTrianglesCount() const
{
    return static_cast<unsigned int>(std::max(m_triangles.indexCount, 0) / 3);
}

float PolygonInfo::getArea() const
{
    if (!m_triangles.verts || !m_triangles.indices)
        return 0.0f;
    const int count = m_triangles.vertCount;
    float area = 0.0f;
    // The condition i + 2 keeps the loop from reading past the end when the index count is not a
    // multiple of three.
    for (int i = 0; i + 2 < m_triangles.indexCount; i += 3) {
        const int ia = m_triangles.indices[i];
        const int ib = m_triangles.indices[i + 1];
        const int ic = m_triangles.indices[i + 2];
        if (ia >= count || ib >= count || ic >= count)
            continue;
        const Vec3& a = m_triangles.verts[ia].vertices;
        const Vec3& b = m_triangles.verts[ib].vertices;
        const Vec3& c = m_triangles.verts[ic].vertices;
        // Half the cross product of two edges. (0,0), (2,0), (0,2) gives 2 * (2 - 0) / 2 = 2; the
        // opposite order gives -2, so triangles of mixed winding cancel each other out.
        area += (a.x * (b.y - c.y) + b.x * (c.y - a.y) + c.x * (a.y - b.y)) / 2.0f;
    }
    return area;
}

} // namespace gx
