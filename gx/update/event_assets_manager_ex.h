#pragma once
// gx::update::EventAssetsManagerEx: the custom event the content updater sends for every step.

#include "gx/events/event_custom.h"

#include <cstdint>
#include <string>

namespace gx::update {

class AssetsManagerEx;

/** One updater step, sent synchronously under the updater's event name; listeners copy what they keep. */
class EventAssetsManagerEx : public EventCustom
{
public:
    /** What happened; the numbers are what scripts see. */
    enum class EventCode : int32_t
    {
        NOT_READY = 0,
        QUERY_FAILED = 1,
        PATCH_AVAILABLE = 2,
        NO_PATCH = 3,
        STATUS_TEXT = 4,
        PROGRESS_CHANGED = 5,
        FILE_INSTALLED = 6,
        FILE_FAILED = 7,
        PATCH_INSTALLED = 8,
        PATCH_FAILED = 9,
        UNZIP_FAILED = 10,
    };

    /** Every field but the totals, which stay 0 until setExtraInfo. */
    EventAssetsManagerEx(const std::string& eventName, AssetsManagerEx* manager, EventCode code,
                         const std::string& assetId, const std::string& message, int32_t errorCode,
                         int32_t internalCode, float percent, float percentByFile);
    ~EventAssetsManagerEx() override;

    /** Sets the patch's total bytes (or the bytes still to fetch) and its number of files. */
    void setExtraInfo(int32_t totalBytes, int32_t totalFiles);

    EventCode getEventCode() const { return m_code; }
    /** The sending updater, held while the event lives. */
    AssetsManagerEx* getAssetsManagerEx() const { return m_manager; }
    const std::string& getMessage() const { return m_message; }
    /** "@version", "@check", an asset name or empty. */
    const std::string& getAssetId() const { return m_assetId; }
    /** The downloader's error code, or 0. */
    int32_t getCURLECode() const { return m_errorCode; }
    /** The downloader's internal (platform) error code, or 0. */
    int32_t getCURLMCode() const { return m_internalCode; }
    float getPercent() const { return m_percent; }
    float getPercentByFile() const { return m_percentByFile; }
    int32_t getTotalBytes() const { return m_totalBytes; }
    int32_t getTotalFiles() const { return m_totalFiles; }

private:
    EventCode m_code;
    AssetsManagerEx* m_manager;
    std::string m_message;
    std::string m_assetId;
    int32_t m_errorCode;
    int32_t m_internalCode;
    float m_percent;
    float m_percentByFile;
    int32_t m_totalBytes = 0;
    int32_t m_totalFiles = 0;
};

} // namespace gx::update
