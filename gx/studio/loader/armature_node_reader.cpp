#include "gx/studio/loader/armature_node_reader.h"

#include "gx/studio/armature/armature.h"
#include "gx/studio/armature/armature_animation.h"
#include "gx/studio/armature/armature_data_manager.h"
#include "gx/studio/loader/internal/common_options.h"
#include "gx/studio/loader/internal/reader_support.h"
#include "gx/studio/loader/internal/resource_elements.h"
#include "gx/studio/loader/internal/scene_buffer.h"
#include "gx/files/file_utils.h"
#include "gx/files/path_check.h"
#include "gx/base/log.h"

#include <tinyxml2.h>

#include <filesystem>
#include <string>

namespace studio {
namespace {

/** The path with "." and ".." parts applied and no trailing "/", so two spellings of one folder compare equal. */
std::string lexicalPath(const std::string& path)
{
    std::string result = std::filesystem::path(path).lexically_normal().generic_string();
    while (result.size() > 1 && result.back() == '/')
        result.pop_back();
    return result.empty() ? "." : result;
}

/**
 * Adds the folder of the data file to the search paths so the files it names are found. A scene file chooses the
 * path, so the folder must lie under the resource root or the writable folder; and every load of a scene would
 * otherwise grow the list that each later lookup walks.
 */
void addDataFolder(const std::string& fullPath)
{
    gx::FileUtils* files = gx::FileUtils::getInstance();
    const size_t slash = fullPath.rfind('/');
    std::string folder = slash == std::string::npos ? fullPath : fullPath.substr(0, slash);
    // A relative folder is taken from the resource root, as addSearchPath takes it.
    if (!files->isAbsolutePath(folder))
        folder = files->getDefaultResourceRootPath() + folder;
    folder = lexicalPath(folder);

    if (!gx::isPathUnder(files->getDefaultResourceRootPath(), folder) &&
        !gx::isPathUnder(files->getWritablePath(), folder)) {
        gx::log("ArmatureNodeReader: %s is outside the resource and writable folders; it is not searched",
                folder.c_str());
        return;
    }
    for (const std::string& entry : files->getSearchPaths()) {
        if (lexicalPath(entry) == folder)
            return;
    }
    files->addSearchPath(folder);
}

void apply(Armature* armature, const schema::ArmatureNodeProps* options)
{
    const schema::FileItemRef* fileData = options->fileData();
    const std::string path = detail::text(fileData ? fileData->path() : nullptr);
    gx::FileUtils* files = gx::FileUtils::getInstance();
    // A missing file leaves the armature empty, without a message.
    if (path.empty() || !files->isFileExist(path))
        return;
    const std::string fullPath = files->fullPathForFilename(path);
    addDataFolder(fullPath);
    ArmatureDataManager::getInstance()->addArmatureFileInfo(fullPath);
    // Each entry builds the whole armature: its parts count toward the nodes of the load.
    const std::string name = ArmatureNodeReader::getArmatureName(path);
    if (!detail::SceneLoadBudget::takeNodes(Armature::countBuildParts(name), path))
        return;
    armature->init(name);

    ArmatureAnimation* animation = armature->getAnimation();
    if (!animation)
        return;
    const std::string movement = detail::text(options->currentAnimationName());
    if (options->isAutoPlay()) {
        animation->play(movement, -1, options->isLoop() ? 1 : 0);
    } else {
        animation->play(movement, -1, -1);
        animation->gotoAndPause(0);
    }
}

} // namespace

gx::ObjectFactory::TInfo ArmatureNodeReader::__Type("ArmatureNodeReader", &ArmatureNodeReader::createInstance);

ArmatureNodeReader* ArmatureNodeReader::getInstance()
{
    return detail::sharedReader<ArmatureNodeReader>();
}

gx::Ref* ArmatureNodeReader::createInstance()
{
    return getInstance();
}

std::string ArmatureNodeReader::getArmatureName(const std::string& fileName)
{
    const size_t separator = fileName.find_last_of("/\\");
    const std::string base = separator == std::string::npos ? fileName : fileName.substr(separator + 1);
    return base.substr(0, base.rfind('.'));
}

flatbuffers::Offset<flatbuffers::Table> ArmatureNodeReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder)
{
    if (!builder)
        return 0;
    auto base = detail::writeNodeCommonOptions(*builder, detail::readNodeCommonValues(objectData));
    bool isLoop = false;
    bool isAutoPlay = false;
    std::string animationName;
    std::string path;
    if (objectData) {
        isLoop = detail::xmlBool(objectData->Attribute("IsLoop"));
        isAutoPlay = detail::xmlBool(objectData->Attribute("IsAutoPlay"));
        animationName = detail::orEmpty(objectData->Attribute("CurrentAnimationName"));
        // Its "Type" is not stored.
        if (const tinyxml2::XMLElement* fileData = detail::findResourceElements(objectData).fileData)
            path = detail::orEmpty(fileData->Attribute("Path"));
    }
    auto fileData = schema::CreateFileItemRefDirect(*builder, 0, path.c_str());
    // True is the table's default, so only a false flag is stored.
    auto props =
        schema::CreateArmatureNodePropsDirect(*builder, base, fileData, isLoop, isAutoPlay, animationName.c_str());
    return flatbuffers::Offset<flatbuffers::Table>(props.o);
}

void ArmatureNodeReader::setPropsWithFlatBuffers(gx::Node* node, const flatbuffers::Table* nodeOptions)
{
    detail::applyVerified(node, nodeOptions, &apply);
}

gx::Node* ArmatureNodeReader::createNodeWithFlatBuffers(const flatbuffers::Table* nodeOptions)
{
    return detail::createVerified(nodeOptions, &apply, &detail::applyNodeCommonOptions);
}

} // namespace studio
