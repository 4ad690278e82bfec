#pragma once
// gx::PolygonInfo: the textured triangles a sprite draws, with the picture's rectangle and image file name.

#include "gx/renderer/triangles_command.h"
#include "gx/base/math/geometry.h"

#include <string>

namespace gx {

struct V3F_C4B_T2F_Quad;

/**
 * Triangles over a picture. Either owns its arrays (copies and meshes) or points at arrays someone else keeps
 * alive (a sprite's own quad or nine-slice grid). Copies always own theirs.
 */
class PolygonInfo
{
public:
    /** Quads setQuads can point at: the shared index table holds this many. */
    static constexpr int kMaxSharedQuads = 9;

    PolygonInfo() = default;
    /** A deep copy that owns its arrays. */
    PolygonInfo(const PolygonInfo& other);
    /** Takes owned arrays over; borrowed ones are copied, so the result always owns what it holds. */
    PolygonInfo(PolygonInfo&& other) noexcept;
    ~PolygonInfo();

    /** Frees the owned arrays and becomes a deep, owning copy; nothing for self-assignment. */
    PolygonInfo& operator=(const PolygonInfo& other);
    PolygonInfo& operator=(PolygonInfo&& other) noexcept;

    /** Points at the quad's four vertices and the shared index table (4 vertices, 6 indices); owns nothing. */
    void setQuad(V3F_C4B_T2F_Quad* quad);
    /** Points at count quads in a row; a count outside 1..kMaxSharedQuads is refused with a log line. */
    void setQuads(V3F_C4B_T2F_Quad* quads, int count);
    /** Takes the pointers and counts as they are; owns nothing. */
    void setTriangles(const TrianglesCommand::Triangles& triangles);
    /** Takes arrays allocated with new[] and frees them later. */
    void setOwnedTriangles(const TrianglesCommand::Triangles& triangles);

    const TrianglesCommand::Triangles& getTriangles() const { return m_triangles; }
    TrianglesCommand::Triangles& getTriangles() { return m_triangles; }
    unsigned int getVertCount() const;
    /** Whole triangles: index count / 3. */
    unsigned int getTrianglesCount() const;
    /** Signed area: counter-clockwise triangles count positive. Triangles naming a missing vertex are skipped. */
    float getArea() const;
    bool isVertsOwner() const { return m_isVertsOwner; }

    /** The picture's rectangle (pixels for generated meshes). */
    const Rect& getRect() const { return m_rect; }
    void setRect(const Rect& rect) { m_rect = rect; }
    const std::string& getFilename() const { return m_filename; }
    void setFilename(const std::string& filename) { m_filename = filename; }

private:
    void releaseVertsAndIndices();
    void copyFrom(const PolygonInfo& other);

    TrianglesCommand::Triangles m_triangles;
    bool m_isVertsOwner = true;
    Rect m_rect;
    std::string m_filename;
};

} // namespace gx
