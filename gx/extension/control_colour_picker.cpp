#include "gx/extension/control_colour_picker.h"

#include "gx/extension/control_hue_picker.h"
#include "gx/extension/control_saturation_brightness_picker.h"
#include "gx/base/create_ref.h"
#include "gx/base/log.h"
#include "gx/director/internal/release_and_clear.h"
#include "gx/scene/sprite.h"
#include "gx/scene/sprite_batch_node.h"
#include "gx/scene/sprite_frame_cache.h"

namespace gx::extension {

namespace {

// Room for every image of the picker.
constexpr ssize_t kBatchCapacity = 29;
const Vec2 kHuePickerOffset(8.0f, 8.0f);
const Vec2 kColourPickerOffset(28.0f, 28.0f);

// A part made with a plain allocation: the composite holds its own reference besides the child one.
template <typename Part>
Part* makePart(Node* target, const Vec2& position)
{
    auto* part = new (std::nothrow) Part();
    if (part && !part->initWithTargetAndPos(target, position)) {
        part->release();
        return nullptr;
    }
    return part;
}

} // namespace

ControlColourPicker* ControlColourPicker::create()
{
    return gx::detail::finishCreate(new (std::nothrow) ControlColourPicker(), &ControlColourPicker::init);
}

ControlColourPicker::ControlColourPicker() = default;

ControlColourPicker::~ControlColourPicker()
{
    detachFrom(m_huePicker);
    detachFrom(m_colourPicker);
    gx::detail::releaseAndClear(m_background);
    gx::detail::releaseAndClear(m_huePicker);
    gx::detail::releaseAndClear(m_colourPicker);
}

void ControlColourPicker::detachFrom(Control* part)
{
    if (part)
        part->removeTargetWithActionForControlEvents(this, nullptr, EventType::VALUE_CHANGED);
}

bool ControlColourPicker::init()
{
    if (!Control::init())
        return false;

    SpriteFrameCache::getInstance()->addSpriteFramesWithFile(kSheetPlist);
    SpriteBatchNode* batch = SpriteBatchNode::create(kSheetTexture, kBatchCapacity);
    if (!batch) {
        log("ControlColourPicker: cannot load '%s'", kSheetTexture);
        return false;
    }
    addChild(batch);

    m_hsv = HSV();

    Sprite* background =
        ControlUtils::addSpriteToTarget("menuColourPanelBackground.png", batch, Vec2::ZERO, Vec2(0.5f, 0.5f));
    if (!background) {
        log("ControlColourPicker: the panel image is not in '%s'", kSheetPlist);
        return false;
    }
    setBackground(background);

    const Size panel = background->getContentSize();
    const Vec2 zero = background->getPosition() - Vec2(panel.width / 2.0f, panel.height / 2.0f);

    ControlHuePicker* huePicker = makePart<ControlHuePicker>(batch, zero + kHuePickerOffset);
    ControlSaturationBrightnessPicker* colourPicker =
        makePart<ControlSaturationBrightnessPicker>(batch, zero + kColourPickerOffset);
    // The composite owns one reference of each part.
    m_huePicker = huePicker;
    m_colourPicker = colourPicker;
    if (!huePicker || !colourPicker)
        return false;

    huePicker->addTargetWithActionForControlEvents(
        this, GX_CONTROL_SELECTOR(ControlColourPicker::hueSliderValueChanged), EventType::VALUE_CHANGED);
    colourPicker->addTargetWithActionForControlEvents(
        this, GX_CONTROL_SELECTOR(ControlColourPicker::colourSliderValueChanged), EventType::VALUE_CHANGED);

    updatePartsFromHSV();

    addChild(huePicker);
    addChild(colourPicker);
    setContentSize(background->getContentSize());
    return true;
}

void ControlColourPicker::updatePartsFromHSV()
{
    if (m_huePicker)
        m_huePicker->setHue(static_cast<float>(m_hsv.h));
    if (m_colourPicker) {
        m_colourPicker->updateWithHSV(m_hsv);
        m_colourPicker->updateDraggerWithHSV(m_hsv);
    }
}

void ControlColourPicker::setColor(const Color3B& colour)
{
    Control::setColor(colour);
    RGBA rgba;
    rgba.r = colour.r / 255.0;
    rgba.g = colour.g / 255.0;
    rgba.b = colour.b / 255.0;
    rgba.a = 1.0;
    m_hsv = ControlUtils::HSVfromRGB(rgba);
    updatePartsFromHSV();
}

void ControlColourPicker::setEnabled(bool enabled)
{
    Control::setEnabled(enabled);
    if (m_huePicker)
        m_huePicker->setEnabled(enabled);
    if (m_colourPicker)
        m_colourPicker->setEnabled(enabled);
}

bool ControlColourPicker::onTouchBegan(Touch* /*touch*/, Event* /*event*/)
{
    return false;
}

void ControlColourPicker::setcolourPicker(ControlSaturationBrightnessPicker* picker)
{
    // The part let go must no longer send its changes here: it may outlive this picker.
    if (picker != m_colourPicker)
        detachFrom(m_colourPicker);
    gx::detail::setRetained(m_colourPicker, picker);
}

void ControlColourPicker::setHuePicker(ControlHuePicker* picker)
{
    if (picker != m_huePicker)
        detachFrom(m_huePicker);
    gx::detail::setRetained(m_huePicker, picker);
}

void ControlColourPicker::setBackground(Sprite* sprite)
{
    gx::detail::setRetained(m_background, sprite);
}

void ControlColourPicker::hueSliderValueChanged(Ref* sender, EventType /*controlEvent*/)
{
    auto* huePicker = dynamic_cast<ControlHuePicker*>(sender);
    if (!huePicker)
        return;
    m_hsv.h = huePicker->getHue();
    Node::setColor(gx::detail::toColor3B(ControlUtils::RGBfromHSV(m_hsv)));
    sendActionsForControlEvents(EventType::VALUE_CHANGED);
    // The handlers above may have replaced the parts.
    if (m_huePicker)
        m_huePicker->setHue(static_cast<float>(m_hsv.h));
    if (m_colourPicker)
        m_colourPicker->updateWithHSV(m_hsv);
}

void ControlColourPicker::colourSliderValueChanged(Ref* sender, EventType /*controlEvent*/)
{
    auto* colourPicker = dynamic_cast<ControlSaturationBrightnessPicker*>(sender);
    if (!colourPicker)
        return;
    m_hsv.s = colourPicker->getSaturation();
    m_hsv.v = colourPicker->getBrightness();
    Node::setColor(gx::detail::toColor3B(ControlUtils::RGBfromHSV(m_hsv)));
    sendActionsForControlEvents(EventType::VALUE_CHANGED);
}

} // namespace gx::extension
