/*
 * Keeps a row or column of dot sprites, one per page, plus a separate marker sprite that stands in
 * for the dot of the current page. init makes the marker, reset brings the number of dots to the
 * page count, and rearrange spaces them around the origin. indicate then hides one dot and puts
 * the marker in its place, so it has to follow a reset that changed the count. The dots' colour,
 * scale, opacity and texture are kept in fields as well as applied, so dots made later match the
 * existing ones.
 */
#include "gx/ui/page_view_indicator.h"

#include "gx/base/create_ref.h"
#include "gx/base/log.h"
#include "gx/director/scene_utils.h"
#include "gx/scene/sprite.h"

#include <new>

namespace gx::ui {

namespace {

// A 32 x 32 grey-with-alpha PNG of a filled white circle.
// 304 characters, written by tools/make_page_dot.py
const char kCircleImage[] =
    "iVBORw0KGgoAAAANSUhEUgAAACAAAAAgCAQAAADZc7J/AAAAqUlEQVR42q3V0Q2AIAwEUCdgN1ZgFlboCs7CLp2BnE2IwRhQaHv8"
    "GAkvsUI5cNjGbCKCUMCoMlieSN4sAgFZlozCMhP+gDRZ3JH0BRBWQjPgxGrOEUDYCb2BhN2kJxB+SjcuZ+hAhia5A6wC+AYitIkN"
    "IDVADShqoDSA1QA3oKqB6gSYP8FcRPNvNG8k81Z2OEzm42xuKA4tzaGpOrR1h4vF4WpzuFw3xwXcKLwTpcD1pgAAAABJRU5ErkJg"
    "gg==";
const char kCircleImageKey[] = "/__circleImage";
constexpr int kCurrentIndexNodeZOrder = 1;

} // namespace

PageViewIndicator* PageViewIndicator::create()
{
    return detail::finishCreate(new (std::nothrow) PageViewIndicator(), &PageViewIndicator::init);
}

PageViewIndicator::PageViewIndicator() = default;

// The header only forward-declares Sprite, so constructor and destructor are defined here, where
// the type held by m_indexNodes is complete.
PageViewIndicator::~PageViewIndicator() = default;

bool PageViewIndicator::init()
{
    if (!ProtectedNode::init())
        return false;
    m_currentIndexNode = utils::createSpriteFromBase64Cached(kCircleImage, kCircleImageKey);
    if (!m_currentIndexNode) {
        log("PageViewIndicator: cannot decode the built-in dot");
        return false;
    }
    // With no dots yet there is nothing to mark; reset shows the marker once there is at least
    // one.
    m_currentIndexNode->setVisible(false);
    addProtectedChild(m_currentIndexNode, kCurrentIndexNodeZOrder);
    return true;
}

void PageViewIndicator::setDirection(ScrollView::Direction direction)
{
    m_direction = direction;
    rearrange();
}

// Only the count is compared, so an unchanged count keeps the dots and the one now marked. After a
// change no dot is marked, and the marker stays at its old position until indicate is called.
void PageViewIndicator::reset(ssize_t numberOfTotalPages)
{
    while (getIndexNodeCount() < numberOfTotalPages) {
        // A dot that cannot be made leaves the count as it was. With 2 dots present and 5 wanted,
        // the loop then ends at 2 instead of running forever.
        const ssize_t before = getIndexNodeCount();
        increaseNumberOfPages();
        if (getIndexNodeCount() == before)
            break; // the texture makes no dots
    }
    while (getIndexNodeCount() > numberOfTotalPages)
        decreaseNumberOfPages();
    rearrange();
    if (m_currentIndexNode)
        m_currentIndexNode->setVisible(!m_indexNodes.empty());
}

void PageViewIndicator::indicate(ssize_t index)
{
    if (index < 0 || index >= getIndexNodeCount())
        return;
    Sprite* node = m_indexNodes.at(static_cast<std::size_t>(index));
    if (node == m_currentOverlappingIndexNode)
        return;
    // The dot left behind has to be shown again before the new one is hidden, or each page visited
    // would lose its dot.
    if (m_currentOverlappingIndexNode)
        m_currentOverlappingIndexNode->setVisible(true);
    m_currentOverlappingIndexNode = node;
    node->setVisible(false);
    if (m_currentIndexNode)
        m_currentIndexNode->setPosition(node->getPosition());
}

Sprite* PageViewIndicator::getIndexNode(ssize_t index) const
{
    if (index < 0 || index >= getIndexNodeCount())
        return nullptr;
    return m_indexNodes.at(static_cast<std::size_t>(index));
}

Sprite* PageViewIndicator::makeIndexNode() const
{
    if (m_useDefaultTexture)
        return utils::createSpriteFromBase64(kCircleImage);
    switch (m_indexNodesTexType) {
    case Widget::TextureResType::LOCAL:
        return Sprite::create(m_indexNodesTextureFile);
    case Widget::TextureResType::PLIST:
        return Sprite::createWithSpriteFrameName(m_indexNodesTextureFile);
    default:
        return nullptr;
    }
}

void PageViewIndicator::increaseNumberOfPages()
{
    // Forgetting the marked dot makes the next indicate do its work again. Going from 3 to 4 dots
    // of size 32 with space 23 moves dot 0 from -55 to -82.5; if it were still recorded,
    // indicate(0) would return early and leave the marker at -55.
    if (m_currentOverlappingIndexNode) {
        m_currentOverlappingIndexNode->setVisible(true);
        m_currentOverlappingIndexNode = nullptr;
    }
    Sprite* node = makeIndexNode();
    if (!node)
        return;
    node->setColor(m_indexNodesColor);
    node->setScale(m_indexNodesScale);
    node->setOpacity(m_indexNodesOpacity);
    addProtectedChild(node);
    m_indexNodes.pushBack(node);
}

void PageViewIndicator::decreaseNumberOfPages()
{
    // The dot about to go may be the marked one, so the pointer is dropped before the sprite is
    // removed and cannot dangle.
    if (m_currentOverlappingIndexNode) {
        m_currentOverlappingIndexNode->setVisible(true);
        m_currentOverlappingIndexNode = nullptr;
    }
    if (m_indexNodes.empty())
        return;
    // The child is removed before the list entry, as front() would name another dot after the
    // erase. The remaining dots move down one index: dot 1 becomes dot 0.
    removeProtectedChild(m_indexNodes.front(), true);
    m_indexNodes.erase(0);
}

void PageViewIndicator::rearrange()
{
    if (m_indexNodes.empty())
        return;
    const bool horizontal = m_direction == ScrollView::Direction::HORIZONTAL;
    const Size nodeSize = m_indexNodes.front()->getContentSize();
    const float size = horizontal ? nodeSize.width : nodeSize.height;
    const auto count = static_cast<float>(m_indexNodes.size());
    const float totalSize = size * count + m_spaceBetweenIndexNodes * (count - 1.0f);
    // Centre of the first dot. Three dots of size 32 with space 23 take 3 * 32 + 2 * 23 = 142, so
    // the centres are 16 - 71 = -55, then 0 and 55. A column negates the value, which puts dot 0
    // at the top.
    float value = size / 2.0f - totalSize / 2.0f;
    for (Sprite* node : m_indexNodes) {
        if (horizontal)
            node->setPosition(Vec2(value, nodeSize.height / 2.0f));
        else
            node->setPosition(Vec2(nodeSize.width / 2.0f, -value));
        value += size + m_spaceBetweenIndexNodes;
    }
}

void PageViewIndicator::setSpaceBetweenIndexNodes(float space)
{
    if (m_spaceBetweenIndexNodes == space)
        return;
    m_spaceBetweenIndexNodes = space;
    rearrange();
}

void PageViewIndicator::setIndexNodesScale(float scale)
{
    if (m_indexNodesScale == scale)
        return;
    m_indexNodesScale = scale;
    if (m_currentIndexNode)
        m_currentIndexNode->setScale(scale);
    for (Sprite* node : m_indexNodes)
        node->setScale(scale);
    rearrange();
}

// The colour lives only in the marker sprite: before init has made it, this call has no effect and
// the getter answers white.
void PageViewIndicator::setSelectedIndexColor(const Color3B& color)
{
    if (m_currentIndexNode)
        m_currentIndexNode->setColor(color);
}

const Color3B& PageViewIndicator::getSelectedIndexColor() const
{
    return m_currentIndexNode ? m_currentIndexNode->getColor() : Color3B::WHITE;
}

void PageViewIndicator::setSelectedIndexOpacity(uint8_t opacity)
{
    if (m_currentIndexNode)
        m_currentIndexNode->setOpacity(opacity);
}

uint8_t PageViewIndicator::getSelectedIndexOpacity() const
{
    return m_currentIndexNode ? m_currentIndexNode->getOpacity() : 255;
}

void PageViewIndicator::setIndexNodesColor(const Color3B& color)
{
    m_indexNodesColor = color;
    for (Sprite* node : m_indexNodes)
        node->setColor(color);
}

void PageViewIndicator::setIndexNodesOpacity(uint8_t opacity)
{
    m_indexNodesOpacity = opacity;
    for (Sprite* node : m_indexNodes)
        node->setOpacity(opacity);
}

void PageViewIndicator::setIndexNodesTexture(const std::string& texName, Widget::TextureResType texType)
{
    // Stored even when the type is refused below. Existing dots then keep their picture, but
    // makeIndexNode returns null until a supported type is set, so reset can remove dots and not
    // add them.
    m_useDefaultTexture = false;
    m_indexNodesTextureFile = texName;
    m_indexNodesTexType = texType;
    if (texType != Widget::TextureResType::LOCAL && texType != Widget::TextureResType::PLIST) {
        log("PageViewIndicator: texture type %d of \"%s\" is neither a file (0) nor a sprite frame (1); no new dots "
            "are made",
            static_cast<int>(texType), texName.c_str());
    } else {
        if (m_currentIndexNode)
            Widget::loadSpriteTexture(m_currentIndexNode, texName, texType);
        for (Sprite* node : m_indexNodes)
            Widget::loadSpriteTexture(node, texName, texType);
    }
    // The new picture may have another size, and the positions are computed from the first dot's
    // size.
    rearrange();
}

} // namespace gx::ui
