#pragma once
// Layout managers: place the children of a vertical, horizontal or relative layout by their layout parameters.

#include "gx/base/math/geometry.h"
#include "gx/base/ref.h"
#include "gx/base/vector.h"

#include <string>
#include <unordered_map>

namespace gx {
class Node;
} // namespace gx

namespace gx::ui {

class LayoutManager;
class Widget;

/** What a layout manager sees of its layout. */
class LayoutProtocol
{
public:
    virtual ~LayoutProtocol() = default;
    /** A new autoreleased manager for the layout's type, or null for absolute placement. */
    virtual LayoutManager* createLayoutManager() = 0;
    virtual Size getLayoutContentSize() const = 0;
    /** The children in their sorted order. */
    virtual const Vector<Node*>& getLayoutElements() const = 0;
    virtual void doLayout() = 0;
};

/** Sets the positions of a layout's elements; sizes stay as they are. Lives for one layout pass. */
class LayoutManager : public Ref
{
public:
    ~LayoutManager() override = default;
    virtual void doLayout(LayoutProtocol* layout) = 0;
};

/** A row from the left: each element with a linear parameter starts where the previous one ended. */
class LinearHorizontalLayoutManager : public LayoutManager
{
public:
    static LinearHorizontalLayoutManager* create();
    void doLayout(LayoutProtocol* layout) override;
};

/** A column from the top: each element with a linear parameter starts below the previous one. */
class LinearVerticalLayoutManager : public LayoutManager
{
public:
    static LinearVerticalLayoutManager* create();
    void doLayout(LayoutProtocol* layout) override;
};

/**
 * Places each widget with a relative parameter inside the layout or next to the sibling its relative-to name
 * names. Makes at most one pass per widget child, so a widget placed next to one that comes later in child order is
 * placed in a later pass; widgets that never can be (a cycle) keep their positions.
 */
class RelativeLayoutManager : public LayoutManager
{
public:
    static RelativeLayoutManager* create();
    void doLayout(LayoutProtocol* layout) override;

private:
    // Sets m_finalPosition from the widget's alignment; false while the sibling it follows is not placed yet.
    bool calculateFinalPosition(Widget* widget, const Size& layoutSize);
    void applyMargin(Widget* widget);

    int m_unlaidOutCount = 0;
    Vector<Widget*> m_widgetChildren;
    Widget* m_widget = nullptr;
    Vec2 m_finalPosition;
    // Relative name to the first widget of the pass's list that carries it.
    std::unordered_map<std::string, Widget*> m_widgetsByName;
};

} // namespace gx::ui
