#include "gx/studio/loader/internal/entry_builds.h"

#include "gx/studio/loader/internal/scene_buffer.h"
#include "gx/studio/loader/studio_loader.h"
#include "gx/files/file_utils.h"
#include "gx/base/value.h"
#include "gx/particles/particle_system_quad.h"
#include "gx/scene/label.h"
#include "gx/tilemap/tmx_layer_info.h"
#include "gx/tilemap/tmx_map_info.h"
#include "gx/tilemap/tmx_tiled_map.h"
#include "gx/ui/button.h"
#include "gx/ui/text_field.h"
#include "gx/ui/widget.h"

#include <algorithm>
#include <unordered_map>

namespace studio::detail {
namespace {

// A particle list as one load reads it.
struct LoadedParticles
{
    bool leftOut = false; // the load's nested files could not take the file
    gx::ValueMap list;    // empty when the file does not read
};

// What the running load read, by full path (main thread only). Outside a load only the last file is kept.
struct FilesOfLoad
{
    std::unordered_map<std::string, LoadedMap> maps;
    std::unordered_map<std::string, LoadedParticles> particles;
};
FilesOfLoad s_files;

void releaseMaps()
{
    for (auto& entry : s_files.maps) {
        if (entry.second.info)
            entry.second.info->release();
    }
    s_files.maps.clear();
}

// The full path the file layer finds for path, or empty when there is none.
std::string fullPathOf(const std::string& path)
{
    gx::FileUtils* files = gx::FileUtils::getInstance();
    return path.empty() || !files->isFileExist(path) ? std::string() : files->fullPathForFilename(path);
}

} // namespace

LoadedMap& loadedMap(const std::string& path)
{
    if (!SceneLoadBudget::inLoad())
        releaseMaps();
    const std::string fullPath = fullPathOf(path);
    const auto found = s_files.maps.find(fullPath);
    if (found != s_files.maps.end())
        return found->second;
    LoadedMap& map = s_files.maps[fullPath];
    if (fullPath.empty())
        return map;
    // Read once however many entries name it: the file counts once toward the files the load may read.
    if (!SceneLoadBudget::takeNestedFile(fullPath, path)) {
        map.leftOut = true;
        return map;
    }
    map.info = gx::TMXMapInfo::create(path);
    if (map.info) {
        map.info->retain();
        // The map's node and one a visible layer with tiles, besides its quads and cells.
        size_t nodes = 1;
        for (const gx::TMXLayerInfo* layer : map.info->getLayers())
            nodes += layer->m_visible && layer->m_tiles ? 1 : 0;
        map.buildBytes = gx::TMXTiledMap::buildBytes(map.info) + nodes * gx::StudioLoader::kBuildBytesPerNode;
    }
    return map;
}

FileEntry buildMap(LoadedMap& map, const std::string& path, gx::Node*& outNode)
{
    outNode = nullptr;
    if (SceneLoadBudget::buildSpent())
        return FileEntry::LeftOut;
    if (map.leftOut || (map.info && !SceneLoadBudget::takeBuild(map.buildBytes)))
        return FileEntry::LeftOut;
    outNode = gx::TMXTiledMap::createWithMapInfo(map.info, path);
    return outNode ? FileEntry::Built : FileEntry::Failed;
}

FileEntry buildParticles(const std::string& path, int total, gx::Node*& outNode)
{
    outNode = nullptr;
    if (SceneLoadBudget::buildSpent())
        return FileEntry::LeftOut;
    if (!SceneLoadBudget::inLoad())
        s_files.particles.clear();
    const std::string fullPath = fullPathOf(path);
    if (fullPath.empty())
        return FileEntry::Failed;
    auto found = s_files.particles.find(fullPath);
    if (found == s_files.particles.end()) {
        LoadedParticles& loaded = s_files.particles[fullPath];
        // Read once however many entries name it: the file counts once toward the files the load may read.
        if (SceneLoadBudget::takeNestedFile(fullPath, path))
            loaded.list = gx::FileUtils::getInstance()->getValueMapFromFile(fullPath);
        else
            loaded.leftOut = true;
        found = s_files.particles.find(fullPath);
    }
    const LoadedParticles& loaded = found->second;
    if (loaded.leftOut)
        return FileEntry::LeftOut;
    const auto maxParticles = loaded.list.find("maxParticles");
    const int listed = maxParticles == loaded.list.end() ? 0 : maxParticles->second.asInt();
    // A list that makes no system (unreadable, or a count refused) fails with its own log line, taking nothing.
    if (listed >= 1 && listed <= gx::ParticleSystem::kMaxTotalParticles) {
        const int particles = std::min(std::max(listed, total), gx::ParticleSystem::kMaxTotalParticles);
        const size_t bytes = static_cast<size_t>(particles) * gx::ParticleSystemQuad::kBytesPerParticle +
                             gx::StudioLoader::kBuildBytesPerNode;
        if (!SceneLoadBudget::takeBuild(bytes))
            return FileEntry::LeftOut;
    }
    outNode = gx::ParticleSystemQuad::create(path, loaded.list);
    return outNode ? FileEntry::Built : FileEntry::Failed;
}

namespace {

// Whether what the label would build showing text (in the box at its first draw) fits the load's budget; taken
// from it when it does.
bool takeText(gx::Node* renderer, const std::string& text, const gx::Size& box)
{
    auto* label = dynamic_cast<gx::Label*>(renderer);
    if (!label || text.empty() || !SceneLoadBudget::inLoad())
        return true;
    // Past the budget a text is left out without being measured: refusing costs the same however long it is.
    if (SceneLoadBudget::buildSpent())
        return false;
    // Its bitmap's sprite or its letters' batch.
    return SceneLoadBudget::takeBuild(label->buildBytesFor(text, box) + gx::StudioLoader::kBuildBytesPerNode);
}

} // namespace

std::string textWithinBudget(gx::Node* renderer, const std::string& text, const gx::Size& box)
{
    return takeText(renderer, text, box) ? text : std::string();
}

void showTitle(gx::ui::Button* button, const std::string& text)
{
    // setTitleText gives a title without a size its first one before drawing it: weighed at that size.
    if (!text.empty() && text != button->getTitleText() && button->getTitleFontSize() <= 0.0f)
        button->setTitleFontSize(gx::ui::Button::kFirstTitleFontSize);
    button->setTitleText(textWithinBudget(button->getTitleRenderer(), text));
}

void showFieldTexts(gx::ui::TextField* field, const std::string& text, const std::string& placeholder,
                    const gx::Size& box)
{
    const gx::ui::UIGXTextField* renderer = field->getRenderer();
    std::string shown = text.empty() ? placeholder : text;
    if (!text.empty() && field->isPasswordEnabled() && renderer)
        shown = renderer->passwordMaskOf(text);
    const bool fits = takeText(field->getVirtualRenderer(), shown, box);
    // The text first: a placeholder given after it is not drawn.
    field->setString(fits ? text : std::string());
    field->setPlaceHolder(fits ? placeholder : std::string());
}

gx::Size customBox(const gx::ui::Widget* widget)
{
    return widget && !widget->isIgnoreContentAdaptWithSize() ? widget->getContentSize() : gx::Size::ZERO;
}

bool madeNodesWithinBudget(const gx::Node* built, bool countsItself)
{
    if (!built || !SceneLoadBudget::inLoad())
        return true;
    if (SceneLoadBudget::buildSpent())
        return false;
    // Counted no further than the budget could take.
    constexpr size_t kMost = gx::StudioLoader::kMaxBuildBytesPerLoad / gx::StudioLoader::kBuildBytesPerNode + 1;
    const size_t nodes = built->countNodesBelow(kMost) + (countsItself ? 1 : 0);
    return SceneLoadBudget::takeBuild(nodes * gx::StudioLoader::kBuildBytesPerNode);
}

std::string glyphsWithinBudget(const std::string& text)
{
    if (text.empty() || !SceneLoadBudget::inLoad())
        return text;
    const size_t bytes = gx::Label::glyphQuadBytes(text) + gx::StudioLoader::kBuildBytesPerNode;
    return SceneLoadBudget::takeBuild(bytes) ? text : std::string();
}

void forgetFilesOfLoad()
{
    releaseMaps();
    s_files.particles.clear();
}

} // namespace studio::detail
