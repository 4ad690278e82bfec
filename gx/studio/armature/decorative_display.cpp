/*
 * Keeps counted references to a node, its record and its collision outlines; the destructor gives
 * back whatever the setters last stored.
 */
#include "gx/studio/armature/decorative_display.h"

#include "gx/studio/armature/armature_records.h"
#include "gx/studio/armature/collider_detector.h"
#include "gx/director/internal/release_and_clear.h"
#include "gx/scene/node.h"

#include <new>

namespace studio {

using gx::detail::releaseAndClear;
using gx::detail::setRetained;

// Returns null when memory runs out. The result is autoreleased, so a caller that keeps it must
// retain it, as DisplayManager does by putting it in its list.
DecorativeDisplay* DecorativeDisplay::create()
{
    auto* display = new (std::nothrow) DecorativeDisplay();
    if (!display)
        return nullptr;
    display->init();
    display->autorelease();
    return display;
}

DecorativeDisplay::DecorativeDisplay() = default;

DecorativeDisplay::~DecorativeDisplay()
{
    releaseAndClear(m_displayData);
    releaseAndClear(m_display);
    releaseAndClear(m_colliderDetector);
}

void DecorativeDisplay::setDisplay(gx::Node* display)
{
    setRetained(m_display, display);
}

void DecorativeDisplay::setDisplayData(DisplayData* data)
{
    setRetained(m_displayData, data);
}

void DecorativeDisplay::setColliderDetector(ColliderDetector* detector)
{
    setRetained(m_colliderDetector, detector);
}

} // namespace studio
