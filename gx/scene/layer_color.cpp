/*
 * Draws window-sized or custom-sized rectangles filled with one colour, a linear gradient or a
 * radial gradient. Each draw queues a custom command whose callback issues the GL calls for a
 * four-corner triangle strip. The flat and linear kinds share one path: updateColor works out a
 * colour per corner, draw transforms the corners on the CPU, and onDraw submits both arrays, so
 * the linear gradient only has to override updateColor. The radial kind stands apart, sending
 * plain corners and leaving the colouring to its shader through uniforms. Corner arrays follow the
 * content size through the setContentSize overrides.
 */
#include "gx/scene/layer_color.h"

#include "gx/renderer/gl.h"
#include "gx/renderer/gl_program.h"
#include "gx/renderer/gl_program_state.h"
#include "gx/renderer/gl_state_cache.h"
#include "gx/renderer/renderer.h"
#include "gx/base/create_ref.h"
#include "gx/base/math/vec4.h"
#include "gx/director/director.h"

#include <cmath>
#include <cstdio>
#include <new>

namespace gx {

namespace {

// Corner order of the triangle strip: (0, 0), (w, 0), (0, h), (w, h).
void setCorners(Vec2* corners, const Size& size)
{
    // A strip draws corners 0, 1, 2 and then 1, 2, 3, so this order covers the rectangle with two
    // triangles. The corner colours and gradient weights use the same indexes.
    corners[0].set(0.0f, 0.0f);
    corners[1].set(size.width, 0.0f);
    corners[2].set(0.0f, size.height);
    corners[3].set(size.width, size.height);
}

} // namespace

// ---- LayerColor

LayerColor* LayerColor::create()
{
    return detail::finishCreate(new (std::nothrow) LayerColor(), &LayerColor::init);
}

LayerColor* LayerColor::create(const Color4B& color)
{
    // initWithColor is overloaded, so the cast picks the version whose address is passed.
    return detail::finishCreate(new (std::nothrow) LayerColor(),
                                static_cast<bool (LayerColor::*)(const Color4B&)>(&LayerColor::initWithColor),
                                color);
}

LayerColor* LayerColor::create(const Color4B& color, float width, float height)
{
    return detail::finishCreate(
        new (std::nothrow) LayerColor(),
        static_cast<bool (LayerColor::*)(const Color4B&, float, float)>(&LayerColor::initWithColor), color, width,
        height);
}

LayerColor::LayerColor() = default;

LayerColor::~LayerColor() = default;

std::string LayerColor::getDescription() const
{
    char text[64];
    std::snprintf(text, sizeof text, "<LayerColor | Tag = %d>", m_tag);
    return text;
}

bool LayerColor::init()
{
    const Size& size = m_director->getWinSize();
    return initWithColor(Color4B(0, 0, 0, 0), size.width, size.height);
}

bool LayerColor::initWithColor(const Color4B& color)
{
    const Size& size = m_director->getWinSize();
    return initWithColor(color, size.width, size.height);
}

bool LayerColor::initWithColor(const Color4B& color, float width, float height)
{
    // The qualified call matters: a virtual init() would come back through LayerColor::init to
    // this method without end.
    Layer::init();
    m_blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    // The colour fields are written directly, so updateColor has to be called below to carry them
    // into the corner colours.
    m_displayedColor = m_realColor = Color3B(color);
    m_displayedOpacity = m_realOpacity = color.a;
    for (Vec2& corner : m_squareVertices)
        corner.set(0.0f, 0.0f);
    // This call is virtual: for a LayerGradient it runs the gradient's version, which reads the
    // end colour, opacities and vector.
    updateColor();
    // Comes after the corners were zeroed, since the override fills them from this size.
    setContentSize(Size(width, height));
    setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(GLProgram::kShaderPositionColorNoMVP));
    return true;
}

void LayerColor::changeWidthAndHeight(float width, float height)
{
    setContentSize(Size(width, height));
}

void LayerColor::changeWidth(float width)
{
    // Goes through the virtual setContentSize, so the corners change along with the stored size.
    setContentSize(Size(width, m_contentSize.height));
}

void LayerColor::changeHeight(float height)
{
    setContentSize(Size(m_contentSize.width, height));
}

