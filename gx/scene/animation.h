#pragma once
// gx::Animation: a frame animation, the sprite frames it shows, their delays, its loops and restore flag.

#include "gx/base/clonable.h"
#include "gx/base/math/geometry.h"
#include "gx/base/ref.h"
#include "gx/base/vector.h"
#include "gx/scene/animation_frame.h"

#include <string>

namespace gx {

class SpriteFrame;
class Texture2D;

/**
 * Frames shown one after another, each for its delay units times the delay per unit (seconds). The animate action
 * plays it `loops` times; getDuration is one pass.
 */
class Animation : public Ref, public Clonable
{
public:
    /** An empty animation that plays once. */
    static Animation* create();
    /** One frame of 1 delay unit per sprite frame. */
    static Animation* createWithSpriteFrames(const Vector<SpriteFrame*>& frames, float delayPerUnit = 0.0f,
                                             unsigned int loops = 1);
    /** The animation frames themselves (shared, not copied). */
    static Animation* create(const Vector<AnimationFrame*>& frames, float delayPerUnit, unsigned int loops = 1);

    Animation() = default;
    ~Animation() override = default;

    /** Loops 1, delay per unit 0; true. */
    bool init();
    bool initWithSpriteFrames(const Vector<SpriteFrame*>& frames, float delayPerUnit, unsigned int loops);
    bool initWithAnimationFrames(const Vector<AnimationFrame*>& frames, float delayPerUnit, unsigned int loops);

    /** Appends a frame of 1 delay unit; a null sprite frame gives a frame that shows nothing. */
    void addSpriteFrame(SpriteFrame* frame);
    /** Appends a frame of the whole image, loaded through the texture cache; nothing (and a log line) when the
     *  image cannot be loaded. */
    void addSpriteFrameWithFile(const std::string& filename);
    /** Appends a frame of the texture rectangle (points). */
    void addSpriteFrameWithTexture(Texture2D* texture, const Rect& rect);

    /** One pass in seconds: total delay units × delay per unit; loops do not count. */
    float getDuration() const { return m_totalDelayUnits * m_delayPerUnit; }
    float getTotalDelayUnits() const { return m_totalDelayUnits; }

    float getDelayPerUnit() const { return m_delayPerUnit; }
    void setDelayPerUnit(float delayPerUnit) { m_delayPerUnit = delayPerUnit; }

    const Vector<AnimationFrame*>& getFrames() const { return m_frames; }
    /** Replaces the frames; the total delay units stay as they were. */
    void setFrames(const Vector<AnimationFrame*>& frames) { m_frames = frames; }

    bool getRestoreOriginalFrame() const { return m_restoreOriginalFrame; }
    void setRestoreOriginalFrame(bool restore) { m_restoreOriginalFrame = restore; }

    unsigned int getLoops() const { return m_loops; }
    void setLoops(unsigned int loops) { m_loops = loops; }

    /** A new autoreleased animation over the same frame objects, with the same delay, loops and restore flag. */
    Animation* clone() const override;

private:
    Animation(const Animation&) = delete;
    Animation& operator=(const Animation&) = delete;

    float m_totalDelayUnits = 0.0f;
    float m_delayPerUnit = 0.0f;
    Vector<AnimationFrame*> m_frames;
    bool m_restoreOriginalFrame = false;
    unsigned int m_loops = 0;
};

} // namespace gx
