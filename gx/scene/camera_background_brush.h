#pragma once
// gx::CameraBackgroundBrush: what clears a camera's background before the scene is drawn through it.

#include "gx/runtime/base/ref.h"

namespace gx {

class Camera;
class GLProgramState;

/** The base brush clears nothing; the depth, colour and sky-box kinds derive from it. */
class CameraBackgroundBrush : public Ref
{
public:
    /** Kinds, as getBrushType returns them. */
    enum class BrushType
    {
        NONE = 0,
        DEPTH = 1,
        COLOR = 2,
        SKYBOX = 3,
    };

    /** A brush that clears nothing; autoreleased. */
    static CameraBackgroundBrush* createNoneBrush();

    ~CameraBackgroundBrush() override;

    virtual BrushType getBrushType() const { return BrushType::NONE; }
    /** Clears what the camera covers; called by the scene before each pass through the camera. */
    virtual void drawBackground(Camera* camera);
    /** Whether the brush can draw (a sky box without its texture cannot). */
    virtual bool isValid() { return true; }
    virtual bool init() { return true; }

protected:
    CameraBackgroundBrush() = default;

    // Retained.
    GLProgramState* m_glProgramState = nullptr;
};

} // namespace gx
