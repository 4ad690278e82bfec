/*
 * Collects shapes as vertices in three growing arrays, for triangles, points and lines, and draws
 * each array with one GL call. A shape method reserves room, appends its vertices, raises the
 * count and marks the array dirty; circles, curves and most solid shapes first work out their
 * corner points and hand them to drawPoly or drawPolygon. draw queues a command for each array
 * that is not empty, and when that command runs drawVertices uploads the array if it is dirty.
 * Shapes stay and are drawn again on later visits until clear.
 */
#include "gx/scene/draw_node.h"

#include "gx/actions/point_array.h"
#include "gx/renderer/gl.h"
#include "gx/renderer/gl_program.h"
#include "gx/renderer/gl_program_cache.h"
#include "gx/renderer/gl_program_state.h"
#include "gx/renderer/gl_state_cache.h"
#include "gx/renderer/renderer.h"
#include "gx/base/create_ref.h"
#include "gx/base/log.h"
#include "gx/director/configuration.h"
#include "gx/director/director.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>

namespace gx {

namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr double kPi = 3.14159265358979323846;
const Color4F kTransparent(0.0f, 0.0f, 0.0f, 0.0f);

// Turns a vector a quarter turn counter-clockwise: (1, 0) becomes (0, 1).
Vec2 perp(const Vec2& v)
{
    return Vec2(-v.y, v.x);
}

V2F_C4B_T2F vertex(const Vec2& position, const Color4B& color, const Tex2F& texCoords = Tex2F())
{
    return V2F_C4B_T2F{position, color, texCoords};
}

Tex2F tex(const Vec2& v)
{
    return Tex2F(v.x, v.y);
}

// Grows one array by the shared rule (capacity + max(capacity, needed)), never past kMaxVertices.
bool growArray(V2F_C4B_T2F*& buffer, int32_t& capacity, int32_t count, int64_t needed, const char* array)
{
    // Summed in 64 bits, so a huge request cannot wrap round and pass as a small one.
    const int64_t total = static_cast<int64_t>(count) + needed;
    if (total <= capacity)
        return true;
    if (total > DrawNode::kMaxVertices) {
        log("DrawNode: %lld %s vertices exceed the limit of %d; shape not drawn", static_cast<long long>(total), array,
            DrawNode::kMaxVertices);
        return false;
    }
    // With a capacity of 512, 510 vertices in use and 6 more needed, the total of 516 does not fit
    // and the array grows to 1024; with 2000 needed it grows to 2512. The upper limit still leaves
    // enough room, since the total was checked against it above.
    const int64_t grown = std::min<int64_t>(capacity + std::max<int64_t>(capacity, needed), DrawNode::kMaxVertices);
    // realloc keeps the old block when it fails, so buffer and capacity are replaced only after
    // the check and the shapes collected so far survive.
    void* memory = std::realloc(buffer, static_cast<size_t>(grown) * sizeof(V2F_C4B_T2F));
    if (!memory) {
        log("DrawNode: no memory for %lld %s vertices; shape not drawn", static_cast<long long>(grown), array);
        return false;
    }
    buffer = static_cast<V2F_C4B_T2F*>(memory);
    capacity = static_cast<int32_t>(grown);
    return true;
}

// A scratch point table for one call; null (logged) when it cannot be had.
std::unique_ptr<Vec2[]> scratchPoints(int64_t count, const char* operation)
{
    std::unique_ptr<Vec2[]> points(new (std::nothrow) Vec2[static_cast<size_t>(count)]);
    if (!points)
        log("DrawNode::%s: no memory for %lld points; nothing drawn", operation, static_cast<long long>(count));
    return points;
}

bool refuseBelow(uint64_t given, uint64_t minimum, const char* operation, const char* what)
{
    // Like the two helpers below, answers true for a refusal, so callers can chain the checks with
    // || and stop at the first that fails.
    if (given >= minimum)
        return false;
    log("DrawNode::%s: %llu %s, at least %llu needed; nothing drawn", operation,
        static_cast<unsigned long long>(given), what, static_cast<unsigned long long>(minimum));
    return true;
}

bool refuseSegments(unsigned int given, unsigned int minimum, const char* operation)
{
    if (given > DrawNode::kMaxSegments) {
        log("DrawNode::%s: %u segments, at most %u; nothing drawn", operation, given, DrawNode::kMaxSegments);
        return true;
    }
    return refuseBelow(given, minimum, operation, "segments");
}

bool refuseNull(const void* points, const char* operation)
{
    if (points)
        return false;
    log("DrawNode::%s: no points given; nothing drawn", operation);
    return true;
}

void setVertexPointers()
{
    // The pointers are byte offsets into the buffer bound to GL_ARRAY_BUFFER, so that buffer must
    // be bound before the call. The colour bytes are normalised: 255 reaches the shader as 1.0.
    constexpr GLsizei stride = sizeof(V2F_C4B_T2F);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(V2F_C4B_T2F, vertices)));
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<const void*>(offsetof(V2F_C4B_T2F, colors)));
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(V2F_C4B_T2F, texCoords)));
}

