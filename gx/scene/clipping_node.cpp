/*
 * Clips a node's children to the pixels marked by a stencil tree. A visit opens a render group and
 * fills it, in this order, with a command that prepares the stencil, the stencil tree's draws, a
 * command that ends the stencil pass, the content, and a command that restores the state. The
 * three commands call one StencilStateManager, which also keeps the threshold and the inversion.
 * The steps around them run at once, or as recorded callbacks while items are being merged.
 * Entering, leaving and the camera mask are passed on to the stencil by hand, since a walk over
 * the children would miss it.
 */
#include "gx/scene/clipping_node.h"

#include "gx/scene/draw_order_merger.h"
#include "gx/renderer/gl.h"
#include "gx/renderer/gl_program.h"
#include "gx/renderer/gl_program_cache.h"
#include "gx/renderer/renderer.h"
#include "gx/renderer/stencil_state_manager.h"
#include "gx/base/create_ref.h"
#include "gx/base/log.h"
#include "gx/base/script_engine_manager.h"
#include "gx/base/script_event.h"
#include "gx/director/director.h"

#include <new>

namespace gx {

namespace {

using StackType = Director::MATRIX_STACK_TYPE;

// The program goes on the node and on every node below it, in child order.
void setProgramRecursively(Node* node, GLProgram* program)
{
    node->setGLProgram(program);
    for (Node* child : node->getChildren())
        setProgramRecursively(child, program);
}

// One life-cycle step of the stencil, held: its handlers may replace it, which drops the clipping node's reference.
void stepStencil(Node* stencil, void (Node::*step)())
{
    if (!stencil)
        return;
    (stencil->*step)();
}

// Steps run once per merged run of batched clippings: at its first record, or always when not merged.
bool firstOfRun(int index, int count)
{
    // In a run of three records only index 0 answers true, while the unmerged call with (-1, -1)
    // passes by its count. All three steps ask this same question, so the group pushed by the
    // first is popped by the last.
    return index == 0 || count == -1;
}

} // namespace

ClippingNode* ClippingNode::create()
{
    // init is overloaded, so the cast picks the one that finishCreate is given.
    return detail::finishCreate(new (std::nothrow) ClippingNode(),
                                static_cast<bool (ClippingNode::*)()>(&ClippingNode::init));
}

ClippingNode* ClippingNode::create(Node* stencil)
{
    return detail::finishCreate(new (std::nothrow) ClippingNode(),
                                static_cast<bool (ClippingNode::*)(Node*)>(&ClippingNode::init), stencil);
}

ClippingNode::ClippingNode() : m_stencilStateManager(new (std::nothrow) StencilStateManager())
{
    // Its stencil hangs below it without being its child.
    holdLinksBeyondChildren();
}

ClippingNode::~ClippingNode()
{
    // Another holder may keep the stencil alive after this node, so its actions are stopped before
    // the node's reference is given up.
    if (m_stencil) {
        m_stencil->stopAllActions();
        m_stencil->release();
    }
}

bool ClippingNode::init()
{
    return init(nullptr);
}

bool ClippingNode::init(Node* stencil)
{
    // Fails before any stencil is taken. The other methods use the manager without a null check,
    // so a node whose init failed must not be used.
    if (!m_stencilStateManager || !Node::init())
        return false;
    setStencil(stencil);
    StencilStateManager* manager = m_stencilStateManager.get();
    // Bound once here instead of at each visit. The captured raw pointer holds as long as the node
    // does, since m_stencilStateManager owns the manager.
    m_beforeVisitCmd.func = [this, manager] {
        manager->beforeVisit();
    };
    m_afterDrawStencilCmd.func = [manager] { manager->afterDrawStencil(); };
    m_afterVisitCmd.func = [manager] { manager->afterVisit(); };
    return true;
}

void ClippingNode::setStencil(Node* stencil)
{
    // Setting the same stencil again must change nothing: it would exit and enter for no reason,
    // and an alpha-test program already put on the tree would be recorded below as its original
    // one.
    if (m_stencil == stencil)
        return;
    // The stencil is entered, visited and exited with this node: one above it would enter itself without end.
    if (stencil && isSelfOrAncestor(stencil)) {
        GX_ASSERT(false, "ClippingNode::setStencil: the clipping node or one of its ancestors cannot be its stencil");
        return;
    }
    if (stencil && !hasRoomBelow(stencil, "ClippingNode::setStencil"))
        return;
    // Retained before the old stencil goes: the new one may be held only by the old one.
    if (stencil)
        stencil->retain();
    // The member is switched before the old stencil's exit handlers run, so code reached from them
    // already sees the new stencil.
    Node* previous = m_stencil;
    m_stencil = stencil;
    if (previous) {
        if (previous->isRunning()) {
            previous->onExitTransitionDidStart();
            previous->onExit();
        }
        previous->release();
    }
    if (!stencil)
        return;
    // A stencil given to a running node has missed the enter calls and gets them now. The
    // transition call is made only if this node has had its own; otherwise it comes later through
    // onEnterTransitionDidFinish.
    if (isRunning()) {
        stencil->onEnter();
        if (m_transitionFinished)
            stencil->onEnterTransitionDidFinish();
    }
    m_originalStencilProgram = stencil->getGLProgram();
}

void ClippingNode::appendTreeChildren(std::vector<Node*>& out) const
{
    // The stencil comes after the children, so a caller that walks the tree by this list meets it
    // too.
    Node::appendTreeChildren(out);
    if (m_stencil)
        out.push_back(m_stencil);
}

bool ClippingNode::hasContent() const
{
    return !m_children.empty();
}

float ClippingNode::getAlphaThreshold() const
{
    return m_stencilStateManager->getAlphaThreshold();
}

void ClippingNode::setAlphaThreshold(float alphaThreshold)
{
    // Back to exactly 1: the stencil tree gets back the program it had when it was set.
    if (alphaThreshold == 1.0f && m_stencilStateManager->getAlphaThreshold() != 1.0f && m_stencil &&
        m_originalStencilProgram)
        setProgramRecursively(m_stencil, m_originalStencilProgram);
    // Stored last, because the test above compares with the old value: going from 0.5 to 1
    // restores the program, while setting 1 twice leaves the tree alone.
    m_stencilStateManager->setAlphaThreshold(alphaThreshold);
}

bool ClippingNode::isInverted() const
{
    return m_stencilStateManager->isInverted();
}

void ClippingNode::setInverted(bool inverted)
{
    m_stencilStateManager->setInverted(inverted);
}

// True means that a script handler took the event over. The callers then return at once, so
// neither the node's own step nor the stencil's runs.
bool ClippingNode::scriptHandledFirst(int action)
{
    return s_scriptType == 2 && ScriptEngineManager::sendNodeEventChecked(this, action);
}

void ClippingNode::onEnter()
{
    if (scriptHandledFirst(kNodeOnEnter))
        return;
    // The node enters before its stencil; the two exit methods take the stencil first, in the
    // reverse order.
    Node::onEnter();
    stepStencil(m_stencil, &Node::onEnter);
}

void ClippingNode::onEnterTransitionDidFinish()
{
    if (scriptHandledFirst(kNodeOnEnterTransitionDidFinish))
        return;
    Node::onEnterTransitionDidFinish();
    stepStencil(m_stencil, &Node::onEnterTransitionDidFinish);
}

void ClippingNode::onExitTransitionDidStart()
{
    if (scriptHandledFirst(kNodeOnExitTransitionDidStart))
        return;
    stepStencil(m_stencil, &Node::onExitTransitionDidStart);
    Node::onExitTransitionDidStart();
}

void ClippingNode::onExit()
{
    if (scriptHandledFirst(kNodeOnExit))
        return;
    stepStencil(m_stencil, &Node::onExit);
    Node::onExit();
}

void ClippingNode::setCameraMask(uint16_t mask, bool applyChildren)
{
    Node::setCameraMask(mask, applyChildren);
    if (m_stencil)
        m_stencil->setCameraMask(mask, applyChildren);
}

void ClippingNode::beforeStencil(Renderer* renderer, int index, int count)
{
    if (firstOfRun(index, count) && renderer) {
        // The group command goes into the current queue before pushGroup, and what follows lands
        // in the group's own queue. For the same reason afterContent adds its command before
        // popGroup.
        m_groupCommand.init(m_globalZOrder);
        renderer->addCommand(&m_groupCommand);
        renderer->pushGroup(m_groupCommand.getRenderQueueID());
        m_beforeVisitCmd.init(m_globalZOrder);
        renderer->addCommand(&m_beforeVisitCmd);
    }
    // Every visit: the stencil tree may have changed since the last.
    if (m_stencilStateManager->getAlphaThreshold() < 1.0f && m_stencil) {
        GLProgram* program =
            GLProgramCache::getInstance()->getGLProgram(GLProgram::kShaderPositionTextureColorAlphaTestNoMV);
        if (program) {
            const int32_t location = glGetUniformLocation(program->getProgram(), GLProgram::kUniformNameAlphaTestValue);
            // A uniform is written to the program in use, so this comes before the threshold is
            // set.
            program->use();
            program->setUniformLocationF32(location, m_stencilStateManager->getAlphaThreshold());
            setProgramRecursively(m_stencil, program);
        }
    }
}

void ClippingNode::afterStencil(Renderer* renderer, int index, int count)
{
    if (!firstOfRun(index, count) || !renderer)
        return;
    m_afterDrawStencilCmd.init(m_globalZOrder);
    renderer->addCommand(&m_afterDrawStencilCmd);
}

void ClippingNode::afterContent(Renderer* renderer, int index, int count)
{
    if (!firstOfRun(index, count) || !renderer)
        return;
    m_afterVisitCmd.init(m_globalZOrder);
    renderer->addCommand(&m_afterVisitCmd);
    renderer->popGroup();
}

void ClippingNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    // Leaves before beginVisit and pushMatrix, so neither is left without its counterpart at the
    // end.
    if (!m_visible || !hasContent())
        return;

