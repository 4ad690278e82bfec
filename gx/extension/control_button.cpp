/*
 * Runs a push button whose title text, title colour, label node and background sprite may differ
 * per control state, with NORMAL standing in for a state that has no entry. The labels and sprites
 * in the tables are children of the button, and needsLayout picks those of the current state,
 * sizes the background and the button around them, and shows them. Setters change a table or a
 * flag and then usually ask for a layout. Touch hooks update the pushed and highlighted flags
 * first, then send the matching control event through Control.
 */
#include "gx/extension/control_button.h"

#include "gx/actions/property_actions.h"
#include "gx/extension/control_utils.h"
#include "gx/base/create_ref.h"
#include "gx/base/log.h"
#include "gx/director/internal/release_and_clear.h"
#include "gx/scene/label.h"
#include "gx/scene/label_protocol.h"
#include "gx/ui/scale9_sprite.h"

namespace gx::extension {

namespace {

constexpr float kZoomDuration = 0.05f;
// Lives as long as the program, so the font getters can return a reference to it when there is no
// suitable label.
const std::string kEmpty;

int key(Control::State state)
{
    return static_cast<int>(state);
}

// The entry of the state, else the NORMAL one.
template <typename T>
T* lookUp(const Map<int, T*>& table, Control::State state)
{
    // A missing key yields null here, which is what leads to the NORMAL entry; if that is missing
    // too, the caller gets null.
    if (T* found = table.at(key(state)))
        return found;
    return table.at(key(Control::State::NORMAL));
}

Label* systemLabel(const std::string& text, const std::string& font, float size)
{
    return Label::createWithSystemFont(text, font, size, Size::ZERO, TextHAlignment::LEFT, TextVAlignment::TOP);
}

} // namespace

ControlButton* ControlButton::create()
{
    return detail::finishCreate(new (std::nothrow) ControlButton(), &ControlButton::init);
}

ControlButton* ControlButton::create(ui::Scale9Sprite* sprite)
{
    return detail::finishCreate(new (std::nothrow) ControlButton(), &ControlButton::initWithBackgroundSprite,
                                sprite);
}

ControlButton* ControlButton::create(Node* label, ui::Scale9Sprite* backgroundSprite)
{
    return create(label, backgroundSprite, true);
}

ControlButton* ControlButton::create(Node* label, ui::Scale9Sprite* backgroundSprite, bool adjustBackGroundSize)
{
    return detail::finishCreate(new (std::nothrow) ControlButton(), &ControlButton::initWithLabelAndBackgroundSprite,
                                label, backgroundSprite, adjustBackGroundSize);
}

ControlButton* ControlButton::create(const std::string& title, const std::string& fontName, float fontSize)
{
    return detail::finishCreate(new (std::nothrow) ControlButton(),
                                &ControlButton::initWithTitleAndFontNameAndFontSize, title, fontName, fontSize);
}

ControlButton::ControlButton() = default;

ControlButton::~ControlButton()
{
    // Drops only the references taken by setTitleLabel and setBackgroundSprite; the per-state
    // tables hold their own.
    gx::detail::releaseAndClear(m_titleLabel);
    gx::detail::releaseAndClear(m_backgroundSprite);
}

bool ControlButton::init()
{
    return initWithLabelAndBackgroundSprite(systemLabel("", "Helvetica", 12.0f), ui::Scale9Sprite::create(), true);
}

bool ControlButton::initWithLabelAndBackgroundSprite(Node* label, ui::Scale9Sprite* backgroundSprite,
                                                     bool adjustBackGroundSize)
{
    // A null label also fails this cast. Checking before Control::init means a refused button has
    // registered no touch listener.
    auto* labelProtocol = dynamic_cast<LabelProtocol*>(label);
    if (!labelProtocol || !backgroundSprite) {
        log("ControlButton: the title must be a node showing a string and the background a sprite");
        return false;
    }
    if (!Control::init())
        return false;

    m_isPushed = false;
    // Opens needsLayout, which returns at once until now. Control::init calls it through the
    // virtual setters, when the title and background are still unset.
    m_parentInited = true;

    setPreferredSize(Size::ZERO);
    // Must follow setPreferredSize: a zero size there switches the flag on, which would overwrite
    // the caller's choice.
    m_doesAdjustBackgroundImage = adjustBackGroundSize;
    needsLayout();

    m_zoomOnTouchDown = true;
    m_scaleRatio = 1.1f;

    setIgnoreAnchorPointForPosition(false);
    setAnchorPoint(Vec2(0.5f, 0.5f));

    setTitleLabel(label);
    setBackgroundSprite(backgroundSprite);

    // The per-state tables are still empty, so the loops in setColor and setOpacity reach no node
    // and the label keeps its own colour, which is read below as the NORMAL title colour.
    setColor(Color3B::WHITE);
    setOpacity(255);
    setOpacityModifyRGB(true);

    setTitleForState(labelProtocol->getString(), State::NORMAL);
    setTitleColorForState(label->getColor(), State::NORMAL);
    // needsLayout takes the current label and sprite from the tables, so these NORMAL entries are
    // what make the two nodes appear and serve as the fallback for the other states.
    setTitleLabelForState(label, State::NORMAL);
    setBackgroundSpriteForState(backgroundSprite, State::NORMAL);

    setLabelAnchorPoint(Vec2(0.5f, 0.5f));
    needsLayout();
    return true;
}

bool ControlButton::initWithBackgroundSprite(ui::Scale9Sprite* sprite)
{
    // No adjusting: the sprite keeps its preferred size instead of being fitted to the title.
    return initWithLabelAndBackgroundSprite(systemLabel("", "Arial", 30.0f), sprite, false);
}

bool ControlButton::initWithTitleAndFontNameAndFontSize(const std::string& title, const std::string& fontName,
                                                        float fontSize)
{
    return initWithLabelAndBackgroundSprite(systemLabel(title, fontName, fontSize), ui::Scale9Sprite::create(),
                                            true);
}

// ---- Colour and opacity reach every per-state node

void ControlButton::setOpacity(uint8_t opacity)
{
    Control::setOpacity(opacity);
    // Nodes of the states not shown are updated too, because needsLayout swaps nodes without
    // copying an opacity to them.
    for (const auto& entry : m_backgroundSpriteDispatchTable)
        entry.second->setOpacity(opacity);
    for (const auto& entry : m_titleLabelDispatchTable)
        entry.second->setOpacity(opacity);
}

void ControlButton::updateDisplayedOpacity(uint8_t parentOpacity)
{
    Control::updateDisplayedOpacity(parentOpacity);
    for (const auto& entry : m_backgroundSpriteDispatchTable)
        entry.second->updateDisplayedOpacity(parentOpacity);
    for (const auto& entry : m_titleLabelDispatchTable)
        entry.second->updateDisplayedOpacity(parentOpacity);
}

void ControlButton::setColor(const Color3B& color)
{
    Control::setColor(color);
    for (const auto& entry : m_backgroundSpriteDispatchTable)
        entry.second->setColor(color);
    // On the title label in use this lasts until the next needsLayout, which applies the colour
    // stored for the state.
    for (const auto& entry : m_titleLabelDispatchTable)
        entry.second->setColor(color);
}

void ControlButton::updateDisplayedColor(const Color3B& parentColor)
{
    Control::updateDisplayedColor(parentColor);
    for (const auto& entry : m_backgroundSpriteDispatchTable)
        entry.second->updateDisplayedColor(parentColor);
    for (const auto& entry : m_titleLabelDispatchTable)
        entry.second->updateDisplayedColor(parentColor);
}

// ---- Flags and state

void ControlButton::setEnabled(bool enabled)
{
    Control::setEnabled(enabled);
    needsLayout();
}

void ControlButton::setSelected(bool selected)
{
    Control::setSelected(selected);
    needsLayout();
}

void ControlButton::setHighlighted(bool highlighted)
{
    // Set before the base call, because that call already runs needsLayout, which chooses title
    // and sprite by m_state.
    m_state = highlighted ? State::HIGHLIGHTED : State::NORMAL;
    Control::setHighlighted(highlighted);
    // A zoom still running from the last change would go on setting the scale alongside the new
    // one, so it is stopped first.
    if (getActionByTag(kZoomActionTag))
        stopActionByTag(kZoomActionTag);
    needsLayout();
    if (m_zoomOnTouchDown) {
        // With a ratio of 1.1, a highlighted, enabled and unselected button grows to 1.1 in 0.05
        // seconds; every other combination brings it back to 1.
        const float scale = isHighlighted() && isEnabled() && !isSelected() ? m_scaleRatio : 1.0f;
        Action* zoom = ScaleTo::create(kZoomDuration, scale);
        zoom->setTag(kZoomActionTag);
        runAction(zoom);
    }
}

// ---- Per-state tables

std::string ControlButton::getTitleForState(State state)
{
    // With only a NORMAL title "Play" stored, asking for HIGHLIGHTED misses here and returns
    // "Play" from the second lookup.
    auto it = m_titleDispatchTable.find(key(state));
    if (it != m_titleDispatchTable.end())
        return it->second;
    it = m_titleDispatchTable.find(key(State::NORMAL));
    return it != m_titleDispatchTable.end() ? it->second : std::string();
}

void ControlButton::setTitleForState(const std::string& title, State state)
{
    // An empty title leaves no entry, so the state goes back to the NORMAL title instead of
    // showing a blank one.
    m_titleDispatchTable.erase(key(state));
    if (!title.empty())
        m_titleDispatchTable[key(state)] = title;
    // A change to a state that is not current waits for the next needsLayout.
    if (getState() == state)
        needsLayout();
}

Color3B ControlButton::getTitleColorForState(State state) const
{
    auto it = m_titleColorDispatchTable.find(key(state));
    if (it != m_titleColorDispatchTable.end())
        return it->second;
    it = m_titleColorDispatchTable.find(key(State::NORMAL));
    return it != m_titleColorDispatchTable.end() ? it->second : Color3B::WHITE;
}

void ControlButton::setTitleColorForState(const Color3B& color, State state)
{
    // Colours have no empty value, so once set, a state's entry can be replaced but not taken back
    // to the NORMAL fallback.
    m_titleColorDispatchTable[key(state)] = color;
    if (getState() == state)
        needsLayout();
}

Node* ControlButton::getTitleLabelForState(State state)
{
    return lookUp(m_titleLabelDispatchTable, state);
}

// Keeps a node under one state at most, since it can be a child only once. Moving the NORMAL label
// to HIGHLIGHTED erases the NORMAL entry and detaches the node, and the caller then adds it again.
template <typename T>
void ControlButton::leaveOtherStates(Map<int, T*>& table, T* node, State state)
{
    // Walks the keys, not the entries, because the body erases from the map.
    for (int other : table.keys()) {
        if (other != key(state) && table.at(other) == node) {
            table.erase(other);
            // No cleanup, as the node is about to be added back and should keep its running
            // actions.
            removeChild(node, false);
        }
    }
}

void ControlButton::setTitleLabelForState(Node* label, State state)
{
    if (label)
        leaveOtherStates(m_titleLabelDispatchTable, label, state);
    if (Node* previous = m_titleLabelDispatchTable.at(key(state))) {
        // With cleanup, since this node is being replaced. If it is the one on show, m_titleLabel
        // still refers to it until needsLayout swaps it out.
        removeChild(previous, true);
        m_titleLabelDispatchTable.erase(key(state));
    }
    if (label) {
        m_titleLabelDispatchTable.insert(key(state), label);
        // Stays hidden until needsLayout finds that its state is the current one; otherwise the
        // labels of several states would be drawn together.
        label->setVisible(false);
        label->setAnchorPoint(Vec2(0.5f, 0.5f));
        // Order 1 draws the title above the background sprites, which are added with the default
        // order.
        addChild(label, 1);
    }
    if (getState() == state)
        needsLayout();
}

void ControlButton::setTitleTTFForState(const std::string& fontName, State state)
{
    // The new label starts at size 12 whatever the old one had, so call setTitleTTFSizeForState
    // after this, not before.
    setTitleLabelForState(systemLabel(getTitleForState(state), fontName, 12.0f), state);
}

const std::string& ControlButton::getTitleTTFForState(State state)
{
    auto* label = dynamic_cast<Label*>(getTitleLabelForState(state));
    return label ? label->getSystemFontName() : kEmpty;
}

void ControlButton::setTitleTTFSizeForState(float size, State state)
{
    // The lookup falls back to NORMAL, so for a state without its own label this resizes the
    // NORMAL label, which other states may share.
    if (auto* label = dynamic_cast<Label*>(getTitleLabelForState(state)))
        label->setSystemFontSize(size);
}

float ControlButton::getTitleTTFSizeForState(State state)
{
    auto* label = dynamic_cast<Label*>(getTitleLabelForState(state));
    return label ? label->getSystemFontSize() : 0.0f;
}

void ControlButton::setTitleBMFontForState(const std::string& fntFile, State state)
{
    setTitleLabelForState(Label::createWithBMFont(fntFile, getTitleForState(state), TextHAlignment::LEFT, 0,
                                                  Vec2::ZERO),
                          state);
}

const std::string& ControlButton::getTitleBMFontForState(State state)
{
    // A title node that is not a Label, or no title at all, ends in the empty result.
    auto* label = dynamic_cast<Label*>(getTitleLabelForState(state));
    return label ? label->getBMFontFilePath() : kEmpty;
}

ui::Scale9Sprite* ControlButton::getBackgroundSpriteForState(State state)
{
    return lookUp(m_backgroundSpriteDispatchTable, state);
}

void ControlButton::setBackgroundSpriteForState(ui::Scale9Sprite* sprite, State state)
{
    const Size oldPreferredSize = m_preferredSize;
    if (sprite)
        leaveOtherStates(m_backgroundSpriteDispatchTable, sprite, state);
    if (ui::Scale9Sprite* previous = m_backgroundSpriteDispatchTable.at(key(state))) {
        removeChild(previous, true);
        m_backgroundSpriteDispatchTable.erase(key(state));
    }
    if (sprite) {
        m_backgroundSpriteDispatchTable.insert(key(state), sprite);
        sprite->setVisible(false);
        sprite->setAnchorPoint(Vec2(0.5f, 0.5f));
        addChild(sprite);
        // A sprite added late gets the size that setPreferredSize gave the earlier ones: for (200,
        // 50) it is set to (201, 51) and then (200, 50). With (0, 0) it keeps its own size.
        if (m_preferredSize.width != 0.0f || m_preferredSize.height != 0.0f) {
            // A size one larger first makes the sprite lay itself out again.
            if (oldPreferredSize.equals(m_preferredSize))
                sprite->setPreferredSize(Size(oldPreferredSize.width + 1.0f, oldPreferredSize.height + 1.0f));
            sprite->setPreferredSize(m_preferredSize);
        }
    }
    if (getState() == state)
        needsLayout();
}

void ControlButton::setBackgroundSpriteFrameForState(SpriteFrame* spriteFrame, State state)
{
    setBackgroundSpriteForState(ui::Scale9Sprite::createWithSpriteFrame(spriteFrame), state);
}

void ControlButton::setMargins(int marginH, int marginV)
{
    // Margins count only while the background adjusts to the title; a fixed size ignores them.
    m_marginV = marginV;
    m_marginH = marginH;
    needsLayout();
}

// ---- Current parts and sizing

void ControlButton::setTitleLabel(Node* label)
{
    // A reference of its own, next to those of the table and the child list, so the current label
    // outlives its removal from either.
    gx::detail::setRetained(m_titleLabel, label);
}

void ControlButton::setBackgroundSprite(ui::Scale9Sprite* sprite)
{
    gx::detail::setRetained(m_backgroundSprite, sprite);
}

void ControlButton::setPreferredSize(const Size& size)
{
    // Only a size of zero in both directions returns to automatic fitting; (120, 0) counts as
    // fixed.
    if (size.width == 0.0f && size.height == 0.0f) {
        m_doesAdjustBackgroundImage = true;
    } else {
        m_doesAdjustBackgroundImage = false;
        for (const auto& entry : m_backgroundSpriteDispatchTable)
            entry.second->setPreferredSize(size);
    }
    m_preferredSize = size;
    needsLayout();
}

void ControlButton::setLabelAnchorPoint(const Vec2& point)
{
    m_labelAnchorPoint = point;
    if (m_titleLabel)
        m_titleLabel->setAnchorPoint(point);
}

void ControlButton::setAdjustBackgroundImage(bool adjust)
{
    m_doesAdjustBackgroundImage = adjust;
    needsLayout();
}

void ControlButton::needsLayout()
{
    if (!m_parentInited)
        return;
    // The parts of the outgoing state remain children after the swap, so they are hidden before
    // the new ones are looked up.
    if (m_titleLabel)
        m_titleLabel->setVisible(false);
    if (m_backgroundSprite)
        m_backgroundSprite->setVisible(false);

    setLabelAnchorPoint(m_labelAnchorPoint);

    const State state = getState();
    m_currentTitle = getTitleForState(state);
    m_currentTitleColor = getTitleColorForState(state);

    setTitleLabel(getTitleLabelForState(state));
    auto* labelProtocol = dynamic_cast<LabelProtocol*>(m_titleLabel);
    // States that share one label get their different texts here. Without a stored title the label
    // keeps the string it has.
    if (labelProtocol && !m_currentTitle.empty())
        labelProtocol->setString(m_currentTitle);

    // Based on the old content size, but it puts both parts on one point, so that their union
    // further down measures how far they extend and not how far apart they lie.
    const Vec2 centre(getContentSize().width / 2.0f, getContentSize().height / 2.0f);
    if (m_titleLabel) {
        m_titleLabel->setColor(m_currentTitleColor);
        m_titleLabel->setPosition(centre);
    }

    setBackgroundSprite(getBackgroundSpriteForState(state));
    if (m_backgroundSprite)
        m_backgroundSprite->setPosition(centre);

    // Read after setString, because the new text decides how large the label is.
    const Size titleSize = m_titleLabel ? m_titleLabel->getBoundingBox().size : Size::ZERO;
    if (m_backgroundSprite) {
        // A title of 80 by 20 with margins 10 and 5 gives a background of 100 by 30.
        if (m_doesAdjustBackgroundImage) {
            // Doubled as floats: a script's margin may be any int, and doubling it as one could overflow.
            m_backgroundSprite->setContentSize(Size(titleSize.width + static_cast<float>(m_marginH) * 2.0f,
                                                    titleSize.height + static_cast<float>(m_marginV) * 2.0f));
        } else {
            // A dimension of zero or less is filled from the title: a preferred size of (120, 0)
            // with a title of 80 by 20 becomes 120 by 20.
            Size size = m_backgroundSprite->getPreferredSize();
            if (size.width <= 0.0f)
                size.width = titleSize.width;
            if (size.height <= 0.0f)
                size.height = titleSize.height;
            m_backgroundSprite->setContentSize(size);
        }
    }

    const Rect titleRect = m_titleLabel ? m_titleLabel->getBoundingBox() : Rect::ZERO;
    const Rect backgroundRect = m_backgroundSprite ? m_backgroundSprite->getBoundingBox() : Rect::ZERO;
    const Rect all = ControlUtils::RectUnion(titleRect, backgroundRect);
    // The button is as large as title and background together, so a title wider than its sprite
    // still counts. This size also feeds the bounding box that isTouchInside tests.
    setContentSize(all.size);

    // Worked out again because the content size has just changed; the earlier centre would leave
    // the parts off the middle.
    const Vec2 newCentre(getContentSize().width / 2.0f, getContentSize().height / 2.0f);
    if (m_titleLabel) {
        m_titleLabel->setPosition(newCentre);
        m_titleLabel->setVisible(true);
    }
    if (m_backgroundSprite) {
        m_backgroundSprite->setPosition(newCentre);
        m_backgroundSprite->setVisible(true);
    }
}

// ---- Touches

bool ControlButton::onTouchBegan(Touch* touch, Event* /*event*/)
{
    // hasVisibleParents starts at the parent, hence the separate isVisible test. A refused touch
    // sets no flag and sends no event.
    if (!isTouchInside(touch) || !isEnabled() || !isVisible() || !hasVisibleParents())
        return false;
    m_isPushed = true;
    // Comes before the event, so a TOUCH_DOWN action already sees the highlighted state.
    setHighlighted(true);
    sendActionsForControlEvents(EventType::TOUCH_DOWN);
    return true;
}

void ControlButton::onTouchMoved(Touch* touch, Event* /*event*/)
{
    // Covers a button that was disabled or selected during the touch, for instance by its own
    // action: it loses the highlight and sends no drag events.
    if (!isEnabled() || !isPushed() || isSelected()) {
        if (isHighlighted())
            setHighlighted(false);
        return;
    }
    // The highlighted flag remembers whether the finger was inside at the last move. Sliding out
    // sends DRAG_EXIT once and then DRAG_OUTSIDE per move; coming back sends DRAG_ENTER once and
    // then DRAG_INSIDE.
    const bool inside = isTouchInside(touch);
    if (inside && !isHighlighted()) {
        setHighlighted(true);
        sendActionsForControlEvents(EventType::DRAG_ENTER);
    } else if (inside) {
        sendActionsForControlEvents(EventType::DRAG_INSIDE);
    } else if (isHighlighted()) {
        setHighlighted(false);
        sendActionsForControlEvents(EventType::DRAG_EXIT);
    } else {
        sendActionsForControlEvents(EventType::DRAG_OUTSIDE);
    }
}

void ControlButton::onTouchEnded(Touch* touch, Event* /*event*/)
{
    m_isPushed = false;
    setHighlighted(false);
    // The position is tested after the highlight is gone, so the bounds laid out for the NORMAL
    // state decide between inside and outside.
    sendActionsForControlEvents(isTouchInside(touch) ? EventType::TOUCH_UP_INSIDE : EventType::TOUCH_UP_OUTSIDE);
}

void ControlButton::onTouchCancelled(Touch* /*touch*/, Event* /*event*/)
{
    // Both flags are reset before the event, as in onTouchEnded, but the finger's position plays
    // no part.
    m_isPushed = false;
    setHighlighted(false);
    sendActionsForControlEvents(EventType::TOUCH_CANCEL);
}

} // namespace gx::extension
