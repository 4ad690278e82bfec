#pragma once
// studio::ArmatureDataManager: the registry of armature, animation and texture records by name, and the armature
// files (with their sprite sheets) that brought them.

#include "gx/base/map.h"
#include "gx/base/ref.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace studio {

class AnimationData;
class ArmatureData;
class TextureData;

/** What one armature file added, in order of addition (duplicates kept), so that it can be taken out again. */
struct FileRegistration
{
    std::vector<std::string> plistFiles;
    std::vector<std::string> armatureNames;
    std::vector<std::string> animationNames;
    std::vector<std::string> textureNames;
};

/**
 * Main thread only, like everything that reads it: files loaded on the loading thread are registered here by the
 * loader's collector, on the main thread.
 */
class ArmatureDataManager : public gx::Ref
{
public:
    /** Progress callback of an asynchronous load: a member function of the target taking the share done. */
    using LoadSelector = void (gx::Ref::*)(float);

    /** The manager, created on first use. */
    static ArmatureDataManager* getInstance();
    /** Deletes the sprite-sheet helper and the file reader (ending its loading thread), then the manager. */
    static void destroyInstance();

    ~ArmatureDataManager() override;

    /** Releases every record of the three registries; the file registrations stay. True. */
    virtual bool init();

    /** Stores the record under the id (replacing one there) and lists the id for the file. */
    void addArmatureData(const std::string& id, ArmatureData* data, const std::string& configFilePath = "");
    void addAnimationData(const std::string& id, AnimationData* data, const std::string& configFilePath = "");
    void addTextureData(const std::string& id, TextureData* data, const std::string& configFilePath = "");
    /** The record stored under the id, or null. */
    ArmatureData* getArmatureData(const std::string& id);
    AnimationData* getAnimationData(const std::string& id);
    TextureData* getTextureData(const std::string& id);
    /** Drops the record stored under the id; the file registrations stay. */
    void removeArmatureData(const std::string& id);
    void removeAnimationData(const std::string& id);
    void removeTextureData(const std::string& id);
    const gx::Map<std::string, ArmatureData*>& getArmatureDatas() const { return m_armatureDatas; }
    const gx::Map<std::string, AnimationData*>& getAnimationDatas() const { return m_animationDatas; }
    const gx::Map<std::string, TextureData*>& getTextureDatas() const { return m_textureDatas; }

    /** Whether the last file operation asked the readers to load the sprite sheets a file lists. */
    bool isAutoLoadSpriteFile() const { return m_autoLoadSpriteFile; }

    /** Loads the armature file now, with the sprite sheets it lists. */
    void addArmatureFileInfo(const std::string& configFilePath);
    /** Loads the armature file now, with the given sheet in place of the ones it lists. */
    void addArmatureFileInfo(const std::string& imagePath, const std::string& plistPath,
                             const std::string& configFilePath);
    /** Decodes the file on the loading thread; the target's selector hears the batch's progress in later frames. */
    void addArmatureFileInfoAsync(const std::string& configFilePath, gx::Ref* target, LoadSelector selector);
    /** The same with the given sheet, added at once (and again when the file's data arrives). */
    void addArmatureFileInfoAsync(const std::string& imagePath, const std::string& plistPath,
                                  const std::string& configFilePath, gx::Ref* target, LoadSelector selector);
    /** Removes every record and sheet the file added (by name, whoever added them last), so it can load again. */
    virtual void removeArmatureFileInfo(const std::string& configFilePath);

    /** Lists the sheet for the file and adds it through the sprite-sheet helper. */
    void addSpriteFrameFromFile(const std::string& plistPath, const std::string& imagePath,
                                const std::string& configFilePath = "");
    /** Creates an empty registration for the file unless it has one. */
    void registerConfigFile(const std::string& configFilePath);
    /** The file's registration, created empty when missing. */
    FileRegistration& getFileRegistration(const std::string& configFilePath);
    /** Whether the file has a registration (looked up without creating one). */
    bool hasFileRegistration(const std::string& configFilePath) const
    {
        return m_fileRegistrations.count(configFilePath) != 0;
    }

private:
    ArmatureDataManager();

    gx::Map<std::string, ArmatureData*> m_armatureDatas;
    gx::Map<std::string, AnimationData*> m_animationDatas;
    gx::Map<std::string, TextureData*> m_textureDatas;
    bool m_autoLoadSpriteFile = false;
    std::unordered_map<std::string, FileRegistration> m_fileRegistrations;
};

} // namespace studio
