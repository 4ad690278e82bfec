#include "gx/scene/motion_streak.h"

#include "gx/renderer/gl.h"
#include "gx/renderer/gl_program.h"
#include "gx/renderer/gl_program_state.h"
#include "gx/renderer/gl_state_cache.h"
#include "gx/renderer/renderer.h"
#include "gx/renderer/texture_2d.h"
#include "gx/renderer/texture_cache.h"
#include "gx/base/create_ref.h"
#include "gx/base/log.h"
#include "gx/director/director.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>

namespace gx {

namespace {

// Below this angle between the two neighbours the bisector is turned across the line; below the next it is used
// as it is; beyond, the line is nearly straight and the chord between the neighbours is turned instead.
constexpr float kSharpTurn = 1.2217305f; // 70 degrees
constexpr float kWideTurn = 2.9670596f;  // 170 degrees

Vec2 perpendicular(const Vec2& v)
{
    return Vec2(-v.y, v.x);
}

Vec2 normalized(const Vec2& v)
{
    return v.getNormalized();
}

} // namespace

void gxVertexLineToPolygon(const Vec2* points, float stroke, Vec2* vertices, unsigned int offset,
                           unsigned int count)
{
    const unsigned int end = offset + count;
    if (end <= 1)
        return;
    const float half = stroke * 0.5f;
    const unsigned int last = end - 1;

    for (unsigned int i = offset; i < end; ++i) {
        const Vec2& p = points[i];
        Vec2 direction;
        if (i == 0) {
            direction = perpendicular(normalized(p - points[i + 1]));
        } else if (i == last) {
            direction = perpendicular(normalized(points[i - 1] - p));
        } else {
            const Vec2& next = points[i + 1];
            const Vec2& previous = points[i - 1];
            const Vec2 toNext = normalized(next - p);
            const Vec2 toPrevious = normalized(previous - p);
            // Rounding can push the dot product of two unit vectors just past ±1, where acos has no answer.
            const float angle = std::acos(std::clamp(toNext.dot(toPrevious), -1.0f, 1.0f));
            if (angle < kSharpTurn)
                direction = perpendicular(normalized((toNext + toPrevious) * 0.5f));
            else if (angle < kWideTurn)
                direction = normalized((toNext + toPrevious) * 0.5f);
            else
                direction = perpendicular(normalized(next - previous));
        }
        direction *= half;
        vertices[i * 2] = p + direction;
        vertices[i * 2 + 1] = p - direction;
    }

    // A pair whose diagonals do not cross would twist the strip: swap the later point's two vertices.
    for (unsigned int i = offset == 0 ? 0 : offset - 1; i < last; ++i) {
        const unsigned int index = i * 2;
        const Vec2 v0 = vertices[index];
        const Vec2 v1 = vertices[index + 1];
        const Vec2 v2 = vertices[index + 2];
        const Vec2 v3 = vertices[index + 3];
        float t = 0.0f;
        const bool crosses = gxVertexLineCrossing(v0.x, v0.y, v3.x, v3.y, v1.x, v1.y, v2.x, v2.y, &t);
        if (!crosses || t < 0.0f || t > 1.0f) {
            vertices[index + 2] = v3;
            vertices[index + 3] = v2;
        }
    }
}

MotionStreak* MotionStreak::create(float fade, float minSeg, float stroke, const Color3B& color,
                                   const std::string& path)
{
    return detail::finishCreate(
        new (std::nothrow) MotionStreak(),
        static_cast<bool (MotionStreak::*)(float, float, float, const Color3B&, const std::string&)>(
            &MotionStreak::initWithFade),
        fade, minSeg, stroke, color, path);
}

MotionStreak* MotionStreak::create(float fade, float minSeg, float stroke, const Color3B& color, Texture2D* texture)
{
    return detail::finishCreate(
        new (std::nothrow) MotionStreak(),
        static_cast<bool (MotionStreak::*)(float, float, float, const Color3B&, Texture2D*)>(
            &MotionStreak::initWithFade),
        fade, minSeg, stroke, color, texture);
}

MotionStreak::MotionStreak() = default;

MotionStreak::~MotionStreak()
{
    if (m_texture)
        m_texture->release();
}

std::string MotionStreak::getDescription() const
{
    char text[64];
    std::snprintf(text, sizeof text, "<MotionStreak | Tag = %d>", m_tag);
    return text;
}

bool MotionStreak::initWithFade(float fade, float minSeg, float stroke, const Color3B& color,
                                const std::string& path)
{
    Texture2D* texture = m_director->getTextureCache()->addImage(path);
    return initWithFade(fade, minSeg, stroke, color, texture);
}

bool MotionStreak::initWithFade(float fade, float minSeg, float stroke, const Color3B& color, Texture2D* texture)
{
    // Zero would make the fade step infinite; a negative fade would wrap the capacity into a huge allocation.
    if (!(fade > 0.0f) || std::isinf(fade)) {
        log("MotionStreak: the fade time must be a positive number of seconds, got %g", static_cast<double>(fade));
        return false;
    }

    Node::setPosition(Vec2::ZERO);
    setAnchorPoint(Vec2::ZERO);
    setIgnoreAnchorPointForPosition(true);
    m_startingPositionInitialized = false;
    m_positionR = Vec2::ZERO;
    m_fastMode = true;

    const float segment = minSeg == -1.0f ? stroke / 5.0f : minSeg;
    m_minSeg = segment * segment;
    m_stroke = stroke;
    m_fadeDelta = 1.0f / fade;

    // One point per frame while it lives, plus the two ends; the reciprocal is taken in single precision.
    const float framesPerSecond = 1.0f / m_director->getAnimationInterval();
    const double points = static_cast<double>(fade) * static_cast<double>(framesPerSecond);
    if (points >= static_cast<double>(kMaxPoints - 2) || std::isnan(points)) {
        log("MotionStreak: %g s of fade asks for more than %u points; the streak keeps the newest %u",
            static_cast<double>(fade), kMaxPoints, kMaxPoints);
        m_maxPoints = kMaxPoints;
    } else {
        m_maxPoints = static_cast<unsigned int>(points) + 2;
    }
    m_nuPoints = 0;
    m_previousNuPoints = 0;

    m_pointState.assign(m_maxPoints, 0.0f);
    m_pointVertexes.assign(m_maxPoints, Vec2::ZERO);
    m_vertices.assign(m_maxPoints * 2, Vec2::ZERO);
    m_texCoords.assign(m_maxPoints * 2, Tex2F());
    m_colorPointer.assign(m_maxPoints * 2 * 4, 0);

    m_blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    if (texture)
        setGLProgramState(
            GLProgramState::getOrCreateWithGLProgramName(GLProgram::kShaderPositionTextureColor, texture));
    else
        setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(GLProgram::kShaderPositionTextureColor));

