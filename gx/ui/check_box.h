#pragma once
// gx::ui::CheckBox: a two-state toggle that every completed tap inverts.

#include "gx/base/object_factory.h"
#include "gx/ui/abstract_check_button.h"

#include <cstdint>
#include <functional>
#include <string>

namespace gx::ui {

/**
 * A tap that ends on the box inverts it after the touch-ended and click callbacks have run, then reports the new
 * state to the check-box callback and the studio event callback. Main thread only.
 */
class CheckBox : public AbstractCheckButton
{
public:
    enum class EventType : std::int32_t
    {
        SELECTED = 0,
        UNSELECTED = 1,
    };
    using CheckBoxCallback = std::function<void(Ref*, EventType)>;

    /** An unselected box without images, autoreleased, or null. */
    static CheckBox* create();
    static CheckBox* create(const std::string& backGround, const std::string& backGroundSelected,
                            const std::string& cross, const std::string& backGroundDisabled,
                            const std::string& frontCrossDisabled, TextureResType texType = TextureResType::LOCAL);
    /** The background and the cross only. */
    static CheckBox* create(const std::string& backGround, const std::string& cross,
                            TextureResType texType = TextureResType::LOCAL);
    /** The factory entry under "CheckBox". */
    static Ref* createInstance();
    static ObjectFactory::TInfo __Type;

    /** A box on which init has not run (scripts' new); prefer create(). */
    CheckBox() = default;
    ~CheckBox() override;

    /** "CheckBox". */
    std::string getDescription() const override;
    /** Replaces the callback; an empty one clears it. */
    void addEventListener(const CheckBoxCallback& callback) { m_checkBoxEventCallback = callback; }

    void onTouchEnded(Touch* touch, Event* event) override;

protected:
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;
    void dispatchSelectChangedEvent(bool selected) override;

    CheckBoxCallback m_checkBoxEventCallback;
};

} // namespace gx::ui
