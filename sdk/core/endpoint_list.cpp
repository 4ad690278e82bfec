/*
 * Keeps the SDK's endpoint addresses as one dictionary in the user defaults and looks them up by
 * key. The list comes from a downloaded property list or from the "sdk" entry of the project
 * configuration, and both routes end in install. requestConfiguration lets the server choose:
 * status "1" runs the caller's download step, another status installs the built-in list. Network
 * callbacks pass their installs to the main dispatch queue.
 */
#include "sdk/core/endpoint_list.h"

#include "gx/platform/main_dispatch_queue.h"
#include "gx/base/log.h"
#include "sdk/core/project_config.h"
#include "sdk/core/sdk_requests.h"
#include "sdk/core/sdk_defaults.h"
#include "sdk/core/sdk_form.h"
#include "sdk/base/sdk_value.h"
#include "sdk/platform/foundation.h"
#include "sdk/platform/url_session.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>

namespace sdk {

namespace {

void fallBack(bool withFallback)
{
    // Without the flag a failed download changes nothing. With it, the emptiness check runs later
    // on the main queue, so a list stored in the meantime is kept.
    if (withFallback)
        gx::MainDispatchQueue::async([] { EndpointList::installBuiltInWhenEmpty(); });
}

// Copies the download to a fresh name in the caches folder and moves it over kCacheFile there; the path, or empty
// when it could not be kept.
std::string keepInCaches(const std::string& download)
{
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path folder = cachesDirectory();
    fs::create_directories(folder, error);
    std::string fresh = (folder / (std::string(EndpointList::kCacheFile) + ".XXXXXX")).string();
    // mkstemp replaces the XXXXXX in place, hence the writable buffer, and creates the file, so
    // two downloads cannot pick the same name.
    const int fd = ::mkstemp(&fresh[0]);
    if (fd < 0)
        return std::string();
    ::close(fd);
    const fs::path target = folder / EndpointList::kCacheFile;
    // Copying beside the target and then renaming means a half-copied file never stands under
    // kCacheFile.
    if (fs::copy_file(download, fresh, fs::copy_options::overwrite_existing, error))
        fs::rename(fresh, target, error);
    if (error) {
        std::remove(fresh.c_str());
        return std::string();
    }
    return target.string();
}

} // namespace

std::optional<std::string> EndpointList::url(const std::string& key)
{
    const std::optional<SdkValue> list = stored();
    const SdkValue* value = list ? list->find(key) : nullptr;
    if (!value || !value->isText()) {
        gx::log("SDK endpoint \"%s\" is %s; the request is not sent", key.c_str(),
                value ? "not a text" : "not in the endpoint list");
        return std::nullopt;
    }
    return value->textValue();
}

std::optional<SdkValue> EndpointList::stored()
{
    return SdkDefaults::objectForKey(kDefaultsKey);
}

void EndpointList::download(bool withFallback)
{
    const std::optional<std::string> address = ProjectConfig().projectEntry("download");
    if (!address) {
        fallBack(withFallback);
        return;
    }
    URLRequest request;
    request.url = URLSession::percentEncodeForURLFragment(*address);
    URLSession::downloadTask(std::move(request), [withFallback](const std::string& file, const URLResponse&) {
        if (file.empty()) {
            fallBack(withFallback);
            return;
        }
        const std::string kept = keepInCaches(file);
        if (kept.empty()) {
            gx::log("SDK endpoint list: the download could not be kept in the caches folder");
            fallBack(withFallback);
            return;
        }
        std::optional<SdkValue> list = readPropertyListDictionary(kept);
        // The kept copy is needed only for parsing, so it goes whether or not a dictionary was
        // read.
        std::remove(kept.c_str());
        if (!list) {
            gx::log("SDK endpoint list: the download is no property-list dictionary; the stored list stays");
            return;
        }
        gx::MainDispatchQueue::async([list = std::move(*list)] { install(list); });
    });
}

void EndpointList::installBuiltInWhenEmpty()
{
    const std::optional<SdkValue> list = stored();
    // A stored value that is not a dictionary counts as empty, just like a dictionary without
    // entries.
    if (list && list->isDictionary() && !list->dictionaryValue().empty())
        return;
    installBuiltIn();
}

void EndpointList::requestConfiguration(std::function<void()> downloadList)
{
    const std::optional<SdkProjectFields> fields = ProjectConfig().projectFields();
    const std::optional<std::string> url = ProjectConfig().projectEntry("url");
    // With the project fields or the address missing, neither route is taken and the stored list
    // stays.
    if (!fields || !url)
        return;
    const std::optional<SdkValue> version = Bundle::infoValue("CFBundleShortVersionString");
    SdkForm body;
    body.add("packageName", fields->packageName)
        .add("gameCode", fields->gameCode)
        .add("siteCode", fields->siteCode)
        .add("os", "ios")
        .add("language", fields->language)
        .add("version", SdkValue::textForm(version ? &*version : nullptr));
    SdkRequests().sendPost(
        *url, body,
        [downloadList = std::move(downloadList)](const std::string& reply, const URLResponse&) {
            const std::optional<SdkValue> object = SdkRequests::replyObject(reply);
            if (SdkValue::textForm(object ? object->find("status") : nullptr) == "1")
                gx::MainDispatchQueue::async(downloadList);
            else
                gx::MainDispatchQueue::async([] { installBuiltIn(); });
        },
        // The list stays as it is.
        [](const std::string& error) { gx::log("SDK configuration request failed: %s", error.c_str()); });
}

void EndpointList::installBuiltIn()
{
    const std::optional<SdkValue> configuration = ProjectConfig().readConfiguration();
    const SdkValue* builtIn = configuration ? configuration->find("sdk") : nullptr;
    if (!builtIn || !builtIn->isDictionary()) {
        gx::log("SDK configuration incomplete: no built-in \"sdk\" endpoint list");
        return;
    }
    // Replaces even a filled list, unlike installBuiltInWhenEmpty, which checks first.
    install(*builtIn);
}

void EndpointList::install(const SdkValue& list)
{
    // The new list replaces the old one whole: a key found only in the old list is gone
    // afterwards, and url then returns nothing for it.
    SdkDefaults::removeObject(kDefaultsKey);
    SdkDefaults::setObject(kDefaultsKey, list);
    SdkDefaults::synchronize();
}

} // namespace sdk