// One array's GL objects: with VAO support a VAO that keeps the buffer's attribute layout.
void createBuffers(bool useVAO, uint32_t& vao, uint32_t& vbo, int32_t capacity)
{
    if (useVAO) {
        glext::genVertexArraysOES(1, &vao);
        GL::bindVAO(vao);
    }
    glGenBuffers(1, &vbo);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    // The contents are undefined until the first draw uploads the array.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity) * sizeof(V2F_C4B_T2F), nullptr,
                 GL_STREAM_DRAW);
    // The VAO remembers the enabled attributes and the pointers with their buffer, so a draw only
    // has to bind it. It is unbound afterwards so that later attribute calls do not alter it.
    if (vao != 0) {
        glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_POSITION);
        glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_COLOR);
        glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_TEX_COORD);
        setVertexPointers();
        GL::bindVAO(0);
    }
}

void setAlpha(GLProgram* program, uint8_t opacity)
{
    // A program without this uniform is left alone. The value goes to the program in use, so
    // callers apply or use theirs first. An opacity of 51 gives 0.2.
    if (const UniformInfo* alpha = program->getUniform("u_alpha"))
        program->setUniformLocationF32(alpha->location, static_cast<float>(opacity) / 255.0f);
}

} // namespace

DrawNode* DrawNode::create(float defaultLineWidth)
{
    return detail::finishCreate(new (std::nothrow) DrawNode(defaultLineWidth), &DrawNode::init);
}

DrawNode::DrawNode(float lineWidth) : m_lineWidth(lineWidth), m_defaultLineWidth(lineWidth) {}

DrawNode::~DrawNode()
{
    std::free(m_bufferTriangles);
    std::free(m_bufferPoints);
    std::free(m_bufferLines);
    for (uint32_t* vbo : {&m_vboTriangles, &m_vboPoints, &m_vboLines}) {
        if (*vbo != 0)
            glDeleteBuffers(1, vbo);
        *vbo = 0;
    }
    // Unbound before the deletion, so none of these is the bound VAO when it goes.
    if (m_vaoTriangles != 0 || m_vaoPoints != 0 || m_vaoLines != 0)
        GL::bindVAO(0);
    for (uint32_t* vao : {&m_vaoTriangles, &m_vaoPoints, &m_vaoLines}) {
        if (*vao != 0)
            glext::deleteVertexArraysOES(1, vao);
        *vao = 0;
    }
}

bool DrawNode::init()
{
    if (!Node::init())
        return false;
    m_blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(GLProgram::kShaderPositionLengthTextureColor));
    // The arrays come before the GL buffers, whose first size is taken from the capacities. A
    // failure returns before any GL object is made, and the destructor frees the arrays already
    // allocated.
    if (!ensureCapacity(512) || !ensureCapacityGLPoint(64) || !ensureCapacityGLLine(256))
        return false;

    const bool useVAO = Configuration::getInstance()->supportsShareableVAO();
    createBuffers(useVAO, m_vaoTriangles, m_vboTriangles, m_bufferCapacityTriangles);
    createBuffers(useVAO, m_vaoLines, m_vboLines, m_bufferCapacityLines);
    createBuffers(useVAO, m_vaoPoints, m_vboPoints, m_bufferCapacityPoints);
    glBindBuffer(GL_ARRAY_BUFFER, 0);

    m_dirtyTriangles = true;
    m_dirtyLines = true;
    m_dirtyPoints = true;
    return true;
}

bool DrawNode::ensureCapacity(int64_t count)
{
    return growArray(m_bufferTriangles, m_bufferCapacityTriangles, m_bufferCountTriangles, count, "triangle");
}

bool DrawNode::ensureCapacityGLPoint(int64_t count)
{
    return growArray(m_bufferPoints, m_bufferCapacityPoints, m_bufferCountPoints, count, "point");
}

bool DrawNode::ensureCapacityGLLine(int64_t count)
{
    return growArray(m_bufferLines, m_bufferCapacityLines, m_bufferCountLines, count, "line");
}

// ---- Drawing

