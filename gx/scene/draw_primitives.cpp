/*
 * Issues simple shapes (points, lines, polygons, circles, curves) to GL at once, one glDrawArrays
 * per array of points. The public functions check their input, build vertices on the stack or in a
 * scratch array, and hand them to drawArray, which sets up the program and counts the draw. Colour
 * and point size are shared state that stays in force until set again; only the filled polygon and
 * rectangle take a colour of their own. The program is fetched on the first draw and kept until
 * free().
 */
#include "gx/scene/draw_primitives.h"

#include "gx/actions/point_array.h"
#include "gx/renderer/gl.h"
#include "gx/renderer/gl_program.h"
#include "gx/renderer/gl_program_cache.h"
#include "gx/renderer/gl_state_cache.h"
#include "gx/renderer/renderer.h"
#include "gx/base/log.h"
#include "gx/director/director.h"

#include <cmath>
#include <memory>
#include <new>

namespace gx::DrawPrimitives {

namespace {

constexpr float kTwoPi = 6.2831855f;

// Shared by every call; main thread only, with the GL context current.
GLProgram* s_shader = nullptr;
// -1 is GL's value for a uniform that was not found, used here for locations not yet looked up.
GLint s_colorLocation = -1;
GLint s_pointSizeLocation = -1;
bool s_initialized = false;
Color4F s_color(1.0f, 1.0f, 1.0f, 1.0f);
float s_pointSize = 1.0f;

// Success is remembered but failure is not, so a draw made before the program is available does
// nothing and the next one tries again.
bool lazyInit()
{
    if (s_initialized)
        return true;
    GLProgramCache* programs = GLProgramCache::getInstance();
    s_shader = programs ? programs->getGLProgram(GLProgram::kShaderPositionUColor) : nullptr;
    if (!s_shader)
        return false;
    // This reference keeps the program alive between draws; free() gives it back.
    s_shader->retain();
    s_colorLocation = s_shader->getUniformLocationForName("u_color");
    s_pointSizeLocation = s_shader->getUniformLocationForName("u_pointSize");
    s_initialized = true;
    return true;
}

// A count of points or segments a call may take: at least `least`, at most kMaxVertices; a log line otherwise.
bool countFits(const char* function, uint64_t count, uint64_t least)
{
    // The count is 64-bit so that a caller's sum cannot wrap before this check: 4294967295
    // segments plus 1 arrives as 4294967296 and is refused, where 32 bits would give 0.
    if (count >= least && count <= kMaxVertices)
        return true;
    log("DrawPrimitives::%s: a count of %llu is outside %llu to %u", function, static_cast<unsigned long long>(count),
        static_cast<unsigned long long>(least), kMaxVertices);
    return false;
}

bool pointsGiven(const char* function, const Vec2* points)
{
    if (points)
        return true;
    log("DrawPrimitives::%s: no points", function);
    return false;
}

// Adds one batch per GL call to the renderer's statistics; without a renderer the draw still
// happens but goes uncounted.
void countDraw(unsigned int vertices)
{
    if (Renderer* renderer = Director::getInstance()->getRenderer()) {
        renderer->addDrawnBatches(1);
        renderer->addDrawnVertices(vertices);
    }
}

// The common sequence: program, matrices, colour (and point size for points), position attribute, draw.
void drawArray(GLenum mode, const Vec2* points, unsigned int count, const Color4F& color)
{
    if (!lazyInit())
        return;
    GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POSITION);
    s_shader->use();
    s_shader->setUniformsForBuiltins();
    // Passes four consecutive floats starting at r, so the colour's components must stay adjacent
    // in r, g, b, a order.
    s_shader->setUniformLocationWith4fv(s_colorLocation, &color.r, 1);
    if (mode == GL_POINTS)
        s_shader->setUniformLocationF32(s_pointSizeLocation, s_pointSize);
    // With no array buffer bound, GL reads the points from this memory during glDrawArrays, so the
    // caller's array need only live until this function returns.
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, 0, points);
    glDrawArrays(mode, 0, static_cast<GLsizei>(count));
    countDraw(count);
}

// Returns null when memory runs out instead of throwing; callers then draw nothing.
std::unique_ptr<Vec2[]> scratch(uint64_t count)
{
    // Zeroed, so a point the shape leaves unset is still defined.
    return std::unique_ptr<Vec2[]>(new (std::nothrow) Vec2[count]());
}

} // namespace

void drawPoint(const Vec2& point)
{
    drawArray(GL_POINTS, &point, 1, s_color);
}

