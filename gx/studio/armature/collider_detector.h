#pragma once
// studio::ColliderDetector and ColliderBody: the outline polygons of a sprite display, and the same polygons moved
// with the display into the space of the armature's parent.

#include "gx/base/math/math_fwd.h"
#include "gx/base/math/vec2.h"
#include "gx/base/ref.h"
#include "gx/base/vector.h"

#include <vector>

namespace studio {

class Bone;
class ContourData;

/** One outline and its vertices after the last transform ((0, 0) until the first one). */
class ColliderBody : public gx::Ref
{
public:
    /** Retains the contour; null gives an empty body. */
    explicit ColliderBody(ContourData* contourData);
    ~ColliderBody() override;

    virtual const std::vector<gx::Vec2>& getTransformedVertices() const { return m_transformedVertices; }
    ContourData* getContourData() const { return m_contourData; }

private:
    friend class ColliderDetector;

    std::vector<gx::Vec2> m_transformedVertices;
    ContourData* m_contourData = nullptr;
};

/** The bodies of one display; only the current display's detector is active and follows its moves. */
class ColliderDetector : public gx::Ref
{
public:
    static ColliderDetector* create(Bone* bone);

    ColliderDetector();
    ~ColliderDetector() override;

    /** Empties the body list; always true. */
    virtual bool init();
    /** init, then the bone; always true. */
    virtual bool init(Bone* bone);

    /** A body for the contour, its vertices at (0, 0) until the next update. Null is ignored. */
    void addContourData(ContourData* contourData);
    void addContourDataList(const gx::Vector<ContourData*>& contours);
    void setActive(bool active);
    bool getActive() const { return m_active; }
    const gx::Vector<ColliderBody*>& getColliderBodyList() const { return m_bodyList; }
    /** Moves every body's vertices by the transform; an inactive detector keeps its last ones. */
    void updateTransform(const gx::Mat4& transform);

    /** Not retained. */
    virtual void setBone(Bone* bone) { m_bone = bone; }
    virtual Bone* getBone() const { return m_bone; }

private:
    gx::Vector<ColliderBody*> m_bodyList;
    Bone* m_bone = nullptr;
    bool m_active = false;
};

} // namespace studio
