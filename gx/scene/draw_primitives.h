#pragma once
// gx::DrawPrimitives: immediate drawing of points, lines, polygons, circles and curves with the director's current
// matrices, for code that draws inside a custom command or a GL callback.

#include "gx/base/color.h"
#include "gx/base/math/vec2.h"

#include <cstdint>

namespace gx {
class PointArray;
}

namespace gx::DrawPrimitives {

/**
 * Every drawing call issues its GL draw at once, in the caller's GL state (blending, depth), with one shared
 * colour, point size and program; the points go to GL as client arrays, so no array buffer may be bound. Each
 * call adds one batch and its vertices to the renderer's statistics. Calls with fewer points or segments than the
 * shape needs, or more than kMaxVertices vertices, draw nothing.
 */
constexpr unsigned int kMaxVertices = 1u << 22;

void drawPoint(const Vec2& point);
void drawPoints(const Vec2* points, unsigned int numberOfPoints);
void drawLine(const Vec2& origin, const Vec2& destination);
/** The outline of the axis-aligned rectangle with the two corners, as four lines. */
void drawRect(Vec2 origin, Vec2 destination);
/** The filled rectangle with the two corners, in the given colour. */
void drawSolidRect(Vec2 origin, Vec2 destination, Color4F color);
/** A line strip through the points, closed into a loop when asked. */
void drawPoly(const Vec2* vertices, unsigned int numOfVertices, bool closePolygon);
/** A convex polygon filled in the given colour (a triangle fan). */
void drawSolidPoly(const Vec2* vertices, unsigned int numberOfPoints, Color4F color);
/** The rim of a circle (or ellipse, by the scales) from angle, optionally with a line to the centre. */
void drawCircle(const Vec2& center, float radius, float angle, unsigned int segments, bool drawLineToCenter,
                float scaleX, float scaleY);
void drawSolidCircle(const Vec2& center, float radius, float angle, unsigned int segments, float scaleX,
                     float scaleY);
void drawQuadBezier(const Vec2& origin, const Vec2& control, const Vec2& destination, unsigned int segments);
void drawCubicBezier(const Vec2& origin, const Vec2& control1, const Vec2& control2, const Vec2& destination,
                     unsigned int segments);
/** A Cardinal spline through the points as a line strip of segments + 1 points. */
void drawCardinalSpline(PointArray* config, float tension, unsigned int segments);
/** drawCardinalSpline with tension 0.5. */
void drawCatmullRom(PointArray* points, unsigned int segments);

/** The colour of every call that takes none. */
void setDrawColor4F(float r, float g, float b, float a);
/** The same from bytes (each / 255). */
void setDrawColor4B(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
/** Point size in points: multiplied by the director's content scale factor. */
void setPointSize(float pointSize);

/** Releases the shared drawing program; the next drawing call takes it again. */
void free();

} // namespace gx::DrawPrimitives