    DrawOrderMerger* batching = DrawOrderMerger::getInstance();
    batching->beginVisit(this);
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    m_director->pushMatrix(StackType::kModelView, m_modelViewTransform);
    // Read once, so that all steps of this visit take the same path.
    const bool recording = batching->isRecording();

    // While a list view records its items, the three steps become callback records: merged, the items share
    // one stencil set-up.
    if (recording)
        batching->recordCallback(this, DrawOrderMerger::kClipBefore,
                                 [this, renderer](int index, int count) { beforeStencil(renderer, index, count); });
    else
        beforeStencil(renderer, -1, -1);

    // Without a stencil nothing sets the layer's bit: an empty stencil.
    if (m_stencil)
        m_stencil->visit(renderer, m_modelViewTransform, flags);

    if (recording)
        batching->recordCallback(this, DrawOrderMerger::kClipAfterStencil,
                                 [this, renderer](int index, int count) { afterStencil(renderer, index, count); });
    else
        afterStencil(renderer, -1, -1);

    // Only the node's own draw depends on this; the stencil steps are issued either way, which
    // keeps the group closed.
    const bool visibleByCamera = isVisitableByVisitingCamera();
    visitChildrenAround(renderer, flags, [&]() {
        if (!visibleByCamera)
            return;
        if (recording)
            batching->recordDraw(this, flags);
        else
            draw(renderer, m_modelViewTransform, flags);
    });

    if (recording)
        batching->recordCallback(this, DrawOrderMerger::kClipAfterVisit,
                                 [this, renderer](int index, int count) { afterContent(renderer, index, count); });
    else
        afterContent(renderer, -1, -1);

    m_director->popMatrix(StackType::kModelView);
    batching->endVisit(this);
}

} // namespace gx
