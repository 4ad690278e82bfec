#pragma once
// gx::DrawNode: a node that keeps vector shapes (points, lines, polygons, circles, curves, dots, capsules, sectors)
// and draws them every frame until cleared.

#include "gx/renderer/custom_command.h"
#include "gx/renderer/vertex_types.h"
#include "gx/base/color.h"
#include "gx/base/math/vec2.h"
#include "gx/scene/node.h"

#include <cstdint>

namespace gx {

class PointArray;

/**
 * Shapes are appended, already in node space and coloured, to three growing arrays: filled triangles, lines and
 * points. Each non-empty array is drawn by its own custom command with one draw call and re-uploaded to its GL
 * buffer only after it changed. Texture coordinates are not texture lookups: for triangles they measure the
 * distance from the edge (the fragment program keeps length <= 1, which rounds dots and segment ends); for points
 * the first coordinate is the point size.
 *
 * Calls with fewer points or segments than a shape needs, more than kMaxSegments segments, or that would take an
 * array past kMaxVertices, draw nothing and log one line.
 */
class DrawNode : public Node
{
public:
    /** Most vertices one of the three arrays holds. */
    static constexpr int32_t kMaxVertices = 1 << 22;
    /** Most segments one circle, sector or curve takes: scripts choose the count, and it sizes allocations. */
    static constexpr unsigned int kMaxSegments = 4096;

    explicit DrawNode(float lineWidth = 2.0f);

    /** A new autoreleased draw node whose lines are defaultLineWidth wide (restored by clear), or null. */
    static DrawNode* create(float defaultLineWidth = 2.0f);

    ~DrawNode() override;

    /** One point of the given size in pixels. */
    void drawPoint(const Vec2& point, float pointSize, const Color4F& color);
    /** Points of size 1. */
    void drawPoints(const Vec2* position, unsigned int numberOfPoints, const Color4F& color);
    void drawPoints(const Vec2* position, unsigned int numberOfPoints, float pointSize, const Color4F& color);

    /** A line of the current line width. */
    void drawLine(const Vec2& origin, const Vec2& destination, const Color4F& color);
    /** The outline of the axis-aligned rectangle with the two opposite corners. */
    void drawRect(const Vec2& origin, const Vec2& destination, const Color4F& color);
    /** The outline p1 → p2 → p3 → p4 → p1. */
    void drawRect(const Vec2& p1, const Vec2& p2, const Vec2& p3, const Vec2& p4, const Color4F& color);
    /** Lines between consecutive points, and from the last back to the first when closed; at least one point
     *  when closed, two when open. */
    void drawPoly(const Vec2* poli, unsigned int numberOfPoints, bool closePolygon, const Color4F& color);
    /** Outline of an ellipse through segments + 1 rim points starting at angle (radians), closed; with
     *  drawLineToCenter the outline also runs to the centre and back to the rim start. */
    void drawCircle(const Vec2& center, float radius, float angle, unsigned int segments, bool drawLineToCenter,
                    float scaleX, float scaleY, const Color4F& color);
    void drawCircle(const Vec2& center, float radius, float angle, unsigned int segments, bool drawLineToCenter,
                    const Color4F& color);
    /** A quadratic curve as segments lines. */
    void drawQuadBezier(const Vec2& origin, const Vec2& control, const Vec2& destination, unsigned int segments,
                        const Color4F& color);
    /** A cubic curve as segments lines. */
    void drawCubicBezier(const Vec2& origin, const Vec2& control1, const Vec2& control2, const Vec2& destination,
                         unsigned int segments, const Color4F& color);
    /** A Cardinal spline through the points as segments lines; the points are read during the call only. */
    void drawCardinalSpline(PointArray* config, float tension, unsigned int segments, const Color4F& color);
    /** drawCardinalSpline with tension 0.5. */
    void drawCatmullRom(PointArray* points, unsigned int segments, const Color4F& color);

