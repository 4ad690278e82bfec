#include "gx/ui/check_box.h"

#include "gx/base/create_ref.h"

namespace gx::ui {

ObjectFactory::TInfo CheckBox::__Type("CheckBox", &CheckBox::createInstance);

CheckBox* CheckBox::create()
{
    return detail::createWith<CheckBox>([](CheckBox* box) { return box->init(); });
}

CheckBox* CheckBox::create(const std::string& backGround, const std::string& backGroundSelected,
                           const std::string& cross, const std::string& backGroundDisabled,
                           const std::string& frontCrossDisabled, TextureResType texType)
{
    return detail::createWith<CheckBox>([&](CheckBox* box) {
        return box->init(backGround, backGroundSelected, cross, backGroundDisabled, frontCrossDisabled, texType);
    });
}

CheckBox* CheckBox::create(const std::string& backGround, const std::string& cross, TextureResType texType)
{
    return create(backGround, std::string(), cross, std::string(), std::string(), texType);
}

Ref* CheckBox::createInstance()
{
    return create();
}

CheckBox::~CheckBox() = default;

std::string CheckBox::getDescription() const
{
    return "CheckBox";
}

void CheckBox::onTouchEnded(Touch* touch, Event* event)
{
    const bool highlighted = m_highlight;
    AbstractCheckButton::onTouchEnded(touch, event);
    if (!touch || !highlighted)
        return;
    const bool selected = !m_isSelected;
    setSelected(selected);
    dispatchSelectChangedEvent(selected);
}

void CheckBox::dispatchSelectChangedEvent(bool selected)
{
    const EventType type = selected ? EventType::SELECTED : EventType::UNSELECTED;
    // Copies: a callback may replace itself.
    if (CheckBoxCallback callback = m_checkBoxEventCallback)
        callback(this, type);
    if (EventCallback callback = m_studioEventCallback)
        callback(this, static_cast<int>(type));
}

Widget* CheckBox::createCloneInstance()
{
    return create();
}

void CheckBox::copySpecialProperties(Widget* widget)
{
    AbstractCheckButton::copySpecialProperties(widget);
    auto* model = dynamic_cast<CheckBox*>(widget);
    if (!model)
        return;
    m_checkBoxEventCallback = model->m_checkBoxEventCallback;
    m_studioEventCallback = model->m_studioEventCallback;
}

} // namespace gx::ui
