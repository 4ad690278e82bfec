#include "gx/scene/gl_node.h"

#include "gx/renderer/gl.h"
#include "gx/renderer/gl_state_cache.h"
#include "gx/renderer/render_state.h"
#include "gx/renderer/renderer.h"

#include <new>

namespace gx {

namespace {

GLNode::DrawHandlerCall g_drawHandlerCall = nullptr;

// The handler drew with GL behind the engine's back: GL's bindings, attribute arrays and fixed state are set back
// to what the engine's cache and state mirror assume (all cached bindings unknown), so the next engine draw
// neither skips a needed bind nor reads an array the script left enabled.
void bringEngineStateBack()
{
    GL::forgetCachedBindings();
    GLint attributes = 0;
    glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &attributes);
    for (GLint i = 0; i < attributes && i < 64; ++i)
        glDisableVertexAttribArray(static_cast<GLuint>(i));
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    RenderState::StateBlock::reissueDefaultState();
}

} // namespace

void GLNode::setDrawHandlerCall(DrawHandlerCall call)
{
    g_drawHandlerCall = call;
}

GLNode* GLNode::create()
{
    auto* node = new (std::nothrow) GLNode();
    if (node)
        node->autorelease();
    return node;
}

GLNode::GLNode()
{
    m_customCommand.func = [this] { onDraw(m_drawTransform, m_drawFlags); };
}

GLNode::~GLNode() = default;

void GLNode::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    m_customCommand.init(getGlobalZOrder());
    m_drawTransform = transform;
    m_drawFlags = flags;
    renderer->addCommand(&m_customCommand);
}

void GLNode::onDraw(const Mat4& transform, uint32_t flags)
{
    if (!g_drawHandlerCall || !g_drawHandlerCall(this, transform, flags))
        return;
    bringEngineStateBack();
}

} // namespace gx
