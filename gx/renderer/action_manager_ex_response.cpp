#include "gx/renderer/action_manager_ex_response.h"

namespace gx {

ActionManagerExResponse* ActionManagerExResponse::getInstance()
{
    // Never destroyed: visits during static destruction may still ask for it.
    static auto* instance = new ActionManagerExResponse();
    return instance;
}

void ActionManagerExResponse::beginVisit(Node* /*node*/)
{
    if (m_currentFrame)
        ++m_currentFrame->depth;
}

void ActionManagerExResponse::endVisit(Node* /*node*/)
{
    if (m_currentFrame && m_currentFrame->depth > 0)
        --m_currentFrame->depth;
}

void ActionManagerExResponse::selectList(Node* /*child*/)
{
    // Lists belong to a prepared frame's items; until a list view prepares one there is nothing to select.
}

void ActionManagerExResponse::recordDraw(Node* /*node*/, uint32_t /*flags*/)
{
    // Records need the item lists that a prepared frame brings; no frame can be open before a list view prepares one.
}

} // namespace gx
