#include "gx/scene/scene.h"

#include "gx/events/event_custom.h"
#include "gx/events/event_dispatcher.h"
#include "gx/events/event_listener_custom.h"
#include "gx/renderer/renderer.h"
#include "gx/base/create_ref.h"
#include "gx/director/director.h"
#include "gx/scene/camera.h"

#include <algorithm>
#include <cstdio>
#include <new>

namespace gx {

Scene* Scene::create()
{
    return detail::finishCreate(new (std::nothrow) Scene(), &Scene::init);
}

Scene* Scene::createWithSize(const Size& size)
{
    return detail::finishCreate(new (std::nothrow) Scene(), &Scene::initWithSize, size);
}

Scene::Scene()
{
    // Written directly: a scene starts with its transform flags already set.
    m_ignoreAnchorPointForPosition = true;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    m_cameraOrderDirty = true;
    // Held by the scene as well as by its children: a script may remove the camera, and projection changes still
    // reach it.
    m_defaultCamera = Camera::create();
    if (m_defaultCamera)
        m_defaultCamera->retain();
    addChild(m_defaultCamera);
    if (EventDispatcher* dispatcher = m_director->getEventDispatcher()) {
        m_event = dispatcher->addCustomEventListener("director_projection_changed",
                                                     [this](EventCustom* event) { onProjectionChanged(event); });
        if (m_event)
            m_event->retain();
    }
    Camera::setVisitingCamera(nullptr);
}

Scene::~Scene()
{
    // Cameras outliving the scene (held elsewhere, or given it by hand) must forget it.
    const std::vector<Camera*> cameras = m_cameras;
    for (Camera* camera : cameras)
        camera->setScene(nullptr);
    if (m_event) {
        if (EventDispatcher* dispatcher = m_director->getEventDispatcher())
            dispatcher->removeEventListener(m_event);
        m_event->release();
    }
    if (m_defaultCamera)
        m_defaultCamera->release();
}

std::string Scene::getDescription() const
{
    char text[64];
    std::snprintf(text, sizeof text, "<Scene | tag = %d>", m_tag);
    return text;
}

void Scene::onEnter()
{
    // Set first: handlers the call runs see the life it has now.
    m_life = Life::Entered;
    Node::onEnter();
}

void Scene::onExit()
{
    m_life = Life::Left;
    Node::onExit();
}

void Scene::cleanup()
{
    m_life = Life::CleanedUp;
    Node::cleanup();
}

bool Scene::init()
{
    return initWithSize(m_director->getWinSize());
}

bool Scene::initWithSize(const Size& size)
{
    setContentSize(size);
    return true;
}

const std::vector<Camera*>& Scene::getCameras()
{
    if (m_cameraOrderDirty) {
        std::stable_sort(m_cameras.begin(), m_cameras.end(),
                         [](const Camera* a, const Camera* b) { return a->getRenderOrder() < b->getRenderOrder(); });
        m_cameraOrderDirty = false;
    }
    return m_cameras;
}

void Scene::onProjectionChanged(EventCustom* /*event*/)
{
    if (m_defaultCamera)
        m_defaultCamera->initDefault();
}

void Scene::removeAllChildren()
{
    Node::removeAllChildren();
    // A default camera a script gave another parent stays there.
    if (m_defaultCamera && !m_defaultCamera->getParent())
        addChild(m_defaultCamera);
}

void Scene::render(Renderer* renderer, const Mat4& eyeTransform, const Mat4* eyeProjection)
{
    // Only the identity constant itself means "no eye transform".
    const Mat4* eyeTransforms = &eyeTransform == &Mat4::IDENTITY ? nullptr : &eyeTransform;
    render(renderer, eyeTransforms, eyeProjection, 1);
}

void Scene::render(Renderer* renderer, const Mat4* eyeTransforms, const Mat4* eyeProjections,
                   unsigned int multiViewCount)
{
    if (!renderer)
        return;
    Director* director = m_director;
    const Mat4 transform = getNodeToParentTransform();
    // A copy: cameras entering or leaving during the visit edit the list. One a draw handler took out meanwhile is
    // not drawn through (the turn keeps it alive until the frame ends).
    const std::vector<Camera*> cameras = getCameras();
    for (Camera* camera : cameras) {
        const std::vector<Camera*>& current = getCameras();
        if (!camera->isVisible() || std::find(current.begin(), current.end(), camera) == current.end())
            continue;
        Camera::setVisitingCamera(camera);
        for (unsigned int i = 0; i < multiViewCount; ++i) {
            if (eyeProjections)
                camera->setAdditionalProjection(eyeProjections[i] * camera->getProjectionMatrix().getInversed());
            if (eyeTransforms)
                camera->setAdditionalTransform(eyeTransforms[i].getInversed());
            director->pushProjectionMatrix(i);
            director->loadProjectionMatrix(camera->getViewProjectionMatrix(), i);
        }
        camera->apply();
        camera->clearBackground();
        visit(renderer, transform, 0);
        renderer->render();
        camera->restore();
        for (unsigned int i = 0; i < multiViewCount; ++i)
            director->popProjectionMatrix(i);
    }
    Camera::setVisitingCamera(nullptr);
}

} // namespace gx
