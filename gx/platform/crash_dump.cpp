#include "gx/platform/crash_dump.h"

#include "gx/base/log.h"
#include "gx/base/scheduler.h"
#include "gx/director/director.h"

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

namespace gx {

namespace {

// Callers are meant to be on the main thread; the lock keeps a stray caller (an updater worker) from tearing the map.
struct ReportStore
{
    std::mutex mutex;
    CrashReportParameters parameters;
    std::string baseAddress;
};

ReportStore& store()
{
    static ReportStore s_store;
    return s_store;
}

// Words that mark a parameter as account data or a secret. Reports leave the device, so such values stay out.
constexpr const char* kPrivateKeyWords[] = {
    "password", "passwd", "secret", "token", "session", "cookie", "auth", "credential", "account", "email", "phone",
    "private",
};

// One worker uploads exception reports in order, so a slow server never holds up the frame loop.
//
// Hand-off: the main thread pushes a job (base, text, parameter copy, optional completion with the scheduler it
// retained) under the mutex; the worker pops it, uploads it unlocked, then posts the completion to that scheduler,
// whose update runs it on the main thread and drops the retained reference there. At exit the destructor cancels the
// upload in flight and joins; jobs still waiting are dropped.
class ReportUploader
{
public:
    struct Job
    {
        std::string baseAddress;
        std::string exceptionText;
        CrashReportParameters parameters;
        std::function<void(bool)> onDone;
        Scheduler* scheduler = nullptr;
    };

    ~ReportUploader()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stopping = true;
        }
        m_cancel = true;
        m_wake.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }

    bool enqueue(Job&& job)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_stopping || m_jobs.size() >= CrashDump::kMaxPendingReports)
            return false;
        m_jobs.push_back(std::move(job));
        if (!m_thread.joinable())
            m_thread = std::thread(&ReportUploader::run, this);
        m_wake.notify_one();
        return true;
    }

private:
    void run()
    {
        for (;;) {
            Job job;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
                if (m_stopping)
                    return;
                job = std::move(m_jobs.front());
                m_jobs.pop_front();
            }
            const bool sent = sendExceptionReport(job.baseAddress, job.exceptionText, job.parameters,
                                                  CrashDump::kExceptionUploadTimeout, &m_cancel);
            if (job.scheduler)
                detail::performHoldingReference(job.scheduler, [onDone = std::move(job.onDone), sent] { onDone(sent); });
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_jobs;
    bool m_stopping = false;
    std::atomic<bool> m_cancel{false};
    std::thread m_thread;
};

ReportUploader& uploader()
{
    static ReportUploader s_uploader;
    return s_uploader;
}

} // namespace

bool CrashDump::start(const std::string& reportAddress)
{
    {
        ReportStore& s = store();
        std::lock_guard<std::mutex> lock(s.mutex);
        s.baseAddress = reportAddress;
    }
    startCrashReportUpload(reportAddress + "/dump", true);
    return true;
}

void CrashDump::setUserInfo(const std::string& key, const std::string& value)
{
    ReportStore& s = store();
    if (key == "url") {
        std::string base = value;
        if (!base.empty() && base.back() == '/')
            base.pop_back();
        std::lock_guard<std::mutex> lock(s.mutex);
        s.baseAddress = std::move(base);
        return;
    }
    if (detail::isPrivateReportKey(key)) {
        // The key is safe to name; the value is what must not leave the device.
        gx::log("CrashDump::setUserInfo: \"%s\" looks like account data or a secret; not recorded", key.c_str());
        return;
    }
    std::lock_guard<std::mutex> lock(s.mutex);
    s.parameters[key] = value;
}

void CrashDump::sendException(const std::string& exceptionText, std::function<void(bool sent)> onDone)
{
    ReportUploader::Job job;
    {
        ReportStore& s = store();
        std::lock_guard<std::mutex> lock(s.mutex);
        if (s.baseAddress.empty())
            return;
        job.baseAddress = s.baseAddress;
        job.parameters = s.parameters;
    }
    job.exceptionText = exceptionText;
    if (onDone) {
        Director* director = Director::getInstance();
        Scheduler* scheduler = director ? director->getScheduler() : nullptr;
        if (scheduler) {
            // Held until the completion has run, so the worker never posts to a freed scheduler.
            scheduler->retain();
            job.scheduler = scheduler;
            job.onDone = std::move(onDone);
        }
    }
    Scheduler* scheduler = job.scheduler;
    if (!uploader().enqueue(std::move(job))) {
        gx::log("CrashDump::sendException: too many reports waiting; this one is dropped");
        if (scheduler)
            scheduler->release();
    }
}

std::string CrashDump::getBaseAddress()
{
    ReportStore& s = store();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.baseAddress;
}

CrashReportParameters CrashDump::getUserInfo()
{
    ReportStore& s = store();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.parameters;
}

namespace detail {

CrashReportParameters exceptionFormFields(const std::string& exceptionText, const CrashReportParameters& parameters)
{
    CrashReportParameters fields;
    fields["exception"] = exceptionText;
    for (const auto& parameter : parameters)
        fields[parameter.first] = parameter.second;
    return fields;
}

bool isPrivateReportKey(const std::string& key)
{
    std::string lower(key);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const char* word : kPrivateKeyWords) {
        if (lower.find(word) != std::string::npos)
            return true;
    }
    return false;
}

void resetCrashDump()
{
    ReportStore& s = store();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.parameters.clear();
    s.baseAddress.clear();
}

} // namespace detail

} // namespace gx
