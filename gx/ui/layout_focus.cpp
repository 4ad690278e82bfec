// Focus navigation of the panel: which widget gets the focus next for a direction, descending into nested panels,
// climbing out at their edges and wrapping where a panel loops focus.
#include "gx/ui/layout.h"

#include "gx/base/log.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace gx::ui {

namespace {

// A null node gives null, so callers can pass getParent() straight in.
Layout* asLayout(Node* node)
{
    return dynamic_cast<Layout*>(node);
}

Widget* asWidget(Node* node)
{
    return dynamic_cast<Widget*>(node);
}

// Panels are widgets too, so a focus-enabled panel passes; a plain node does not.
bool isFocusableWidget(Node* node)
{
    Widget* widget = asWidget(node);
    return widget && widget->isFocusEnabled();
}

bool validDirection(Widget::FocusDirection direction)
{
    const auto value = static_cast<int32_t>(direction);
    return value >= 0 && value <= 3;
}

// Distances of nested panels compete as whole numbers, saturated to the 32-bit range.
float truncatedDistance(float distance)
{
    // NaN would slip through the clamp below, and casting it to an integer is undefined.
    if (std::isnan(distance))
        return 0.0f;
    // Clamped before the cast, since converting an out-of-range value is undefined. 12.9 becomes
    // 12; FLT_MAX, the answer of a panel with nothing focusable, becomes about 2147483648 and so
    // still loses to real distances.
    const double clamped = std::min(std::max(static_cast<double>(distance), -2147483648.0), 2147483647.0);
    return static_cast<float>(static_cast<int32_t>(clamped));
}

// Counts plain nodes as well as widgets. The -1 for an absent node matters to callers: adding 1
// starts a forward walk at the first child.
int indexOf(const Vector<Node*>& children, Node* node)
{
    for (size_t i = 0; i < children.size(); ++i) {
        if (children.at(i) == node)
            return static_cast<int>(i);
    }
    return -1;
}

// Panels hand the question up and down to each other; a tree whose panels keep answering with panels (none
// holding a focusable widget) must still end.
constexpr int kMaxFocusDepth = 64;
// Shared by all panels, because the recursion passes from one panel object to another and a
// counter in each would not see its depth.
int s_focusDepth = 0;

struct FocusDepthGuard
{
    FocusDepthGuard() { ++s_focusDepth; }
    ~FocusDepthGuard() { --s_focusDepth; }
    // A copy would lower the counter a second time when destroyed.
    FocusDepthGuard(const FocusDepthGuard&) = delete;
    FocusDepthGuard& operator=(const FocusDepthGuard&) = delete;
};

} // namespace

Size Layout::getLayoutAccumulatedSize() const
{
    Size size;
    int widgetCount = 0;
    for (Node* child : m_children) {
        // Tested before the widget case because a panel is also a widget. Nested panels add their
        // own sums but do not raise widgetCount.
        if (Layout* layout = asLayout(child)) {
            const Size inner = layout->getLayoutAccumulatedSize();
            size.width += inner.width;
            size.height += inner.height;
        } else if (Widget* widget = asWidget(child)) {
            ++widgetCount;
            Margin margin;
            if (LayoutParameter* parameter = widget->getLayoutParameter())
                margin = parameter->getMargin();
            const Size& content = widget->getContentSize();
            // Half of each margin pair is added, so a widget 100 wide with margins of 10 on both
            // sides counts as 110.
            size.width += content.width + (margin.left + margin.right) * 0.5f;
            size.height += content.height + (margin.top + margin.bottom) * 0.5f;
        }
    }
    // A row is one widget high and a column one widget wide; without plain widgets the sums stay.
    if (widgetCount > 0) {
        // Takes the average height or width over the plain widgets. Three widgets of 100 by 40 in
        // a row sum to 300 by 120; 120 - 120 / 3 * 2 leaves 40.
        const float keep = static_cast<float>(widgetCount - 1);
        if (m_layoutType == Type::HORIZONTAL)
            size.height -= size.height / static_cast<float>(widgetCount) * keep;
        else if (m_layoutType == Type::VERTICAL)
            size.width -= size.width / static_cast<float>(widgetCount) * keep;
    }
    return size;
}

