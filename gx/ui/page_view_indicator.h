#pragma once
// gx::ui::PageViewIndicator: the row of dots under a page view, one per page, with the current one marked.

#include "gx/base/color.h"
#include "gx/base/vector.h"
#include "gx/scene/protected_node.h"
#include "gx/ui/scroll_view.h"
#include "gx/ui/widget.h"

#include <cstdint>
#include <string>

namespace gx {
class Sprite;
} // namespace gx

namespace gx::ui {

/**
 * The dots are centred on the indicator's origin, in a row (horizontal) or a column running downwards (vertical).
 * The current-page dot is drawn over the dot of its page, which it hides. Main thread only.
 */
class PageViewIndicator : public ProtectedNode
{
public:
    /** An autoreleased indicator, or null. */
    static PageViewIndicator* create();

    PageViewIndicator();
    ~PageViewIndicator() override;

    bool init() override;

    /** VERTICAL or HORIZONTAL; the dots are arranged again. */
    void setDirection(ScrollView::Direction direction);
    /** Adds or removes dots (always the first one) until there are this many. */
    void reset(ssize_t numberOfTotalPages);
    /** Moves the current-page dot onto dot index; nothing outside the dots. */
    void indicate(ssize_t index);

    void setSpaceBetweenIndexNodes(float space);
    float getSpaceBetweenIndexNodes() const { return m_spaceBetweenIndexNodes; }
    void setSelectedIndexColor(const Color3B& color);
    const Color3B& getSelectedIndexColor() const;
    void setSelectedIndexOpacity(uint8_t opacity);
    uint8_t getSelectedIndexOpacity() const;
    /** For the page dots, not the current-page dot. */
    void setIndexNodesColor(const Color3B& color);
    const Color3B& getIndexNodesColor() const { return m_indexNodesColor; }
    void setIndexNodesOpacity(uint8_t opacity);
    uint8_t getIndexNodesOpacity() const { return m_indexNodesOpacity; }
    void setIndexNodesScale(float scale);
    float getIndexNodesScale() const { return m_indexNodesScale; }
    /** Replaces the built-in dot; types other than file and frame are refused with a log line and make no dot. */
    void setIndexNodesTexture(const std::string& texName,
                              Widget::TextureResType texType = Widget::TextureResType::LOCAL);

    ssize_t getIndexNodeCount() const { return static_cast<ssize_t>(m_indexNodes.size()); }
    Sprite* getIndexNode(ssize_t index) const;
    Sprite* getCurrentIndexNode() const { return m_currentIndexNode; }

private:
    void increaseNumberOfPages();
    void decreaseNumberOfPages();
    void rearrange();
    // A new page dot of the current texture, or null.
    Sprite* makeIndexNode() const;

    ScrollView::Direction m_direction = ScrollView::Direction::HORIZONTAL;
    Vector<Sprite*> m_indexNodes;
    Sprite* m_currentIndexNode = nullptr;
    Sprite* m_currentOverlappingIndexNode = nullptr;
    float m_spaceBetweenIndexNodes = 23.0f;
    float m_indexNodesScale = 1.0f;
    Color3B m_indexNodesColor = Color3B::WHITE;
    uint8_t m_indexNodesOpacity = 76;
    bool m_useDefaultTexture = true;
    std::string m_indexNodesTextureFile;
    Widget::TextureResType m_indexNodesTexType = Widget::TextureResType::LOCAL;
};

} // namespace gx::ui
