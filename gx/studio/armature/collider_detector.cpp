/*
 * Keeps one body per contour and, while active, maps the contour's vertices through a transform
 * into the body's own list. The contour itself is not written, so each update starts from the
 * original points and rounding errors do not build up. A detector is created with its bone, filled
 * by addContourData and switched on by setActive; until then updateTransform does nothing.
 */
#include "gx/studio/armature/collider_detector.h"

#include "gx/studio/armature/armature_records.h"
#include "gx/base/math/affine_transform.h"
#include "gx/base/math/mat4.h"

#include <new>

namespace studio {

ColliderBody::ColliderBody(ContourData* contourData) : m_contourData(contourData)
{
    if (m_contourData) {
        m_contourData->retain();
        m_transformedVertices.assign(m_contourData->vertexList.size(), gx::Vec2(0, 0));
    }
}

ColliderBody::~ColliderBody()
{
    if (m_contourData)
        m_contourData->release();
}

ColliderDetector* ColliderDetector::create(Bone* bone)
{
    auto* detector = new (std::nothrow) ColliderDetector();
    if (!detector)
        return nullptr;
    detector->init(bone);
    detector->autorelease();
    return detector;
}

ColliderDetector::ColliderDetector() = default;
ColliderDetector::~ColliderDetector() = default;

bool ColliderDetector::init()
{
    m_bodyList.clear();
    return true;
}

bool ColliderDetector::init(Bone* bone)
{
    init();
    setBone(bone);
    return true;
}

void ColliderDetector::addContourData(ContourData* contourData)
{
    if (!contourData)
        return;
    auto* body = new (std::nothrow) ColliderBody(contourData);
    if (!body)
        return;
    // The list takes its own reference, so the one from new is dropped right after.
    m_bodyList.pushBack(body);
    body->release();
}

void ColliderDetector::addContourDataList(const gx::Vector<ContourData*>& contours)
{
    for (ContourData* contour : contours)
        addContourData(contour);
}

void ColliderDetector::setActive(bool active)
{
    m_active = active;
}

void ColliderDetector::updateTransform(const gx::Mat4& transform)
{
    if (!m_active)
        return;
    for (ColliderBody* body : m_bodyList) {
        // A body can be made without a contour, but addContourData lets none of those into the
        // list, so the pointer is not null here.
        const std::vector<gx::Vec2>& vertices = body->m_contourData->vertexList;
        // A contour grown after the body was made gets room for its new vertices.
        body->m_transformedVertices.resize(vertices.size());
        for (std::size_t i = 0; i < vertices.size(); ++i)
            body->m_transformedVertices[i] = gx::PointApplyTransform(vertices[i], transform);
    }
}

} // namespace studio
