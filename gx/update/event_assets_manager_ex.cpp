#include "gx/update/event_assets_manager_ex.h"

#include "gx/update/assets_manager_ex.h"

namespace gx::update {

EventAssetsManagerEx::EventAssetsManagerEx(const std::string& eventName, AssetsManagerEx* manager, EventCode code,
                                           const std::string& assetId, const std::string& message,
                                           int32_t errorCode, int32_t internalCode, float percent,
                                           float percentByFile)
    : EventCustom(eventName),
      m_code(code),
      m_manager(manager),
      m_message(message),
      m_assetId(assetId),
      m_errorCode(errorCode),
      m_internalCode(internalCode),
      m_percent(percent),
      m_percentByFile(percentByFile)
{
    // A script may make and keep an event of its own: the updater it names must outlive it.
    if (m_manager)
        m_manager->retain();
}

EventAssetsManagerEx::~EventAssetsManagerEx()
{
    if (m_manager)
        m_manager->release();
}

void EventAssetsManagerEx::setExtraInfo(int32_t totalBytes, int32_t totalFiles)
{
    m_totalBytes = totalBytes;
    m_totalFiles = totalFiles;
}

} // namespace gx::update