void LayerColor::setContentSize(const Size& size)
{
    setCorners(m_squareVertices, size);
    Layer::setContentSize(size);
}

void LayerColor::updateColor()
{
    // Bytes from 0 to 255 become floats from 0 to 1; a channel of 51 gives 0.2. The displayed
    // values are used, not the real ones.
    const Color4F color(m_displayedColor.r / 255.0f, m_displayedColor.g / 255.0f, m_displayedColor.b / 255.0f,
                        m_displayedOpacity / 255.0f);
    for (Color4F& corner : m_squareColors)
        corner = color;
    markFrameDirty();
}

void LayerColor::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    if (!renderer)
        return;
    m_customCommand.init(m_globalZOrder, transform, flags);
    // The callback captures this and uses the member arrays, so the layer has to outlive the
    // queued command, and the loop below has to finish before the callback runs.
    m_customCommand.func = [this, renderer, transform, flags] { onDraw(renderer, transform, flags); };
    renderer->addCommand(&m_customCommand);

    // The program takes positions already in eye space, so the corners are transformed here, once per frame.
    for (int i = 0; i < 4; ++i) {
        Vec4 position(m_squareVertices[i].x, m_squareVertices[i].y, m_positionZ, 1.0f);
        m_modelViewTransform.transformVector(&position);
        // Dividing by w turns the homogeneous result back into a plain position; w stays 1 unless
        // the matrix has a perspective part.
        m_noMVPVertices[i].set(position.x / position.w, position.y / position.w, position.z / position.w);
    }
}

void LayerColor::onDraw(Renderer* renderer, const Mat4& transform, uint32_t /*flags*/)
{
    GLProgram* program = getGLProgram();
    if (!program)
        return;
    program->use();
    program->setUniformsForBuiltins(transform);

    GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POSITION | GL::VERTEX_ATTRIB_FLAG_COLOR);
    // With buffer 0 bound, the pointers below are addresses in client memory; with another buffer
    // bound, GL would take them as offsets into it. The arrays are read at glDrawArrays, and the
    // stride of 0 means their elements are tightly packed.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, 0, m_noMVPVertices);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_FLOAT, GL_FALSE, 0, m_squareColors);
    GL::blendFunc(m_blendFunc.src, m_blendFunc.dst);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    renderer->addDrawnBatches(1);
    renderer->addDrawnVertices(4);
}

// ---- LayerGradient

LayerGradient* LayerGradient::create()
{
    return detail::finishCreate(new (std::nothrow) LayerGradient(), &LayerGradient::init);
}

LayerGradient* LayerGradient::create(const Color4B& start, const Color4B& end)
{
    return detail::finishCreate(
        new (std::nothrow) LayerGradient(),
        static_cast<bool (LayerGradient::*)(const Color4B&, const Color4B&)>(&LayerGradient::initWithColor), start,
        end);
}

LayerGradient* LayerGradient::create(const Color4B& start, const Color4B& end, const Vec2& vector)
{
    return detail::finishCreate(new (std::nothrow) LayerGradient(),
                                static_cast<bool (LayerGradient::*)(const Color4B&, const Color4B&, const Vec2&)>(
                                    &LayerGradient::initWithColor),
                                start, end, vector);
}

LayerGradient::LayerGradient() = default;

std::string LayerGradient::getDescription() const
{
    char text[64];
    std::snprintf(text, sizeof text, "<LayerGradient | Tag = %d>", m_tag);
    return text;
}

bool LayerGradient::init()
{
    // Opaque black at both ends, unlike LayerColor::init, which starts fully transparent.
    return initWithColor(Color4B(0, 0, 0, 255), Color4B(0, 0, 0, 255));
}

bool LayerGradient::initWithColor(const Color4B& start, const Color4B& end)
{
    // The vector points from the start colour towards the end colour, so (0, -1) puts the start at
    // the edge y = height and the end at y = 0.
    return initWithColor(start, end, Vec2(0.0f, -1.0f));
}