void DrawNode::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    if (!renderer)
        return;
    // The function runs later, when the caller's transform may be gone, so it captures copies of
    // the transform and flags. The vertices and their count are read only when it runs.
    if (m_bufferCountTriangles > 0) {
        m_customCommandTriangles.init(m_globalZOrder, transform, flags);
        m_customCommandTriangles.func = [this, transform, flags] { onDraw(transform, flags); };
        renderer->addCommand(&m_customCommandTriangles);
    }
    if (m_bufferCountPoints > 0) {
        m_customCommandPoints.init(m_globalZOrder, transform, flags);
        m_customCommandPoints.func = [this, transform, flags] { onDrawGLPoint(transform, flags); };
        renderer->addCommand(&m_customCommandPoints);
    }
    if (m_bufferCountLines > 0) {
        m_customCommandLines.init(m_globalZOrder, transform, flags);
        m_customCommandLines.func = [this, transform, flags] { onDrawGLLine(transform, flags); };
        renderer->addCommand(&m_customCommandLines);
    }
}

void DrawNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    // An isolated node gets the identity as its parent transform, so its own transform applies
    // without those of its ancestors.
    Node::visit(renderer, m_isolated ? Mat4::IDENTITY : parentTransform, parentFlags);
}

void DrawNode::setIsolated(bool isolated)
{
    if (m_isolated == isolated)
        return;
    m_isolated = isolated;
    // The model-view depends on it: rebuild it at the next visit even when nothing else moves.
    setTransformChanged();
}

void DrawNode::drawVertices(uint32_t mode, uint32_t vao, uint32_t vbo, const V2F_C4B_T2F* vertices, int32_t count,
                            bool& dirty)
{
    // dirty refers to the flag of the array being drawn, so an upload of one array leaves the
    // other two flags as they are.
    if (dirty) {
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        // Only the used part: the rest of the capacity holds nothing worth sending.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(count) * sizeof(V2F_C4B_T2F), vertices,
                     GL_STREAM_DRAW);
        bool failed = false;
        // GL can hold more than one error flag, so they are read until none is left. An error left
        // over from an earlier call counts here as well and also puts off the draw; the array then
        // stays dirty.
        for (GLenum error = glGetError(); error != GL_NO_ERROR; error = glGetError()) {
            log("OpenGL error 0x%04X in %s %s %d\n", error, __FILE__, "drawVertices", __LINE__);
            failed = true;
        }
        if (failed) {
            // Drawing from a buffer that may be short could read past it; try again next frame.
            glBindBuffer(GL_ARRAY_BUFFER, 0);
            return;
        }
        dirty = false;
        markFrameDirty();
    }

    // Without a VAO nothing remembers the layout, so attributes and pointers are set at each draw,
    // with the buffer bound before the pointers.
    if (vao != 0) {
        GL::bindVAO(vao);
    } else {
        GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        setVertexPointers();
    }
    glDrawArrays(mode, 0, count);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    if (vao != 0)
        GL::bindVAO(0);

    // Only the drawing statistics depend on the director and its renderer; the draw itself is
    // already done.
    if (Renderer* renderer = m_director ? m_director->getRenderer() : nullptr) {
        renderer->addDrawnBatches(1);
        renderer->addDrawnVertices(static_cast<size_t>(count));
    }
}

void DrawNode::onDraw(const Mat4& transform, uint32_t /*flags*/)
{
    // Triangles alone use the node's own program state. Lines and points take fixed programs from
    // the cache, so a program set on the node does not change them.
    GLProgramState* state = getGLProgramState();
    if (!state || !state->getGLProgram())
        return;
    state->apply(transform);
    setAlpha(state->getGLProgram(), getDisplayedOpacity());
    GL::blendFunc(m_blendFunc.src, m_blendFunc.dst);
    drawVertices(GL_TRIANGLES, m_vaoTriangles, m_vboTriangles, m_bufferTriangles, m_bufferCountTriangles,
                 m_dirtyTriangles);
}

void DrawNode::onDrawGLLine(const Mat4& transform, uint32_t /*flags*/)
{
    // GL refuses such widths with an error that later uploads would take for their own; a line that thin shows
    // nothing anyway.
    if (!(m_lineWidth > 0.0f))
        return;
    GLProgram* program = GLProgramCache::getInstance()->getGLProgram(GLProgram::kShaderPositionLengthTextureColor);
    if (!program)
        return;
    program->use();
    program->setUniformsForBuiltins(transform);
    setAlpha(program, getDisplayedOpacity());
    GL::blendFunc(m_blendFunc.src, m_blendFunc.dst);
    // The width is read when the command runs, so one value holds for all lines of the node,
    // including those added before it was last changed.
    glLineWidth(m_lineWidth);
    drawVertices(GL_LINES, m_vaoLines, m_vboLines, m_bufferLines, m_bufferCountLines, m_dirtyLines);
}