Vec2 Layout::getWorldCenterPoint(Widget* widget) const
{
    Layout* layout = asLayout(widget);
    // A panel is measured by what it holds rather than by its own content size, so a large, mostly
    // empty panel is judged by the extent of its widgets.
    const Size size = layout ? layout->getLayoutAccumulatedSize() : widget->getContentSize();
    return widget->convertToWorldSpace(Vec2(size.width * 0.5f, size.height * 0.5f));
}

float Layout::calculateNearestDistance(Widget* baseWidget) const
{
    // FLT_MAX remains when nothing focusable is found. baseWidget must not be null, as its centre
    // is read at once.
    float distance = FLT_MAX;
    const Vec2 base = getWorldCenterPoint(baseWidget);
    for (Node* child : m_children) {
        float candidate;
        // Nested panels are searched whether or not they are focus-enabled themselves; the flag is
        // checked on plain widgets.
        if (Layout* layout = asLayout(child))
            candidate = layout->calculateNearestDistance(baseWidget);
        else if (isFocusableWidget(child))
            candidate = (getWorldCenterPoint(asWidget(child)) - base).length();
        else
            continue;
        candidate = truncatedDistance(candidate);
        if (candidate < distance)
            distance = candidate;
    }
    return distance;
}

float Layout::calculateFarthestDistance(Widget* baseWidget) const
{
    // The mirror of the nearest search: -FLT_MAX stands for no candidate, so any measured distance
    // beats it.
    float distance = -FLT_MAX;
    const Vec2 base = getWorldCenterPoint(baseWidget);
    for (Node* child : m_children) {
        float candidate;
        if (Layout* layout = asLayout(child))
            candidate = layout->calculateFarthestDistance(baseWidget);
        else if (isFocusableWidget(child))
            candidate = (getWorldCenterPoint(asWidget(child)) - base).length();
        else
            continue;
        candidate = truncatedDistance(candidate);
        if (candidate > distance)
            distance = candidate;
    }
    return distance;
}

int Layout::findFirstFocusEnabledWidgetIndex() const
{
    for (size_t i = 0; i < m_children.size(); ++i) {
        if (isFocusableWidget(m_children.at(i)))
            return static_cast<int>(i);
    }
    // 0 also means that none was found, so callers that care have to ask checkFocusEnabledChild
    // first, as passFocusToChild does.
    return 0;
}

int Layout::findNearestChildWidgetIndex(FocusDirection direction, Widget* baseWidget)
{
    // Without another widget to measure from, distance says nothing, so the first focusable child
    // is taken.
    if (!baseWidget || baseWidget == this)
        return findFirstFocusEnabledWidgetIndex();
    if (!validDirection(direction))
        return 0;
    int found = 0;
    float best = FLT_MAX;
    const Vec2 base = getWorldCenterPoint(baseWidget);
    for (size_t i = 0; i < m_children.size(); ++i) {
        Node* child = m_children.at(i);
        if (!isFocusableWidget(child))
            continue;
        Layout* layout = asLayout(child);
        // A nested panel's distance is already cut to a whole number, a direct widget's is not:
        // 50.9 inside a panel counts as 50 and beats a direct widget at 50.5.
        const float candidate = layout ? layout->calculateNearestDistance(baseWidget)
                                       : (getWorldCenterPoint(asWidget(child)) - base).length();
        // The strict comparison lets the earlier child win a tie, and a panel answering FLT_MAX is
        // never picked.
        if (candidate < best) {
            best = candidate;
            found = static_cast<int>(i);
        }
    }
    return found;
}

int Layout::findFarthestChildWidgetIndex(FocusDirection direction, Widget* baseWidget)
{
    if (!baseWidget || baseWidget == this)
        return findFirstFocusEnabledWidgetIndex();
    if (!validDirection(direction))
        return 0;
    int found = 0;
    float best = -FLT_MAX;
    const Vec2 base = getWorldCenterPoint(baseWidget);
    for (size_t i = 0; i < m_children.size(); ++i) {
        Node* child = m_children.at(i);
        if (!isFocusableWidget(child))
            continue;
        Layout* layout = asLayout(child);
        const float candidate = layout ? layout->calculateFarthestDistance(baseWidget)
                                       : (getWorldCenterPoint(asWidget(child)) - base).length();
        // Strict here too, so of equally far children the first is kept.
        if (candidate > best) {
            best = candidate;
            found = static_cast<int>(i);
        }
    }
    return found;
}

