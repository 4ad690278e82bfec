#pragma once
// CrashDump: report parameters, the report server's base address, the crash-report client's start and exception reports.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <string>

namespace gx {

/** Report parameters: key to value, ordered byte-wise by key. */
using CrashReportParameters = std::map<std::string, std::string>;

/** Process-wide report set-up shared by the launch, the updater and the scripts; main thread. */
class CrashDump
{
public:
    /** The longest one exception upload may take before it is abandoned. */
    static constexpr std::chrono::milliseconds kExceptionUploadTimeout{10000};
    /** Exception reports waiting for the upload worker beyond this many are dropped. */
    static constexpr std::size_t kMaxPendingReports = 16;

    /** Makes the address the upload base and starts the crash-report client on address + "/dump"; returns true. */
    static bool start(const std::string& reportAddress);
    /** "url" moves the upload base (one trailing "/" removed); other keys store a parameter, account data excepted. */
    static void setUserInfo(const std::string& key, const std::string& value);
    /** Queues the text and the parameters for the upload worker (none while the base is empty); onDone runs on the main thread. */
    static void sendException(const std::string& exceptionText, std::function<void(bool sent)> onDone = nullptr);

    /** The current upload base address. */
    static std::string getBaseAddress();
    /** A copy of the report parameters. */
    static CrashReportParameters getUserInfo();
};

/** What the platform's crash-report client was started with. */
struct CrashReportClientState
{
    bool started = false;
    std::string uploadAddress;
    bool uploadEnabled = false;
};

/** Platform: starts the crash-report client, which writes dumps and, when enabled, uploads them to uploadAddress. */
void startCrashReportUpload(const std::string& uploadAddress, bool uploadEnabled);
/** Platform: the settings the crash-report client was last started with. */
CrashReportClientState getCrashReportClientState();
/** Platform: posts detail::exceptionFormFields as multipart data to base + "/exception", blocking up to the timeout; true on 2xx. */
bool sendExceptionReport(const std::string& baseAddress, const std::string& exceptionText,
                         const CrashReportParameters& parameters, std::chrono::milliseconds timeout,
                         const std::atomic<bool>* cancel = nullptr);

namespace detail {
/** The exception form: "exception" with the text, then every parameter (so a parameter "exception" replaces it). */
CrashReportParameters exceptionFormFields(const std::string& exceptionText, const CrashReportParameters& parameters);
/** True for keys that name account data or secrets; such values never enter the report parameters. */
bool isPrivateReportKey(const std::string& key);
/** Empties the parameters and the base address; for tests, which need a process in its start state. */
void resetCrashDump();
} // namespace detail

} // namespace gx
