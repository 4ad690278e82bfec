#pragma once
// gx::ui::TabControl and gx::ui::TabHeader: tabs whose headers line one edge and whose selected container alone is
// shown.

#include "gx/base/color.h"
#include "gx/ui/abstract_check_button.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace gx {
class Label;
} // namespace gx

namespace gx::ui {

class Layout;
class TabControl;

/**
 * A tab's header: a check button with a centred title that a tap selects, which then asks its tab control to switch.
 * Outside a tab control a tap still selects it but reports nothing. Main thread only.
 */
class TabHeader : public AbstractCheckButton
{
public:
    enum class EventType : std::int32_t
    {
        SELECTED = 0,
        UNSELECTED = 1,
    };

    /** A header without images or title, anchored at its bottom centre, autoreleased, or null. */
    static TabHeader* create();
    static TabHeader* create(const std::string& titleStr, const std::string& backGround, const std::string& cross,
                             TextureResType texType = TextureResType::LOCAL);
    static TabHeader* create(const std::string& titleStr, const std::string& backGround,
                             const std::string& backGroundSelected, const std::string& cross,
                             const std::string& backGroundDisabled, const std::string& frontCrossDisabled,
                             TextureResType texType = TextureResType::LOCAL);

    /** A header on which init has not run (scripts' new); prefer create(). */
    TabHeader();
    ~TabHeader() override;

    /** Nothing when unchanged; re-centres the title. */
    void setTitleText(const std::string& text);
    /** Empty without a title label. */
    std::string getTitleText() const;
    void setTitleColor(const Color4B& color);
    /** Opaque white without a title label. */
    const Color4B& getTitleColor() const;
    /** Kept for a bitmap font, which has the one size it was drawn at. */
    void setTitleFontSize(float size);
    float getTitleFontSize() const { return m_tabLabelFontSize; }
    /** A ".fnt" file makes a bitmap-font title, another file a TrueType one, any other name a system font. */
    void setTitleFontName(const std::string& fontName);
    std::string getTitleFontName() const;
    Label* getTitleRenderer() const { return m_tabLabelRender; }
    /** The header's position in its tab control, or -1. */
    int getIndexInTabControl() const;

protected:
    void initRenderer() override;
    void onSizeChanged() override;
    void releaseUpEvent() override;
    void copySpecialProperties(Widget* model) override;
    void dispatchSelectChangedEvent(bool selected) override;

private:
    friend class TabControl;
    enum class FontType
    {
        SYSTEM = 0,
        TTF = 1,
        BMF = 2,
    };
    using TabSelectedEvent = std::function<void(int, EventType)>;

    // Sets the node's size straight to the custom size and re-fits, so a new title re-centres even at one size.
    void refitToCustomSize();
    // Fits all five images at once, outside the next visit.
    void refitImages();

    Label* m_tabLabelRender = nullptr;
    float m_tabLabelFontSize = 12.0f;
    TabControl* m_tabView = nullptr;
    TabSelectedEvent m_tabSelectedEvent;
    FontType m_fontType = FontType::SYSTEM;
};

/**
 * Headers along one edge (top by default) and one container per tab at the same place and size; only the selected
 * tab's container is visible and its header is drawn enlarged above the others. Inserting the first tab selects it.
 * Headers and containers are protected children. A clone is a plain widget. Main thread only.
 */
class TabControl : public Widget
{
public:
    enum class Dock : std::int32_t
    {
        TOP = 0,
        LEFT = 1,
        BOTTOM = 2,
        RIGHT = 3,
    };
    enum class EventType : std::int32_t
    {
        SELECT_CHANGED = 0,
    };
    using TabControlCallback = std::function<void(int, EventType)>;

    /** An empty 200 × 200 control, autoreleased, or null. */
    static TabControl* create();

    /** A 200 × 200 control on which init has not run (scripts' new); prefer create(). */
    TabControl();
    ~TabControl() override;

    /** Ignored for an index outside 0 … count, a null header or container, or one that already has a parent. */
    void insertTab(int index, TabHeader* header, Layout* container);
    /** Removing the selected tab leaves none selected and calls nothing. */
    void removeTab(int index);
    /** Selects the tab at the index, even when it is the selected one; any other index selects none. Reports. */
    void setSelectTab(int index);
    /** Selects the header's tab unless it is the selected one. */
    void setSelectTab(TabHeader* tabHeader);
    /** -1 when none is selected. */
    int getSelectedTabIndex() const;
    int getTabCount() const { return static_cast<int>(m_tabItems.size()); }
    /** Null outside 0 … count − 1. */
    TabHeader* getTabHeader(int index) const;
    Layout* getTabContainer(int index) const;
    int indexOfTabHeader(const TabHeader* tabHeader) const;

    /** Stored as whole points; existing headers keep their size. */
    void setHeaderWidth(float headerWidth);
    int getHeaderWidth() const { return m_headerWidth; }
    void setHeaderHeight(float headerHeight);
    int getHeaderHeight() const { return m_headerHeight; }
    void setHeaderDockPlace(Dock dockPlace);
    Dock getHeaderDockPlace() const { return m_headerDockPlace; }
    /** The selected header's scale is 1 + zoom. */
    void setHeaderSelectedZoom(float zoom);
    float getHeaderSelectedZoom() const { return m_currentHeaderZoom; }
    /** True sizes every header to the header width and height instead of its image. */
    void ignoreHeadersTextureSize(bool ignore);
    bool isIgnoreHeadersTextureSize() const { return m_ignoreHeaderTextureSize; }
    void setTabChangedEventListener(const TabControlCallback& callback) { m_tabChangedCallback = callback; }

protected:
    void onSizeChanged() override;
    void copySpecialProperties(Widget* model) override;

private:
    struct TabItem
    {
        TabHeader* header;
        Layout* container;
    };

    // The selection step behind setSelectTab and a header tap: changes the selection, then reports it.
    void dispatchSelectedTabChanged(int tabIndex, TabHeader::EventType eventType);
    void activeTabItem(TabItem* item);
    void deactiveTabItem(TabItem* item);
    void initAfterInsert(int index);
    void initTabHeadersPos(int startIndex);
    void initContainers();
    Vec2 getHeaderAnchorWithDock() const;
    TabItem* itemAt(int index) const;

    TabControlCallback m_tabChangedCallback;
    TabItem* m_selectedItem = nullptr;
    int m_headerHeight = 20;
    int m_headerWidth = 50;
    Dock m_headerDockPlace = Dock::TOP;
    Vec2 m_containerPosition;
    Size m_containerSize;
    float m_currentHeaderZoom = 0.1f;
    bool m_ignoreHeaderTextureSize = true;
    std::vector<TabItem*> m_tabItems;
};

} // namespace gx::ui
