/*
 * Clips drawing with one stencil bit per nested clipping. beforeVisit claims a layer, saves the GL
 * state and prepares the layer's bit; the owner then draws the stencil shape, afterDrawStencil
 * switches to testing, the content is drawn, and afterVisit restores the saved state. The three
 * steps must run in that order and in pairs, because the layer counter is shared by all instances
 * while the saved state lives in each one.
 */
#include "gx/renderer/stencil_state_manager.h"

#include "gx/renderer/gl.h"
#include "gx/renderer/gl_program.h"
#include "gx/renderer/gl_program_cache.h"
#include "gx/renderer/gl_state_cache.h"
#include "gx/renderer/render_state.h"
#include "gx/renderer/renderer.h"
#include "gx/base/log.h"
#include "gx/director/director.h"

namespace gx {

// Static, so nested clippings of different instances count together: the outermost takes layer 0,
// and an unmatched beforeVisit would shift all later layers.
int StencilStateManager::s_layer = -1;

namespace {

using StackType = Director::MATRIX_STACK_TYPE;

void setDefaultDepthWrite(bool enabled)
{
    // Keeps the default state block's depth-write flag in step with the glDepthMask call made
    // beside it.
    RenderState::StateBlock::defaultState()->setDepthWrite(enabled);
}

} // namespace

void StencilStateManager::beforeVisit()
{
    ++s_layer;
    m_refused = s_layer >= kMaxLayers;

    GLint value = 0;
    m_currentStencilEnabled = glIsEnabled(GL_STENCIL_TEST);
    glGetIntegerv(GL_STENCIL_WRITEMASK, &value);
    m_currentStencilWriteMask = static_cast<uint32_t>(value);
    glGetIntegerv(GL_STENCIL_FUNC, &value);
    m_currentStencilFunc = static_cast<uint32_t>(value);
    glGetIntegerv(GL_STENCIL_REF, &m_currentStencilRef);
    glGetIntegerv(GL_STENCIL_VALUE_MASK, &value);
    m_currentStencilValueMask = static_cast<uint32_t>(value);
    glGetIntegerv(GL_STENCIL_FAIL, &value);
    m_currentStencilFail = static_cast<uint32_t>(value);
    glGetIntegerv(GL_STENCIL_PASS_DEPTH_FAIL, &value);
    m_currentStencilPassDepthFail = static_cast<uint32_t>(value);
    glGetIntegerv(GL_STENCIL_PASS_DEPTH_PASS, &value);
    m_currentStencilPassDepthPass = static_cast<uint32_t>(value);

    GLboolean depthWrite = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrite);
    m_currentDepthWriteMask = depthWrite;
    // The stencil shape must leave no depth behind, or it could hide the content drawn after it.
    glDepthMask(GL_FALSE);
    setDefaultDepthWrite(false);

    if (m_refused) {
        // Past the last bit the layer mask would shift out of the stencil. The stencil draws nothing and the
        // content keeps the outer clippings' test.
        if (!m_refusalLogged) {
            gx::log("StencilStateManager: more than %d nested clippings; the inner one clips by the outer ones only",
                    kMaxLayers);
            m_refusalLogged = true;
        }
        glEnable(GL_STENCIL_TEST);
        glStencilMask(0);
        glStencilFunc(GL_NEVER, 0, 0);
        glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
        return;
    }

    // On layer 2 the bit is 4 and the mask up to it is 4 | 3 = 7, covering this clipping and the
    // two around it.
    const GLint mask = 1 << s_layer;
    m_layerMaskUpToCurrent = mask | (mask - 1);

    glEnable(GL_STENCIL_TEST);
    // Writes reach this layer's bit alone, so the bits of the outer clippings survive both the
    // clearing and the stencil drawing.
    glStencilMask(static_cast<GLuint>(mask));
    // GL_NEVER fails every fragment: no colour is drawn, and the fail operation alone changes the
    // bit.
    glStencilFunc(GL_NEVER, mask, static_cast<GLuint>(mask));
    glStencilOp(m_inverted ? GL_REPLACE : GL_ZERO, GL_KEEP, GL_KEEP);
    clearStencilLayer();

    glStencilFunc(GL_NEVER, mask, static_cast<GLuint>(mask));
    // The opposite of the clearing operation: drawn pixels set the bit, or remove it when
    // inverted.
    glStencilOp(m_inverted ? GL_ZERO : GL_REPLACE, GL_KEEP, GL_KEEP);
}

void StencilStateManager::afterDrawStencil()
{
    glDepthMask(m_currentDepthWriteMask);
    setDefaultDepthWrite(m_currentDepthWriteMask != 0);
    if (m_refused) {
        glStencilFunc(m_currentStencilFunc, m_currentStencilRef, m_currentStencilValueMask);
        glStencilOp(m_currentStencilFail, m_currentStencilPassDepthFail, m_currentStencilPassDepthPass);
        return;
    }
    // On layer 2 a pixel passes only if its three low bits equal 7, so content is clipped by all
    // the clippings around it.
    glStencilFunc(GL_EQUAL, m_layerMaskUpToCurrent, static_cast<GLuint>(m_layerMaskUpToCurrent));
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
}

void StencilStateManager::afterVisit()
{
    glStencilFunc(m_currentStencilFunc, m_currentStencilRef, m_currentStencilValueMask);
    glStencilOp(m_currentStencilFail, m_currentStencilPassDepthFail, m_currentStencilPassDepthPass);
    glStencilMask(m_currentStencilWriteMask);
    // The test is switched off only if it was off before, so an outer clipping goes on testing
    // after an inner one ends.
    if (!m_currentStencilEnabled)
        glDisable(GL_STENCIL_TEST);
    m_refused = false;
    --s_layer;
}

void StencilStateManager::clearStencilLayer()
{
    Director* director = Director::getInstance();
    // With both matrices at identity, corners at -1 and 1 are the edges of clip space, so the quad
    // covers the viewport.
    director->pushMatrix(StackType::kModelView);
    director->loadIdentityMatrix(StackType::kModelView);
    director->pushMatrix(StackType::kProjection);
    director->loadIdentityMatrix(StackType::kProjection);

    GLProgram* program = GLProgramCache::getInstance()->getGLProgram(GLProgram::kShaderPositionUColor);
    if (program != nullptr) {
        const int32_t colorLocation = program->getUniformLocationForName("u_color");
        program->use();
        program->setUniformsForBuiltins();
        program->setUniformLocationF32(colorLocation, 1.0f, 1.0f, 1.0f, 1.0f);

        static const GLfloat kVertices[] = {-1.0f, -1.0f, 1.0f, -1.0f, 1.0f, 1.0f, -1.0f, 1.0f};
        // The corners are read from client memory, which needs vertex array 0 and no bound array
        // buffer.
        GL::bindVAO(0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POSITION);
        glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, 0, kVertices);
        glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
        if (Renderer* renderer = director->getRenderer()) {
            renderer->addDrawnBatches(1);
            renderer->addDrawnVertices(4);
        }
    }

    director->popMatrix(StackType::kProjection);
    director->popMatrix(StackType::kModelView);
}

} // namespace gx