void DrawNode::onDrawGLPoint(const Mat4& transform, uint32_t /*flags*/)
{
    GLProgram* program = GLProgramCache::getInstance()->getGLProgram(GLProgram::kShaderPositionColorTexAsPointsize);
    if (!program)
        return;
    program->use();
    program->setUniformsForBuiltins(transform);
    setAlpha(program, getDisplayedOpacity());
    GL::blendFunc(m_blendFunc.src, m_blendFunc.dst);
    drawVertices(GL_POINTS, m_vaoPoints, m_vboPoints, m_bufferPoints, m_bufferCountPoints, m_dirtyPoints);
}

// ---- Points and lines

void DrawNode::drawPoint(const Vec2& point, float pointSize, const Color4F& color)
{
    if (!ensureCapacityGLPoint(1))
        return;
    // The point size travels in the first texture coordinate, as the vertex layout has no separate
    // field for it.
    m_bufferPoints[m_bufferCountPoints++] = vertex(point, Color4B(color), Tex2F(pointSize, 0.0f));
    m_dirtyPoints = true;
}

void DrawNode::drawPoints(const Vec2* position, unsigned int numberOfPoints, const Color4F& color)
{
    drawPoints(position, numberOfPoints, 1.0f, color);
}

void DrawNode::drawPoints(const Vec2* position, unsigned int numberOfPoints, float pointSize, const Color4F& color)
{
    // Zero points are ignored without a log line, while a null array is reported.
    if (numberOfPoints == 0 || refuseNull(position, "drawPoints") || !ensureCapacityGLPoint(numberOfPoints))
        return;
    const Color4B color4B(color);
    V2F_C4B_T2F* out = m_bufferPoints + m_bufferCountPoints;
    for (unsigned int i = 0; i < numberOfPoints; ++i)
        out[i] = vertex(position[i], color4B, Tex2F(pointSize, 0.0f));
    // The cast loses nothing: the capacity check has already kept the new total within the array's
    // limit.
    m_bufferCountPoints += static_cast<int32_t>(numberOfPoints);
    m_dirtyPoints = true;
}

void DrawNode::drawLine(const Vec2& origin, const Vec2& destination, const Color4F& color)
{
    if (!ensureCapacityGLLine(2))
        return;
    const Color4B color4B(color);
    m_bufferLines[m_bufferCountLines++] = vertex(origin, color4B);
    m_bufferLines[m_bufferCountLines++] = vertex(destination, color4B);
    m_dirtyLines = true;
}

void DrawNode::drawRect(const Vec2& origin, const Vec2& destination, const Color4F& color)
{
    // GL_LINES shares no vertices between lines, so each corner is stored twice and a rectangle
    // takes 8 vertices.
    drawLine(Vec2(origin.x, origin.y), Vec2(destination.x, origin.y), color);
    drawLine(Vec2(destination.x, origin.y), Vec2(destination.x, destination.y), color);
    drawLine(Vec2(destination.x, destination.y), Vec2(origin.x, destination.y), color);
    drawLine(Vec2(origin.x, destination.y), Vec2(origin.x, origin.y), color);
}

void DrawNode::drawRect(const Vec2& p1, const Vec2& p2, const Vec2& p3, const Vec2& p4, const Color4F& color)
{
    drawLine(p1, p2, color);
    drawLine(p2, p3, color);
    drawLine(p3, p4, color);
    drawLine(p4, p1, color);
}

void DrawNode::drawPoly(const Vec2* poli, unsigned int numberOfPoints, bool closePolygon, const Color4F& color)
{
    // A closed outline accepts a single point, which gives a line from that point to itself; an
    // open one needs two.
    if (refuseBelow(numberOfPoints, closePolygon ? 1 : 2, "drawPoly", "points") || refuseNull(poli, "drawPoly"))
        return;
    const int64_t n = numberOfPoints;
    // Four points make 4 lines and 8 vertices when closed, 3 lines and 6 vertices when open. The
    // 64-bit n keeps the doubling from overflowing.
    const int64_t needed = closePolygon ? 2 * n : 2 * (n - 1);
    if (!ensureCapacityGLLine(needed))
        return;
    const Color4B color4B(color);
    V2F_C4B_T2F* out = m_bufferLines + m_bufferCountLines;
    for (int64_t i = 0; i + 1 < n; ++i) {
        *out++ = vertex(poli[i], color4B);
        *out++ = vertex(poli[i + 1], color4B);
    }
    if (closePolygon) {
        *out++ = vertex(poli[n - 1], color4B);
        *out++ = vertex(poli[0], color4B);
    }
    m_bufferCountLines += static_cast<int32_t>(needed);
    m_dirtyLines = true;
}