// Searches depth first and ignores the focus flag: the result serves as a sign of where the
// panel's content begins, not as a focus target.
Widget* Layout::findFirstNonLayoutWidget()
{
    for (Node* child : m_children) {
        if (Layout* layout = asLayout(child)) {
            if (Widget* inner = layout->findFirstNonLayoutWidget())
                return inner;
        } else if (Widget* widget = asWidget(child)) {
            return widget;
        }
    }
    return nullptr;
}

// Compares where the focus is with where this panel's first widget lies. If that widget lies ahead
// in the direction of travel, the focus enters at the nearest child, otherwise at the farthest.
// Moving LEFT from x 300 to a first widget at x 100 picks nearest; from x 50 it picks farthest, as
// after a wrap.
void Layout::findProperSearchingFunctor(FocusDirection direction, Widget* baseWidget)
{
    if (!baseWidget)
        return;
    Widget* first = findFirstNonLayoutWidget();
    if (!first)
        return;
    const Vec2 p = getWorldCenterPoint(baseWidget);
    const Vec2 q = getWorldCenterPoint(first);
    bool nearest;
    switch (direction) {
    case FocusDirection::LEFT:
        nearest = p.x > q.x;
        break;
    case FocusDirection::RIGHT:
        // Equal x counts as nearest here but as farthest for LEFT, so the two directions stay
        // exact opposites.
        nearest = !(p.x > q.x);
        break;
    case FocusDirection::UP:
        nearest = p.y < q.y;
        break;
    case FocusDirection::DOWN:
        nearest = p.y > q.y;
        break;
    default:
        return;
    }
    // Replaces whatever chooser was set before, on every pass that gets this far; a custom one
    // stays just when an early return above is taken.
    if (nearest)
        onPassFocusToChild = [this](FocusDirection d, Widget* b) { return findNearestChildWidgetIndex(d, b); };
    else
        onPassFocusToChild = [this](FocusDirection d, Widget* b) { return findFarthestChildWidgetIndex(d, b); };
}

Widget* Layout::getChildWidgetByIndex(int index) const
{
    const int count = static_cast<int>(m_children.size());
    // Looks forward from the index, then wraps to the children before it. With a widget at 0 and a
    // plain node at 1, index 1 answers the widget at 0, so a caller that must not go back has to
    // compare indices. A negative index searches from the start.
    for (int i = std::max(index, 0); i < count; ++i) {
        if (Widget* widget = asWidget(m_children.at(static_cast<size_t>(i))))
            return widget;
    }
    for (int i = 0; i < std::min(index, count); ++i) {
        if (Widget* widget = asWidget(m_children.at(static_cast<size_t>(i))))
            return widget;
    }
    return nullptr;
}

// Looks at direct children alone; a nested panel counts by its own flag, not by what it holds.
bool Layout::checkFocusEnabledChild() const
{
    for (Node* child : m_children) {
        if (isFocusableWidget(child))
            return true;
    }
    return false;
}

bool Layout::isLastWidgetInContainer(Widget* widget, FocusDirection direction) const
{
    // Climbs from panel to panel for as long as no sibling follows in the direction; for LEFT and
    // UP the last one is index 0. A row does not object to UP or DOWN, nor a column to LEFT or
    // RIGHT, so the climb goes on. The last of three in a row, inside a column with no panel
    // above, is last for RIGHT.
    for (Widget* current = widget; current;) {
        Layout* parent = asLayout(current->getParent());
        if (!parent)
            return true;
        const Vector<Node*>& siblings = parent->getChildren();
        const int index = indexOf(siblings, current);
        const int last = static_cast<int>(siblings.size()) - 1;
        const Type type = parent->getLayoutType();
        if (type == Type::HORIZONTAL) {
            if (direction == FocusDirection::LEFT && index != 0)
                return false;
            if (direction == FocusDirection::RIGHT && index != last)
                return false;
            if (!validDirection(direction))
                return false;
        } else if (type == Type::VERTICAL) {
            if (direction == FocusDirection::UP && index != 0)
                return false;
            if (direction == FocusDirection::DOWN && index != last)
                return false;
            if (!validDirection(direction))
                return false;
        } else {
            // Absolute and relative panels have no child order, so nothing in them counts as last.
            return false;
        }
        current = parent;
    }
    return true;
}

