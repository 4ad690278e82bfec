#pragma once
// gx::MenuItem and its family: the touchable children of a menu (label, font, sprite, image and toggle items).

#include "gx/base/color.h"
#include "gx/base/math/geometry.h"
#include "gx/base/vector.h"
#include "gx/scene/node.h"

#include <cstdint>
#include <functional>
#include <string>

namespace gx {

class SpriteFrame;

/** Called with the item when it is activated. */
using MenuCallback = std::function<void(Ref*)>;

/**
 * An item shows nothing itself: it keeps a callback and the enabled and selected flags. A menu calls selected,
 * unselected and activate; activate calls the callback and then the item's script tap handler (a menu-click script
 * event) when the installed script engine is Lua.
 */
class MenuItem : public Node
{
public:
    /** An item without a callback. */
    static MenuItem* create();
    static MenuItem* create(const MenuCallback& callback);

    /** "<MenuItem | tag = %d>". */
    std::string getDescription() const override;

    bool initWithCallback(const MenuCallback& callback);
    void setCallback(const MenuCallback& callback) { m_callback = callback; }

    /** The item's rectangle in its parent's space. */
    Rect rect() const;

    /** Nothing while disabled; otherwise the callback, then the script tap handler. */
    virtual void activate();
    virtual void selected();
    virtual void unselected();
    virtual bool isEnabled() const { return m_enabled; }
    virtual void setEnabled(bool enabled);
    virtual bool isSelected() const { return m_selected; }

    // Public so scripts can make an uninitialised one.
    MenuItem() = default;

protected:
    bool m_selected = false;
    bool m_enabled = false;
    MenuCallback m_callback;
};

/** Shows a label node; zooms to 1.2 × while pressed and greys out while disabled. */
class MenuItemLabel : public MenuItem
{
public:
    /** The action tag of the pressed zoom. */
    static constexpr int kZoomActionTag = static_cast<int>(0xC0C05002u);

    static MenuItemLabel* create(Node* label);
    static MenuItemLabel* create(Node* label, const MenuCallback& callback);

    bool initWithLabel(Node* label, const MenuCallback& callback);

    /** Sets the text through the label's text interface and takes the label's new size. */
    void setString(const std::string& text);
    /** The label's text, or an empty text when the label has no text interface. */
    std::string getString() const;

    Node* getLabel() const { return m_label; }
    /** Puts the node in as the label (anchor (0, 0), the item takes its size); null just removes the old one. */
    void setLabel(Node* label);
    const Color3B& getDisabledColor() const { return m_disabledColor; }
    void setDisabledColor(const Color3B& color) { m_disabledColor = color; }

    void activate() override;
    void selected() override;
    void unselected() override;
    void setEnabled(bool enabled) override;

    // Public so scripts can make an uninitialised one.
    MenuItemLabel() = default;
    ~MenuItemLabel() override;

protected:
    Color3B m_colorBackup{0, 0, 0};
    float m_originalScale = 0.0f;
    Color3B m_disabledColor{0, 0, 0};
    // Retained: a script may take the label out of the children (or it may never have joined them), and the item
    // still reads it.
    Node* m_label = nullptr;
};

/** A label item that adds nothing of its own. */
class MenuItemAtlasFont : public MenuItemLabel
{
public:
    static MenuItemAtlasFont* create();

    // Public so scripts can make an uninitialised one.
    MenuItemAtlasFont() = default;

};

/** A label item with a system-font label; new items take the process-wide default name and size. */
class MenuItemFont : public MenuItemLabel
{
public:
    static MenuItemFont* create(const std::string& text);
    static MenuItemFont* create(const std::string& text, const MenuCallback& callback);

    /** The default size of items made afterwards; 32 until changed. */
    static void setFontSize(int size);
    static int getFontSize();
    /** The default font of items made afterwards; "Marker Felt" until changed. */
    static void setFontName(const std::string& name);
    static const std::string& getFontName();

    bool initWithString(const std::string& text, const MenuCallback& callback);

    /** Resizes this item's label; nothing happens to the label when it is not a gx::Label. */
    void setFontSizeObj(int size);
    int getFontSizeObj() const { return m_fontSize; }
    /** Changes this item's font; nothing happens to the label when it is not a gx::Label. */
    void setFontNameObj(const std::string& name);
    const std::string& getFontNameObj() const { return m_fontName; }

