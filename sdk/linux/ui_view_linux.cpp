#include "sdk/platform/ui_view.h"

#include "gx/base/log.h"
#include "sdk/base/sdk_value.h"
#include "sdk/linux/internal/sdk_stand_in_state.h"
#include "sdk/platform/ui_kit.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

// A headless view tree: frames, looks and actions are kept as plain data for tests to read; nothing is drawn.

namespace sdk {

namespace {

TextField* s_firstResponder = nullptr;

// Code points of UTF-8 text: continuation bytes do not count.
size_t codePoints(const std::string& text, size_t begin, size_t end)
{
    size_t count = 0;
    for (size_t i = begin; i < end; ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
            ++count;
    }
    return count;
}

// Drops the item from its owner's list; the item stays alive until the erase is over.
template <typename T>
void eraseShared(std::vector<std::shared_ptr<T>>& list, const T* item)
{
    const auto it = std::find_if(list.begin(), list.end(), [item](const std::shared_ptr<T>& v) { return v.get() == item; });
    if (it == list.end())
        return;
    // The erase may free the item; nothing of it is touched after.
    const std::shared_ptr<T> keep = *it;
    list.erase(it);
}

} // namespace

// ---- Colours

Color Color::rgbHex(uint32_t rgb)
{
    return Color{((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0, 1.0};
}

std::optional<Color> Color::fromHexText(const std::string& text)
{
    size_t i = 0;
    if (!text.empty() && text[0] == '#')
        i = 1;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n'))
        ++i;
    uint64_t value = 0;
    size_t digits = 0;
    for (; i < text.size(); ++i, ++digits) {
        const char c = text[i];
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0)
            break;
        // Overlong texts keep their last 32 bits, as an unsigned 32-bit read would wrap.
        value = ((value << 4) | static_cast<uint64_t>(digit)) & 0xFFFFFFFFu;
    }
    if (digits == 0)
        return std::nullopt;
    return rgbHex(static_cast<uint32_t>(value));
}

bool Color::operator==(const Color& other) const
{
    const auto same = [](double a, double b) { return std::fabs(a - b) < 1e-9; };
    return same(red, other.red) && same(green, other.green) && same(blue, other.blue) && same(alpha, other.alpha);
}

// ---- View

View::View(const Rect& frame) : m_frame(frame) {}

View::~View()
{
    for (const auto& child : m_subviews)
        child->m_superview = nullptr;
}

Rect View::frameInRoot() const
{
    Rect rect = m_frame;
    for (const View* parent = m_superview; parent; parent = parent->m_superview) {
        rect.x += parent->m_frame.x;
        rect.y += parent->m_frame.y;
    }
    return rect;
}

void View::addSubview(const std::shared_ptr<View>& view)
{
    if (!view || view.get() == this)
        return;
    // Keep the view alive while it moves from one superview to this one.
    const std::shared_ptr<View> keep = view;
    view->removeFromSuperview();
    view->m_superview = this;
    m_subviews.push_back(view);
}

void View::removeFromSuperview()
{
    View* parent = m_superview;
    if (!parent)
        return;
    m_superview = nullptr;
    if (s_firstResponder) {
        for (const View* v = s_firstResponder; v; v = v->m_superview) {
            if (v == this) {
                s_firstResponder->resignFirstResponder();
                break;
            }
        }
    }
    eraseShared(parent->m_subviews, static_cast<const View*>(this));
}

View* View::viewWithTag(long wanted)
{
    if (tag == wanted)
        return this;
    for (const auto& child : m_subviews) {
        if (View* found = child->viewWithTag(wanted))
            return found;
    }
    return nullptr;
}

bool View::takesTouches() const
{
    for (const View* v = this; v; v = v->m_superview) {
        if (v->hidden || v->alpha < 0.01 || !v->userInteractionEnabled)
            return false;
    }
    return true;
}

// ---- Button

std::string Button::title(ControlState state) const
{
    auto it = m_titles.find(state);
    if (it == m_titles.end())
        it = m_titles.find(ControlState::Normal);
    return it == m_titles.end() ? std::string() : it->second;
}

std::string Button::image(ControlState state) const
{
    auto it = m_images.find(state);
    if (it == m_images.end())
        it = m_images.find(ControlState::Normal);
    return it == m_images.end() ? std::string() : it->second;
}

void Button::addAction(const std::string& name, std::function<void(Button&)> action)
{
    m_actions.push_back(Action{name, std::move(action)});
}

std::vector<std::string> Button::actionNames() const
{
    std::vector<std::string> names;
    for (const Action& action : m_actions)
        names.push_back(action.name);
    return names;
}

void Button::sendTouchUpInside()
{
    // An action may remove the button from its tree: keep it, and the list, alive until every action ran.
    const std::shared_ptr<View> keep = weak_from_this().lock();
    const std::vector<Action> actions = m_actions;
    for (const Action& action : actions) {
        if (action.run)
            action.run(*this);
    }
}

// ---- TextField

TextField::~TextField()
{
    if (s_firstResponder == this)
        s_firstResponder = nullptr;
}

TextField* TextField::firstResponder()
{
    return s_firstResponder;
}

bool TextField::becomeFirstResponder()
{
    if (m_firstResponder)
        return true;
    if (const auto d = delegate.lock()) {
        if (!d->textFieldShouldBeginEditing(*this))
            return false;
    }
    if (s_firstResponder)
        s_firstResponder->resignFirstResponder();
    s_firstResponder = this;
    m_firstResponder = true;
    m_clearAtNextKey = secureTextEntry && !text.empty();
    if (clearsOnBeginEditing)
        text.clear();
    return true;
}

void TextField::resignFirstResponder()
{
    if (s_firstResponder == this)
        s_firstResponder = nullptr;
    m_firstResponder = false;
    m_clearAtNextKey = false;
}

void TextField::typeText(size_t location, size_t length, const std::string& replacement)
{
    if (location > text.size())
        location = text.size();
    length = std::min(length, text.size() - location);
    bool accepted = true;
    if (const auto d = delegate.lock())
        accepted = d->textFieldShouldChangeCharacters(*this, location, length, replacement);
    const bool clear = m_clearAtNextKey;
    m_clearAtNextKey = false;
    if (!accepted)
        return;
    if (clear) {
        text = replacement;
        return;
    }
    text.replace(location, length, replacement);
}

void TextField::typeText(const std::string& typed)
{
    typeText(text.size(), 0, typed);
}

bool TextField::pressReturn()
{
    const auto d = delegate.lock();
    return d ? d->textFieldShouldReturn(*this) : true;
}

// ---- TableView

void TableView::reloadData()
{
    ++m_reloads;
    const auto source = dataSource.lock();
    const auto rowsDelegate = delegate.lock();
    std::vector<std::shared_ptr<TableViewCell>> cells;
    std::vector<double> heights;
    const size_t rows = source ? std::min(source->numberOfRows(*this), kMaxRows) : 0;
    double y = 0.0;
    for (size_t row = 0; row < rows; ++row) {
        std::shared_ptr<TableViewCell> cell = source->cellForRow(*this, row);
        const double height = rowsDelegate ? rowsDelegate->heightForRow(*this, row) : 44.0;
        if (cell)
            cell->setFrame(Rect{0.0, y, frame().width, height});
        y += height;
        cells.push_back(std::move(cell));
        heights.push_back(height);
    }
    m_cells = std::move(cells);
    m_heights = std::move(heights);
}

std::shared_ptr<TableViewCell> TableView::cellForRow(size_t row) const
{
    return row < m_cells.size() ? m_cells[row] : nullptr;
}

double TableView::heightOfRow(size_t row) const
{
    return row < m_heights.size() ? m_heights[row] : 0.0;
}

void TableView::selectRow(size_t row)
{
    if (row >= m_cells.size())
        return;
    if (const auto d = delegate.lock())
        d->didSelectRow(*this, row);
}

// ---- ViewController

ViewController::ViewController() = default;

ViewController::~ViewController()
{
    for (const auto& child : m_children)
        child->m_parent = nullptr;
}

const std::shared_ptr<View>& ViewController::view()
{
    if (!m_view) {
        m_view = std::make_shared<View>(Screen::bounds());
        viewDidLoad();
    }
    return m_view;
}

void ViewController::addChildViewController(const std::shared_ptr<ViewController>& child)
{
    if (!child || child.get() == this)
        return;
    const std::shared_ptr<ViewController> keep = child;
    child->removeFromParentViewController();
    child->m_parent = this;
    m_children.push_back(child);
}

void ViewController::removeFromParentViewController()
{
    ViewController* parent = m_parent;
    if (!parent)
        return;
    m_parent = nullptr;
    eraseShared(parent->m_children, static_cast<const ViewController*>(this));
}

// ---- Screen, version, text, keyboard

Rect Screen::bounds()
{
    const Size size = sdk_stand_in::screenSize();
    return Rect{0.0, 0.0, size.width, size.height};
}

int systemMajorVersion()
{
    const std::string version = Device::systemVersion();
    return std::atoi(version.c_str());
}

Size measureText(const std::string& text, double fontSize, double width)
{
    const double advance = fontSize / 2.0;
    const double lineHeight = fontSize * 1.2;
    if (text.empty() || advance <= 0.0)
        return Size{0.0, 0.0};
    // At least one character goes on each line, however narrow the width.
    const size_t perLine = std::max<size_t>(1, width > 0.0 ? static_cast<size_t>(std::floor(width / advance)) : 1);
    double widest = 0.0;
    size_t lines = 0;
    size_t begin = 0;
    for (;;) {
        size_t end = text.find('\n', begin);
        if (end == std::string::npos)
            end = text.size();
        const size_t count = codePoints(text, begin, end);
        const size_t wrapped = count == 0 ? 1 : (count + perLine - 1) / perLine;
        lines += wrapped;
        widest = std::max(widest, static_cast<double>(std::min(count, perLine)) * advance);
        if (end == text.size())
            break;
        begin = end + 1;
    }
    return Size{widest, static_cast<double>(lines) * lineHeight};
}

Rect keyboardFrameEnd(const std::optional<SdkValue>& userInfo)
{
    const SdkValue* frame = userInfo ? userInfo->find(kKeyboardFrameEndKey) : nullptr;
    if (!frame || !frame->isDictionary())
        return Rect();
    const auto number = [frame](const char* key) {
        const SdkValue* v = frame->find(key);
        if (!v)
            return 0.0;
        if (v->kind() == SdkValue::Kind::Double)
            return std::isfinite(v->doubleValue()) ? v->doubleValue() : 0.0;
        return static_cast<double>(v->integerValue());
    };
    return Rect{number("x"), number("y"), number("width"), number("height")};
}

void animate(double /*seconds*/, const std::function<void()>& changes)
{
    if (changes)
        changes();
}

} // namespace sdk
