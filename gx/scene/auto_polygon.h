#pragma once
// gx::AutoPolygon: traces the opaque part of an image into a triangle mesh for polygon sprites.

#include "gx/renderer/triangles_command.h"
#include "gx/base/math/geometry.h"
#include "gx/base/math/vec2.h"
#include "gx/scene/polygon_info.h"

#include <cstdint>
#include <string>
#include <vector>

namespace gx {

struct V3F_C4B_T2F;

/**
 * Outline → mesh in five steps: trace the pixels whose alpha is above a threshold (marching squares), simplify
 * the outline (Ramer-Douglas-Peucker), grow it by a margin and clip it to the picture, triangulate it
 * (constrained Delaunay) and compute texture coordinates.
 *
 * Rectangles handed to the steps are in image pixels (generateMesh converts its point rectangle first); outlines
 * are in points, relative to the rectangle's bottom-left corner with y up. Images whose pixels carry no readable
 * alpha (compressed, packed 16-bit) are refused: every step then gives nothing.
 */
class AutoPolygon
{
public:
    /** Loads and decodes the image file; see isValid. */
    explicit AutoPolygon(const std::string& filename);
    ~AutoPolygon();

    AutoPolygon(const AutoPolygon&) = delete;
    AutoPolygon& operator=(const AutoPolygon&) = delete;

    /** Whether the image loaded in a format whose alpha the tracer reads. */
    bool isValid() const { return !m_alpha.empty(); }
    unsigned int getWidth() const { return m_width; }
    unsigned int getHeight() const { return m_height; }

    /** The whole pipeline over the rectangle in points (zero: the whole image); the mesh is empty when no pixel of
     *  the rectangle is solid. The result owns its arrays and carries the file name and the pixel rectangle. */
    PolygonInfo generateMesh(const Rect& rect = Rect::ZERO, float epsilon = 2.0f, float threshold = 0.05f);
    /** generateMesh on a one-off instance for the file. */
    static PolygonInfo generatePolygon(const std::string& filename, const Rect& rect = Rect::ZERO,
                                       float epsilon = 2.0f, float threshold = 0.05f);

    /** Marching squares around the first solid pixel's region; nothing when the region has no outline. */
    std::vector<Vec2> trace(const Rect& rect, float threshold);
    /** Ramer-Douglas-Peucker with epsilon capped at half the rectangle's smaller side; outlines under 9 points are
     *  kept as they are. */
    std::vector<Vec2> reduce(const std::vector<Vec2>& points, const Rect& rect, float epsilon);
    /** Grows the outline by epsilon (mitred) and clips it to the rectangle. */
    std::vector<Vec2> expand(const std::vector<Vec2>& points, const Rect& rect, float epsilon);
    /** Constrained Delaunay triangles of the outline, counter-clockwise, vertices shared; arrays made with new[]
     *  for a PolygonInfo to own. Empty for fewer than 3 points or an outline that cannot be triangulated. */
    TrianglesCommand::Triangles triangulate(const std::vector<Vec2>& points);
    /** Texture coordinates of the vertices of an outline traced in the rectangle. */
    void computeTextureCoords(const Rect& rect, V3F_C4B_T2F* verts, int count) const;

protected:
    // The rectangle in pixels, clipped to the image: zero means the whole image.
    Rect getRealRect(const Rect& rect) const;
    bool isSolid(int x, int y, float threshold) const;
    // Sum of the solid pixels of the 2 by 2 square above-left of (x, y): 1, 2, 4, 8.
    int getSquareValue(int x, int y, const Rect& rect, float threshold) const;
    std::vector<Vec2> rdp(const std::vector<Vec2>& points, float epsilon) const;

    // One alpha byte per pixel, row-major from the top row; empty when the image was refused.
    std::vector<uint8_t> m_alpha;
    std::string m_filename;
    unsigned int m_width = 0;
    unsigned int m_height = 0;
    float m_scaleFactor = 1.0f;
};

} // namespace gx