void DrawNode::drawCircle(const Vec2& center, float radius, float angle, unsigned int segments, bool drawLineToCenter,
                          float scaleX, float scaleY, const Color4F& color)
{
    if (refuseSegments(segments, 1, "drawCircle"))
        return;
    // With 4 segments the rim takes 5 points, the last falling on the first, and the centre adds a
    // sixth.
    const int64_t points = static_cast<int64_t>(segments) + (drawLineToCenter ? 2 : 1);
    // Room first: a count the arrays could never hold must not reach the scratch allocation.
    if (!ensureCapacityGLLine(2 * points))
        return;
    std::unique_ptr<Vec2[]> vertices = scratchPoints(points, "drawCircle");
    if (!vertices)
        return;
    const float coef = kTwoPi / static_cast<float>(segments);
    for (unsigned int i = 0; i <= segments; ++i) {
        const float rads = static_cast<float>(i) * coef;
        // The scales are applied after the angle, so on an ellipse the angle moves the starting
        // point along the rim but does not tilt the shape.
        vertices[i].x = radius * std::cos(rads + angle) * scaleX + center.x;
        vertices[i].y = radius * std::sin(rads + angle) * scaleY + center.y;
    }
    // As the last point, the centre is joined to the end of the rim, and the closing line runs
    // back to the first rim point: the same radius twice. Without it the closing line has
    // practically no length.
    if (drawLineToCenter)
        vertices[segments + 1] = center;
    drawPoly(vertices.get(), static_cast<unsigned int>(points), true, color);
}

void DrawNode::drawCircle(const Vec2& center, float radius, float angle, unsigned int segments, bool drawLineToCenter,
                          const Color4F& color)
{
    drawCircle(center, radius, angle, segments, drawLineToCenter, 1.0f, 1.0f, color);
}

void DrawNode::drawQuadBezier(const Vec2& origin, const Vec2& control, const Vec2& destination, unsigned int segments,
                              const Color4F& color)
{
    // An open line of 10 segments joins 11 points and takes 20 vertices, hence the extra point in
    // the table below.
    if (refuseSegments(segments, 1, "drawQuadBezier") || !ensureCapacityGLLine(2 * int64_t{segments}))
        return;
    std::unique_ptr<Vec2[]> vertices = scratchPoints(int64_t{segments} + 1, "drawQuadBezier");
    if (!vertices)
        return;
    float t = 0.0f;
    for (unsigned int i = 0; i < segments; ++i) {
        const float u = 1.0f - t;
        // The three weights add up to 1. Halfway, at t = 0.5, they are 0.25, 0.5 and 0.25.
        vertices[i] = origin * (u * u) + control * (2.0f * u * t) + destination * (t * t);
        t += 1.0f / static_cast<float>(segments);
    }
    // Set directly, because t is built up by repeated addition and may miss 1 by rounding. The
    // curve thus ends exactly at the destination.
    vertices[segments] = destination;
    drawPoly(vertices.get(), segments + 1, false, color);
}

void DrawNode::drawCubicBezier(const Vec2& origin, const Vec2& control1, const Vec2& control2,
                               const Vec2& destination, unsigned int segments, const Color4F& color)
{
    if (refuseSegments(segments, 1, "drawCubicBezier") || !ensureCapacityGLLine(2 * int64_t{segments}))
        return;
    std::unique_ptr<Vec2[]> vertices = scratchPoints(int64_t{segments} + 1, "drawCubicBezier");
    if (!vertices)
        return;
    float t = 0.0f;
    for (unsigned int i = 0; i < segments; ++i) {
        const float u = 1.0f - t;
        // The weights again add up to 1; at t = 0.5 they are 0.125, 0.375, 0.375 and 0.125.
        vertices[i] = origin * (u * u * u) + control1 * (3.0f * u * u * t) + control2 * (3.0f * u * t * t) +
                      destination * (t * t * t);
        t += 1.0f / static_cast<float>(segments);
    }
    vertices[segments] = destination;
    drawPoly(vertices.get(), segments + 1, false, color);
}

