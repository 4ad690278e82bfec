#pragma once
// gx::PageTurn3D: the picture turns like a page from the bottom right, around a cone whose apex moves down.

#include "gx/actions/grid_action.h"

namespace gx {

/** Draws its grid with depth testing so the turned page hides itself; z never drops below 0.5. */
class PageTurn3D : public Grid3DAction
{
public:
    static PageTurn3D* create(float duration, const Size& gridSize);

    /** A Grid3D that draws with depth testing and depth writes on, or null. */
    GridBase* getGrid() override;
    PageTurn3D* clone() const override;
    void update(float t) override;
};

} // namespace gx
