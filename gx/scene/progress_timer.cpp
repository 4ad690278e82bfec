/*
 * Draws the part of a sprite that a percentage from 0 to 100 uncovers, as a pie around a midpoint
 * or as a bar. updateProgress() picks the builder for the type; the builder works in unit-square
 * coordinates, and placeVertex() maps these onto the sprite's quad. The builders, updateColor()
 * and the drawing share one vertex array, and a new type or direction frees it because its layout
 * no longer fits. draw() queues a command, and onDraw() issues the GL calls when the renderer runs
 * it. While there is a sprite, colour and opacity are kept in it.
 */
#include "gx/scene/progress_timer.h"

#include "gx/renderer/gl.h"
#include "gx/renderer/gl_program.h"
#include "gx/renderer/gl_program_state.h"
#include "gx/renderer/gl_state_cache.h"
#include "gx/renderer/renderer.h"
#include "gx/base/create_ref.h"
#include "gx/director/director.h"
#include "gx/scene/sprite.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <new>

namespace gx {

namespace {

// The four corners of the unit square, clockwise from the top-right (counter-clockwise from the top-left when
// reversed), packed two bits each: x = bit 2i + 1, y = bit 2i.
constexpr unsigned kBoundaryBits = 0x4b;
// 2π as the float the sweep angle is computed with.
constexpr float kTwoPi = 6.2831855f;

// Index 0 is (1,1), 1 is (1,0), 2 is (0,0) and 3 is (0,1). Reversed, the pairs are read from the
// high end, so 0 is (0,1), 1 is (0,0), 2 is (1,0) and 3 is (1,1). An index outside 0..3 gives the
// zero vector.
Vec2 boundaryPoint(int index, bool reverse)
{
    if (index > 3 || index < 0)
        return Vec2::ZERO;
    const int xBit = reverse ? 7 - 2 * index : 2 * index + 1;
    const int yBit = reverse ? 6 - 2 * index : 2 * index;
    return Vec2(static_cast<float>((kBoundaryBits >> xBit) & 1u), static_cast<float>((kBoundaryBits >> yBit) & 1u));
}

Vec2 clampUnit(const Vec2& v)
{
    return Vec2(std::clamp(v.x, 0.0f, 1.0f), std::clamp(v.y, 0.0f, 1.0f));
}

} // namespace

ProgressTimer* ProgressTimer::create(Sprite* sprite)
{
    return detail::finishCreate(new (std::nothrow) ProgressTimer(), &ProgressTimer::initWithSprite, sprite);
}

ProgressTimer::ProgressTimer() = default;

ProgressTimer::~ProgressTimer()
{
    freeVertexData();
    if (m_sprite)
        m_sprite->release();
}

std::string ProgressTimer::getDescription() const
{
    char text[64];
    std::snprintf(text, sizeof text, "<ProgressTimer | Tag = %d>", m_tag);
    return text;
}

// Leaves the timer without vertices: whatever setPercentage() builds is freed at once, and
// setSprite() rebuilds only when vertices exist. That is also why m_type and m_reverseDirection
// can be assigned directly here. Nothing is drawn until a percentage other than 0 is set.
bool ProgressTimer::initWithSprite(Sprite* sprite)
{
    setPercentage(0.0f);
    freeVertexData();

    setAnchorPoint(Vec2(0.5f, 0.5f));
    m_type = Type::RADIAL;
    m_reverseDirection = false;
    setMidpoint(Vec2(0.5f, 0.5f));
    setBarChangeRate(Vec2(1.0f, 1.0f));
    setSprite(sprite);

    if (sprite && sprite->getTexture())
        setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(GLProgram::kShaderPositionTextureColor,
                                                                        sprite->getTexture()));
    else
        setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(GLProgram::kShaderPositionTextureColor));
    return true;
}

// Pointer and count are reset together; updateRadial() compares the count to decide whether the
// array can be reused.
void ProgressTimer::freeVertexData()
{
    delete[] m_vertexData;
    m_vertexData = nullptr;
    m_vertexDataCount = 0;
}

// The comparison uses the value before clamping, so 150 given twice is stored as 100 and computed
// both times, while 100 given twice returns early the second time.
void ProgressTimer::setPercentage(float percentage)
{
    // NaN would differ from every stored value and sweep to nowhere.
    if (std::isnan(percentage) || percentage == m_percentage)
        return;
    m_percentage = std::clamp(percentage, 0.0f, 100.0f);
    updateProgress();
}