void DrawNode::drawCardinalSpline(PointArray* config, float tension, unsigned int segments, const Color4F& color)
{
    // The null check must come first, since the next one calls count() on the same pointer.
    if (refuseNull(config, "drawCardinalSpline") ||
        refuseBelow(static_cast<uint64_t>(config->count()), 1, "drawCardinalSpline", "control points") ||
        refuseSegments(segments, 1, "drawCardinalSpline") ||
        !ensureCapacityGLLine(2 * int64_t{segments}))
        return;
    std::unique_ptr<Vec2[]> vertices = scratchPoints(int64_t{segments} + 1, "drawCardinalSpline");
    if (!vertices)
        return;
    detail::traceCardinalSpline(*config, tension, segments, vertices.get());
    drawPoly(vertices.get(), segments + 1, false, color);
}

void DrawNode::drawCatmullRom(PointArray* points, unsigned int segments, const Color4F& color)
{
    // A Catmull-Rom spline is a cardinal spline with a tension of 0.5.
    drawCardinalSpline(points, 0.5f, segments, color);
}

// ---- Filled shapes

void DrawNode::drawDot(const Vec2& pos, float radius, const Color4F& color)
{
    if (!ensureCapacity(6))
        return;
    const Color4B c(color);
    // The texture coordinates run from -1 to 1 across the square, so their length is the distance
    // from the centre in radii: 1 on the rim, about 1.41 in the corners. A program can cut the
    // circle out of the square by that length.
    const V2F_C4B_T2F a = vertex(Vec2(pos.x - radius, pos.y - radius), c, Tex2F(-1.0f, -1.0f));
    const V2F_C4B_T2F b = vertex(Vec2(pos.x - radius, pos.y + radius), c, Tex2F(-1.0f, 1.0f));
    const V2F_C4B_T2F d = vertex(Vec2(pos.x + radius, pos.y + radius), c, Tex2F(1.0f, 1.0f));
    const V2F_C4B_T2F e = vertex(Vec2(pos.x + radius, pos.y - radius), c, Tex2F(1.0f, -1.0f));
    V2F_C4B_T2F* out = m_bufferTriangles + m_bufferCountTriangles;
    out[0] = a;
    out[1] = b;
    out[2] = d;
    out[3] = a;
    out[4] = d;
    out[5] = e;
    m_bufferCountTriangles += 6;
    m_dirtyTriangles = true;
}

void DrawNode::drawSegment(const Vec2& from, const Vec2& to, float radius, const Color4F& color)
{
    if (!ensureCapacity(18))
        return;
    const Vec2& a = from;
    const Vec2& b = to;
    // A zero-length segment keeps a zero normal, so every corner collapses onto the end points.
    const Vec2 n = perp(b - a).getNormalized();
    // t points from b back to a. For a = (0, 0), b = (10, 0) and radius 2, n is (0, 1) and t is
    // (-1, 0). That puts v0 and v1 at (12, -2) and (12, 2), v2 and v3 at (10, -2) and (10, 2), and
    // v6 and v7 at (-2, -2) and (-2, 2).
    const Vec2 t = perp(n);
    const Vec2 nw = n * radius;
    const Vec2 tw = t * radius;
    const Vec2 v0 = b - (nw + tw);
    const Vec2 v1 = b + (nw - tw);
    const Vec2 v2 = b - nw;
    const Vec2 v3 = b + nw;
    const Vec2 v4 = a - nw;
    const Vec2 v5 = a + nw;
    const Vec2 v6 = a - (nw - tw);
    const Vec2 v7 = a + (nw + tw);

    const Color4B c(color);
    // Three quads of two triangles each. The texture coordinates give the offset from the segment
    // in radii: in the body they run only across it, from -n to n, and in the caps they also grow
    // outwards along it.
    const V2F_C4B_T2F triangles[18] = {
        vertex(v0, c, tex(-(n + t))), vertex(v1, c, tex(n - t)), vertex(v2, c, tex(-n)), // end cap at b
        vertex(v3, c, tex(n)),        vertex(v1, c, tex(n - t)), vertex(v2, c, tex(-n)),
        vertex(v3, c, tex(n)),        vertex(v4, c, tex(-n)),    vertex(v2, c, tex(-n)), // body
        vertex(v3, c, tex(n)),        vertex(v4, c, tex(-n)),    vertex(v5, c, tex(n)),
        vertex(v6, c, tex(t - n)),    vertex(v4, c, tex(-n)),    vertex(v5, c, tex(n)), // end cap at a
        vertex(v6, c, tex(t - n)),    vertex(v7, c, tex(n + t)), vertex(v5, c, tex(n)),
    };
    std::copy(std::begin(triangles), std::end(triangles), m_bufferTriangles + m_bufferCountTriangles);
    m_bufferCountTriangles += 18;
    m_dirtyTriangles = true;
}

