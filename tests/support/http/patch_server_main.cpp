// gx-patch-server: serves a folder of numbered patches to gx clients on 127.0.0.1 (version query and patch files)
// until SIGINT or SIGTERM. The key comes from GX_UPDATER_KEY, as the client's does.

#include "tests/support/http/loopback_http_server.h"
#include "tests/support/http/patch_service.h"

#include <sys/stat.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr const char kUsage[] =
    "usage: gx-patch-server --root DIR [--port N]\n"
    "  Serves the patches in DIR (one folder per patch number: DIR/1/, DIR/2/, ..., each with its\n"
    "  res/version.plist) on 127.0.0.1:N (0, the default, picks a free port). The updater key is read from\n"
    "  GX_UPDATER_KEY.\n"
    "  The first line printed is the version URL for \"versionUrl\" of res/version.plist; in the patches'\n"
    "  res/version.plist files, \"@versionUrl@\" is served as that URL. DIR/news.txt, when there is one, is\n"
    "  served beside the patches as /news.txt.\n";
constexpr size_t kKeyLength = 16;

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
    uint16_t port = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--root" && i + 1 < argc) {
            root = argv[++i];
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

    std::printf("%s\n", service.versionUrl().c_str());
    std::printf("gx-patch-server: serving %s (highest patch %d) on port %u; stop with SIGINT or SIGTERM\n",
                root.c_str(), service.highestPatch(), static_cast<unsigned>(server.port()));
    std::fflush(stdout);

    int signal = 0;
    sigwait(&stopSignals, &signal);
    std::printf("gx-patch-server: stopped\n");
    return 0;
}