// Retains the new sprite before releasing the old one, so a sprite kept alive only through the old
// one survives the switch. Null is accepted and gives a zero content size.
void ProgressTimer::setSprite(Sprite* sprite)
{
    if (sprite == m_sprite)
        return;
    if (sprite)
        sprite->retain();
    if (m_sprite)
        m_sprite->release();
    m_sprite = sprite;
    setContentSize(sprite ? sprite->getContentSize() : Size::ZERO);
    // Positions and texture coordinates were taken from the old sprite's quad, so existing
    // vertices are rebuilt. With a null sprite the rebuild stops early and the array stays empty.
    if (m_vertexData) {
        freeVertexData();
        updateProgress();
    }
}

void ProgressTimer::setType(Type type)
{
    if (type == m_type)
        return;
    // The pie and the bar use different vertex counts and draw modes. draw() submits nothing until
    // updateProgress() has built the new layout.
    freeVertexData();
    m_type = type;
}

void ProgressTimer::setReverseDirection(bool reverse)
{
    if (reverse == m_reverseDirection)
        return;
    m_reverseDirection = reverse;
    freeVertexData();
}

// The clamp keeps the midpoint inside the unit square, which the search for the nearest edge in
// updateRadial() depends on.
void ProgressTimer::setMidpoint(const Vec2& point)
{
    m_midpoint = clampUnit(point);
}

void ProgressTimer::setAnchorPoint(const Vec2& anchorPoint)
{
    Node::setAnchorPoint(anchorPoint);
}

// The sprite holds the colour and updateColor() copies it from the sprite's quad into the
// vertices. Without a sprite the node's own colour is used, and getColor() follows the same
// choice.
void ProgressTimer::setColor(const Color3B& color)
{
    if (!m_sprite) {
        Node::setColor(color);
        return;
    }
    m_sprite->setColor(color);
    updateColor();
}

const Color3B& ProgressTimer::getColor() const
{
    return m_sprite ? m_sprite->getColor() : Node::getColor();
}

void ProgressTimer::setOpacity(uint8_t opacity)
{
    if (!m_sprite) {
        Node::setOpacity(opacity);
        return;
    }
    m_sprite->setOpacity(opacity);
    updateColor();
}

uint8_t ProgressTimer::getOpacity() const
{
    return m_sprite ? m_sprite->getOpacity() : Node::getOpacity();
}

// All vertices take the colour of the quad's top-left corner, so a gradient across the sprite's
// corners would not show. The frame is marked dirty even when no vertices exist yet.
void ProgressTimer::updateColor()
{
    if (!m_sprite)
        return;
    if (m_vertexData) {
        const Color4B color = m_sprite->getQuad().tl.colors;
        for (int i = 0; i < m_vertexDataCount; ++i)
            m_vertexData[i].colors = color;
    }
    markFrameDirty();
}

// alpha is a point in the unit square: (0,0) lands on the quad's bottom-left corner, (1,1) on its
// top-right and (0.5,0.5) in the middle. Only position and texture coordinates are written; the
// colour comes from updateColor(). Without a sprite both are zeroed.
void ProgressTimer::placeVertex(V2F_C4B_T2F& vertex, const Vec2& alpha) const
{
    vertex.vertices = Vec2::ZERO;
    vertex.texCoords = Tex2F();
    if (!m_sprite)
        return;
    const V3F_C4B_T2F_Quad& quad = m_sprite->getQuad();
    const Vec2 minPosition(quad.bl.vertices.x, quad.bl.vertices.y);
    const Vec2 maxPosition(quad.tr.vertices.x, quad.tr.vertices.y);
    const Vec2 minTex(quad.bl.texCoords.u, quad.bl.texCoords.v);
    const Vec2 maxTex(quad.tr.texCoords.u, quad.tr.texCoords.v);
    // A frame stored rotated in its sheet runs along the other texture axis.
    const Vec2 texAlpha = m_sprite->isTextureRectRotated() ? Vec2(alpha.y, alpha.x) : alpha;
    vertex.vertices.set(minPosition.x * (1.0f - alpha.x) + maxPosition.x * alpha.x,
                        minPosition.y * (1.0f - alpha.y) + maxPosition.y * alpha.y);
    vertex.texCoords = Tex2F(minTex.x * (1.0f - texAlpha.x) + maxTex.x * texAlpha.x,
                             minTex.y * (1.0f - texAlpha.y) + maxTex.y * texAlpha.y);
}

void ProgressTimer::updateProgress()
{
    switch (m_type) {
    case Type::RADIAL:
        updateRadial();
        break;
    case Type::BAR:
        updateBar();
        break;
    default:
        break;
    }
}