    /** A filled round dot. */
    void drawDot(const Vec2& pos, float radius, const Color4F& color);
    /** A filled capsule of the given radius around the segment, with round ends. */
    void drawSegment(const Vec2& from, const Vec2& to, float radius, const Color4F& color);
    /**
     * A filled convex polygon (a fan from the first point) of at least three points, with a border straddling
     * the outline (borderWidth out and in) when borderWidth > 0 and the border colour is not transparent.
     */
    void drawPolygon(const Vec2* verts, int count, const Color4F& fillColor, float borderWidth,
                     const Color4F& borderColor);
    /** A filled axis-aligned rectangle. */
    void drawSolidRect(const Vec2& origin, const Vec2& destination, const Color4F& color);
    /** A filled convex polygon without border. */
    void drawSolidPoly(const Vec2* poli, unsigned int numberOfPoints, const Color4F& color);
    /** A filled ellipse of segments (at least three) rim points. */
    void drawSolidCircle(const Vec2& center, float radius, float angle, unsigned int segments, float scaleX,
                         float scaleY, const Color4F& color);
    void drawSolidCircle(const Vec2& center, float radius, float angle, unsigned int segments,
                         const Color4F& color);
    /**
     * A filled ring segment between radius1 and radius2 (0 gives a pie slice). angles holds the start and end in
     * degrees, measured from the +y axis towards +x; the sweep is 2·|end − start|/360 · sweepScale radians (π
     * sweeps |end − start| degrees) and always turns towards increasing angles.
     */
    void drawSolidSector(const Vec2& origin, const Vec2& angles, float radius1, float radius2, float sweepScale,
                         unsigned int segments, const Color4F& color);
    /** A filled triangle. */
    void drawTriangle(const Vec2& p1, const Vec2& p2, const Vec2& p3, const Color4F& color);

    /** Forgets every shape (the arrays and GL buffers are kept) and restores the default line width. */
    void clear();

    const BlendFunc& getBlendFunc() const { return m_blendFunc; }
    void setBlendFunc(const BlendFunc& blendFunc) { m_blendFunc = blendFunc; }
    /** Width of the lines in pixels; lines are not drawn while it is not positive. */
    void setLineWidth(float lineWidth) { m_lineWidth = lineWidth; }
    float getLineWidth() const { return m_lineWidth; }
    /** Draws as if the parent's transform were the identity (placed relative to the scene's origin). */
    void setIsolated(bool isolated);
    bool isIsolated() const { return m_isolated; }

    bool init() override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;

    /** Draws the triangles with the node's program state. */
    virtual void onDraw(const Mat4& transform, uint32_t flags);
    /** Draws the lines with the built-in line program. */
    virtual void onDrawGLLine(const Mat4& transform, uint32_t flags);
    /** Draws the points with the built-in point program. */
    virtual void onDrawGLPoint(const Mat4& transform, uint32_t flags);

protected:

    /** Room for count more vertices in each array; false (logged) when an array cannot grow that far. */
    bool ensureCapacity(int64_t count);
    bool ensureCapacityGLPoint(int64_t count);
    bool ensureCapacityGLLine(int64_t count);

    uint32_t m_vaoTriangles = 0;
    uint32_t m_vboTriangles = 0;
    uint32_t m_vaoPoints = 0;
    uint32_t m_vboPoints = 0;
    uint32_t m_vaoLines = 0;
    uint32_t m_vboLines = 0;

    int32_t m_bufferCapacityTriangles = 0;
    int32_t m_bufferCountTriangles = 0;
    V2F_C4B_T2F* m_bufferTriangles = nullptr;
    int32_t m_bufferCapacityPoints = 0;
    int32_t m_bufferCountPoints = 0;
    V2F_C4B_T2F* m_bufferPoints = nullptr;
    int32_t m_bufferCapacityLines = 0;
    int32_t m_bufferCountLines = 0;
    V2F_C4B_T2F* m_bufferLines = nullptr;

    BlendFunc m_blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    CustomCommand m_customCommandTriangles;
    CustomCommand m_customCommandPoints;
    CustomCommand m_customCommandLines;

    bool m_dirtyTriangles = false;
    bool m_dirtyPoints = false;
    bool m_dirtyLines = false;
    bool m_isolated = false;
    float m_lineWidth;
    float m_defaultLineWidth;

private:
    /** Uploads the vertices when dirty (unless GL reports an error: then nothing is drawn and the flag stays),
     *  draws them with the given mode and counts the draw. */
    void drawVertices(uint32_t mode, uint32_t vao, uint32_t vbo, const V2F_C4B_T2F* vertices, int32_t count,
                      bool& dirty);

    DrawNode(const DrawNode&) = delete;
    DrawNode& operator=(const DrawNode&) = delete;
};

} // namespace gx