    // Public so scripts can make an uninitialised one.
    MenuItemFont() = default;

protected:
    int m_fontSize = 0;
    std::string m_fontName;
};

/** Shows one of a normal, a selected and a disabled image (nodes; any may be missing). */
class MenuItemSprite : public MenuItem
{
public:
    static MenuItemSprite* create(Node* normal, Node* selected, Node* disabled = nullptr);
    static MenuItemSprite* create(Node* normal, Node* selected, Node* disabled, const MenuCallback& callback);

    bool initWithNormalSprite(Node* normal, Node* selected, Node* disabled, const MenuCallback& callback);

    Node* getNormalImage() const { return m_normalImage; }
    /** The item takes the image's size. */
    void setNormalImage(Node* image);
    Node* getSelectedImage() const { return m_selectedImage; }
    void setSelectedImage(Node* image);
    Node* getDisabledImage() const { return m_disabledImage; }
    void setDisabledImage(Node* image);

    void selected() override;
    void unselected() override;
    void setEnabled(bool enabled) override;

    // Public so scripts can make an uninitialised one.
    MenuItemSprite() = default;
    ~MenuItemSprite() override;

protected:
    /** Shows the image that fits the enabled flag. */
    virtual void refreshImageVisibility();

    // Retained, as the label item's label is.
    Node* m_normalImage = nullptr;
    Node* m_selectedImage = nullptr;
    Node* m_disabledImage = nullptr;

private:
    void replaceImage(Node*& slot, Node* image);
};

/** A sprite item whose images come from image files or sprite frames. */
class MenuItemImage : public MenuItemSprite
{
public:
    static MenuItemImage* create();
    static MenuItemImage* create(const std::string& normalImage, const std::string& selectedImage);
    static MenuItemImage* create(const std::string& normalImage, const std::string& selectedImage,
                                 const std::string& disabledImage);
    static MenuItemImage* create(const std::string& normalImage, const std::string& selectedImage,
                                 const std::string& disabledImage, const MenuCallback& callback);

    /** An item without images. */
    bool init() override;
    /** An empty name, or a file that cannot be loaded, leaves that image missing. */
    bool initWithNormalImage(const std::string& normalImage, const std::string& selectedImage,
                             const std::string& disabledImage, const MenuCallback& callback);

    void setNormalSpriteFrame(SpriteFrame* frame);
    void setSelectedSpriteFrame(SpriteFrame* frame);
    void setDisabledSpriteFrame(SpriteFrame* frame);

    // Public so scripts can make an uninitialised one.
    MenuItemImage() = default;

};

/** Shows one of several sub-items; each activation steps to the next one. */
class MenuItemToggle : public MenuItem
{
public:
    /** A toggle without sub-items; its selected index reads 4294967295 until one is chosen. */
    static MenuItemToggle* create();
    /** A toggle showing the item (which may be null). */
    static MenuItemToggle* create(MenuItem* item);

    ~MenuItemToggle() override;

    /** Refuses (raising in a script) an item that is the toggle, an ancestor of it or one that holds it. */
    bool initWithItem(MenuItem* item);

    /** Appends the item; refuses as initWithItem does. */
    void addSubItem(MenuItem* item);
    const Vector<MenuItem*>& getSubItems() const { return m_subItems; }
    /** Replaces the list; the selected index and the shown item stay as they were. A list with an item refused as
     *  initWithItem does changes nothing. */
    void setSubItems(const Vector<MenuItem*>& items);

    /** Shows the sub-item at index; an index past the list or the current one changes nothing. */
    void setSelectedIndex(unsigned int index);
    unsigned int getSelectedIndex() const { return m_selectedIndex; }
    /** The sub-item at the selected index, or null. */
    MenuItem* getSelectedItem();

    /** Steps to the next sub-item (none without sub-items), then the callback and the tap handler. */
    void activate() override;
    void selected() override;
    void unselected() override;
    void setEnabled(bool enabled) override;
    /** Cleans up every sub-item, shown or not. */
    void cleanup() override;

    // Public so scripts can make an uninitialised one.
    MenuItemToggle() = default;

protected:
    unsigned int m_selectedIndex = 0;
    // Retained while shown: the sub-item list may let go of it first.
    MenuItem* m_selectedItem = nullptr;
    Vector<MenuItem*> m_subItems;

private:
    // Whether the item may be a sub-item: not this toggle, an ancestor, or a node this toggle hangs below (through
    // children and sub-items). Raises function's refusal otherwise.
    bool canHold(const MenuItem* item, const char* function) const;

    bool m_cleaningUp = false;
};

} // namespace gx
