/*
 * Wraps an owner's callback as a render command; both init overloads leave func and dropped
 * untouched, so a reused command keeps its earlier callback.
 */
#include "gx/renderer/custom_command.h"

namespace gx {

CustomCommand::CustomCommand()
{
    m_type = Type::CUSTOM_COMMAND;
}

CustomCommand::~CustomCommand() = default;

void CustomCommand::init(float globalZOrder, const Mat4& modelViewTransform, uint32_t flags)
{
    RenderCommand::init(globalZOrder, modelViewTransform, flags);
}

void CustomCommand::init(float globalZOrder)
{
    m_globalOrder = globalZOrder;
}

void CustomCommand::execute()
{
    if (func)
        func();
}

} // namespace gx
