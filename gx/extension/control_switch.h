#pragma once
// gx::extension::ControlSwitch: an on/off switch whose strip (on part, off part, labels and thumb) slides under a
// mask; and gx::extension::ControlSwitchSprite, the masked strip it draws.

#include "gx/actions/action_tween.h"
#include "gx/extension/control.h"
#include "gx/scene/sprite.h"

#include <cstdint>
#include <string>

namespace gx {
class Label;
class Texture2D;
} // namespace gx

namespace gx::extension {

/** The strip: the on and off sprites side by side, optional labels and the thumb on the seam, clipped by the mask.
 *  Its content size is the mask's; the strip's offset is the slider x position, from off to on position. */
class ControlSwitchSprite : public Sprite, public ActionTweenDelegate
{
public:
    /** Null (with a log line) when a sprite is null, the mask has no texture or init fails; labels may be null. */
    static ControlSwitchSprite* create(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite, Sprite* thumbSprite,
                                       Label* onLabel, Label* offLabel);

    ControlSwitchSprite();
    ~ControlSwitchSprite() override;

    virtual bool initWithMaskSprite(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite, Sprite* thumbSprite,
                                    Label* onLabel, Label* offLabel);
    /** Places the strip's parts for the current slider x position. */
    void needsLayout();

    /** Clamped to [off position, on position], then laid out. */
    virtual void setSliderXPosition(float sliderXPosition);
    float getSliderXPosition() const { return m_sliderXPosition; }
    virtual float getOnPosition() const { return m_onPosition; }
    virtual void setOnPosition(float position) { m_onPosition = position; }
    virtual float getOffPosition() const { return m_offPosition; }
    virtual void setOffPosition(float position) { m_offPosition = position; }
    virtual Texture2D* getMaskTexture() const { return m_maskTexture; }
    virtual void setMaskTexture(Texture2D* texture);
    virtual uint32_t getTextureLocation() const { return m_textureLocation; }
    virtual void setTextureLocation(uint32_t location) { m_textureLocation = location; }
    virtual uint32_t getMaskLocation() const { return m_maskLocation; }
    virtual void setMaskLocation(uint32_t location) { m_maskLocation = location; }
    virtual Sprite* getOnSprite() const { return m_onSprite; }
    virtual void setOnSprite(Sprite* sprite);
    virtual Sprite* getOffSprite() const { return m_offSprite; }
    virtual void setOffSprite(Sprite* sprite);
    virtual Sprite* getThumbSprite() const { return m_thumbSprite; }
    virtual void setThumbSprite(Sprite* sprite);
    virtual Label* getOnLabel() const { return m_onLabel; }
    virtual void setOnLabel(Label* label);
    virtual Label* getOffLabel() const { return m_offLabel; }
    virtual void setOffLabel(Label* label);

    /** The same clamp as setSliderXPosition; the key is ignored. */
    void updateTweenAction(float value, const std::string& key) override;

private:
    float clamped(float value) const;

    float m_sliderXPosition = 0.0f;
    float m_onPosition = 0.0f;
    float m_offPosition = 0.0f;
    Texture2D* m_maskTexture = nullptr;
    uint32_t m_textureLocation = 0;
    uint32_t m_maskLocation = 0;
    Sprite* m_onSprite = nullptr;
    Sprite* m_offSprite = nullptr;
    Sprite* m_thumbSprite = nullptr;
    Label* m_onLabel = nullptr;
    Label* m_offLabel = nullptr;
    Sprite* m_clipperStencil = nullptr;
};

/** A control that toggles on a tap, follows a drag between its end positions and decides on release by the middle;
 *  every setOn sends VALUE_CHANGED. It is on after init. */
class ControlSwitch : public Control
{
public:
    /** Null when the switch sprite cannot be made (a null sprite, a mask without texture). */
    static ControlSwitch* create(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite, Sprite* thumbSprite);
    static ControlSwitch* create(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite, Sprite* thumbSprite,
                                 Label* onLabel, Label* offLabel);

    ControlSwitch();
    ~ControlSwitch() override;

    bool initWithMaskSprite(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite, Sprite* thumbSprite);
    bool initWithMaskSprite(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite, Sprite* thumbSprite,
                            Label* onLabel, Label* offLabel);

    /** Not animated. */
    void setOn(bool isOn);
    /** Slides (0.2 s) or snaps to the state's end and sends VALUE_CHANGED, also when the state is unchanged. */
    void setOn(bool isOn, bool animated);
    bool isOn() const { return m_on; }
    bool hasMoved() const { return m_moved; }
    ControlSwitchSprite* getSwitchSprite() const { return m_switchSprite; }

    /** Stores the flag; the strip is drawn at opacity 128 while disabled. */
    void setEnabled(bool enabled) override;
    /** The touch's GL location in the switch's node space. */
    Vec2 locationFromTouch(Touch* touch);

    /** Taken only when inside, enabled and visible; greys the thumb. */
    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    /** Decides like an ended touch. */
    void onTouchCancelled(Touch* touch, Event* event) override;

private:
    void finishTouch(Touch* touch);

    ControlSwitchSprite* m_switchSprite = nullptr;
    float m_initialTouchXPosition = 0.0f;
    bool m_moved = false;
    bool m_on = false;
};

} // namespace gx::extension
