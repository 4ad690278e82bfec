// gx-patch-server: serves a folder of numbered patches to gx clients on 127.0.0.1 (version query and patch files)
// until SIGINT or SIGTERM, and on request the SDK's routes over TLS under an authority made for this run. The key
// comes from GX_UPDATER_KEY, as the client's does.

#include "tests/support/http/loopback_http_server.h"
#include "tests/support/http/patch_service.h"
#include "tests/support/http/sdk_service.h"
#include "tests/support/http/test_certificates.h"

#include <sys/stat.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr const char kUsage[] =
    "usage: gx-patch-server --root DIR [--port N] [--sdk OUT]\n"
    "  Serves the patches in DIR (one folder per patch number: DIR/1/, DIR/2/, ..., each with its\n"
    "  res/version.plist) on 127.0.0.1:N (0, the default, picks a free port). The updater key is read from\n"
    "  GX_UPDATER_KEY.\n"
    "  The first line printed is the version URL for \"versionUrl\" of res/version.plist; in the patches'\n"
    "  res/version.plist files, \"@versionUrl@\" is served as that URL. DIR/news.txt, when there is one, is\n"
    "  served beside the patches as /news.txt.\n"
    "  With --sdk, the SDK's guest-login and shop routes are served over TLS on a second free port, under a\n"
    "  certificate authority made for this run: OUT/ca.der is that authority (for GX_SDK_CA_CERTIFICATE) and\n"
    "  OUT/List.plist the bundle's configuration list that names the routes; both are written before the\n"
    "  first line.\n";
constexpr size_t kKeyLength = 16;

bool writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    return static_cast<bool>(out.flush());
}

bool copyFile(const std::string& from, const std::string& to)
{
    std::ifstream in(from, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return !bytes.empty() && writeFile(to, bytes);
}

bool isKeyText(const char* text)
{
    if (!text || std::strlen(text) != kKeyLength)
        return false;
    for (const char* c = text; *c; ++c) {
        if (*c <= ' ' || *c >= 0x7F)
            return false;
    }
    return true;
}

// Digits only: strtol alone would take "" (and " 80", "+80") as a number.
bool parsePort(const char* text, uint16_t& outPort)
{
    if (text[0] == '\0' || std::strspn(text, "0123456789") != std::strlen(text) || std::strlen(text) > 5)
        return false;
    const long value = std::strtol(text, nullptr, 10);
    if (value > 65535)
        return false;
    outPort = static_cast<uint16_t>(value);
    return true;
}

// Prints the reason and the usage; the status for the shell.
int refuse(const std::string& reason)
{
    std::fprintf(stderr, "gx-patch-server: %s\n%s", reason.c_str(), kUsage);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    std::string root;
    std::string sdkFolder;
    uint16_t port = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--root" && i + 1 < argc) {
            root = argv[++i];
        } else if (argument == "--sdk" && i + 1 < argc) {
            sdkFolder = argv[++i];
        } else if (argument == "--port" && i + 1 < argc) {
            if (!parsePort(argv[++i], port))
                return refuse("--port takes a number from 0 to 65535");
        } else {
            std::fprintf(stderr, "%s", kUsage);
            return argument == "--help" ? 0 : 2;
        }
    }
    if (root.empty()) {
        std::fprintf(stderr, "%s", kUsage);
        return 2;
    }
    // A folder that is not there would be served as "highest patch 0", as if it held no patch.
    struct stat info{};
    if (::stat(root.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return refuse("--root " + root + " is not a folder");
    if (!sdkFolder.empty() && (::stat(sdkFolder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)))
        return refuse("--sdk " + sdkFolder + " is not a folder");
    const char* key = std::getenv("GX_UPDATER_KEY");
    if (!isKeyText(key)) {
        std::fprintf(stderr, "gx-patch-server: GX_UPDATER_KEY must hold the updater key (%zu printable characters)\n",
                     kKeyLength);
        return 2;
    }

    // Blocked before the server's thread starts, so only sigwait below sees them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    gx::test::LoopbackHttpServer server(port);
    if (!server.isRunning()) {
        std::fprintf(stderr, "gx-patch-server: cannot listen on 127.0.0.1:%u\n", static_cast<unsigned>(port));
        return 1;
    }
    gx::test::PatchService service(server, root, key);
    // Every client would fetch such a patch and then refuse to install it.
    const std::vector<int32_t> unusable = service.patchesWithoutVersionFile();
    if (!unusable.empty())
        return refuse("patch " + std::to_string(unusable.front()) + " in " + root + " has no res/version.plist");
    service.setObserver([](const gx::test::PatchService::Answer& answer) {
        if (!answer.deciphered)
            std::printf("gx-patch-server: a query did not decipher under the key; answered 400\n");
        else if (answer.patch == answer.clientPatch)
            std::printf("gx-patch-server: app %s at patch %d: up to date\n", answer.appVersion.c_str(),
                        answer.clientPatch);
        else
            std::printf("gx-patch-server: app %s at patch %d: patch %d, %zu files\n", answer.appVersion.c_str(),
                        answer.clientPatch, answer.patch, answer.files);
        std::fflush(stdout);
    });

    // A short text a game may show; read once, at start.
    std::ifstream news(root + "/news.txt", std::ios::binary);
    if (news) {
        std::ostringstream text;
        text << news.rdbuf();
        server.setFile("/news.txt", text.str());
    }

    // The SDK's own server: its requests go to https addresses only, and its one anchor is this run's authority.
    std::unique_ptr<gx::test::TestCertificates> certificates;
    std::unique_ptr<gx::test::LoopbackHttpServer> sdkServer;
    std::unique_ptr<gx::test::SdkService> sdkService;
    if (!sdkFolder.empty()) {
        certificates = std::make_unique<gx::test::TestCertificates>();
        sdkServer = std::make_unique<gx::test::LoopbackHttpServer>(0);
        if (!certificates->isReady() || !sdkServer->isRunning() ||
            !sdkServer->useTls(certificates->certificate("server"), certificates->key("server"))) {
            std::fprintf(stderr, "gx-patch-server: cannot serve the SDK's routes over TLS\n");
            return 1;
        }
        sdkService = std::make_unique<gx::test::SdkService>(*sdkServer);
        if (!copyFile(certificates->caDer(), sdkFolder + "/ca.der") ||
            !writeFile(sdkFolder + "/List.plist", sdkService->configurationList())) {
            std::fprintf(stderr, "gx-patch-server: cannot write ca.der and List.plist to %s\n", sdkFolder.c_str());
            return 1;
        }
        sdkService->setObserver([](const std::string& line) {
            std::printf("gx-patch-server: SDK: %s\n", line.c_str());
            std::fflush(stdout);
        });
    }

    std::printf("%s\n", service.versionUrl().c_str());
    std::printf("gx-patch-server: serving %s (highest patch %d) on port %u; stop with SIGINT or SIGTERM\n",
                root.c_str(), service.highestPatch(), static_cast<unsigned>(server.port()));
    if (sdkServer)
        std::printf("gx-patch-server: the SDK's routes on %s\n", sdkServer->url("/sdk/").c_str());
    std::fflush(stdout);

    int signal = 0;
    sigwait(&stopSignals, &signal);
    std::printf("gx-patch-server: stopped\n");
    return 0;
}
