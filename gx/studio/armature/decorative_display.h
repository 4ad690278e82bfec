#pragma once
// studio::DecorativeDisplay: one entry of a bone's display list: the display node, its record and its outlines.

#include "gx/base/ref.h"

namespace gx {
class Node;
}

namespace studio {

class ColliderDetector;
class DisplayData;

/** Each setter retains the new object and releases the old one. */
class DecorativeDisplay : public gx::Ref
{
public:
    static DecorativeDisplay* create();

    DecorativeDisplay();
    ~DecorativeDisplay() override;

    /** Always true. */
    virtual bool init() { return true; }
    virtual void setDisplay(gx::Node* display);
    virtual gx::Node* getDisplay() const { return m_display; }
    virtual void setDisplayData(DisplayData* data);
    virtual DisplayData* getDisplayData() const { return m_displayData; }
    virtual void setColliderDetector(ColliderDetector* detector);
    virtual ColliderDetector* getColliderDetector() const { return m_colliderDetector; }

private:
    gx::Node* m_display = nullptr;
    DisplayData* m_displayData = nullptr;
    ColliderDetector* m_colliderDetector = nullptr;
};

} // namespace studio
