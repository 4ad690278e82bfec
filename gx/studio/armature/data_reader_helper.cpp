#include "gx/studio/armature/data_reader_helper.h"

#include "gx/studio/armature/armature_data_manager.h"
#include "gx/studio/armature/internal/armature_loading.h"
#include "gx/files/file_utils.h"
#include "gx/base/data.h"
#include "gx/base/log.h"
#include "gx/base/scheduler.h"
#include "gx/base/value.h"
#include "gx/director/director.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <unordered_set>

namespace studio {

// Thread handoff. The main thread reads a file, wraps it in a LoadRequest and queues it; the loading thread takes
// requests in order, decodes each into a LoadContext (records held by the context only) and queues the context as a
// result; the collector, a scheduler selector on the main thread, takes one result a frame, registers its records
// with the data manager, loads its sheets and reports progress. Requests and results change hands only through the
// two mutex-guarded queues, so every record and target is touched by one thread at a time.
struct DataReaderHelper::Loader
{
    // Guards requests and needQuit; the loading thread sleeps on it, so a wake-up is never lost.
    std::mutex requestMutex;
    std::condition_variable sleepCondition;
    // Contexts made on the main thread with their request, so the loading thread allocates nothing of its own.
    std::deque<LoadContext*> requests;
    bool needQuit = false;

    std::mutex resultMutex;
    std::deque<LoadContext*> results;