// The gradient's fields are set before the base initialiser because that one calls updateColor,
// which reads them. The start colour is passed on with alpha 255 and its real alpha kept in
// m_startOpacity, so the node's own opacity stays free to fade the whole gradient.
bool LayerGradient::initWithColor(const Color4B& start, const Color4B& end, const Vec2& vector)
{
    m_endColor = Color3B(end);
    m_endOpacity = end.a;
    m_startOpacity = start.a;
    m_alongVector = vector;
    m_compressedInterpolation = true;
    return LayerColor::initWithColor(Color4B(Color3B(start), 255));
}

void LayerGradient::setStartColor(const Color3B& color)
{
    // The start colour has no field of its own; it is the node's colour, which updateColor reads
    // back as m_displayedColor.
    setColor(color);
}

void LayerGradient::setEndColor(const Color3B& color)
{
    m_endColor = color;
    // Corner colours are cached, so each setter that changes a gradient field has to work them out
    // again.
    updateColor();
}

void LayerGradient::setStartOpacity(uint8_t opacity)
{
    m_startOpacity = opacity;
    updateColor();
}

void LayerGradient::setEndOpacity(uint8_t opacity)
{
    m_endOpacity = opacity;
    updateColor();
}

void LayerGradient::setVector(const Vec2& vector)
{
    m_alongVector = vector;
    updateColor();
}

void LayerGradient::setCompressedInterpolation(bool compressed)
{
    m_compressedInterpolation = compressed;
    updateColor();
}

// Gives each corner a mix of the start and end colours according to how far it lies along the
// vector; GL interpolates between the corners. Only the vector's direction counts, since it is
// normalised first.
void LayerGradient::updateColor()
{
    // Fills the corners with the flat node colour first, which is what remains when the vector is
    // zero and has no direction to divide out.
    LayerColor::updateColor();

    const float length = m_alongVector.length();
    if (length == 0.0f)
        return;

    const float c = 1.4142135f;
    Vec2 u(m_alongVector.x / length, m_alongVector.y / length);
    // Scales u so that |x| + |y| equals c, which makes the two end colours appear unmixed at the
    // outermost corners for any direction. For (0, -1) the scale is 1.414. Uncompressed, the same
    // vector gives fractions of about 0.146 and 0.854, so neither pure colour is reached. A
    // 45-degree vector already has the sum c and is the same either way.
    if (m_compressedInterpolation) {
        const float scale = c / (std::fabs(u.x) + std::fabs(u.y));
        u.set(u.x * scale, u.y * scale);
    }

    // The node's opacity multiplies both end alphas: a start opacity of 128 under a node opacity
    // of 128 gives about 0.25.
    const float opacity = m_displayedOpacity / 255.0f;
    const Color4F start(m_displayedColor.r / 255.0f, m_displayedColor.g / 255.0f, m_displayedColor.b / 255.0f,
                        m_startOpacity * opacity / 255.0f);
    const Color4F end(m_endColor.r / 255.0f, m_endColor.g / 255.0f, m_endColor.b / 255.0f,
                      m_endOpacity * opacity / 255.0f);
    // One weight per corner, in setCorners order, from 0 (all end colour) to 2c (all start
    // colour). With the compressed vector (0, -1), u is (0, -c) and the weights are 0, 0, 2c, 2c,
    // so the corners at y = height take the start colour. As |x| + |y| does not exceed c, the
    // fractions stay within 0 to 1 apart from rounding.
    const float weights[4] = {c + u.x + u.y, c - u.x + u.y, c + u.x - u.y, c - u.x - u.y};
    const float twoC = 2.0f * c;
    for (int i = 0; i < 4; ++i) {
        const float f = weights[i] / twoC;
        m_squareColors[i] = Color4F(end.r + (start.r - end.r) * f, end.g + (start.g - end.g) * f,
                                    end.b + (start.b - end.b) * f, end.a + (start.a - end.a) * f);
    }
    markFrameDirty();
}

// ---- LayerRadialGradient

LayerRadialGradient* LayerRadialGradient::create()
{
    return create(Color4B(0, 0, 0, 255), Color4B(0, 0, 0, 255), 0.0f, Vec2(0.0f, 0.0f), 0.0f);
}

LayerRadialGradient* LayerRadialGradient::create(const Color4B& startColor, const Color4B& endColor, float radius,
                                                 const Vec2& center, float expand)
{
    return detail::finishCreate(new (std::nothrow) LayerRadialGradient(), &LayerRadialGradient::initWithColor,
                                startColor, endColor, radius, center, expand);
}

