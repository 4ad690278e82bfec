#pragma once
// Layout parameters: the margin, gravity or alignment a widget carries for the layout that holds it.

#include "gx/base/ref.h"

#include <cstdint>
#include <string>

namespace gx::ui {

class RelativeLayoutManager;

/** Space kept around a widget by the layout managers, in points. */
struct Margin
{
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;

    Margin() = default;
    Margin(float l, float t, float r, float b) : left(l), top(t), right(r), bottom(b) {}
};

/** A margin for any layout; the base of the linear and relative kinds. */
class LayoutParameter : public Ref
{
public:
    enum class Type : std::int32_t
    {
        NONE = 0,
        LINEAR = 1,
        RELATIVE = 2,
    };

    /** A new autoreleased parameter, or null. */
    static LayoutParameter* create();

    LayoutParameter() = default;
    ~LayoutParameter() override = default;

    void setMargin(const Margin& margin) { m_margin = margin; }
    const Margin& getMargin() const { return m_margin; }
    Type getLayoutType() const { return m_layoutParameterType; }

    /** A new autoreleased parameter of this one's class with its properties. */
    LayoutParameter* clone();
    /** A new autoreleased parameter of this one's class, with defaults. */
    virtual LayoutParameter* createCloneInstance();
    /** Takes the model's margin; kinds take their own fields when the model is of their kind. Null is ignored. */
    virtual void copyProperties(LayoutParameter* model);

protected:
    Margin m_margin;
    Type m_layoutParameterType = Type::NONE;
};

/** For the vertical and horizontal layouts: a margin and a gravity across the layout's direction. */
class LinearLayoutParameter : public LayoutParameter
{
public:
    enum class LinearGravity : std::int32_t
    {
        NONE = 0,
        LEFT = 1,
        TOP = 2,
        RIGHT = 3,
        BOTTOM = 4,
        CENTER_VERTICAL = 5,
        CENTER_HORIZONTAL = 6,
    };

    /** A new autoreleased parameter, or null. */
    static LinearLayoutParameter* create();

    LinearLayoutParameter() { m_layoutParameterType = Type::LINEAR; }

    void setGravity(LinearGravity gravity) { m_linearGravity = gravity; }
    LinearGravity getGravity() const { return m_linearGravity; }

    LayoutParameter* createCloneInstance() override;
    void copyProperties(LayoutParameter* model) override;

protected:
    LinearGravity m_linearGravity = LinearGravity::NONE;
};

/** For the relative layout: where the widget goes, inside the layout or next to a named sibling. */
class RelativeLayoutParameter : public LayoutParameter
{
public:
    /** 1–9 place the widget inside the layout; 10–21 next to the sibling named by the relative-to name. */
    enum class RelativeAlign : std::int32_t
    {
        NONE = 0,
        PARENT_TOP_LEFT = 1,
        PARENT_TOP_CENTER_HORIZONTAL = 2,
        PARENT_TOP_RIGHT = 3,
        PARENT_LEFT_CENTER_VERTICAL = 4,
        CENTER_IN_PARENT = 5,
        PARENT_RIGHT_CENTER_VERTICAL = 6,
        PARENT_LEFT_BOTTOM = 7,
        PARENT_BOTTOM_CENTER_HORIZONTAL = 8,
        PARENT_RIGHT_BOTTOM = 9,
        LOCATION_ABOVE_LEFTALIGN = 10,
        LOCATION_ABOVE_CENTER = 11,
        LOCATION_ABOVE_RIGHTALIGN = 12,
        LOCATION_LEFT_OF_TOPALIGN = 13,
        LOCATION_LEFT_OF_CENTER = 14,
        LOCATION_LEFT_OF_BOTTOMALIGN = 15,
        LOCATION_RIGHT_OF_TOPALIGN = 16,
        LOCATION_RIGHT_OF_CENTER = 17,
        LOCATION_RIGHT_OF_BOTTOMALIGN = 18,
        LOCATION_BELOW_LEFTALIGN = 19,
        LOCATION_BELOW_CENTER = 20,
        LOCATION_BELOW_RIGHTALIGN = 21,
    };

    /** A new autoreleased parameter, or null. */
    static RelativeLayoutParameter* create();

    RelativeLayoutParameter() { m_layoutParameterType = Type::RELATIVE; }

    void setAlign(RelativeAlign align) { m_relativeAlign = align; }
    RelativeAlign getAlign() const { return m_relativeAlign; }
    /** The name of the sibling this widget is placed next to. */
    void setRelativeToWidgetName(const std::string& name) { m_relativeWidgetName = name; }
    const std::string& getRelativeToWidgetName() const { return m_relativeWidgetName; }
    /** The name under which siblings refer to this widget. */
    void setRelativeName(const std::string& name) { m_relativeName = name; }
    const std::string& getRelativeName() const { return m_relativeName; }

    LayoutParameter* createCloneInstance() override;
    /** The placed mark is working state of one layout pass and is never copied. */
    void copyProperties(LayoutParameter* model) override;

protected:
    RelativeAlign m_relativeAlign = RelativeAlign::NONE;
    std::string m_relativeWidgetName;
    std::string m_relativeName;

private:
    // Set by the relative layout manager once it has placed the widget in the current pass.
    friend class RelativeLayoutManager;
    bool m_placed = false;
};

/** What a layout asks of its elements: their current layout parameter. */
class LayoutParameterProtocol
{
public:
    virtual ~LayoutParameterProtocol() = default;
    /** The parameter of the current kind, or null. */
    virtual LayoutParameter* getLayoutParameter() const = 0;
};

} // namespace gx::ui
