#include "gx/scene/camera_background_brush.h"

#include "gx/renderer/gl_program_state.h"
#include "gx/runtime/base/create_ref.h"

#include <new>

namespace gx {

CameraBackgroundBrush* CameraBackgroundBrush::createNoneBrush()
{
    return detail::finishCreate(new (std::nothrow) CameraBackgroundBrush(), &CameraBackgroundBrush::init);
}

CameraBackgroundBrush::~CameraBackgroundBrush()
{
    if (m_glProgramState)
        m_glProgramState->release();
}

void CameraBackgroundBrush::drawBackground(Camera* /*camera*/) {}

} // namespace gx
