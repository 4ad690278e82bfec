#pragma once
// studio::DataReaderHelper: reads armature files, on the calling thread or decoded on one loading thread of its
// own, and hands their records to the data manager on the main thread.

#include "gx/studio/armature/armature_records.h"
#include "gx/base/ref.h"
#include "gx/base/vector.h"

#include <cstdint>
#include <memory>
#include <queue>
#include <string>
#include <vector>

namespace gx {
class Scheduler;
}

namespace studio {

/** How an armature file is decoded, from its extension. Files of any other extension are decoded by nothing. */
enum class ArmatureFileFormat : int
{
    Xml = 0,
    Json = 1,
    Binary = 2,
    Unknown = 3,
};

/** One asynchronous load: the file read on the calling thread, waiting to be decoded. */
struct LoadRequest
{
    using Selector = void (gx::Ref::*)(float);

    std::string filePath;
    std::string fileContent;
    ArmatureFileFormat format = ArmatureFileFormat::Unknown;
    std::string baseFilePath;
    /** Retained while the request is pending; may be null. */
    gx::Ref* target = nullptr;
    Selector selector = nullptr;
    bool autoLoadSpriteFile = false;
    std::string imagePath;
    std::string plistPath;
};

/**
 * What a format reader works on and produces. Readers never touch the data manager: they collect the top-level
 * records here (each held once), and the caller registers them on the main thread, in file order (armatures,
 * animations, textures). On the loading thread the context belongs to that thread until it is queued, and to the
 * collector afterwards, so the records' counts are never touched by two threads at once.
 */
struct LoadContext
{
    /** Null on the synchronous road. */
    LoadRequest* request = nullptr;
    /** Sheets (paths without extension) a file lists, left for the collector on the asynchronous road. */
    std::queue<std::string> configFileQueue;
    float contentScale = 1.0f;
    std::string filePath;
    std::string baseFilePath;
    float xmlVersion = 0.0f;
    float formatVersion = 0.0f;
    /** Whether the readers collect the sheets the file lists: the request's flag, or on the synchronous road the
     *  data manager's at the time of decoding. */
    bool autoLoadSpriteFile = false;

    gx::Vector<ArmatureData*> armatures;
    gx::Vector<AnimationData*> animations;
    gx::Vector<TextureData*> textures;
};

/** One instance, main thread only except for its loading thread, which runs runLoadingThread and the decoders. */
class DataReaderHelper : public gx::Ref
{
public:
    /** The reader, created on first use. */
    static DataReaderHelper* getInstance();
    /** Forgets every loaded path and releases the reader (which ends its loading thread). */
    static void purge();

    ~DataReaderHelper() override;

    /** Reads and decodes the file now, once per path until it is forgotten. */
    void loadArmatureFile(const std::string& filePath);
    /** Reads the file now and decodes it on the loading thread; the collector registers the result in a later frame
     *  and reports the batch's progress to the target's selector. A path already listed reports at once. */
    void loadArmatureFileAsync(const std::string& imagePath, const std::string& plistPath,
                               const std::string& filePath, gx::Ref* target, LoadRequest::Selector selector);
    /** Drops the path from the list of loaded files, so that it can be loaded again. */
    void forgetConfigFile(const std::string& filePath);
    /** Whether a load of the path has started (and it was not forgotten since). */
    static bool isConfigFileListed(const std::string& filePath);

    /** The file's bytes (isBinary) or text; empty when it cannot be read. */
    static std::string readFileContent(const std::string& fullPath, bool isBinary);
    /** The format of a path by its extension, in any letter case. */
    static ArmatureFileFormat formatOfPath(const std::string& filePath);

    /** The collector, a scheduler selector: takes one decoded file a call, loads its sheets, registers its records
     *  and reports progress; unschedules itself when the batch is done. */
    void collectLoadedFile(float dt);
    /** Asynchronous loads queued and not yet collected, and loads of the current batch. */
    uint64_t getPendingCount() const { return m_pendingCount; }
    uint64_t getTotalCount() const { return m_totalCount; }

    /** Decodes JSON armature text into the context's records. */
    static void readJsonText(const std::string& content, LoadContext* context);
    /** Decodes XML armature text into the context's records. Animations find their armatures in the same file,
     *  and on the synchronous road also among the armatures already registered. */
    static void readXmlText(const std::string& content, LoadContext* context);
    /** Decodes a binary armature file into the context's records; a damaged file gives none. */
    static void readBinaryData(const std::string& content, LoadContext* context);

    /** Hands the context's records to the data manager, in file order, for the context's file. Main thread. */
    static void registerDecodedRecords(LoadContext& context);

private:
    struct Loader;

    DataReaderHelper();
    void runLoadingThread();
    static void decode(LoadContext& context, const std::string& content, ArmatureFileFormat format);
    static void decodeRequest(LoadContext& context);
    void finishRequest(LoadContext* context);
    void startCollecting();
    void stopCollecting();

    std::unique_ptr<Loader> m_loader;
    gx::Scheduler* m_collectorScheduler = nullptr;
    uint64_t m_pendingCount = 0;
    uint64_t m_totalCount = 0;
};

} // namespace studio
