#pragma once
// The registry of off-screen frame buffers that the director clears before every drawn frame.

#include <functional>

namespace gx {

/** Registers an off-screen target's clear (its colour, depth and stencil values, all three buffers), keyed by owner. */
void addOffscreenFrameBuffer(const void* owner, std::function<void()> clear);
/** Drops the owner's entry; owners call it before they die. */
void removeOffscreenFrameBuffer(const void* owner);
/** Runs every registered clear, in owner-address order, and restores the frame buffer bound before. */
void clearOffscreenFrameBuffers();

} // namespace gx
