#include "gx/platform/linux/curl_support_linux.h"

#include <curl/curl.h>

#include <mutex>

namespace gx::detail {

namespace {

// Non-zero aborts the transfer; curl calls this about once a second and on every bit of progress.
int checkCancel(void* cancel, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<const std::atomic<bool>*>(cancel)->load() ? 1 : 0;
}

} // namespace

void initCurlOnce()
{
    static std::once_flag s_once;
    std::call_once(s_once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

void stopWhenCancelled(void* easy, const std::atomic<bool>* cancel)
{
    if (!cancel)
        return;
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &checkCancel);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(cancel));
}

} // namespace gx::detail