void DrawNode::drawPolygon(const Vec2* verts, int count, const Color4F& fillColor, float borderWidth,
                           const Color4F& borderColor)
{
    if (count < 3) {
        log("DrawNode::drawPolygon: %d points, at least 3 needed; nothing drawn", count);
        return;
    }
    if (refuseNull(verts, "drawPolygon"))
        return;
    // A border needs both a width and some opacity; without either, no room is reserved for it.
    const bool outline = borderWidth > 0.0f && borderColor.a > 0.0f;
    const int64_t n = count;
    // The fill takes n - 2 triangles and the border two for each edge. A square has 2 triangles
    // and 6 vertices without a border, 10 triangles and 30 vertices with one.
    const int64_t triangles = outline ? 3 * n - 2 : n - 2;
    if (!ensureCapacity(3 * triangles))
        return;

    struct ExtrudeVertex
    {
        // How far the corner moves for a border width of 1.
        Vec2 offset;
        // Unit normal of the edge that starts at this corner.
        Vec2 normal;
    };
    std::unique_ptr<ExtrudeVertex[]> extrude;
    if (outline) {
        // Taken before anything is written, so a failure leaves the array as it was.
        extrude.reset(new (std::nothrow) ExtrudeVertex[static_cast<size_t>(n)]);
        if (!extrude) {
            log("DrawNode::drawPolygon: no memory for the border of %d points; nothing drawn", count);
            return;
        }
    }

    V2F_C4B_T2F* out = m_bufferTriangles + m_bufferCountTriangles;
    const Color4B fill(fillColor);
    // A fan around the first point. This fills a convex polygon; on a concave one some triangles
    // may reach outside the outline.
    for (int64_t i = 0; i + 2 < n; ++i) {
        *out++ = vertex(verts[0], fill);
        *out++ = vertex(verts[i + 1], fill);
        *out++ = vertex(verts[i + 2], fill);
    }

    if (outline) {
        for (int64_t i = 0; i < n; ++i) {
            // n is added before the remainder is taken, because i - 1 is negative for the first
            // corner.
            const Vec2& v0 = verts[(i - 1 + n) % n];
            const Vec2& v1 = verts[i];
            const Vec2& v2 = verts[(i + 1) % n];
            const Vec2 n1 = perp(v1 - v0).getNormalized();
            const Vec2 n2 = perp(v2 - v1).getNormalized();
            // The mitre offset reaches exactly 1 along both edge normals, so the border keeps its
            // width round the corner. With n1 = (0, 1) and n2 = (1, 0) the dot product is 0 and
            // the offset is (1, 1), about 1.41 long.
            extrude[i].offset = (n1 + n2) * (1.0f / (n1.dot(n2) + 1.0f));
            extrude[i].normal = n2;
        }
        const Color4B border(borderColor);
        for (int64_t i = 0; i < n; ++i) {
            const int64_t j = (i + 1) % n;
            const Vec2 n0 = extrude[i].normal;
            // The border reaches borderWidth to each side of the edge, so it is twice that thick
            // in all. Its triangles follow the fill in the array and are drawn over the fill's
            // outer part.
            const Vec2 inner0 = verts[i] - extrude[i].offset * borderWidth;
            const Vec2 inner1 = verts[j] - extrude[j].offset * borderWidth;
            const Vec2 outer0 = verts[i] + extrude[i].offset * borderWidth;
            const Vec2 outer1 = verts[j] + extrude[j].offset * borderWidth;
            *out++ = vertex(inner0, border, tex(-n0));
            *out++ = vertex(inner1, border, tex(-n0));
            *out++ = vertex(outer1, border, tex(n0));
            *out++ = vertex(inner0, border, tex(-n0));
            *out++ = vertex(outer0, border, tex(n0));
            *out++ = vertex(outer1, border, tex(n0));
        }
    }
    m_bufferCountTriangles += static_cast<int32_t>(3 * triangles);
    m_dirtyTriangles = true;
}

void DrawNode::drawSolidRect(const Vec2& origin, const Vec2& destination, const Color4F& color)
{
    const Vec2 vertices[] = {origin, Vec2(destination.x, origin.y), destination, Vec2(origin.x, destination.y)};
    drawPolygon(vertices, 4, color, 0.0f, kTransparent);
}

void DrawNode::drawSolidPoly(const Vec2* poli, unsigned int numberOfPoints, const Color4F& color)
{
    // Counts past INT_MAX cannot fit the arrays either; the capacity check refuses them with its own line.
    drawPolygon(poli, static_cast<int>(std::min<unsigned int>(numberOfPoints, INT_MAX)), color, 0.0f, kTransparent);
}

