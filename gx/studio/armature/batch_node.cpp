/*
 * Draws its children in order and wraps each unbroken run of armatures in one render group. visit
 * pushes the node's model-view matrix, sorts the children and calls draw, which visits them itself
 * and opens or closes a group as the kind of child changes. An armature also holds a pointer back
 * to its batch, set by adopt once addChild has succeeded and cleared in removeChild and the
 * destructor. The group commands live on between frames and are indexed by run.
 */
#include "gx/studio/armature/batch_node.h"

#include "gx/studio/armature/armature.h"
#include "gx/renderer/gl_program.h"
#include "gx/renderer/gl_program_state.h"
#include "gx/renderer/group_command.h"
#include "gx/renderer/renderer.h"
#include "gx/director/director.h"

#include <new>

namespace studio {

BatchNode* BatchNode::create()
{
    auto* batchNode = new (std::nothrow) BatchNode();
    if (!batchNode)
        return nullptr;
    if (!batchNode->init()) {
        delete batchNode;
        return nullptr;
    }
    batchNode->autorelease();
    return batchNode;
}

BatchNode::BatchNode() = default;

BatchNode::~BatchNode()
{
    // Children outlive this node only through other holders; the base leaves them without a parent, and the
    // armatures among them without this batch.
    for (gx::Node* child : getChildren())
        if (auto* armature = dynamic_cast<Armature*>(child); armature && armature->getBatchNode() == this)
            armature->setBatchNode(nullptr);
}

bool BatchNode::init()
{
    const bool ok = gx::Node::init();
    setGLProgramState(gx::GLProgramState::getOrCreateWithGLProgramName(gx::GLProgram::kShaderPositionTextureColor));
    return ok;
}

void BatchNode::adopt(gx::Node* child)
{
    // Only a child that joined: a refused addChild leaves the armature where it was.
    if (auto* armature = dynamic_cast<Armature*>(child); armature && armature->getParent() == this)
        armature->setBatchNode(this);
}

void BatchNode::addChild(gx::Node* child, int localZOrder, int tag)
{
    gx::Node::addChild(child, localZOrder, tag);
    adopt(child);
}

void BatchNode::addChild(gx::Node* child, int localZOrder, const std::string& name)
{
    gx::Node::addChild(child, localZOrder, name);
    adopt(child);
}

void BatchNode::removeChild(gx::Node* child, bool cleanup)
{
    if (auto* armature = dynamic_cast<Armature*>(child))
        armature->setBatchNode(nullptr);
    // Comes after the back pointer is cleared, as this call may drop the last reference to the
    // child.
    gx::Node::removeChild(child, cleanup);
}

void BatchNode::visit(gx::Renderer* renderer, const gx::Mat4& parentTransform, uint32_t parentFlags)
{
    if (!m_visible)
        return;
    // Runs before the camera test and brings m_modelViewTransform up to date for the push below.
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    if (!isVisitableByVisitingCamera())
        return;
    m_director->pushMatrix(gx::Director::MATRIX_STACK_TYPE::kModelView, m_modelViewTransform);
    sortAllChildren();
    draw(renderer, m_modelViewTransform, flags);
    m_director->popMatrix(gx::Director::MATRIX_STACK_TYPE::kModelView);
}

void BatchNode::openGroup(gx::Renderer* renderer, std::size_t run)
{
    if (run >= m_groupCommands.size())
        m_groupCommands.push_back(std::make_unique<gx::GroupCommand>(renderer));
    gx::GroupCommand* group = m_groupCommands[run].get();
    group->init(getGlobalZOrder());
    // Queued before the push, so the group lands in the queue that was current until now; after
    // the push it would be queued inside itself.
    renderer->addCommand(group);
    renderer->pushGroup(group->getRenderQueueID());
}

void BatchNode::draw(gx::Renderer* renderer, const gx::Mat4& transform, uint32_t flags)
{
    if (!renderer)
        return;
    bool groupOpen = false;
    std::size_t runs = 0;
    // By index, no copy (drawing allocates nothing): a child's visit may change the children.
    for (std::size_t i = 0; i < getChildren().size(); ++i) {
        gx::Node* child = getChildren().at(i);
        if (dynamic_cast<Armature*>(child)) {
            if (!groupOpen) {
                // Children in the order armature, armature, sprite, armature use runs 0 and 1, so
                // two group commands.
                openGroup(renderer, runs++);
                groupOpen = true;
            }
        } else if (groupOpen) {
            // Closed before the visit below, so this child's commands go to the outer queue,
            // behind the group.
            renderer->popGroup();
            groupOpen = false;
        }
        child->visit(renderer, transform, flags);
    }
    if (groupOpen)
        renderer->popGroup();
}

} // namespace studio
