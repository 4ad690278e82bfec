#include "gx/platform/linux/curl_support_linux.h"

#include <curl/curl.h>

#include <mutex>

namespace gx::detail {

void initCurlOnce()
{
    static std::once_flag s_once;
    std::call_once(s_once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

} // namespace gx::detail