void DrawNode::drawSolidCircle(const Vec2& center, float radius, float angle, unsigned int segments, float scaleX,
                               float scaleY, const Color4F& color)
{
    // The corners form one polygon: 8 segments make 6 triangles and 18 vertices.
    if (refuseSegments(segments, 3, "drawSolidCircle") ||
        !ensureCapacity(3 * (int64_t{segments} - 2)))
        return;
    std::unique_ptr<Vec2[]> vertices = scratchPoints(segments, "drawSolidCircle");
    if (!vertices)
        return;
    const float coef = kTwoPi / static_cast<float>(segments);
    // Stops before segments, unlike drawCircle, since a filled polygon needs no repeat of its
    // first corner.
    for (unsigned int i = 0; i < segments; ++i) {
        const float rads = static_cast<float>(i) * coef;
        vertices[i].x = radius * std::cos(rads + angle) * scaleX + center.x;
        vertices[i].y = radius * std::sin(rads + angle) * scaleY + center.y;
    }
    drawPolygon(vertices.get(), static_cast<int>(segments), color, 0.0f, kTransparent);
}

void DrawNode::drawSolidCircle(const Vec2& center, float radius, float angle, unsigned int segments,
                               const Color4F& color)
{
    drawSolidCircle(center, radius, angle, segments, 1.0f, 1.0f, color);
}

void DrawNode::drawSolidSector(const Vec2& origin, const Vec2& angles, float radius1, float radius2,
                               float sweepScale, unsigned int segments, const Color4F& color)
{
    // Room for the whole sector, two triangles for each segment, is reserved here, so the checks
    // in drawTriangle cannot fail halfway through the shape.
    if (refuseSegments(segments, 1, "drawSolidSector") || !ensureCapacity(6 * int64_t{segments}))
        return;
    const int64_t points = int64_t{segments} + 1;
    std::unique_ptr<Vec2[]> inner = scratchPoints(points, "drawSolidSector");
    std::unique_ptr<Vec2[]> outer = inner ? scratchPoints(points, "drawSolidSector") : nullptr;
    if (!outer)
        return;
    const float start = static_cast<float>(static_cast<double>(angles.x / 180.0f) * kPi);
    // The angles are in degrees, and sweepScale is what 180 of them count for; pi gives the plain
    // conversion to radians. From 0 to 90 degrees in 3 segments the step is then 1.5708 / 3 =
    // 0.5236. As fabs drops the sign, the order of the two angles does not change the direction of
    // the sweep, which starts at angles.x.
    const float step = (2.0f * std::fabs(angles.y - angles.x) / 360.0f * sweepScale) / static_cast<float>(segments);
    for (unsigned int i = 0; i <= segments; ++i) {
        const float theta = step * static_cast<float>(i) + start;
        // Sine gives x and cosine gives y, so an angle of 0 points along +y and growing angles
        // turn towards +x.
        const float s = std::sin(theta);
        const float c = std::cos(theta);
        inner[i] = Vec2(origin.x + s * radius1, origin.y + c * radius1);
        outer[i] = Vec2(origin.x + s * radius2, origin.y + c * radius2);
    }
    for (unsigned int j = 0; j < segments; ++j) {
        // The two triangles share the diagonal from inner[j] to outer[j + 1] and together fill one
        // step of the ring. With radius1 at 0 the inner points all meet at the origin and the
        // shape is a pie slice.
        drawTriangle(inner[j], outer[j], outer[j + 1], color);
        drawTriangle(inner[j], inner[j + 1], outer[j + 1], color);
    }
}

void DrawNode::drawTriangle(const Vec2& p1, const Vec2& p2, const Vec2& p3, const Color4F& color)
{
    if (!ensureCapacity(3))
        return;
    const Color4B c(color);
    V2F_C4B_T2F* out = m_bufferTriangles + m_bufferCountTriangles;
    out[0] = vertex(p1, c);
    out[1] = vertex(p2, c);
    out[2] = vertex(p3, c);
    m_bufferCountTriangles += 3;
    m_dirtyTriangles = true;
}

void DrawNode::clear()
{
    // Only the counts go back to zero; the arrays keep their memory for the next shapes. The line
    // width returns to the default as well, so a width chosen earlier has to be set again after a
    // clear.
    m_bufferCountTriangles = 0;
    m_bufferCountPoints = 0;
    m_bufferCountLines = 0;
    m_dirtyTriangles = true;
    m_dirtyPoints = true;
    m_dirtyLines = true;
    m_lineWidth = m_defaultLineWidth;
}

} // namespace gx