    std::thread thread;
    bool started = false;
};

namespace {

DataReaderHelper* s_reader = nullptr;
std::vector<std::string> s_configFileList;

std::mutex s_hookMutex;
detail::ArmatureDecodeHook s_decodeHook;

std::thread startStandardThread(std::function<void()> body)
{
    return std::thread(std::move(body));
}
detail::LoadingThreadStarter s_threadStarter = &startStandardThread;

const gx::ScheduleSelector kCollector = static_cast<gx::ScheduleSelector>(&DataReaderHelper::collectLoadedFile);

std::string basePathOf(const std::string& filePath)
{
    const size_t slash = filePath.rfind('/');
    return slash == std::string::npos ? std::string() : filePath.substr(0, slash + 1);
}

void runDecodeHook(const std::string& filePath)
{
    detail::ArmatureDecodeHook hook;
    {
        std::lock_guard<std::mutex> lock(s_hookMutex);
        hook = s_decodeHook;
    }
    if (hook)
        hook(filePath);
}

// The sheets the file lists (paths without extension, below its folder), each once in the order first named: each
// naming would read the sheet again. Names that resolve to one file are one sheet.
std::vector<std::string> distinctSheets(std::queue<std::string>& listed, const std::string& baseFilePath)
{
    gx::FileUtils* files = gx::FileUtils::getInstance();
    std::vector<std::string> stems;
    std::unordered_set<std::string> seen;
    for (; !listed.empty(); listed.pop()) {
        std::string stem = baseFilePath + listed.front();
        const std::string fullPath = files->fullPathForFilename(stem + ".plist");
        if (seen.insert(fullPath.empty() ? stem : fullPath).second)
            stems.push_back(std::move(stem));
    }
    return stems;
}

// Frees a context that will not be collected, with its request, giving back the request's hold on its target.
void discard(LoadContext* context)
{
    if (context->request && context->request->target)
        context->request->target->release();
    delete context->request;
    delete context;
}

} // namespace

namespace detail {

void setArmatureDecodeHook(ArmatureDecodeHook hook)
{
    std::lock_guard<std::mutex> lock(s_hookMutex);
    s_decodeHook = std::move(hook);
}

void setLoadingThreadStarter(LoadingThreadStarter starter)
{
    s_threadStarter = starter ? starter : &startStandardThread;
}

} // namespace detail

DataReaderHelper::DataReaderHelper() : m_loader(new Loader()) {}

DataReaderHelper* DataReaderHelper::getInstance()
{
    if (!s_reader)
        s_reader = new (std::nothrow) DataReaderHelper();
    return s_reader;
}

void DataReaderHelper::purge()
{
    s_configFileList.clear();
    if (DataReaderHelper* reader = s_reader) {
        s_reader = nullptr;
        reader->release();
    }
}

DataReaderHelper::~DataReaderHelper()
{
    // The collector must not outlive its target.
    stopCollecting();

    {
        std::lock_guard<std::mutex> lock(m_loader->requestMutex);
        m_loader->needQuit = true;
    }
    m_loader->sleepCondition.notify_one();
    // The thread decodes what is still queued before it sees needQuit; nothing of it is collected any more.
    if (m_loader->thread.joinable())
        m_loader->thread.join();

    for (LoadContext* context : m_loader->requests)
        discard(context);
    m_loader->requests.clear();
    for (LoadContext* context : m_loader->results)
        discard(context);
    m_loader->results.clear();
    if (s_reader == this)
        s_reader = nullptr;
}

bool DataReaderHelper::isConfigFileListed(const std::string& filePath)
{
    return std::find(s_configFileList.begin(), s_configFileList.end(), filePath) != s_configFileList.end();
}

void DataReaderHelper::forgetConfigFile(const std::string& filePath)
{
    auto it = std::find(s_configFileList.begin(), s_configFileList.end(), filePath);
    if (it != s_configFileList.end())
        s_configFileList.erase(it);
}

std::string DataReaderHelper::readFileContent(const std::string& fullPath, bool isBinary)
{
    gx::FileUtils* files = gx::FileUtils::getInstance();
    if (!isBinary)
        return files->getStringFromFile(fullPath);
    const gx::Data data = files->getDataFromFile(fullPath);
    if (data.isNull())
        return std::string();
    return std::string(reinterpret_cast<const char*>(data.getBytes()), static_cast<size_t>(data.getSize()));
}

ArmatureFileFormat DataReaderHelper::formatOfPath(const std::string& filePath)
{
    const std::string extension = gx::FileUtils::getInstance()->getFileExtension(filePath);
    if (extension == ".xml")
        return ArmatureFileFormat::Xml;
    if (extension == ".json" || extension == ".exportjson")
        return ArmatureFileFormat::Json;
    if (extension == ".gsb")
        return ArmatureFileFormat::Binary;
    return ArmatureFileFormat::Unknown;
}

void DataReaderHelper::decode(LoadContext& context, const std::string& content, ArmatureFileFormat format)
{
    switch (format) {
    case ArmatureFileFormat::Json:
        readJsonText(content, &context);
        return;
    case ArmatureFileFormat::Xml:
        readXmlText(content, &context);
        return;
    case ArmatureFileFormat::Binary:
        readBinaryData(content, &context);
        return;
    case ArmatureFileFormat::Unknown:
        break;
    }
    gx::log("DataReaderHelper: \"%s\" has no armature file extension; nothing decoded", context.filePath.c_str());
}

void DataReaderHelper::registerDecodedRecords(LoadContext& context)
{
    ArmatureDataManager* manager = ArmatureDataManager::getInstance();
    if (!manager)
        return;
    for (ArmatureData* armature : context.armatures)
        manager->addArmatureData(armature->name, armature, context.filePath);
    for (AnimationData* animation : context.animations)
        manager->addAnimationData(animation->name, animation, context.filePath);
    for (TextureData* texture : context.textures)
        manager->addTextureData(texture->name, texture, context.filePath);
    context.armatures.clear();
    context.animations.clear();
    context.textures.clear();
}

void DataReaderHelper::loadArmatureFile(const std::string& filePath)
{
    if (isConfigFileListed(filePath))
        return;
    s_configFileList.push_back(filePath);

    const ArmatureFileFormat format = formatOfPath(filePath);
    const std::string fullPath = gx::FileUtils::getInstance()->fullPathForFilename(filePath);
    const std::string content = readFileContent(fullPath, format == ArmatureFileFormat::Binary);

    LoadContext context;
    context.filePath = filePath;
    context.baseFilePath = basePathOf(filePath);
    ArmatureDataManager* manager = ArmatureDataManager::getInstance();
    context.autoLoadSpriteFile = manager && manager->isAutoLoadSpriteFile();
    decode(context, content, format);
    registerDecodedRecords(context);

    // Sheets the file lists. A JSON file's are loaded when both files are there and the plist is not a particle
    // definition; a binary file's are handed over as they stand.
    gx::FileUtils* files = gx::FileUtils::getInstance();
    const bool checkSheets = format != ArmatureFileFormat::Binary;
    for (const std::string& stem : distinctSheets(context.configFileQueue, context.baseFilePath)) {
        const std::string plist = stem + ".plist";
        const std::string image = stem + ".png";
        if (!checkSheets) {
            if (manager)
                manager->addSpriteFrameFromFile(plist, image, filePath);
            continue;
        }
        if (!files->isFileExist(plist) || !files->isFileExist(image))
            continue;
        const gx::ValueMap sheet = files->getValueMapFromFile(plist);
        if (sheet.count("particleLifespan") != 0)
            continue;
        if (manager)
            manager->addSpriteFrameFromFile(plist, image, filePath);
    }
}

void DataReaderHelper::loadArmatureFileAsync(const std::string& imagePath, const std::string& plistPath,
                                             const std::string& filePath, gx::Ref* target,
                                             LoadRequest::Selector selector)
{
    if (isConfigFileListed(filePath)) {
        if (target && selector) {
            const float progress = m_totalCount == 0 ? 1.0f
                                                     : static_cast<float>(m_totalCount - m_pendingCount) /
                                                           static_cast<float>(m_totalCount);
            (target->*selector)(progress);
        }
        return;
    }
    s_configFileList.push_back(filePath);

    auto* request = new (std::nothrow) LoadRequest();
    auto* context = request ? new (std::nothrow) LoadContext() : nullptr;
    if (!context) {
        delete request;
        gx::log("DataReaderHelper: no memory to queue \"%s\"", filePath.c_str());
        return;
    }
    request->filePath = filePath;
    request->baseFilePath = basePathOf(filePath);
    request->target = target;
    request->selector = selector;
    ArmatureDataManager* manager = ArmatureDataManager::getInstance();
    request->autoLoadSpriteFile = manager && manager->isAutoLoadSpriteFile();
    request->imagePath = imagePath;
    request->plistPath = plistPath;
    request->format = formatOfPath(filePath);
    request->fileContent = readFileContent(gx::FileUtils::getInstance()->fullPathForFilename(filePath),
                                           request->format == ArmatureFileFormat::Binary);
    if (target)
        target->retain();
    context->request = request;
    context->filePath = filePath;
    context->baseFilePath = request->baseFilePath;
    context->autoLoadSpriteFile = request->autoLoadSpriteFile;

    if (m_pendingCount == 0)
        startCollecting();
    ++m_pendingCount;
    ++m_totalCount;

    if (!m_loader->started) {
        try {
            m_loader->thread = s_threadStarter([this] { runLoadingThread(); });
            m_loader->started = true;
        } catch (const std::system_error& error) {
            // No thread to be had: this file is decoded here, and its result still reaches the collector.
            gx::log("DataReaderHelper: cannot start the loading thread (%s); \"%s\" is decoded on this thread",
                    error.what(), filePath.c_str());
            decodeRequest(*context);
            std::lock_guard<std::mutex> lock(m_loader->resultMutex);
            m_loader->results.push_back(context);
            return;
        }
    }
    {
        std::lock_guard<std::mutex> lock(m_loader->requestMutex);
        m_loader->requests.push_back(context);
    }
    m_loader->sleepCondition.notify_one();
}

void DataReaderHelper::decodeRequest(LoadContext& context)
{
    LoadRequest* request = context.request;
    decode(context, request->fileContent, request->format);
    // The text is not needed any more; freed before the result waits for its frame.
    std::string().swap(request->fileContent);
}

void DataReaderHelper::runLoadingThread()
{
    for (;;) {
        LoadContext* context = nullptr;
        {
            std::unique_lock<std::mutex> lock(m_loader->requestMutex);
            m_loader->sleepCondition.wait(lock, [this] { return !m_loader->requests.empty() || m_loader->needQuit; });
            // Requests still queued are decoded before the thread honours needQuit.
            if (m_loader->requests.empty())
                return;
            context = m_loader->requests.front();
            m_loader->requests.pop_front();
        }
        runDecodeHook(context->filePath);
        decodeRequest(*context);
        std::lock_guard<std::mutex> lock(m_loader->resultMutex);
        m_loader->results.push_back(context);
    }
}

void DataReaderHelper::startCollecting()
{
    // Held, so that the collector is taken off the scheduler it is on even if the director has changed it since.
    if (!m_collectorScheduler) {
        m_collectorScheduler = gx::Director::getInstance()->getScheduler();
        m_collectorScheduler->retain();
    }
    m_collectorScheduler->schedule(kCollector, this, 0.0f, false);
}

void DataReaderHelper::stopCollecting()
{
    if (gx::Scheduler* scheduler = m_collectorScheduler) {
        m_collectorScheduler = nullptr;
        scheduler->unschedule(kCollector, this);
        // Not released here: this may run inside that scheduler's update.
        scheduler->autorelease();
    }
}

void DataReaderHelper::collectLoadedFile(float /*dt*/)
{
    LoadContext* context = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_loader->resultMutex);
        if (m_loader->results.empty())
            return;
        context = m_loader->results.front();
        m_loader->results.pop_front();
    }
    finishRequest(context);
    if (m_pendingCount == 0) {
        m_totalCount = 0;
        stopCollecting();
    }
}

void DataReaderHelper::finishRequest(LoadContext* context)
{
    LoadRequest* request = context->request;
    ArmatureDataManager* manager = ArmatureDataManager::getInstance();
    registerDecodedRecords(*context);
    if (manager && !request->imagePath.empty() && !request->plistPath.empty())
        manager->addSpriteFrameFromFile(request->plistPath, request->imagePath, context->filePath);
    for (const std::string& stem : distinctSheets(context->configFileQueue, request->baseFilePath)) {
        if (manager)
            manager->addSpriteFrameFromFile(stem + ".plist", stem + ".png", context->filePath);
    }

    if (m_pendingCount > 0)
        --m_pendingCount;
    gx::Ref* target = request->target;
    const LoadRequest::Selector selector = request->selector;
    delete context;
    delete request;
    if (target && selector)
        (target->*selector)(static_cast<float>(m_totalCount - m_pendingCount) / static_cast<float>(m_totalCount));
    if (target)
        target->release();
}

} // namespace studio
