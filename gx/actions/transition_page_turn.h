#pragma once
// gx::TransitionPageTurn: the outgoing scene turns away like a page, or the incoming one turns back in.

#include "gx/actions/transition_scene.h"

namespace gx {

class NodeGrid;
struct Size;

/** Draws both scenes through grid proxies; the turning one runs the 3D page-turn action. */
class TransitionPageTurn : public TransitionScene
{
public:
    /** backwards: the incoming scene turns in over the outgoing one. Autoreleased, or null. */
    static TransitionPageTurn* create(float t, Scene* scene, bool backwards);

    ~TransitionPageTurn() override;

    virtual bool initWithDuration(float t, Scene* scene, bool backwards);
    using TransitionScene::initWithDuration;

    /** A new page turn over the grid, played in reverse time when backwards. */
    ActionInterval* actionWithSize(const Size& vector);

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    void onEnter() override;
    void onExit() override;

    /** The grid for the window: 16 × 12 when wider than high, else 12 × 16. */
    Size gridSize() const;

public:
    // Public so scripts can make an uninitialised one.
    TransitionPageTurn();

protected:
    void sceneOrder() override;

    NodeGrid* m_inSceneProxy = nullptr;
    NodeGrid* m_outSceneProxy = nullptr;
    bool m_back = true;
};

} // namespace gx