    setTexture(texture);
    setColor(color);
    scheduleUpdate();
    return true;
}

void MotionStreak::setTexture(Texture2D* texture)
{
    if (texture == m_texture)
        return;
    if (texture)
        texture->retain();
    if (m_texture)
        m_texture->release();
    m_texture = texture;
}

void MotionStreak::tintWithColor(const Color3B& color)
{
    setColor(color);
    for (unsigned int i = 0; i < m_nuPoints * 2; ++i) {
        m_colorPointer[i * 4] = color.r;
        m_colorPointer[i * 4 + 1] = color.g;
        m_colorPointer[i * 4 + 2] = color.b;
    }
}

void MotionStreak::reset()
{
    m_nuPoints = 0;
}

void MotionStreak::setPosition(const Vec2& position)
{
    m_startingPositionInitialized = true;
    m_positionR = position;
}

void MotionStreak::setPosition(float x, float y)
{
    setPosition(Vec2(x, y));
}

void MotionStreak::getPosition(float* x, float* y) const
{
    if (x)
        *x = m_positionR.x;
    if (y)
        *y = m_positionR.y;
}

void MotionStreak::setPositionX(float x)
{
    setPosition(Vec2(x, m_positionR.y));
}

void MotionStreak::setPositionY(float y)
{
    setPosition(Vec2(m_positionR.x, y));
}

Vec3 MotionStreak::getPosition3D() const
{
    return Vec3(m_positionR.x, m_positionR.y, getPositionZ());
}