// Builds a triangle fan: the midpoint, twelve o'clock, the corners the sweep has passed, then the
// point where the sweep hits the border. With a central midpoint at 25 percent the angle is three
// quarters of a turn counter-clockwise, so the ray points to (1,0.5). It hits edge 1, giving index
// 1 and four vertices: (0.5,0.5), (0.5,1), (1,1) and (1,0.5).
void ProgressTimer::updateRadial()
{
    if (!m_sprite)
        return;
    const float alpha = m_percentage / 100.0f;
    const float angle = kTwoPi * (m_reverseDirection ? alpha : 1.0f - alpha);
    const Vec2 topMid(m_midpoint.x, 1.0f);
    const Vec2 percentagePoint = topMid.rotateByAngle(m_midpoint, angle);

    int index = 0;
    Vec2 hit;
    // Empty and full sweeps have the same ray, straight up, so the intersection could not tell
    // them apart. Empty gets index 0 and a fan without area; full gets index 4 and all four
    // corners.
    if (alpha == 0.0f) {
        hit = topMid;
        index = 0;
    } else if (alpha == 1.0f) {
        hit = topMid;
        index = 4;
    } else {
        // Edges 0 and 4 are the two halves of the top edge, split at the midpoint.
        float minT = FLT_MAX;
        for (int i = 0; i <= 4; ++i) {
            Vec2 edgeStart = boundaryPoint(i % 4, m_reverseDirection);
            Vec2 edgeEnd = boundaryPoint((i + 3) % 4, m_reverseDirection);
            // Split at twelve o'clock itself: a reversed sweep measured the split from the other corner, which
            // off-centre put it beside twelve o'clock and ended a nearly full sweep on the wrong half.
            if (i == 0)
                edgeEnd = topMid;
            else if (i == 4)
                edgeStart = topMid;
            float s = 0.0f;
            float t = 0.0f;
            if (!Vec2::isLineIntersect(edgeStart, edgeEnd, m_midpoint, percentagePoint, &s, &t))
                continue;
            // Edges 0 and 4 lie on the same line, so only the position s along the edge tells
            // which half was hit. The other edges need no such test: from inside the square, the
            // nearest line ahead is the one the ray leaves through.
            if ((i == 0 || i == 4) && !(s >= 0.0f && s <= 1.0f))
                continue;
            // A negative t lies behind the midpoint, on the opposite side of the sweep, and is
            // passed over.
            if (t >= 0.0f && t < minT) {
                minT = t;
                index = i;
            }
        }
        hit = m_midpoint + (percentagePoint - m_midpoint) * minT;
    }

    // Three vertices are present for every sweep: midpoint, twelve o'clock and the hit point. Each
    // corner passed adds one, so the count runs from 3 to 7.
    const int count = index + 3;
    const bool sameCount = count == m_vertexDataCount;
    if (!sameCount)
        freeVertexData();
    if (!m_vertexData) {
        m_vertexData = new (std::nothrow) V2F_C4B_T2F[count];
        if (!m_vertexData)
            return;
        m_vertexDataCount = count;
    }
    updateColor();

    // While the sweep stays on the same edge, the fan keeps its first vertices and just the last
    // one moves. A different count means a new array, which has to be filled completely.
    if (!sameCount) {
        placeVertex(m_vertexData[0], m_midpoint);
        placeVertex(m_vertexData[1], topMid);
        for (int i = 0; i < index; ++i)
            placeVertex(m_vertexData[i + 2], boundaryPoint(i, m_reverseDirection));
    }
    placeVertex(m_vertexData[count - 1], hit);
}

