// Director: the statistics labels drawn over the scene and the statistics text.
#include "gx/director/director.h"

#include "gx/files/file_utils.h"
#include "gx/renderer/image.h"
#include "gx/renderer/renderer.h"
#include "gx/renderer/stats_character_image.h"
#include "gx/renderer/texture_2d.h"
#include "gx/renderer/texture_cache.h"
#include "gx/base/log.h"
#include "gx/base/memory_pool.h"
#include "gx/base/script_engine_manager.h"
#include "gx/base/script_engine_protocol.h"
#include "gx/base/string_utils.h"
#include "gx/director/internal/release_and_clear.h"
#include "gx/scene/label_atlas.h"
#include "gx/scene/node.h"

#include <new>
#include <string>
#include <vector>

namespace gx {

using detail::releaseAndClear;

namespace {

// Used both to add the texture and to remove it again on a rebuild, so the two calls must share
// this key.
constexpr const char* kStatsTextureKey = "/gx_fps_images";
constexpr float kBytesPerMegabyte = 1048576.0f;

std::string textureLine(TextureCache* cache)
{
    if (!cache)
        return std::string();
    return StringUtils::format("%s %6.2f MB", cache->getDescription().c_str(), cache->getCachedTextureMemSize());
}

// Formats three byte counts in megabytes, each at least six characters wide. For example, 3145728
// bytes print as 3.00 with two leading spaces. The padding is all that separates the numbers.
std::string memoryPoolLine()
{
    return StringUtils::format("QXAllocs:%6.2f%6.2f%6.2f MB",
                               static_cast<double>(MemoryPool::smallBytesInUse() / kBytesPerMegabyte),
                               static_cast<double>(MemoryPool::buddyBytesInUse() / kBytesPerMegabyte),
                               static_cast<double>(MemoryPool::largeBytesInUse() / kBytesPerMegabyte));
}

// Returns an image whose reference belongs to the caller, or null if rendering, allocation or
// initialisation fails.
Image* createStatsCharacterImage()
{
    std::vector<uint8_t> pixels;
    if (!detail::renderStatsCharacterImage(pixels))
        return nullptr;
    Image* image = new (std::nothrow) Image();
    if (!image)
        return nullptr;
    if (!image->initWithRawData(pixels.data(), static_cast<int64_t>(pixels.size()), detail::kStatsImageWidth,
                                detail::kStatsImageHeight, 8, true)) {
        image->release();
        return nullptr;
    }
    return image;
}

// The retain gives the director its own reference to the label, which releaseStatsLabels gives
// back. A null result is possible, so users of the label pointers test them first.
LabelAtlas* makeStatsLabel(const std::string& text, Texture2D* texture, float scale)
{
    LabelAtlas* label = LabelAtlas::create();
    if (!label)
        return nullptr;
    label->retain();
    label->setIgnoreContentScaleFactor(true);
    label->initWithString(text, texture, detail::kStatsCellWidth, detail::kStatsCellHeight,
                          detail::kStatsFirstCharacter);
    label->setScale(scale);
    return label;
}

} // namespace

void Director::releaseStatsLabels()
{
    releaseAndClear(m_FPSLabel);
    releaseAndClear(m_drawnBatchesLabel);
    releaseAndClear(m_drawnVerticesLabel);
    releaseAndClear(m_textureMemoryLabel);
    releaseAndClear(m_attachedNodesLabel);
    releaseAndClear(m_memoryPoolLabel);
    releaseAndClear(m_luaMemoryLabel);
}

// Builds the seven labels over one shared texture, or rebuilds them after the view, design
// resolution or scale factor has changed. Existing texts are carried over, because showStats
// rewrites the draw call and vertex labels only when their numbers change.
void Director::createStatsLabel()
{
    std::string fpsText = "00.0";
    std::string drawCallsText = "000";
    std::string verticesText = "00000";
    std::string textureText = "00000";
    std::string attachedNodesText = "00000";
    std::string memoryPoolText = "00000";
    // Not carried over like the others: showStats sets this text anew each time it draws while a
    // script engine is present.
    const std::string luaText = "00000";

    // The FPS label stands for the whole set: if it exists, this is a rebuild. The others are
    // still tested one by one, since each may have failed to be created.
    if (m_FPSLabel) {
        fpsText = m_FPSLabel->getString();
        if (m_drawnBatchesLabel)
            drawCallsText = m_drawnBatchesLabel->getString();
        if (m_drawnVerticesLabel)
            verticesText = m_drawnVerticesLabel->getString();
        if (m_textureMemoryLabel)
            textureText = m_textureMemoryLabel->getString();
        if (m_attachedNodesLabel)
            attachedNodesText = m_attachedNodesLabel->getString();
        if (m_memoryPoolLabel)
            memoryPoolText = m_memoryPoolLabel->getString();

        // The labels go before their texture leaves the cache, and both go before addImage below
        // uses the same key for the new texture.
        releaseStatsLabels();
        if (m_textureCache)
            m_textureCache->removeTextureForKey(kStatsTextureKey);
        FileUtils::getInstance()->purgeCachedEntries();
    }
    if (!m_textureCache)
        return;

    // The labels are small and many: a 16-bit texture is plenty.
    const Texture2D::PixelFormat savedFormat = Texture2D::getDefaultAlphaPixelFormat();
    // This default is shared by the whole program, so it is changed only for the time needed to
    // create the texture and labels, then put back on both ways out.
    Texture2D::setDefaultAlphaPixelFormat(Texture2D::PixelFormat::RGBA4444);

    Image* image = createStatsCharacterImage();
    // The image is needed only while the texture is made, so its reference is released straight
    // afterwards, whether or not addImage succeeded.
    Texture2D* texture = image ? m_textureCache->addImage(image, kStatsTextureKey) : nullptr;
    if (image)
        image->release();
    if (!texture) {
        // Restored on failure too, or every later texture would load at 16 bits.
        Texture2D::setDefaultAlphaPixelFormat(savedFormat);
        return;
    }

    // Scale and spacing shrink together: a content scale of 1 gives scale 2 and rows 44 apart, and
    // a content scale of 2 gives scale 1 and rows 22 apart. The spacing is cut to a whole number.
    const float scale = 2.0f / m_contentScaleFactor;
    m_FPSLabel = makeStatsLabel(fpsText, texture, scale);
    m_drawnBatchesLabel = makeStatsLabel(drawCallsText, texture, scale);
    m_drawnVerticesLabel = makeStatsLabel(verticesText, texture, scale);
    m_textureMemoryLabel = makeStatsLabel(textureText, texture, scale);
    m_attachedNodesLabel = makeStatsLabel(attachedNodesText, texture, scale);
    m_memoryPoolLabel = makeStatsLabel(memoryPoolText, texture, scale);
    m_luaMemoryLabel = makeStatsLabel(luaText, texture, scale);

    Texture2D::setDefaultAlphaPixelFormat(savedFormat);

    const int spacing = static_cast<int>(44.0f / m_contentScaleFactor);
    const Vec2 origin = getVisibleOrigin();
    const auto place = [&](LabelAtlas* label, int row) {
        if (label)
            label->setPosition(Vec2(origin.x, origin.y + static_cast<float>(spacing * row)));
    };
    // Rows count upwards from the visible origin, so the FPS label is at the bottom. At a spacing
    // of 44 the vertex label sits 264 above it.
    place(m_drawnVerticesLabel, 6);
    place(m_drawnBatchesLabel, 5);
    place(m_attachedNodesLabel, 4);
    place(m_luaMemoryLabel, 3);
    place(m_textureMemoryLabel, 2);
    place(m_memoryPoolLabel, 1);
    place(m_FPSLabel, 0);
}

void Director::showStats()
{
    // Rebuilding is put off until here, so several changes between two frames cost one rebuild.
    if (m_isStatusLabelUpdated) {
        createStatsLabel();
        m_isStatusLabelUpdated = false;
    }

    // Counted even when labels are missing, so the averages are ready once they exist.
    ++m_statsFrames;
    m_statsAccumulatedTime += m_deltaTime;
    if (isInDrawSkipping())
        ++m_statsInSkipping;

    // Changing label texts marks the frame dirty; the statistics must not keep the frame awake.
    const int32_t savedDirtyCounter = m_dirtyCounter;
    const int32_t savedIdleCounter = m_idleCounter;

    // All or nothing: if one label is missing, no text is updated and none is drawn.
    if (m_FPSLabel && m_drawnBatchesLabel && m_drawnVerticesLabel && m_textureMemoryLabel &&
        m_attachedNodesLabel && m_memoryPoolLabel && m_luaMemoryLabel) {
        // The rate is averaged over a bit more than half a second to keep it readable: 33 frames
        // in 0.55 seconds show as 60.0. The condition also rules out a division by zero.
        if (m_statsAccumulatedTime > 0.5f) {
            m_FPSLabel->setString(StringUtils::format("%.1f / %.3f %6u / %6u",
                                             static_cast<double>(m_statsFrames / m_statsAccumulatedTime),
                                             static_cast<double>(m_secondsPerFrame), m_statsInSkipping, m_statsFrames));
            // The time and both frame counts start again together, since they describe the same
            // period.
            m_statsAccumulatedTime = 0.0f;
            m_statsFrames = 0;
            m_statsInSkipping = 0;
        }

        const uint64_t drawCalls = m_renderer ? m_renderer->getDrawnBatches() : 0;
        const uint64_t vertices = m_renderer ? m_renderer->getDrawnVertices() : 0;
        // Setting the text only on a change avoids needless label updates. The remembered number
        // must match what the label shows, so set both together.
        if (drawCalls != m_statsShownDrawCalls) {
            m_drawnBatchesLabel->setString(StringUtils::format("GL calls:%6lu", static_cast<unsigned long>(drawCalls)));
            m_statsShownDrawCalls = drawCalls;
        }
        if (vertices != m_statsShownVertices) {
            m_drawnVerticesLabel->setString(StringUtils::format("GL verts:%6lu", static_cast<unsigned long>(vertices)));
            m_statsShownVertices = vertices;
        }

        m_textureMemoryLabel->setString(textureLine(m_textureCache));
        m_attachedNodesLabel->setString(StringUtils::format("AttNodes:%6d", Node::getAttachedNodeCount()));
        if (ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine()) {
            // The script's result is divided by 1024 to get megabytes, so 2560 shows as 2.50 MB.
            // The script function is called each time the labels are drawn. Without an engine the
            // label keeps its text.
            const int kilobytes = engine->executeGlobalFunction("__G__GCCOUNT__");
            m_luaMemoryLabel->setString(
                StringUtils::format("LuaCount:%6.2f MB", static_cast<double>(kilobytes / 1024.0f)));
        }
        m_memoryPoolLabel->setString(memoryPoolLine());

        const Mat4& identity = Mat4::IDENTITY;
        // The labels are visited directly with an identity parent, so their place depends only on
        // their own position and scale, not on the running scene.
        m_drawnVerticesLabel->visit(m_renderer, identity, 0);
        m_drawnBatchesLabel->visit(m_renderer, identity, 0);
        m_textureMemoryLabel->visit(m_renderer, identity, 0);
        m_luaMemoryLabel->visit(m_renderer, identity, 0);
        m_attachedNodesLabel->visit(m_renderer, identity, 0);
        m_memoryPoolLabel->visit(m_renderer, identity, 0);
        m_FPSLabel->visit(m_renderer, identity, 0);
    }

    // Restored only after the last visit, so changes made to either counter by the text updates or
    // by drawing are undone.
    m_dirtyCounter = savedDirtyCounter;
    m_idleCounter = savedIdleCounter;
}

// Builds the text straight from the current counters, so it works without the labels and does not
// touch the averages of showStats. Without a texture cache that line stays blank, which keeps the
// following lines in place.
std::string Director::getStats()
{
    const uint64_t drawCalls = m_renderer ? m_renderer->getDrawnBatches() : 0;
    const uint64_t vertices = m_renderer ? m_renderer->getDrawnVertices() : 0;
    std::string stats = StringUtils::format("%.3f\n", static_cast<double>(m_secondsPerFrame));
    stats += StringUtils::format("GL calls:%6lu\n", static_cast<unsigned long>(drawCalls));
    stats += StringUtils::format("GL verts:%6lu\n", static_cast<unsigned long>(vertices));
    stats += textureLine(m_textureCache) + "\n";
    stats += StringUtils::format("AttNodes:%6d\n", Node::getAttachedNodeCount());
    stats += memoryPoolLine() + "\n";
    return stats;
}

} // namespace gx
