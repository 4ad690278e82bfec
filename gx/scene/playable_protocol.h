#pragma once
// gx::PlayableProtocol: the interface of things that can be started and stopped (particle systems, timelines, sound).

namespace gx {

/** Implemented by objects a playable frame or a script starts and stops. */
class PlayableProtocol
{
public:
    virtual ~PlayableProtocol() = default;

    virtual void start() = 0;
    virtual void stop() = 0;
};

} // namespace gx
