/*
 * Holds the ordered passes of a material and copies them on demand. The factories return
 * autoreleased objects; the pass list retains its passes, while the parent links back to the
 * technique and material are not retained.
 */
#include "gx/renderer/technique.h"

#include "gx/renderer/material.h"
#include "gx/renderer/pass.h"
#include "gx/base/create_ref.h"

#include <new>

namespace gx {

Technique* Technique::create(Material* parent)
{
    return detail::finishCreate(new (std::nothrow) Technique(), &Technique::init, parent);
}

Technique* Technique::createWithGLProgramState(Material* parent, GLProgramState* state)
{
    Technique* technique = create(parent);
    if (!technique)
        return nullptr;
    // If the pass cannot be made, the technique is still returned, with no passes.
    if (Pass* pass = Pass::createWithGLProgramState(technique, state))
        technique->addPass(pass);
    return technique;
}

bool Technique::init(Material* parent)
{
    // Without a render state the technique is unusable, so creation fails before the parent is
    // set.
    if (!m_state)
        return false;
    setParent(parent);
    return true;
}

Technique::~Technique()
{
    // Parents are not retained: a pass that outlives its technique must not walk up into freed memory.
    for (Pass* pass : m_passes) {
        if (pass->getParent() == this)
            pass->setParent(nullptr);
    }
}

void Technique::addPass(Pass* pass)
{
    if (pass)
        m_passes.pushBack(pass);
}

Pass* Technique::getPassByIndex(int64_t index) const
{
    if (index < 0 || index >= getPassCount())
        return nullptr;
    return m_passes.at(static_cast<size_t>(index));
}

Technique* Technique::clone() const
{
    auto* technique = new (std::nothrow) Technique();
    if (!technique)
        return nullptr;
    if (!technique->m_state) {
        delete technique;
        return nullptr;
    }
    RenderState::cloneInto(technique);
    // A pass that cannot be cloned is skipped, so the copy may hold fewer passes and later ones
    // move down an index.
    for (Pass* pass : m_passes) {
        if (Pass* copy = pass->clone()) {
            copy->setParent(technique);
            technique->m_passes.pushBack(copy);
        }
    }
    technique->autorelease();
    return technique;
}

} // namespace gx
