#include "gx/scripting/lua-bindings/manual/gl_node.h"

#include "gx/renderer/gl.h"
#include "gx/renderer/gl_state_cache.h"
#include "gx/renderer/render_state.h"
#include "gx/renderer/renderer.h"
#include "gx/scripting/lua/lua_function_capture.h"
#include "gx/scripting/lua/lua_stack.h"

#include <lua.hpp>

#include <new>

namespace gx {

namespace {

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
    const int handler =
        ScriptHandlerMgr::getInstance()->getObjectHandler(static_cast<Ref*>(this), ScriptHandlerMgr::HandlerType::GL_NODE_DRAW);
    if (handler == 0)
        return;
    luaCallHandler(handler, [&](LuaStack& stack) {
        lua_State* L = stack.getLuaState();
        lua_createtable(L, 16, 0); // stack: transform
        for (int i = 0; i < 16; ++i) {
            stack.pushFloat(transform.m[i]);
            lua_rawseti(L, -2, i + 1);
        }
        stack.pushInt(static_cast<int>(flags)); // stack: transform, flags
        return 2;
    });
    bringEngineStateBack();
}

} // namespace gx