// The change rate says how much of each axis follows the percentage: at 0 the axis keeps its full
// length, at 1 it grows from nothing. With midpoint (0,0.5), rate (1,0) and 25 percent, x first
// spans -0.125 to 0.125 and is pushed to 0 to 0.25, while y spans 0 to 1.
void ProgressTimer::updateBar()
{
    if (!m_sprite)
        return;
    const float alpha = m_percentage / 100.0f;
    const Vec2 offset((1.0f - m_barChangeRate.x + m_barChangeRate.x * alpha) * 0.5f,
                      (1.0f - m_barChangeRate.y + m_barChangeRate.y * alpha) * 0.5f);
    Vec2 low = m_midpoint - offset;
    Vec2 high = m_midpoint + offset;
    // Keep the bar's length while pushing it back inside the unit square.
    auto fit = [](float& lo, float& hi) {
        if (lo < 0.0f) {
            hi -= lo;
            lo = 0.0f;
        }
        // The mirror case: a midpoint of 1 at 25 percent spans 0.875 to 1.125 and becomes 0.75 to
        // 1.
        if (hi > 1.0f) {
            lo -= hi - 1.0f;
            hi = 1.0f;
        }
    };
    fit(low.x, high.x);
    fit(low.y, high.y);

    // The order left-top, left-bottom, right-top, right-bottom makes the four vertices one
    // triangle strip.
    if (!m_reverseDirection) {
        if (!m_vertexData) {
            m_vertexData = new (std::nothrow) V2F_C4B_T2F[4];
            if (!m_vertexData)
                return;
            m_vertexDataCount = 4;
        }
        placeVertex(m_vertexData[0], Vec2(low.x, high.y));
        placeVertex(m_vertexData[1], Vec2(low.x, low.y));
        placeVertex(m_vertexData[2], Vec2(high.x, high.y));
        placeVertex(m_vertexData[3], Vec2(high.x, low.y));
    } else {
        // Reversed, the area outside the span is drawn: vertices 0 to 3 run from the left border
        // to its low end, 4 to 7 from its high end to the right border. The outer four do not
        // depend on the percentage, so they are placed just once, on allocation.
        if (!m_vertexData) {
            m_vertexData = new (std::nothrow) V2F_C4B_T2F[8];
            if (!m_vertexData)
                return;
            m_vertexDataCount = 8;
            placeVertex(m_vertexData[0], Vec2(0.0f, 1.0f));
            placeVertex(m_vertexData[1], Vec2(0.0f, 0.0f));
            placeVertex(m_vertexData[6], Vec2(1.0f, 1.0f));
            placeVertex(m_vertexData[7], Vec2(1.0f, 0.0f));
        }
        placeVertex(m_vertexData[2], Vec2(low.x, high.y));
        placeVertex(m_vertexData[3], Vec2(low.x, low.y));
        placeVertex(m_vertexData[4], Vec2(high.x, high.y));
        placeVertex(m_vertexData[5], Vec2(high.x, low.y));
    }
    updateColor();
}

void ProgressTimer::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    if (!renderer || !m_vertexData || !m_sprite)
        return;
    m_customCommand.init(m_globalZOrder, transform, flags);
    // The transform is captured by value because the command runs after this call has returned.
    // The vertices are reached through this, so onDraw() sees their state at execution time.
    m_customCommand.func = [this, transform, flags] { onDraw(transform, flags); };
    renderer->addCommand(&m_customCommand);
}

void ProgressTimer::onDraw(const Mat4& transform, uint32_t /*flags*/)
{
    GLProgram* program = getGLProgram();
    // Checked again because a setter may have freed the vertices or dropped the sprite after the
    // command was queued.
    if (!program || !m_vertexData || !m_sprite)
        return;
    program->use();
    program->setUniformsForBuiltins(transform);

    const BlendFunc& blend = m_sprite->getBlendFunc();
    GL::blendFunc(blend.src, blend.dst);
    GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
    GL::bindTexture2D(m_sprite->getTexture());

    // With no buffer bound, GL takes the attribute pointers below as addresses in client memory,
    // which is where the vertex array lives.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    const auto* base = reinterpret_cast<const char*>(m_vertexData);
    constexpr GLsizei stride = sizeof(V2F_C4B_T2F);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, stride,
                          base + offsetof(V2F_C4B_T2F, vertices));
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, stride,
                          base + offsetof(V2F_C4B_T2F, texCoords));
    // GL_TRUE scales the colour bytes from 0..255 to 0..1 for the shader.
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          base + offsetof(V2F_C4B_T2F, colors));

    size_t drawCalls = 0;
    if (m_type == Type::RADIAL) {
        glDrawArrays(GL_TRIANGLE_FAN, 0, m_vertexDataCount);
        drawCalls = 1;
    } else if (m_type == Type::BAR) {
        if (!m_reverseDirection) {
            glDrawArrays(GL_TRIANGLE_STRIP, 0, m_vertexDataCount);
            drawCalls = 1;
        } else {
            // Two separate strips of four vertices each; a single strip of eight would also fill
            // the gap between them.
            glDrawArrays(GL_TRIANGLE_STRIP, 0, m_vertexDataCount / 2);
            glDrawArrays(GL_TRIANGLE_STRIP, 4, m_vertexDataCount / 2);
            drawCalls = 2;
        }
    }
    if (drawCalls == 0)
        return;
    // Drawing goes straight to GL here, so the renderer's statistics have to be told about it.
    if (Renderer* renderer = m_director ? m_director->getRenderer() : nullptr) {
        renderer->addDrawnBatches(drawCalls);
        renderer->addDrawnVertices(static_cast<size_t>(m_vertexDataCount));
    }
}

} // namespace gx
