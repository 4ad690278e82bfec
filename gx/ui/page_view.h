#pragma once
// gx::ui::PageView: a list view of view-sized pages that turns one page per flick and shows a row of page dots.

#include "gx/base/color.h"
#include "gx/base/object_factory.h"
#include "gx/ui/list_view.h"

#include <cstdint>
#include <functional>

namespace gx::ui {

class PageViewIndicator;

/**
 * Every page takes the view's size. A slow release snaps to the page nearest the centre; a release faster than 500
 * points per second turns one page, unless the drag already brought the next page to the centre. The turn is
 * reported when the automatic scroll that follows ends. Main thread only.
 */
class PageView : public ListView
{
public:
    enum class EventType : std::int32_t
    {
        TURNING = 0,
    };

    using PageViewCallback = std::function<void(Ref*, EventType)>;
    using ListView::addEventListener;
    using ListView::scrollToItem;

    /** An autoreleased page view, or null. */
    static PageView* create();
    /** The factory entry under "PageView". */
    static Ref* createInstance();
    static ObjectFactory::TInfo __Type;

    /** A page view on which init has not run (scripts' new); prefer create(). */
    PageView();
    ~PageView() override;

    /** Horizontal, centre magnet, no scroll bar. */
    bool init() override;
    /** "PageView". */
    std::string getDescription() const override;

    /** Also moves the indicator to its default place for the direction. */
    void setDirection(Direction direction) override;

    // ---- Pages. Null pages are ignored. Adding or removing pages keeps the current page in view, its index
    // following it; when the current page itself goes, the page that takes its index (the last, past the end) shows,
    // or a page inserted in its place before the next layout.

    void addPage(Widget* page);
    void insertPage(Widget* page, int index);
    void removePage(Widget* page);
    void removePageAtIndex(ssize_t index);
    void removeAllPages();

    /** Jumps there without animation. */
    void setCurrentPageIndex(ssize_t index);
    /** −1 before the first layout and without pages. */
    ssize_t getCurrentPageIndex();
    /** Scrolls the page's centre to the view's centre; a negative time takes the list's scroll duration. */
    void scrollToPage(ssize_t index);
    void scrollToPage(ssize_t index, float time);
    void scrollToItem(ssize_t index);
    void scrollToItem(ssize_t index, float time);

    void setAutoScrollStopEpsilon(float epsilon) { m_autoScrollStopEpsilon = epsilon; }

    /** Replaces the page callback and any scroll callback (the turn is found through the scroll events). */
    void addEventListener(const PageViewCallback& callback);

    // ---- Indicator. Setters do nothing while it is off; getters then give the defaults (0, white, (0, 0)).

    void setIndicatorEnabled(bool enabled);
    bool getIndicatorEnabled() const { return m_indicator != nullptr; }
    PageViewIndicator* getIndicator() const { return m_indicator; }
    /** Fractions of the content size; kept also while the indicator is off. */
    void setIndicatorPositionAsAnchorPoint(const Vec2& positionAsAnchorPoint);
    const Vec2& getIndicatorPositionAsAnchorPoint() const { return m_indicatorPositionAsAnchorPoint; }
    void setIndicatorPosition(const Vec2& position);
    Vec2 getIndicatorPosition() const;
    void setIndicatorSpaceBetweenIndexNodes(float spaceBetweenIndexNodes);
    float getIndicatorSpaceBetweenIndexNodes() const;
    void setIndicatorSelectedIndexColor(const Color3B& color);
    Color3B getIndicatorSelectedIndexColor() const;
    void setIndicatorIndexNodesColor(const Color3B& color);
    Color3B getIndicatorIndexNodesColor() const;
    void setIndicatorSelectedIndexOpacity(uint8_t opacity);
    uint8_t getIndicatorSelectedIndexOpacity() const;
    void setIndicatorIndexNodesOpacity(uint8_t opacity);
    uint8_t getIndicatorIndexNodesOpacity() const;
    void setIndicatorIndexNodesScale(float indexNodesScale);
    float getIndicatorIndexNodesScale() const;
    void setIndicatorIndexNodesTexture(const std::string& texName, TextureResType texType = TextureResType::LOCAL);

    /** Lays the pages out when they changed, the current page where it was (or, when it was removed, the page that
     *  took its index), and marks the centre page. */
    void doLayout() override;

protected:
    void onSizeChanged() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

    void moveInnerContainer(const Vec2& deltaMove, bool canStartBounceBack) override;
    void handlePressLogic(Touch* touch) override;
    void handleReleaseLogic(Touch* touch) override;
    float getAutoScrollStopEpsilon() const override { return m_autoScrollStopEpsilon; }
    void markItemsChanged() override;
    void remedyLayoutParameter(Widget* item) override;
    void itemInserted(ssize_t index) override;
    void itemRemoved(ssize_t index) override;
    void itemsSwapped(ssize_t index1, ssize_t index2) override;
    Widget* itemToKeepInView() override;
    Widget* itemKeptAfterRemoval(ssize_t removedIndex) override;

private:
    void refreshIndicatorPosition();
    // The current page becomes the one at the view's centre; while pages wait for their layout, the page it will
    // keep there.
    void trackCenterPage();
    void pageTurningEvent();

    PageViewIndicator* m_indicator = nullptr;
    Vec2 m_indicatorPositionAsAnchorPoint{0.5f, 0.1f};
    ssize_t m_currentPageIndex = -1;
    PageViewCallback m_pageViewEventListener;
    float m_autoScrollStopEpsilon = 0.001f;
    ssize_t m_previousPageIndex = -1;
    bool m_isTouchBegin = false;
    // Where the current page was removed since the last layout (-1: it was not): a page inserted there shows.
    ssize_t m_removedCurrentAt = -1;
};

} // namespace gx::ui