LayerRadialGradient::LayerRadialGradient() = default;

LayerRadialGradient::~LayerRadialGradient() = default;

bool LayerRadialGradient::initWithColor(const Color4B& startColor, const Color4B& endColor, float radius,
                                        const Vec2& center, float expand)
{
    for (Vec2& corner : m_vertices)
        corner.set(0.0f, 0.0f);
    // Zeroing the corners has to come before this, because the override fills them from the size.
    setContentSize(m_director->getWinSize());
    setStartColor(startColor);
    setEndColor(endColor);
    m_expand = expand;
    m_radius = radius;
    m_center = center;

    setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(GLProgram::kShaderLayerRadialGradient));
    // The locations belong to the program just set and are looked up only here, while onDraw uses
    // them for each draw. The names have to match the shader's uniforms.
    if (GLProgram* program = getGLProgram()) {
        m_startColorLocation = program->getUniformLocationForName("u_startColor");
        m_endColorLocation = program->getUniformLocationForName("u_endColor");
        m_expandLocation = program->getUniformLocationForName("u_expand");
        m_radiusLocation = program->getUniformLocationForName("u_radius");
        m_centerLocation = program->getUniformLocationForName("u_center");
    }
    return true;
}

// Each colour is kept twice, as bytes and as the floats sent to the shader, so every setter has to
// write both. The floats are uploaded in onDraw, so no corner colours need updating.
void LayerRadialGradient::setStartOpacity(uint8_t opacity)
{
    m_startColor.a = opacity;
    m_startColorRend.a = opacity / 255.0f;
}

void LayerRadialGradient::setEndOpacity(uint8_t opacity)
{
    m_endColor.a = opacity;
    m_endColorRend.a = opacity / 255.0f;
}

void LayerRadialGradient::setStartColor(const Color4B& color)
{
    m_startColor = color;
    m_startColorRend = Color4F(color);
}

// A colour without alpha resets the opacity to 255, so call setStartOpacity after this, not
// before.
void LayerRadialGradient::setStartColor(const Color3B& color)
{
    setStartColor(Color4B(color, 255));
}

void LayerRadialGradient::setEndColor(const Color4B& color)
{
    m_endColor = color;
    m_endColorRend = Color4F(color);
}

void LayerRadialGradient::setEndColor(const Color3B& color)
{
    setEndColor(Color4B(color, 255));
}

void LayerRadialGradient::setContentSize(const Size& size)
{
    setCorners(m_vertices, size);
    Layer::setContentSize(size);
}

// Unlike LayerColor::draw, it does not transform the corners; they reach the shader in the layer's
// own coordinates.
void LayerRadialGradient::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    if (!renderer)
        return;
    m_customCommand.init(m_globalZOrder, transform, flags);
    m_customCommand.func = [this, renderer, transform, flags] { onDraw(renderer, transform, flags); };
    renderer->addCommand(&m_customCommand);
}

void LayerRadialGradient::onDraw(Renderer* renderer, const Mat4& transform, uint32_t /*flags*/)
{
    GLProgram* program = getGLProgram();
    if (!program)
        return;
    program->use();
    program->setUniformsForBuiltins(transform);
    // Passing the address of r hands over four floats in a row, so this relies on r, g, b and a
    // lying next to each other in that order. The centre is passed the same way from x.
    program->setUniformLocationWith4fv(m_startColorLocation, &m_startColorRend.r, 1);
    program->setUniformLocationWith4fv(m_endColorLocation, &m_endColorRend.r, 1);
    program->setUniformLocationWith2fv(m_centerLocation, &m_center.x, 1);
    program->setUniformLocationF32(m_radiusLocation, m_radius);
    program->setUniformLocationF32(m_expandLocation, m_expand);

    GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POSITION);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // Only x and y are supplied; GL fills in z as 0 and w as 1.
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, 0, m_vertices);
    GL::blendFunc(m_blendFunc.src, m_blendFunc.dst);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    renderer->addDrawnBatches(1);
    renderer->addDrawnVertices(4);
}

} // namespace gx
