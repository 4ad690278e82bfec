#pragma once
// Where a native view laid over the GL view goes for a widget: its screen rectangle in the platform view's points.

#include "gx/platform/gl_view.h"
#include "gx/director/director.h"
#include "gx/ui/ui_helper.h"

namespace gx::ui::detail {

/** The widget's bounding box on the screen (origin top-left) in points of the platform view. */
inline Rect nativeFrameFor(Node* widget)
{
    Rect screen = Helper::convertBoundingBoxToScreen(widget);
    GLView* view = Director::getInstance()->getOpenGLView();
    const float scale = view ? view->getContentScaleFactor() : 1.0f;
    if (scale > 0.0f) {
        screen.origin.x /= scale;
        screen.origin.y /= scale;
        screen.size.width /= scale;
        screen.size.height /= scale;
    }
    return screen;
}

} // namespace gx::ui::detail
