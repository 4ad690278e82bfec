#pragma once
// gx::Grabber: a frame buffer of its own that redirects drawing into a texture between two calls.

#include "gx/base/ref.h"

#include <cstdint>

namespace gx {

class Texture2D;

/** Owns one GL frame buffer (made at construction, deleted with the object); needs a current GL context. */
class Grabber : public Ref
{
public:
    Grabber();
    ~Grabber() override;

    /** Attaches the texture as colour attachment 0; the frame-buffer binding is left as it was. */
    void attachTexture(Texture2D* texture);
    /** Draws go to the attached texture from here, cleared to transparent black; remembers what it replaced. */
    void beginCapture(Texture2D* texture);
    /** Draws go back to the frame buffer and clear colour found by beginCapture. */
    void endCapture(Texture2D* texture);

    uint32_t getFrameBuffer() const { return m_frameBuffer; }

private:
    Grabber(const Grabber&) = delete;
    Grabber& operator=(const Grabber&) = delete;

    uint32_t m_frameBuffer = 0;
    int32_t m_oldFrameBuffer = 0;
    float m_oldClearColor[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};

} // namespace gx
