#pragma once
// gx::extension::ControlColourPicker: a panel with a hue ring and a saturation-brightness disc; its own node
// colour is the colour picked, and every pick sends VALUE_CHANGED.

#include "gx/extension/control.h"
#include "gx/extension/control_utils.h"

namespace gx {
class Sprite;
} // namespace gx

namespace gx::extension {

class ControlHuePicker;
class ControlSaturationBrightnessPicker;

class ControlColourPicker : public Control
{
public:
    /** Sprite sheet of the picker's images and its texture, found through the file search paths. */
    static constexpr const char* kSheetPlist = "extensions/GXControlColourPickerSpriteSheet.plist";
    static constexpr const char* kSheetTexture = "extensions/GXControlColourPickerSpriteSheet.png";

    /** Null when the sheet or one of its images is missing. */
    static ControlColourPicker* create();

    ~ControlColourPicker() override;

    /** Loads the sheet and builds the panel, the ring and the disc; false (with a log line) when an image is
     *  missing. The colour starts at hue 0, saturation 0, brightness 0. */
    bool init() override;
    /** Takes the colour and moves both markers to it; sends nothing. */
    void setColor(const Color3B& colour) override;
    /** Enables or disables both parts too. */
    void setEnabled(bool enabled) override;
    /** The parts take the touches. */
    bool onTouchBegan(Touch* touch, Event* event) override;

    virtual ControlSaturationBrightnessPicker* getcolourPicker() const { return m_colourPicker; }
    virtual void setcolourPicker(ControlSaturationBrightnessPicker* picker);
    virtual ControlHuePicker* getHuePicker() const { return m_huePicker; }
    virtual void setHuePicker(ControlHuePicker* picker);
    virtual Sprite* getBackground() const { return m_background; }
    virtual void setBackground(Sprite* sprite);

    /** Registered on the ring: takes its hue, recolours, sends VALUE_CHANGED. */
    void hueSliderValueChanged(Ref* sender, EventType controlEvent);
    /** Registered on the disc: takes its saturation and brightness, recolours, sends VALUE_CHANGED. */
    void colourSliderValueChanged(Ref* sender, EventType controlEvent);

    /** The colour picked, as HSV. */
    const HSV& getHSV() const { return m_hsv; }

    ControlColourPicker();

private:
    void updatePartsFromHSV();
    // Drops the composite's registrations on a part, so a part that outlives it calls nobody.
    void detachFrom(Control* part);

    HSV m_hsv;
    ControlSaturationBrightnessPicker* m_colourPicker = nullptr;
    ControlHuePicker* m_huePicker = nullptr;
    Sprite* m_background = nullptr;
};

} // namespace gx::extension