void drawPoints(const Vec2* points, unsigned int numberOfPoints)
{
    if (!pointsGiven("drawPoints", points) || !countFits("drawPoints", numberOfPoints, 1))
        return;
    drawArray(GL_POINTS, points, numberOfPoints, s_color);
}

void drawLine(const Vec2& origin, const Vec2& destination)
{
    const Vec2 vertices[2] = {origin, destination};
    drawArray(GL_LINES, vertices, 2, s_color);
}

// Four separate line draws, so one outline adds 4 batches and 8 vertices to the statistics.
void drawRect(Vec2 origin, Vec2 destination)
{
    drawLine(Vec2(origin.x, origin.y), Vec2(destination.x, origin.y));
    drawLine(Vec2(destination.x, origin.y), Vec2(destination.x, destination.y));
    drawLine(Vec2(destination.x, destination.y), Vec2(origin.x, destination.y));
    drawLine(Vec2(origin.x, destination.y), Vec2(origin.x, origin.y));
}

void drawSolidRect(Vec2 origin, Vec2 destination, Color4F color)
{
    // The corners go round the edge, so the fan forms triangles 0-1-2 and 0-2-3; swapping two
    // neighbours would fold the shape over itself.
    const Vec2 vertices[4] = {origin, Vec2(destination.x, origin.y), destination, Vec2(origin.x, destination.y)};
    drawSolidPoly(vertices, 4, color);
}

void drawPoly(const Vec2* vertices, unsigned int numOfVertices, bool closePolygon)
{
    if (!pointsGiven("drawPoly", vertices) || !countFits("drawPoly", numOfVertices, 2))
        return;
    // The loop mode adds the closing edge itself, so callers do not repeat the first point.
    drawArray(closePolygon ? GL_LINE_LOOP : GL_LINE_STRIP, vertices, numOfVertices, s_color);
}

void drawSolidPoly(const Vec2* vertices, unsigned int numberOfPoints, Color4F color)
{
    if (!pointsGiven("drawSolidPoly", vertices) || !countFits("drawSolidPoly", numberOfPoints, 3))
        return;
    // Triangles all share the first vertex, so the fill matches the outline for convex polygons; a
    // concave one may be filled outside its edges.
    drawArray(GL_TRIANGLE_FAN, vertices, numberOfPoints, color);
}

void drawCircle(const Vec2& center, float radius, float angle, unsigned int segments, bool drawLineToCenter,
                float scaleX, float scaleY)
{
    const uint64_t drawn = uint64_t{segments} + (drawLineToCenter ? 2 : 1);
    // The first check also keeps the division by segments away from zero; the second applies the
    // upper limit to what is really drawn.
    if (!countFits("drawCircle", segments, 1) || !countFits("drawCircle", drawn, 2))
        return;
    // Room for the rim (the first point repeated) and the centre, which is drawn only when asked.
    std::unique_ptr<Vec2[]> vertices = scratch(uint64_t{segments} + 2);
    if (!vertices)
        return;
    const float coef = kTwoPi / static_cast<float>(segments);
    // Runs to segments inclusive so the rim closes. With 4 segments, radius 10, angle 0 and unit
    // scales, the offsets are about (10,0), (0,10), (-10,0), (0,-10), (10,0). Scaling follows the
    // rotation, so angle (in radians) moves the starting point and does not tilt an ellipse.
    for (unsigned int i = 0; i <= segments; ++i) {
        const float rads = static_cast<float>(i) * coef;
        vertices[i].x = radius * std::cos(rads + angle) * scaleX + center.x;
        vertices[i].y = radius * std::sin(rads + angle) * scaleY + center.y;
    }
    // Directly after the closing rim point, so drawing one more vertex adds a line from the start
    // of the rim to the centre.
    vertices[segments + 1] = center;
    drawArray(GL_LINE_STRIP, vertices.get(), static_cast<unsigned int>(drawn), s_color);
}

void drawSolidCircle(const Vec2& center, float radius, float angle, unsigned int segments, float scaleX,
                     float scaleY)
{
    const uint64_t drawn = uint64_t{segments} + 1;
    if (!countFits("drawSolidCircle", segments, 1) || !countFits("drawSolidCircle", drawn, 2))
        return;
    std::unique_ptr<Vec2[]> vertices = scratch(uint64_t{segments} + 2);
    if (!vertices)
        return;
    const float coef = kTwoPi / static_cast<float>(segments);
    for (unsigned int i = 0; i <= segments; ++i) {
        const float rads = static_cast<float>(i) * coef;
        vertices[i].x = radius * std::cos(rads + angle) * scaleX + center.x;
        vertices[i].y = radius * std::sin(rads + angle) * scaleY + center.y;
    }
    vertices[segments + 1] = center;
    // The fan pivots on the first rim point, which fills the whole shape because an ellipse is
    // convex.
    drawArray(GL_TRIANGLE_FAN, vertices.get(), static_cast<unsigned int>(drawn), s_color);
}

