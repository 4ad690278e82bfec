#pragma once
// gx::CustomCommand: a render command that runs the owner's function when the renderer reaches it.

#include "gx/renderer/render_command.h"

#include <functional>

namespace gx {

/** Render command (type 2) that calls `func` at its place in the sorted queue. */
class CustomCommand : public RenderCommand
{
public:
    CustomCommand();
    ~CustomCommand() override;

    /** Resets it for reuse with a global order, transform and visit flags. */
    void init(float globalZOrder, const Mat4& modelViewTransform, uint32_t flags);
    /** Resets it for reuse with a global order only; the 3D state is kept. */
    void init(float globalZOrder);

    /** Calls `func` when it is set. */
    void execute();

    /** What the command does when executed; assigned by the owner. */
    std::function<void()> func;
    /** What the owner is told when the command, kept while the application was inactive, is dropped without
     *  running (the director was reset first); optional. */
    std::function<void()> dropped;
};

} // namespace gx
