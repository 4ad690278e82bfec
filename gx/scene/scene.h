#pragma once
// gx::Scene: the root node the director runs; renders its tree once per camera.

#include "gx/scene/node.h"

#include <cstdint>
#include <vector>

namespace gx {

class BaseLight;
class Camera;
class EventCustom;
class EventListenerCustom;

/** Root of a running tree, the size of the window; owns a default camera and lists the cameras in its tree. */
class Scene : public Node
{
public:
    /** An empty scene of size (0, 0) that has its default camera; init gives it the window size. */
    Scene();
    /** A scene the size of the window; autoreleased. */
    static Scene* create();
    /** A scene of the given size; autoreleased. */
    static Scene* createWithSize(const Size& size);

    ~Scene() override;

    /** How far the scene's current life has come. The director enters only a scene that has not entered, exits
     *  only one that has, and cleans one up once; a scene cleaned up and run again starts a new life. */
    enum class Life : uint8_t
    {
        Made,
        Entered,
        Left,
        CleanedUp,
    };
    Life getLife() const { return m_life; }
    /** Whether the director holds the scene: it runs, is on the stack or pending, is asked for, or a transition
     *  the director holds leads to it or leaves it. */
    bool isHeldByDirector() const { return m_directorHolds > 0; }

    void onEnter() override;
    void onExit() override;
    void cleanup() override;

    /** "<Scene | tag = %d>". */
    std::string getDescription() const override;
    bool init() override;
    bool initWithSize(const Size& size);

    /** The camera created with the scene; the scene holds it for its whole life, also once it leaves the tree. */
    Camera* getDefaultCamera() const { return m_defaultCamera; }
    /** The scene's cameras, stable-sorted by render order whenever that order went stale. */
    const std::vector<Camera*>& getCameras();
    /** Asks getCameras to sort again. */
    void setCameraOrderDirty() { m_cameraOrderDirty = true; }
    /** The lights in the tree while it runs, in order of entry (not retained). */
    const std::vector<BaseLight*>& getLights() const { return m_lights; }
    /** Sets the default camera up again for the director's new projection. */
    void onProjectionChanged(EventCustom* event);

    /** Removes every child, then puts the default camera back unless it has another parent. */
    void removeAllChildren() override;

    /** Draws the scene through every camera into the renderer; the GL view passes the identity and null. */
    virtual void render(Renderer* renderer, const Mat4& eyeTransform, const Mat4* eyeProjection = nullptr);
    /** The same for count eyes: each camera takes eye i's inverse transform and projection (either may be null)
     *  and loads its view-projection into projection stack i. The cameras keep both afterwards. */
    virtual void render(Renderer* renderer, const Mat4* eyeTransforms, const Mat4* eyeProjections,
                        unsigned int multiViewCount);

private:
    // Cameras and lights join and leave their lists themselves as they enter and exit.
    friend class BaseLight;
    friend class Camera;

    std::vector<Camera*> m_cameras;
    Camera* m_defaultCamera = nullptr; // retained
    bool m_cameraOrderDirty = true;
    EventListenerCustom* m_event = nullptr;
    std::vector<BaseLight*> m_lights;
    Life m_life = Life::Made;

    // The director's own count of its holds on the scene, and the two scenes it holds through the scene while it
    // holds it as a transition; how many changes waiting for a hand-over switch the scene in.
    friend class Director;
    uint32_t m_directorHolds = 0;
    int32_t m_waitingSwitchIns = 0;
    Scene* m_heldInScene = nullptr;
    Scene* m_heldOutScene = nullptr;
};

} // namespace gx