void drawQuadBezier(const Vec2& origin, const Vec2& control, const Vec2& destination, unsigned int segments)
{
    const uint64_t drawn = uint64_t{segments} + 1;
    if (!countFits("drawQuadBezier", segments, 1) || !countFits("drawQuadBezier", drawn, 2))
        return;
    std::unique_ptr<Vec2[]> vertices = scratch(drawn);
    if (!vertices)
        return;
    float t = 0.0f;
    for (unsigned int i = 0; i < segments; ++i) {
        const float u = 1.0f - t;
        // Weights sum to 1. With 2 segments, t is 0 and then 0.5, giving origin and then 0.25
        // origin + 0.5 control + 0.25 destination.
        vertices[i] = origin * (u * u) + control * (2.0f * u * t) + destination * (t * t);
        t += 1.0f / static_cast<float>(segments);
    }
    // Set directly, because the repeated additions to t can drift and the curve must end exactly
    // on destination.
    vertices[segments] = destination;
    drawArray(GL_LINE_STRIP, vertices.get(), static_cast<unsigned int>(drawn), s_color);
}

void drawCubicBezier(const Vec2& origin, const Vec2& control1, const Vec2& control2, const Vec2& destination,
                     unsigned int segments)
{
    const uint64_t drawn = uint64_t{segments} + 1;
    if (!countFits("drawCubicBezier", segments, 1) || !countFits("drawCubicBezier", drawn, 2))
        return;
    std::unique_ptr<Vec2[]> vertices = scratch(drawn);
    if (!vertices)
        return;
    float t = 0.0f;
    for (unsigned int i = 0; i < segments; ++i) {
        const float u = 1.0f - t;
        // At t = 0.5 the four weights are 1/8, 3/8, 3/8 and 1/8.
        vertices[i] = origin * (u * u * u) + control1 * (3.0f * u * u * t) + control2 * (3.0f * u * t * t) +
                      destination * (t * t * t);
        t += 1.0f / static_cast<float>(segments);
    }
    vertices[segments] = destination;
    drawArray(GL_LINE_STRIP, vertices.get(), static_cast<unsigned int>(drawn), s_color);
}

void drawCardinalSpline(PointArray* config, float tension, unsigned int segments)
{
    const uint64_t drawn = uint64_t{segments} + 1;
    if (!config || config->count() < 1) {
        log("DrawPrimitives::drawCardinalSpline: no control points");
        return;
    }
    if (!countFits("drawCardinalSpline", segments, 1) || !countFits("drawCardinalSpline", drawn, 2))
        return;
    // Holds segments + 1 points, the most the trace may write.
    std::unique_ptr<Vec2[]> vertices = scratch(drawn);
    if (!vertices)
        return;
    detail::traceCardinalSpline(*config, tension, segments, vertices.get());
    drawArray(GL_LINE_STRIP, vertices.get(), static_cast<unsigned int>(drawn), s_color);
}

void drawCatmullRom(PointArray* points, unsigned int segments)
{
    // A cardinal spline with tension 0.5; rejected input is logged under that function's name.
    drawCardinalSpline(points, 0.5f, segments);
}

void setDrawColor4F(float r, float g, float b, float a)
{
    s_color = Color4F(r, g, b, a);
}

void setDrawColor4B(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    // Maps 0 to 255 onto 0 to 1; the float divisor avoids integer division, which would turn 128
    // into 0 instead of about 0.502.
    s_color = Color4F(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f);
}

void setPointSize(float pointSize)
{
    // Scaled when set, not when drawn: size 3 at factor 2 stores 6, and a later change of factor
    // needs another call.
    s_pointSize = pointSize * Director::getInstance()->getContentScaleFactor();
}

// Drops the program and its locations so the next draw fetches them afresh; colour and point size
// survive. A repeated call does nothing more.
void free()
{
    if (s_shader)
        s_shader->release();
    s_shader = nullptr;
    s_colorLocation = -1;
    s_pointSizeLocation = -1;
    s_initialized = false;
}

} // namespace gx::DrawPrimitives
