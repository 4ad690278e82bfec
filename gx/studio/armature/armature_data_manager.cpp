#include "gx/studio/armature/armature_data_manager.h"

#include "gx/studio/armature/armature_records.h"
#include "gx/studio/armature/data_reader_helper.h"
#include "gx/studio/armature/sprite_frame_cache_helper.h"

#include <new>

namespace studio {

namespace {

ArmatureDataManager* s_manager = nullptr;

template <typename Record>
void store(gx::Map<std::string, Record*>& registry, std::vector<std::string>& names, const std::string& id,
           Record* data)
{
    names.push_back(id);
    if (data)
        registry.insert(id, data);
}

} // namespace

ArmatureDataManager::ArmatureDataManager() = default;

ArmatureDataManager* ArmatureDataManager::getInstance()
{
    if (!s_manager) {
        s_manager = new (std::nothrow) ArmatureDataManager();
        if (s_manager && !s_manager->init()) {
            delete s_manager;
            s_manager = nullptr;
        }
    }
    return s_manager;
}

void ArmatureDataManager::destroyInstance()
{
    SpriteFrameCacheHelper::purge();
    DataReaderHelper::purge();
    if (ArmatureDataManager* manager = s_manager) {
        s_manager = nullptr;
        manager->release();
    }
}

ArmatureDataManager::~ArmatureDataManager()
{
    m_animationDatas.clear();
    m_armatureDatas.clear();
    m_textureDatas.clear();
    m_fileRegistrations.clear();
}

bool ArmatureDataManager::init()
{
    m_armatureDatas.clear();
    m_animationDatas.clear();
    m_textureDatas.clear();
    return true;
}

void ArmatureDataManager::addArmatureData(const std::string& id, ArmatureData* data,
                                          const std::string& configFilePath)
{
    store(m_armatureDatas, getFileRegistration(configFilePath).armatureNames, id, data);
}

void ArmatureDataManager::addAnimationData(const std::string& id, AnimationData* data,
                                           const std::string& configFilePath)
{
    store(m_animationDatas, getFileRegistration(configFilePath).animationNames, id, data);
}

void ArmatureDataManager::addTextureData(const std::string& id, TextureData* data, const std::string& configFilePath)
{
    store(m_textureDatas, getFileRegistration(configFilePath).textureNames, id, data);
}

ArmatureData* ArmatureDataManager::getArmatureData(const std::string& id)
{
    return m_armatureDatas.at(id);
}

AnimationData* ArmatureDataManager::getAnimationData(const std::string& id)
{
    return m_animationDatas.at(id);
}

TextureData* ArmatureDataManager::getTextureData(const std::string& id)
{
    return m_textureDatas.at(id);
}

void ArmatureDataManager::removeArmatureData(const std::string& id)
{
    m_armatureDatas.erase(id);
}

void ArmatureDataManager::removeAnimationData(const std::string& id)
{
    m_animationDatas.erase(id);
}

void ArmatureDataManager::removeTextureData(const std::string& id)
{
    m_textureDatas.erase(id);
}

void ArmatureDataManager::addArmatureFileInfo(const std::string& configFilePath)
{
    registerConfigFile(configFilePath);
    m_autoLoadSpriteFile = true;
    DataReaderHelper::getInstance()->loadArmatureFile(configFilePath);
}

void ArmatureDataManager::addArmatureFileInfo(const std::string& imagePath, const std::string& plistPath,
                                              const std::string& configFilePath)
{
    registerConfigFile(configFilePath);
    m_autoLoadSpriteFile = false;
    DataReaderHelper::getInstance()->loadArmatureFile(configFilePath);
    addSpriteFrameFromFile(plistPath, imagePath, configFilePath);
}

void ArmatureDataManager::addArmatureFileInfoAsync(const std::string& configFilePath, gx::Ref* target,
                                                   LoadSelector selector)
{
    registerConfigFile(configFilePath);
    m_autoLoadSpriteFile = true;
    DataReaderHelper::getInstance()->loadArmatureFileAsync("", "", configFilePath, target, selector);
}

void ArmatureDataManager::addArmatureFileInfoAsync(const std::string& imagePath, const std::string& plistPath,
                                                   const std::string& configFilePath, gx::Ref* target,
                                                   LoadSelector selector)
{
    registerConfigFile(configFilePath);
    m_autoLoadSpriteFile = false;
    DataReaderHelper::getInstance()->loadArmatureFileAsync(imagePath, plistPath, configFilePath, target, selector);
    addSpriteFrameFromFile(plistPath, imagePath, configFilePath);
}

void ArmatureDataManager::removeArmatureFileInfo(const std::string& configFilePath)
{
    // Taken out first: removing a sheet may run code that registers files again.
    const FileRegistration registration = std::move(getFileRegistration(configFilePath));
    m_fileRegistrations.erase(configFilePath);
    for (const std::string& name : registration.armatureNames)
        removeArmatureData(name);
    for (const std::string& name : registration.animationNames)
        removeAnimationData(name);
    for (const std::string& name : registration.textureNames)
        removeTextureData(name);
    if (SpriteFrameCacheHelper* sheets = SpriteFrameCacheHelper::getInstance()) {
        for (const std::string& plist : registration.plistFiles)
            sheets->removeSpriteFrameFromFile(plist);
    }
    DataReaderHelper::getInstance()->forgetConfigFile(configFilePath);
}

void ArmatureDataManager::addSpriteFrameFromFile(const std::string& plistPath, const std::string& imagePath,
                                                 const std::string& configFilePath)
{
    getFileRegistration(configFilePath).plistFiles.push_back(plistPath);
    if (SpriteFrameCacheHelper* sheets = SpriteFrameCacheHelper::getInstance())
        sheets->addSpriteFrameFromFile(plistPath, imagePath);
}

void ArmatureDataManager::registerConfigFile(const std::string& configFilePath)
{
    m_fileRegistrations.emplace(configFilePath, FileRegistration());
}

FileRegistration& ArmatureDataManager::getFileRegistration(const std::string& configFilePath)
{
    return m_fileRegistrations[configFilePath];
}

} // namespace studio
