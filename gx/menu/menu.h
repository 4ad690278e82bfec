#pragma once
// gx::Menu: a window-sized layer whose menu-item children are pressed by single touches, with item layouts.

#include "gx/base/value.h"
#include "gx/base/vector.h"
#include "gx/scene/layer.h"

#include <cstdint>
#include <string>

namespace gx {

class Camera;
class MenuItem;

/**
 * Claims a touch that begins on an enabled, visible item while the menu, every ancestor and the menu itself are
 * visible and the menu is enabled; swallows it, tracks the item under it and activates that item when the touch
 * ends. The menu's origin sits at the window's centre.
 */
class Menu : public Layer
{
public:
    enum class State : int32_t
    {
        WAITING = 0,
        TRACKING_TOUCH = 1,
    };

    /** An empty menu. */
    static Menu* create();
    /** The items up to the first null one, in order. */
    static Menu* create(MenuItem* item, ...);
    static Menu* createWithArray(const Vector<MenuItem*>& items);

    /** "<Menu | Tag = %d>". */
    std::string getDescription() const override;

    bool init() override;
    bool initWithArray(const Vector<MenuItem*>& items);

    virtual bool isEnabled() const { return m_enabled; }
    /** A touch already tracked stays tracked. */
    virtual void setEnabled(bool enabled) { m_enabled = enabled; }
    /** The first enabled, visible item child whose rectangle the touch hits through the camera, or null. */
    virtual MenuItem* getItemForTouch(Touch* touch, const Camera* camera);

    /** A column centred on the origin, 5 points apart. */
    void alignItemsVertically();
    void alignItemsVerticallyWithPadding(float padding);
    /** A row centred on the origin, 5 points apart. */
    void alignItemsHorizontally();
    void alignItemsHorizontallyWithPadding(float padding);
    /** Rows of the given item counts spread across the menu's width. Children beyond the counts form one more row. */
    void alignItemsInColumnsWithArray(const ValueVector& rows);
    /** Columns of the given item counts. Children beyond the counts form one more column. */
    void alignItemsInRowsWithArray(const ValueVector& columns);

    using Layer::addChild;
    void addChild(Node* child) override;
    void addChild(Node* child, int localZOrder) override;
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    /** Forgets the tracked item when it is the child removed. */
    void removeChild(Node* child, bool cleanup = true) override;
    /** Forgets the tracked item too. */
    void removeAllChildrenWithCleanup(bool cleanup) override;

    void onEnter() override;
    /** Ends any tracking (the item is unselected) first. */
    void onExit() override;
    void setOpacityModifyRGB(bool value) override;
    bool isOpacityModifyRGB() const override;

    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;

    // Public so scripts can make an uninitialised one.
    Menu() = default;
    ~Menu() override;

protected:
    bool m_enabled = false;
    State m_state = State::WAITING;
    MenuItem* m_selectedItem = nullptr;
    /** Held while the touch it began lasts. */
    const Camera* m_selectedWithCamera = nullptr;

private:
    void setSelectedWithCamera(const Camera* camera);
};

} // namespace gx
