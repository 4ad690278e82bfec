#pragma once
// gx::ui::RadioButton and gx::ui::RadioButtonGroup: toggles that a tap only switches on, and the group that keeps
// at most one of them selected.

#include "gx/base/object_factory.h"
#include "gx/ui/abstract_check_button.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace gx::ui {

class RadioButtonGroup;

/**
 * A tap that ends on an unselected button selects it after the touch-ended and click callbacks, reports it and lets
 * its group switch the previous choice off. The group link is weak both ways: a group that goes away clears the
 * links of every button that points at it. Main thread only.
 */
class RadioButton : public AbstractCheckButton
{
public:
    enum class EventType : std::int32_t
    {
        SELECTED = 0,
        UNSELECTED = 1,
    };
    using RadioButtonCallback = std::function<void(RadioButton*, EventType)>;

    /** An unselected button without images, autoreleased, or null. */
    static RadioButton* create();
    static RadioButton* create(const std::string& backGround, const std::string& backGroundSelected,
                               const std::string& cross, const std::string& backGroundDisabled,
                               const std::string& frontCrossDisabled, TextureResType texType = TextureResType::LOCAL);
    /** The background and the cross only. */
    static RadioButton* create(const std::string& backGround, const std::string& cross,
                               TextureResType texType = TextureResType::LOCAL);
    /** The factory entry under "RadioButton". */
    static Ref* createInstance();
    static ObjectFactory::TInfo __Type;

    /** A button on which init has not run (scripts' new); prefer create(). */
    RadioButton() = default;
    ~RadioButton() override;

    /** "RadioButton". */
    std::string getDescription() const override;
    /** Replaces the callback; an empty one clears it. */
    void addEventListener(const RadioButtonCallback& callback) { m_radioButtonEventCallback = callback; }
    /** The group the button points at, or null. */
    RadioButtonGroup* getGroup() const { return m_group; }

protected:
    void releaseUpEvent() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;
    void dispatchSelectChangedEvent(bool selected) override;

    RadioButtonCallback m_radioButtonEventCallback;
    RadioButtonGroup* m_group = nullptr;

private:
    friend class RadioButtonGroup;
    // Points the button at the group (or at none), keeping both groups' lists of linked buttons in step.
    void linkGroup(RadioButtonGroup* group);
};

/**
 * An invisible widget listing radio buttons (each retained while listed) with at most one selected, and at least
 * one once it has members unless empty selections are allowed. Reports changes with the new choice's index.
 * The buttons themselves are placed in the scene by the caller. Main thread only.
 */
class RadioButtonGroup : public Widget
{
public:
    enum class EventType : std::int32_t
    {
        SELECT_CHANGED = 0,
    };
    using RadioButtonGroupCallback = std::function<void(RadioButton*, int, EventType)>;

    /** An empty group, autoreleased, or null. */
    static RadioButtonGroup* create();

    RadioButtonGroup() = default;
    ~RadioButtonGroup() override;

    /** "RadioButtonGroup". */
    std::string getDescription() const override;
    /** Replaces the callback; an empty one clears it. */
    void addEventListener(const RadioButtonGroupCallback& callback) { m_radioButtonGroupEventCallback = callback; }

    /** The selected member's position, or -1. */
    virtual int getSelectedButtonIndex() const;
    /** Selects the member at the index (ignored outside the list), then reports the selection to the group's
     *  callbacks; the button's own callback is not called. */
    virtual void setSelectedButton(int index);
    virtual void setSelectedButton(RadioButton* radioButton);
    /** Selects without the group's or the button's selected event; the previous choice still reports its
     *  unselection. Null clears the selection when empty selections are allowed; non-members are ignored. */
    virtual void setSelectedButtonWithoutEvent(int index);
    virtual void setSelectedButtonWithoutEvent(RadioButton* radioButton);
    /** Appends and retains; the first member of a group that needs a selection is selected silently. */
    virtual void addRadioButton(RadioButton* radioButton);
    /** Unlists and releases; a group that needs a selection silently selects its new first member. */
    virtual void removeRadioButton(RadioButton* radioButton);
    virtual void removeAllRadioButtons();

    int getNumberOfRadioButtons() const { return static_cast<int>(m_radioButtons.size()); }
    /** Null outside 0 … count − 1. */
    RadioButton* getRadioButtonByIndex(int index) const;
    /** False selects the first member (with the group's events) when nothing is selected. */
    void setAllowedNoSelection(bool allowedNoSelection);
    bool isAllowedNoSelection() const { return m_allowedNoSelection; }

protected:
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

    // Deselects the current choice with its unselected event.
    void deselect();
    // The group's part of a selection: the new choice, then the group callbacks.
    void onChangedRadioButtonSelect(RadioButton* radioButton);
    int indexOf(const RadioButton* radioButton) const;

    std::vector<RadioButton*> m_radioButtons;
    RadioButtonGroupCallback m_radioButtonGroupEventCallback;
    RadioButton* m_selectedRadioButton = nullptr;
    bool m_allowedNoSelection = false;

private:
    friend class RadioButton;
    // Every button whose link points here, listed or not (clones of a member point here unlisted). Not retained.
    std::vector<RadioButton*> m_linkedButtons;
};

} // namespace gx::ui