bool Layout::isWidgetAncestorSupportLoopFocus(Widget* widget, FocusDirection direction) const
{
    // Starts at the parent, so the widget's own loop setting is not asked. The first looping panel
    // decides alone, by whether its axis matches the direction, and an ancestor that is not a
    // panel ends the search.
    for (Node* ancestor = widget ? widget->getParent() : nullptr; ancestor; ancestor = ancestor->getParent()) {
        Layout* layout = asLayout(ancestor);
        if (!layout)
            return false;
        if (!layout->isLoopFocus())
            continue;
        const bool vertical = direction == FocusDirection::UP || direction == FocusDirection::DOWN;
        const bool horizontal = direction == FocusDirection::LEFT || direction == FocusDirection::RIGHT;
        if (layout->getLayoutType() == Type::VERTICAL)
            return vertical;
        if (layout->getLayoutType() == Type::HORIZONTAL)
            return horizontal;
        return false;
    }
    return false;
}

Widget* Layout::settleFocus(FocusDirection direction, Widget* current, Widget* next)
{
    if (Layout* layout = asLayout(next)) {
        // Tells the nested panel that the focus is arriving from outside. Without the mark it
        // would look for itself among its own children instead of choosing one.
        layout->m_isFocusPassing = true;
        return layout->findNextFocusedWidget(direction, layout);
    }
    dispatchFocusEvent(current, next);
    return next;
}

Widget* Layout::focusAtEnd(FocusDirection direction, Widget* current)
{
    if (isLastWidgetInContainer(current, direction)) {
        // Asked about this panel rather than current, so the search begins above it; its own
        // looping has already been ruled out by the caller.
        if (isWidgetAncestorSupportLoopFocus(this, direction))
            return Widget::findNextFocusedWidget(direction, this);
        // The walk may have stepped current onto a widget that cannot take the focus, so the real
        // focus holder is returned instead, unless current is a panel.
        return asLayout(current) ? current : getCurrentFocusedWidget();
    }
    // The qualified call runs Widget's version; unqualified, it would enter this class's override
    // again.
    return Widget::findNextFocusedWidget(direction, this);
}

Widget* Layout::passFocusToChild(FocusDirection direction, Widget* current)
{
    // Answering with the panel itself tells findNextFocusedWidget that nothing was found below,
    // and it then turns to the parent.
    if (!checkFocusEnabledChild())
        return this;
    // Distances are measured from the widget holding the focus, because on the way down current is
    // this panel itself.
    Widget* base = getCurrentFocusedWidget();
    findProperSearchingFunctor(direction, base);
    // A panel made without init has no chooser: the first child then.
    const int index = onPassFocusToChild ? onPassFocusToChild(direction, base) : 0;
    Widget* next = getChildWidgetByIndex(index);
    if (!next)
        return this;
    if (Layout* layout = asLayout(next)) {
        layout->m_isFocusPassing = true;
        return layout->findNextFocusedWidget(direction, layout);
    }
    dispatchFocusEvent(current, next);
    return next;
}

Widget* Layout::getNextFocusedWidget(FocusDirection direction, Widget* current)
{
    // Each step moves strictly forward, and wraps at most once, so the walk ends.
    const int stepCap = 2 * static_cast<int>(m_children.size()) + 2;
    bool wrapped = false;
    for (int step = 0; step < stepCap; ++step) {
        const int start = indexOf(m_children, current) + 1;
        Widget* next = nullptr;
        if (start < static_cast<int>(m_children.size())) {
            next = getChildWidgetByIndex(start);
            if (!next)
                return current;
            // The lookup wrapped to an earlier child: nothing further forward.
            if (indexOf(m_children, next) < start)
                next = nullptr;
        }
        if (!next) {
            if (!m_loopFocus)
                return focusAtEnd(direction, current);
            // One wrap is enough to see every child, so a second means none can take the focus and
            // it stays where it is.
            if (!checkFocusEnabledChild() || wrapped)
                return asLayout(current) ? current : getCurrentFocusedWidget();
            wrapped = true;
            next = getChildWidgetByIndex(0);
            if (!next)
                return current;
        }
        if (next->isFocusEnabled())
            return settleFocus(direction, current, next);
        // A widget that cannot take the focus becomes the new starting point, and the walk goes on
        // past it.
        current = next;
    }
    return current;
}

