#include "gx/platform/crash_dump.h"

#include "gx/platform/linux/curl_support_linux.h"
#include "gx/base/log.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

// Linux stand-ins for the crash-report client: a recorder of its start settings, and the exception upload over libcurl.

namespace gx {

namespace {

std::mutex s_clientMutex;
CrashReportClientState s_clientState;

size_t discardBody(char*, size_t size, size_t count, void*)
{
    return size * count;
}

struct CurlDeleter
{
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
    void operator()(curl_mime* mime) const { curl_mime_free(mime); }
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

} // namespace

void startCrashReportUpload(const std::string& uploadAddress, bool uploadEnabled)
{
    {
        std::lock_guard<std::mutex> lock(s_clientMutex);
        s_clientState.started = true;
        s_clientState.uploadAddress = uploadAddress;
        s_clientState.uploadEnabled = uploadEnabled;
    }
    // Nothing is logged here: the client names its stand-ins in one notice at start.
}

CrashReportClientState getCrashReportClientState()
{
    std::lock_guard<std::mutex> lock(s_clientMutex);
    return s_clientState;
}

bool sendExceptionReport(const std::string& baseAddress, const std::string& exceptionText,
                         const CrashReportParameters& parameters, std::chrono::milliseconds timeout,
                         const std::atomic<bool>* cancel)
{
    detail::initCurlOnce();
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl)
        return false;
    std::unique_ptr<curl_mime, CurlDeleter> form(curl_mime_init(curl.get()));
    if (!form)
        return false;
    for (const auto& field : detail::exceptionFormFields(exceptionText, parameters)) {
        curl_mimepart* part = curl_mime_addpart(form.get());
        if (!part)
            return false;
        curl_mime_name(part, field.first.c_str());
        curl_mime_data(part, field.second.data(), field.second.size());
    }
    // No "Expect: 100-continue" round trip: servers that ignore it would stall the upload for a second.
    std::unique_ptr<curl_slist, CurlDeleter> headers(curl_slist_append(nullptr, "Expect:"));

    const std::string url = baseAddress + "/exception";
    const long timeoutMs = static_cast<long>(timeout.count());
    CURL* handle = curl.get();
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    // The base may come from scripts: only web schemes, and no redirects to anywhere else.
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(handle, CURLOPT_MIMEPOST, form.get());
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
    // Signals are process-wide; timeouts must not use them off the main thread.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, timeoutMs);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, discardBody);
    detail::stopWhenCancelled(handle, cancel);

    const CURLcode result = curl_easy_perform(handle);
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    if (result != CURLE_OK) {
        // A cancelled upload is the process ending; nothing worth a line.
        if (result != CURLE_ABORTED_BY_CALLBACK)
            gx::log("sendExceptionReport: not sent (curl error %d)", static_cast<int>(result));
        return false;
    }
    return status >= 200 && status < 300;
}

} // namespace gx
