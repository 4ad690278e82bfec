/*
 * Creates and copies the layout parameters that hold a child's margin and its linear or relative
 * placement. clone gets a blank object from createCloneInstance and fills it through
 * copyProperties; each subclass supplies its own version of both, so a new field has to be added
 * to its copyProperties to survive cloning.
 */
#include "gx/ui/layout_parameter.h"

#include "gx/base/create_ref.h"

#include <new>

namespace gx::ui {

namespace {

template <typename T>
T* createParameter()
{
    return detail::createWith<T>([](T*) { return true; });
}

} // namespace

// ---- LayoutParameter

LayoutParameter* LayoutParameter::create()
{
    return createParameter<LayoutParameter>();
}

LayoutParameter* LayoutParameter::clone()
{
    LayoutParameter* copy = createCloneInstance();
    if (copy)
        copy->copyProperties(this);
    return copy;
}

LayoutParameter* LayoutParameter::createCloneInstance()
{
    return create();
}

void LayoutParameter::copyProperties(LayoutParameter* model)
{
    if (model)
        m_margin = model->m_margin;
}

// ---- LinearLayoutParameter

LinearLayoutParameter* LinearLayoutParameter::create()
{
    return createParameter<LinearLayoutParameter>();
}

LayoutParameter* LinearLayoutParameter::createCloneInstance()
{
    return create();
}

void LinearLayoutParameter::copyProperties(LayoutParameter* model)
{
    LayoutParameter::copyProperties(model);
    // A model of another kind, or null, leaves the gravity as it was; the margin is still taken
    // from any non-null model.
    if (auto* linear = dynamic_cast<LinearLayoutParameter*>(model))
        m_linearGravity = linear->m_linearGravity;
}

// ---- RelativeLayoutParameter

RelativeLayoutParameter* RelativeLayoutParameter::create()
{
    return createParameter<RelativeLayoutParameter>();
}

LayoutParameter* RelativeLayoutParameter::createCloneInstance()
{
    return create();
}

void RelativeLayoutParameter::copyProperties(LayoutParameter* model)
{
    LayoutParameter::copyProperties(model);
    if (auto* relative = dynamic_cast<RelativeLayoutParameter*>(model)) {
        m_relativeAlign = relative->m_relativeAlign;
        m_relativeWidgetName = relative->m_relativeWidgetName;
        // The copy answers to the same name, so if both end up in one layout, followers attach to
        // whichever comes first in child order.
        m_relativeName = relative->m_relativeName;
    }
}

} // namespace gx::ui
