#pragma once
// gx::StencilStateManager: the three GL steps of stencil clipping, one stencil bit per nesting level.

#include <cstdint>

namespace gx {

/**
 * Runs the stencil steps of one clipping: before its stencil is drawn, between stencil and content, after the
 * content. Its owner queues the steps as custom commands so they run in draw order. The n-th clipping drawn inside
 * others uses stencil bit n; the stencil has 8 bits, so a ninth nested clipping is refused (logged) and its content
 * stays clipped by the outer clippings only.
 */
class StencilStateManager
{
public:
    /** Nesting levels the 8-bit stencil holds. */
    static constexpr int kMaxLayers = 8;

    StencilStateManager() = default;

    /** Pixels of the stencil with texture alpha at most this do not count; 1 counts every drawn pixel. */
    void setAlphaThreshold(float alphaThreshold) { m_alphaThreshold = alphaThreshold; }
    float getAlphaThreshold() const { return m_alphaThreshold; }
    /** When set, content shows where the stencil did not draw. */
    void setInverted(bool inverted) { m_inverted = inverted; }
    bool isInverted() const { return m_inverted; }

    /** Step 1: takes the next layer, saves the stencil state and clears (inverted: sets) the layer's bit. */
    void beforeVisit();
    /** Step 2: content passes only where this layer's bit and all lower ones are set. */
    void afterDrawStencil();
    /** Step 3: puts the saved stencil state back and gives the layer up. */
    void afterVisit();

    /** The layer of the innermost clipping being drawn; -1 outside every clipping. */
    static int getCurrentLayer() { return s_layer; }

private:
    StencilStateManager(const StencilStateManager&) = delete;
    StencilStateManager& operator=(const StencilStateManager&) = delete;

    void clearStencilLayer();

    float m_alphaThreshold = 1.0f;
    bool m_inverted = false;

    uint8_t m_currentStencilEnabled = 0;
    uint32_t m_currentStencilWriteMask = ~0u;
    uint32_t m_currentStencilFunc = 0x0207; // GL_ALWAYS
    int32_t m_currentStencilRef = 0;
    uint32_t m_currentStencilValueMask = ~0u;
    uint32_t m_currentStencilFail = 0x1E00; // GL_KEEP
    uint32_t m_currentStencilPassDepthFail = 0x1E00;
    uint32_t m_currentStencilPassDepthPass = 0x1E00;
    uint8_t m_currentDepthWriteMask = 1;
    int32_t m_layerMaskUpToCurrent = 0;
    // Set when this pass went past the last stencil bit: its steps keep the outer clipping's test.
    bool m_refused = false;
    bool m_refusalLogged = false;

    static int s_layer;
};

} // namespace gx