void MotionStreak::update(float delta)
{
    if (!m_startingPositionInitialized || m_maxPoints == 0)
        return;

    // Age every point; the living move down over the dead ones and fade with their remaining life.
    const float lost = delta * m_fadeDelta;
    unsigned int removed = 0;
    for (unsigned int i = 0; i < m_nuPoints; ++i) {
        m_pointState[i] -= lost;
        if (m_pointState[i] <= 0.0f) {
            ++removed;
            continue;
        }
        const unsigned int to = i - removed;
        if (removed > 0) {
            m_pointState[to] = m_pointState[i];
            m_pointVertexes[to] = m_pointVertexes[i];
            m_vertices[to * 2] = m_vertices[i * 2];
            m_vertices[to * 2 + 1] = m_vertices[i * 2 + 1];
            for (unsigned int c = 0; c < 3; ++c) {
                m_colorPointer[to * 8 + c] = m_colorPointer[i * 8 + c];
                m_colorPointer[to * 8 + 4 + c] = m_colorPointer[i * 8 + 4 + c];
            }
        }
        const auto alpha = static_cast<uint8_t>(m_pointState[to] * 255.0f);
        m_colorPointer[to * 8 + 3] = alpha;
        m_colorPointer[to * 8 + 7] = alpha;
    }
    m_nuPoints -= removed;

    bool append = m_nuPoints < m_maxPoints;
    if (append && m_nuPoints > 0) {
        const bool tooNearLast = m_pointVertexes[m_nuPoints - 1].distanceSquared(m_positionR) < m_minSeg;
        const bool tooNearPrevious =
            m_nuPoints > 1 && m_pointVertexes[m_nuPoints - 2].distanceSquared(m_positionR) < m_minSeg * 2.0f;
        append = !tooNearLast && !tooNearPrevious;
    }
    if (append) {
        m_pointVertexes[m_nuPoints] = m_positionR;
        m_pointState[m_nuPoints] = 1.0f;
        uint8_t* colours = &m_colorPointer[m_nuPoints * 8];
        const Color3B& colour = getDisplayedColor();
        for (int v = 0; v < 2; ++v) {
            colours[v * 4] = colour.r;
            colours[v * 4 + 1] = colour.g;
            colours[v * 4 + 2] = colour.b;
            colours[v * 4 + 3] = 255;
        }
        if (m_nuPoints > 0 && m_fastMode) {
            if (m_nuPoints > 1)
                gxVertexLineToPolygon(m_pointVertexes.data(), m_stroke, m_vertices.data(), m_nuPoints, 1);
            else
                gxVertexLineToPolygon(m_pointVertexes.data(), m_stroke, m_vertices.data(), 0, 2);
        }
        ++m_nuPoints;
    }
    if (!m_fastMode)
        gxVertexLineToPolygon(m_pointVertexes.data(), m_stroke, m_vertices.data(), 0, m_nuPoints);

    if (m_nuPoints > 0 && m_previousNuPoints != m_nuPoints) {
        for (unsigned int i = 0; i < m_nuPoints; ++i) {
            const float v = static_cast<float>(i) / static_cast<float>(m_nuPoints);
            m_texCoords[i * 2] = Tex2F(0.0f, v);
            m_texCoords[i * 2 + 1] = Tex2F(1.0f, v);
        }
        m_previousNuPoints = m_nuPoints;
    }
}

void MotionStreak::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    if (!renderer || m_nuPoints <= 1)
        return;
    m_customCommand.init(m_globalZOrder, transform, flags);
    m_customCommand.func = [this, transform, flags] { onDraw(transform, flags); };
    renderer->addCommand(&m_customCommand);
}

void MotionStreak::onDraw(const Mat4& transform, uint32_t /*flags*/)
{
    GLProgram* program = getGLProgram();
    if (!program || m_nuPoints <= 1)
        return;
    program->use();
    program->setUniformsForBuiltins(transform);
    GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
    GL::blendFunc(m_blendFunc.src, m_blendFunc.dst);
    GL::bindTexture2D(m_texture);

    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, 0, m_vertices.data());
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, 0, m_texCoords.data());
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, 0, m_colorPointer.data());
    const auto count = static_cast<GLsizei>(m_nuPoints * 2);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, count);

    if (Renderer* renderer = m_director ? m_director->getRenderer() : nullptr) {
        renderer->addDrawnBatches(1);
        renderer->addDrawnVertices(static_cast<size_t>(count));
    }
}

} // namespace gx
