/*
 * Implements radio buttons and the group that tracks which one is chosen. A button that becomes
 * selected runs its own callbacks first and then tells its group, which unselects the previous
 * choice and reports the change. Two relations run side by side: the member list retains its
 * buttons, while the link from button to group is a plain pointer, mirrored in m_linkedButtons so
 * that either side can clear it on destruction. A clone is linked without being a member.
 * Callbacks may change the group while it is working, so several methods check membership or
 * choice again after them.
 */
#include "gx/ui/radio_button.h"

#include "gx/base/create_ref.h"
#include "gx/base/log.h"

#include <algorithm>

namespace gx::ui {

// ---- Section: RadioButton

ObjectFactory::TInfo RadioButton::__Type("RadioButton", &RadioButton::createInstance);

RadioButton* RadioButton::create()
{
    return detail::createWith<RadioButton>([](RadioButton* button) { return button->init(); });
}

RadioButton* RadioButton::create(const std::string& backGround, const std::string& backGroundSelected,
                                 const std::string& cross, const std::string& backGroundDisabled,
                                 const std::string& frontCrossDisabled, TextureResType texType)
{
    return detail::createWith<RadioButton>([&](RadioButton* button) {
        return button->init(backGround, backGroundSelected, cross, backGroundDisabled, frontCrossDisabled, texType);
    });
}

RadioButton* RadioButton::create(const std::string& backGround, const std::string& cross, TextureResType texType)
{
    return create(backGround, std::string(), cross, std::string(), std::string(), texType);
}

Ref* RadioButton::createInstance()
{
    return create();
}

// Takes the button out of its group's m_linkedButtons, whose plain pointers would otherwise
// outlive it.
RadioButton::~RadioButton()
{
    linkGroup(nullptr);
}

std::string RadioButton::getDescription() const
{
    return "RadioButton";
}

void RadioButton::linkGroup(RadioButtonGroup* group)
{
    if (group == m_group)
        return;
    if (RadioButtonGroup* old = m_group) {
        auto& linked = old->m_linkedButtons;
        linked.erase(std::remove(linked.begin(), linked.end(), this), linked.end());
        // An unlisted choice is only known through its link; a listed one stays retained by the list.
        if (old->m_selectedRadioButton == this && old->indexOf(this) < 0)
            old->m_selectedRadioButton = nullptr;
    }
    // The early return for an unchanged group keeps a button from being entered twice in
    // m_linkedButtons.
    m_group = group;
    if (group)
        group->m_linkedButtons.push_back(this);
}

void RadioButton::releaseUpEvent()
{
    releaseUpEventSelecting();
}

// An unselection stops at the button's own callbacks. deselect sends one in the middle of a
// switch, before the new choice is recorded, so the group must not report a change at that point.
void RadioButton::dispatchSelectChangedEvent(bool selected)
{
    const EventType type = selected ? EventType::SELECTED : EventType::UNSELECTED;
    // Copies: a callback may replace itself.
    if (RadioButtonCallback callback = m_radioButtonEventCallback)
        callback(this, type);
    if (EventCallback callback = m_studioEventCallback)
        callback(this, static_cast<int>(type));
    // Read after the callbacks: a group destroyed by them has cleared the link.
    if (selected && m_group)
        m_group->onChangedRadioButtonSelect(this);
}

Widget* RadioButton::createCloneInstance()
{
    return create();
}

void RadioButton::copySpecialProperties(Widget* widget)
{
    AbstractCheckButton::copySpecialProperties(widget);
    auto* model = dynamic_cast<RadioButton*>(widget);
    if (!model)
        return;
    m_radioButtonEventCallback = model->m_radioButtonEventCallback;
    m_studioEventCallback = model->m_studioEventCallback;
    // The clone points at the model's group without being one of its members.
    linkGroup(model->m_group);
}

// ---- Section: RadioButtonGroup

RadioButtonGroup* RadioButtonGroup::create()
{
    return detail::createWith<RadioButtonGroup>([](RadioButtonGroup* group) { return group->init(); });
}

RadioButtonGroup::~RadioButtonGroup()
{
    m_radioButtonGroupEventCallback = nullptr;
    m_selectedRadioButton = nullptr;
    // Buttons that outlive the group must not follow their links back here.
    for (RadioButton* button : m_linkedButtons)
        button->m_group = nullptr;
    m_linkedButtons.clear();
    // The list is emptied before the releases, because a release may destroy a button and run its
    // destructor. Links that pointed here are null by then, so linkGroup returns at once for those
    // buttons.
    std::vector<RadioButton*> members;
    members.swap(m_radioButtons);
    for (RadioButton* button : members)
        button->release();
}

std::string RadioButtonGroup::getDescription() const
{
    return "RadioButtonGroup";
}

int RadioButtonGroup::indexOf(const RadioButton* radioButton) const
{
    if (!radioButton)
        return -1;
    const auto it = std::find(m_radioButtons.begin(), m_radioButtons.end(), radioButton);
    return it == m_radioButtons.end() ? -1 : static_cast<int>(it - m_radioButtons.begin());
}

int RadioButtonGroup::getSelectedButtonIndex() const
{
    return indexOf(m_selectedRadioButton);
}

RadioButton* RadioButtonGroup::getRadioButtonByIndex(int index) const
{
    if (index < 0 || index >= getNumberOfRadioButtons())
        return nullptr;
    return m_radioButtons[static_cast<size_t>(index)];
}

void RadioButtonGroup::deselect()
{
    RadioButton* previous = m_selectedRadioButton;
    if (!previous)
        return;
    previous->setSelected(false);
    previous->dispatchSelectChangedEvent(false);
    // The choice stays recorded while the callbacks run. It is cleared only if it is still the
    // same one, since a callback may have chosen another button and that choice must survive.
    if (m_selectedRadioButton == previous)
        m_selectedRadioButton = nullptr;
}

// Reached from a button that was selected and from setSelectedButton. With A chosen and member B
// reporting itself, A is unselected and runs its callbacks, B is recorded, and the group's
// callbacks follow. When the button is already the recorded one, only the group's callbacks run.
void RadioButtonGroup::onChangedRadioButtonSelect(RadioButton* radioButton)
{
    if (radioButton != m_selectedRadioButton) {
        deselect();
        // The unselected callbacks may have taken the button away from the group.
        if (!radioButton || indexOf(radioButton) >= 0 || radioButton->m_group == this)
            m_selectedRadioButton = radioButton;
    }
    // The index is -1 when nothing is chosen, and also when the choice is a linked clone that is
    // not in the member list.
    if (RadioButtonGroupCallback callback = m_radioButtonGroupEventCallback)
        callback(m_selectedRadioButton, indexOf(m_selectedRadioButton), EventType::SELECT_CHANGED);
    if (EventCallback callback = m_studioEventCallback)
        callback(this, static_cast<int>(EventType::SELECT_CHANGED));
}

void RadioButtonGroup::setSelectedButton(int index)
{
    RadioButton* button = getRadioButtonByIndex(index);
    if (!button) {
        gx::log("RadioButtonGroup::setSelectedButton: index %d is outside 0..%d", index,
                getNumberOfRadioButtons() - 1);
        return;
    }
    setSelectedButton(button);
}

void RadioButtonGroup::setSelectedButton(RadioButton* radioButton)
{
    // This call has already switched the choice, so passing m_selectedRadioButton on skips the
    // deselection and only reports. The report goes out even when the choice did not change, for
    // instance when the button is not a member.
    setSelectedButtonWithoutEvent(radioButton);
    onChangedRadioButtonSelect(m_selectedRadioButton);
}

void RadioButtonGroup::setSelectedButtonWithoutEvent(int index)
{
    RadioButton* button = getRadioButtonByIndex(index);
    if (!button) {
        gx::log("RadioButtonGroup::setSelectedButtonWithoutEvent: index %d is outside 0..%d", index,
                getNumberOfRadioButtons() - 1);
        return;
    }
    setSelectedButtonWithoutEvent(button);
}

// Leaves out the group's report, but the previous button still runs its unselected callbacks
// through deselect. Only members are accepted here, whereas onChangedRadioButtonSelect also takes
// linked clones.
void RadioButtonGroup::setSelectedButtonWithoutEvent(RadioButton* radioButton)
{
    if ((!radioButton && !m_allowedNoSelection) || radioButton == m_selectedRadioButton)
        return;
    if (!radioButton) {
        deselect();
        return;
    }
    if (indexOf(radioButton) < 0)
        return;
    deselect();
    // The unselected callbacks may have taken the button away from the group.
    if (indexOf(radioButton) < 0)
        return;
    m_selectedRadioButton = radioButton;
    radioButton->setSelected(true);
}

// Adding a member again does nothing, so each button is listed and retained once. The link moves
// here from an earlier group, whose member list is not touched.
void RadioButtonGroup::addRadioButton(RadioButton* radioButton)
{
    if (!radioButton || indexOf(radioButton) >= 0)
        return;
    radioButton->linkGroup(this);
    m_radioButtons.push_back(radioButton);
    radioButton->retain();
    // Where a choice is required, the first button added becomes it, without a group report.
    if (!m_allowedNoSelection && !m_selectedRadioButton)
        setSelectedButtonWithoutEvent(radioButton);
}

void RadioButtonGroup::removeRadioButton(RadioButton* radioButton)
{
    if (indexOf(radioButton) < 0)
        return;
    // Unlinking comes while the button is still listed, so linkGroup leaves the choice alone and
    // deselect below can still unselect it and run its callbacks. A link to another group, as
    // after cloning, is kept.
    if (radioButton->m_group == this)
        radioButton->linkGroup(nullptr);
    if (radioButton == m_selectedRadioButton)
        deselect();
    // The unselected callbacks may already have removed it.
    const int index = indexOf(radioButton);
    if (index < 0)
        return;
    // Taken off the list before the release, which may destroy the button.
    m_radioButtons.erase(m_radioButtons.begin() + index);
    radioButton->release();
    // Where a choice is required, the new first member takes over: removing the chosen A from A,
    // B, C selects B.
    if (!m_allowedNoSelection && !m_selectedRadioButton && !m_radioButtons.empty())
        setSelectedButtonWithoutEvent(0);
}

// Where a choice is required, each removal of the chosen front button selects the next one. With A
// chosen among A, B, C, all three run their unselected callbacks in turn.
void RadioButtonGroup::removeAllRadioButtons()
{
    while (!m_radioButtons.empty())
        removeRadioButton(m_radioButtons.front());
}

void RadioButtonGroup::setAllowedNoSelection(bool allowedNoSelection)
{
    m_allowedNoSelection = allowedNoSelection;
    // Unlike adding or removing a button, this choice is reported to the group's callbacks.
    if (!allowedNoSelection && !m_selectedRadioButton && !m_radioButtons.empty())
        setSelectedButton(m_radioButtons.front());
}

Widget* RadioButtonGroup::createCloneInstance()
{
    return create();
}

void RadioButtonGroup::copySpecialProperties(Widget* widget)
{
    auto* model = dynamic_cast<RadioButtonGroup*>(widget);
    if (!model)
        return;
    m_radioButtonGroupEventCallback = model->m_radioButtonGroupEventCallback;
    m_studioEventCallback = model->m_studioEventCallback;
    m_allowedNoSelection = model->m_allowedNoSelection;
    std::vector<RadioButton*> own;
    own.swap(m_radioButtons);
    for (RadioButton* button : own) {
        // The member list is already empty here, so linkGroup treats a chosen button as unlisted
        // and clears the choice before the release.
        if (button->m_group == this)
            button->linkGroup(nullptr);
        button->release();
    }
    // The members are shared, not cloned; their links keep pointing at the model.
    m_radioButtons = model->m_radioButtons;
    // Each group needs its own reference to a shared button, because each releases its members on
    // removal and in its destructor.
    for (RadioButton* button : m_radioButtons)
        button->retain();
    // A choice known to the model only through a link is not taken over: that link clears the
    // model's pointer when the button dies, and the copy held here would be left dangling.
    m_selectedRadioButton = model->indexOf(model->m_selectedRadioButton) >= 0 ? model->m_selectedRadioButton
                                                                              : nullptr;
}

} // namespace gx::ui