Widget* Layout::getPreviousFocusedWidget(FocusDirection direction, Widget* current)
{
    const int stepCap = 2 * static_cast<int>(m_children.size()) + 2;
    bool wrapped = false;
    for (int step = 0; step < stepCap; ++step) {
        // Searched backwards by index: a forward lookup beside a plain node would return to the same widget.
        Widget* previous = nullptr;
        // A current that is not a child starts at -2, finds nothing and is treated as being at the
        // front.
        for (int i = indexOf(m_children, current) - 1; i >= 0 && !previous; --i)
            previous = asWidget(m_children.at(static_cast<size_t>(i)));
        if (!previous) {
            if (!m_loopFocus)
                return focusAtEnd(direction, current);
            if (!checkFocusEnabledChild() || wrapped)
                return asLayout(current) ? current : getCurrentFocusedWidget();
            wrapped = true;
            previous = getChildWidgetByIndex(static_cast<int>(m_children.size()) - 1);
            if (!previous)
                return current;
        }
        if (previous->isFocusEnabled())
            return settleFocus(direction, current, previous);
        current = previous;
    }
    return current;
}

Widget* Layout::findNextFocusedWidget(FocusDirection direction, Widget* current)
{
    // Checked before the guard is built, so this early return leaves the counter unchanged; later
    // returns are balanced by the guard's destructor.
    if (s_focusDepth >= kMaxFocusDepth) {
        gx::log("Layout: focus search stopped after %d nested panels", kMaxFocusDepth);
        return current;
    }
    FocusDepthGuard guard;

    // The focus is entering this panel or resting on it, so a child is chosen by position.
    // Otherwise current is one of the widgets it holds and the step follows child order.
    if (m_isFocusPassing || isFocused()) {
        Layout* parent = asLayout(getParent());
        // Cleared before descending, since the search can come back to this panel and an old mark
        // would be taken for a new arrival.
        m_isFocusPassing = false;
        if (m_passFocusToChild) {
            Widget* next = passFocusToChild(direction, current);
            // A panel as the answer means no widget took the focus below, so the parent is asked
            // to choose again. At the top there is no parent, and the panel itself is returned.
            if (asLayout(next) && parent) {
                parent->m_isFocusPassing = true;
                return parent->findNextFocusedWidget(direction, this);
            }
            return next;
        }
        if (!parent)
            return this;
        parent->m_isFocusPassing = true;
        return parent->findNextFocusedWidget(direction, this);
    }

    // A plain widget without the focus cannot be a starting point and is handed back unchanged, as
    // is null.
    if (!current || !(current->isFocused() || asLayout(current)))
        return current;

    // For directions across the layout's axis, such as UP in a row, where no child is a step away.
    // The move goes to the levels above unless this panel is last there too and no panel from this
    // one upwards loops along that axis.
    auto acrossDirection = [&]() -> Widget* {
        if (isLastWidgetInContainer(this, direction)) {
            if (isWidgetAncestorSupportLoopFocus(current, direction))
                return Widget::findNextFocusedWidget(direction, this);
            return current;
        }
        return Widget::findNextFocusedWidget(direction, this);
    };

    switch (m_layoutType) {
    case Type::HORIZONTAL:
        switch (direction) {
        case FocusDirection::LEFT:
            return getPreviousFocusedWidget(direction, current);
        case FocusDirection::RIGHT:
            return getNextFocusedWidget(direction, current);
        case FocusDirection::UP:
        case FocusDirection::DOWN:
            return acrossDirection();
        default:
            return current;
        }
    case Type::VERTICAL:
        switch (direction) {
        case FocusDirection::UP:
            return getPreviousFocusedWidget(direction, current);
        case FocusDirection::DOWN:
            return getNextFocusedWidget(direction, current);
        case FocusDirection::LEFT:
        case FocusDirection::RIGHT:
            return acrossDirection();
        default:
            return current;
        }
    // Absolute and relative panels have no order to step through, so the focus stays on current.
    default:
        return current;
    }
}

} // namespace gx::ui
