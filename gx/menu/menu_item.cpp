#include "gx/menu/menu_item.h"

#include "gx/actions/property_actions.h"
#include "gx/base/create_ref.h"
#include "gx/base/script_engine_manager.h"
#include "gx/base/script_engine_protocol.h"
#include "gx/base/script_event.h"
#include "gx/director/internal/release_and_clear.h"
#include "gx/scene/label.h"
#include "gx/scene/node_reach.h"
#include "gx/scene/label_protocol.h"
#include "gx/scene/sprite.h"

#include <climits>
#include <cstdio>
#include <new>
#include <vector>

namespace gx {

namespace {

constexpr float kZoomDuration = 0.1f;
constexpr float kZoomFactor = 1.2f;

int& defaultFontSize()
{
    static int size = 32;
    return size;
}

// Whether target hangs below node through children and toggles' sub-items: such a node as target's sub-item would
// make the cleanup of either recurse for ever.
bool reachesThroughSubItems(const Node* node, const Node* target)
{
    return reachesThrough(node, target, [](const Node* next, std::vector<const Node*>& pending) {
        if (const auto* toggle = dynamic_cast<const MenuItemToggle*>(next))
            pending.insert(pending.end(), toggle->getSubItems().begin(), toggle->getSubItems().end());
    });
}

std::string& defaultFontName()
{
    static std::string name = "Marker Felt";
    return name;
}

// A null image stays a missing image.
Sprite* spriteFromFile(const std::string& file)
{
    return file.empty() ? nullptr : Sprite::create(file);
}

} // namespace

// ---- MenuItem

MenuItem* MenuItem::create()
{
    return create(MenuCallback());
}

MenuItem* MenuItem::create(const MenuCallback& callback)
{
    return detail::finishCreate(new (std::nothrow) MenuItem(), &MenuItem::initWithCallback, callback);
}

std::string MenuItem::getDescription() const
{
    char text[48];
    std::snprintf(text, sizeof text, "<MenuItem | tag = %d>", m_tag);
    return text;
}

bool MenuItem::initWithCallback(const MenuCallback& callback)
{
    setAnchorPoint(Vec2(0.5f, 0.5f));
    m_callback = callback;
    m_selected = false;
    m_enabled = true;
    return true;
}

Rect MenuItem::rect() const
{
    return Rect(m_position.x - m_contentSize.width * m_anchorPoint.x,
                m_position.y - m_contentSize.height * m_anchorPoint.y, m_contentSize.width, m_contentSize.height);
}

void MenuItem::activate()
{
    if (!m_enabled)
        return;
    // The callback may remove the item from its menu; the script event still names a live item.
    retain();
    if (m_callback)
        m_callback(this);
    if (getScriptType() == 1) {
        if (ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine()) {
            ObjectScriptData data(this);
            ScriptEvent event{kMenuClickedEvent, &data};
            engine->sendEvent(&event);
        }
    }
    release();
}

void MenuItem::selected()
{
    m_selected = true;
}

void MenuItem::unselected()
{
    m_selected = false;
}

void MenuItem::setEnabled(bool enabled)
{
    m_enabled = enabled;
}

// ---- MenuItemLabel

MenuItemLabel* MenuItemLabel::create(Node* label)
{
    return create(label, MenuCallback());
}

MenuItemLabel* MenuItemLabel::create(Node* label, const MenuCallback& callback)
{
    return detail::finishCreate(new (std::nothrow) MenuItemLabel(), &MenuItemLabel::initWithLabel, label, callback);
}

MenuItemLabel::~MenuItemLabel()
{
    detail::releaseAndClear(m_label);
}

bool MenuItemLabel::initWithLabel(Node* label, const MenuCallback& callback)
{
    initWithCallback(callback);
    m_originalScale = 1.0f;
    m_colorBackup = Color3B(255, 255, 255);
    m_disabledColor = Color3B(126, 126, 126);
    setLabel(label);
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    return true;
}

void MenuItemLabel::setLabel(Node* label)
{
    if (label == m_label)
        return;
    if (label) {
        label->setAnchorPoint(Vec2::ZERO);
        setContentSize(label->getContentSize());
        addChild(label);
    }
    if (m_label)
        removeChild(m_label, true);
    detail::setRetained(m_label, label);
}

void MenuItemLabel::setString(const std::string& text)
{
    auto* protocol = dynamic_cast<LabelProtocol*>(m_label);
    if (!protocol)
        return;
    protocol->setString(text);
    setContentSize(m_label->getContentSize());
}

std::string MenuItemLabel::getString() const
{
    auto* protocol = dynamic_cast<LabelProtocol*>(m_label);
    return protocol ? protocol->getString() : std::string();
}

void MenuItemLabel::activate()
{
    if (!m_enabled)
        return;
    // A callback reading the scale sees the resting value, not a frame of the zoom.
    stopAllActions();
    setScale(m_originalScale);
    MenuItem::activate();
}

void MenuItemLabel::selected()
{
    if (!m_enabled)
        return;
    MenuItem::selected();
    // A zoom still running keeps the remembered scale, so quick presses do not compound the factor.
    if (Action* zoom = getActionByTag(kZoomActionTag))
        stopAction(zoom);
    else
        m_originalScale = getScale();
    Action* zoomIn = ScaleTo::create(kZoomDuration, m_originalScale * kZoomFactor);
    if (!zoomIn)
        return;
    zoomIn->setTag(kZoomActionTag);
    runAction(zoomIn);
}

void MenuItemLabel::unselected()
{
    if (!m_enabled)
        return;
    MenuItem::unselected();
    stopActionByTag(kZoomActionTag);
    Action* zoomOut = ScaleTo::create(kZoomDuration, m_originalScale);
    if (!zoomOut)
        return;
    zoomOut->setTag(kZoomActionTag);
    runAction(zoomOut);
}

void MenuItemLabel::setEnabled(bool enabled)
{
    if (m_enabled != enabled) {
        if (!enabled) {
            m_colorBackup = getColor();
            setColor(m_disabledColor);
        } else {
            setColor(m_colorBackup);
        }
    }
    MenuItem::setEnabled(enabled);
}

// ---- MenuItemAtlasFont

MenuItemAtlasFont* MenuItemAtlasFont::create()
{
    return detail::finishCreate(new (std::nothrow) MenuItemAtlasFont(), &MenuItemAtlasFont::initWithLabel, nullptr,
                                MenuCallback());
}

// ---- MenuItemFont

MenuItemFont* MenuItemFont::create(const std::string& text)
{
    return create(text, MenuCallback());
}

MenuItemFont* MenuItemFont::create(const std::string& text, const MenuCallback& callback)
{
    return detail::finishCreate(new (std::nothrow) MenuItemFont(), &MenuItemFont::initWithString, text, callback);
}

void MenuItemFont::setFontSize(int size)
{
    defaultFontSize() = size;
}

int MenuItemFont::getFontSize()
{
    return defaultFontSize();
}

void MenuItemFont::setFontName(const std::string& name)
{
    defaultFontName() = name;
}

const std::string& MenuItemFont::getFontName()
{
    return defaultFontName();
}

bool MenuItemFont::initWithString(const std::string& text, const MenuCallback& callback)
{
    m_fontName = defaultFontName();
    m_fontSize = defaultFontSize();
    Label* label = Label::createWithSystemFont(text, m_fontName, static_cast<float>(m_fontSize), Size::ZERO,
                                               TextHAlignment::LEFT, TextVAlignment::TOP);
    return initWithLabel(label, callback);
}

void MenuItemFont::setFontSizeObj(int size)
{
    m_fontSize = size;
    auto* label = dynamic_cast<Label*>(m_label);
    if (!label)
        return;
    label->setSystemFontSize(static_cast<float>(size));
    setContentSize(label->getContentSize());
}

void MenuItemFont::setFontNameObj(const std::string& name)
{
    m_fontName = name;
    auto* label = dynamic_cast<Label*>(m_label);
    if (!label)
        return;
    label->setSystemFontName(name);
    setContentSize(label->getContentSize());
}

// ---- MenuItemSprite

MenuItemSprite* MenuItemSprite::create(Node* normal, Node* selected, Node* disabled)
{
    return create(normal, selected, disabled, MenuCallback());
}

MenuItemSprite* MenuItemSprite::create(Node* normal, Node* selected, Node* disabled, const MenuCallback& callback)
{
    return detail::finishCreate(new (std::nothrow) MenuItemSprite(), &MenuItemSprite::initWithNormalSprite, normal,
                                selected, disabled, callback);
}

MenuItemSprite::~MenuItemSprite()
{
    detail::releaseAndClear(m_normalImage);
    detail::releaseAndClear(m_selectedImage);
    detail::releaseAndClear(m_disabledImage);
}

bool MenuItemSprite::initWithNormalSprite(Node* normal, Node* selected, Node* disabled, const MenuCallback& callback)
{
    initWithCallback(callback);
    setNormalImage(normal);
    setSelectedImage(selected);
    setDisabledImage(disabled);
    if (m_normalImage)
        setContentSize(m_normalImage->getContentSize());
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    return true;
}

void MenuItemSprite::replaceImage(Node*& slot, Node* image)
{
    if (image) {
        addChild(image);
        image->setAnchorPoint(Vec2::ZERO);
    }
    if (slot)
        removeChild(slot, true);
    detail::setRetained(slot, image);
}

void MenuItemSprite::setNormalImage(Node* image)
{
    if (image == m_normalImage)
        return;
    replaceImage(m_normalImage, image);
    if (image)
        setContentSize(image->getContentSize());
    refreshImageVisibility();
}

void MenuItemSprite::setSelectedImage(Node* image)
{
    // The slot's own node again would be added twice.
    if (image == m_normalImage || image == m_selectedImage)
        return;
    replaceImage(m_selectedImage, image);
    refreshImageVisibility();
}

void MenuItemSprite::setDisabledImage(Node* image)
{
    if (image == m_normalImage || image == m_disabledImage)
        return;
    replaceImage(m_disabledImage, image);
    refreshImageVisibility();
}

void MenuItemSprite::selected()
{
    MenuItem::selected();
    if (!m_normalImage)
        return;
    if (m_disabledImage)
        m_disabledImage->setVisible(false);
    if (m_selectedImage) {
        m_normalImage->setVisible(false);
        m_selectedImage->setVisible(true);
    } else {
        m_normalImage->setVisible(true);
    }
}

void MenuItemSprite::unselected()
{
    MenuItem::unselected();
    refreshImageVisibility();
}

void MenuItemSprite::setEnabled(bool enabled)
{
    if (m_enabled == enabled)
        return;
    MenuItem::setEnabled(enabled);
    refreshImageVisibility();
}

void MenuItemSprite::refreshImageVisibility()
{
    const bool showDisabled = !m_enabled && m_disabledImage;
    if (m_normalImage)
        m_normalImage->setVisible(!showDisabled);
    if (m_selectedImage)
        m_selectedImage->setVisible(false);
    if (m_disabledImage)
        m_disabledImage->setVisible(showDisabled);
}

// ---- MenuItemImage

MenuItemImage* MenuItemImage::create()
{
    return detail::finishCreate(new (std::nothrow) MenuItemImage(), &MenuItemImage::init);
}

MenuItemImage* MenuItemImage::create(const std::string& normalImage, const std::string& selectedImage)
{
    return create(normalImage, selectedImage, std::string(), MenuCallback());
}

MenuItemImage* MenuItemImage::create(const std::string& normalImage, const std::string& selectedImage,
                                     const std::string& disabledImage)
{
    return create(normalImage, selectedImage, disabledImage, MenuCallback());
}

MenuItemImage* MenuItemImage::create(const std::string& normalImage, const std::string& selectedImage,
                                     const std::string& disabledImage, const MenuCallback& callback)
{
    return detail::finishCreate(new (std::nothrow) MenuItemImage(), &MenuItemImage::initWithNormalImage, normalImage,
                                selectedImage, disabledImage, callback);
}

bool MenuItemImage::init()
{
    return initWithNormalImage(std::string(), std::string(), std::string(), MenuCallback());
}

bool MenuItemImage::initWithNormalImage(const std::string& normalImage, const std::string& selectedImage,
                                        const std::string& disabledImage, const MenuCallback& callback)
{
    return initWithNormalSprite(spriteFromFile(normalImage), spriteFromFile(selectedImage),
                                spriteFromFile(disabledImage), callback);
}

void MenuItemImage::setNormalSpriteFrame(SpriteFrame* frame)
{
    setNormalImage(Sprite::createWithSpriteFrame(frame));
}

void MenuItemImage::setSelectedSpriteFrame(SpriteFrame* frame)
{
    setSelectedImage(Sprite::createWithSpriteFrame(frame));
}

void MenuItemImage::setDisabledSpriteFrame(SpriteFrame* frame)
{
    setDisabledImage(Sprite::createWithSpriteFrame(frame));
}

// ---- MenuItemToggle

MenuItemToggle* MenuItemToggle::create()
{
    return create(nullptr);
}

MenuItemToggle* MenuItemToggle::create(MenuItem* item)
{
    return detail::finishCreate(new (std::nothrow) MenuItemToggle(), &MenuItemToggle::initWithItem, item);
}

MenuItemToggle::~MenuItemToggle()
{
    if (m_selectedItem)
        m_selectedItem->release();
}

bool MenuItemToggle::canHold(const MenuItem* item, const char* function) const
{
    // The ancestors first: cheap, and the walk below would cover their whole subtree.
    if (!isSelfOrAncestor(item) && !reachesThroughSubItems(item, this))
        return true;
    const std::string message =
        std::string(function) + ": the toggle, an ancestor of it or an item holding it cannot be its sub-item";
    GX_ASSERT(false, message.c_str());
    return false;
}

bool MenuItemToggle::initWithItem(MenuItem* item)
{
    initWithCallback(MenuCallback());
    if (item && canHold(item, "MenuItemToggle::initWithItem"))
        m_subItems.pushBack(item);
    // Differs from every index, so the first choice below goes through.
    m_selectedIndex = UINT_MAX;
    setSelectedIndex(0);
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    return true;
}

void MenuItemToggle::addSubItem(MenuItem* item)
{
    if (item && canHold(item, "MenuItemToggle::addSubItem"))
        m_subItems.pushBack(item);
}

void MenuItemToggle::setSubItems(const Vector<MenuItem*>& items)
{
    for (const MenuItem* item : items) {
        if (item && !canHold(item, "MenuItemToggle::setSubItems"))
            return;
    }
    m_subItems = items;
}

void MenuItemToggle::setSelectedIndex(unsigned int index)
{
    if (index == m_selectedIndex || index >= m_subItems.size())
        return;
    m_selectedIndex = index;
    if (m_selectedItem) {
        m_selectedItem->removeFromParentAndCleanup(false);
        m_selectedItem->release();
    }
    m_selectedItem = m_subItems.at(index);
    m_selectedItem->retain();
    addChild(m_selectedItem);
    const Size& size = m_selectedItem->getContentSize();
    setContentSize(size);
    m_selectedItem->setPosition(size.width / 2.0f, size.height / 2.0f);
}

MenuItem* MenuItemToggle::getSelectedItem()
{
    return m_selectedIndex < m_subItems.size() ? m_subItems.at(m_selectedIndex) : nullptr;
}

void MenuItemToggle::activate()
{
    if (m_enabled && !m_subItems.empty())
        setSelectedIndex((m_selectedIndex + 1u) % static_cast<unsigned int>(m_subItems.size()));
    MenuItem::activate();
}

void MenuItemToggle::selected()
{
    MenuItem::selected();
    if (MenuItem* item = getSelectedItem())
        item->selected();
}

void MenuItemToggle::unselected()
{
    MenuItem::unselected();
    if (MenuItem* item = getSelectedItem())
        item->unselected();
}

void MenuItemToggle::setEnabled(bool enabled)
{
    if (m_enabled == enabled)
        return;
    MenuItem::setEnabled(enabled);
    for (MenuItem* item : m_subItems)
        item->setEnabled(enabled);
}

void MenuItemToggle::cleanup()
{
    // A cycle made afterwards through children (a sub-item given a child that holds this toggle) ends here.
    if (m_cleaningUp)
        return;
    // Reset also when a script's error unwinds through here.
    struct Guard
    {
        bool& flag;
        ~Guard() { flag = false; }
    } guard{m_cleaningUp};
    m_cleaningUp = true;
    for (MenuItem* item : m_subItems)
        item->cleanup();
    Node::cleanup();
}

} // namespace gx
