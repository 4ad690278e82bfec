#pragma once
// Runs the client program as a player would, with its writable folders in a test directory, and reads its summary.

#include "tests/files/file_test_support.h"
#include "tests/support/patch_fixture.h"

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace gx::test {

/** How a run of the client program ended: its exit status (-1 when it did not exit) and everything it printed. */
struct ClientRun
{
    int status = -1;
    std::string output;
};

/** Runs the client program with its writable folders under writable (files/, config/, caches/) and the version URL
 *  given, the bundled sample as its game unless environment (more "NAME='value' " settings) says otherwise; the
 *  run is bounded by its frames, and a hung one by the timeout. */
inline ClientRun runClient(const TempDir& writable, const std::string& versionUrl, int frames,
                           const std::string& environment = std::string())
{
    const std::string command = "env -u GX_RESOURCE_ROOT GX_UPDATER_KEY='" + kTestUpdaterKey + "' GX_VERSION_URL='" +
                                versionUrl + "' GX_WRITABLE_PATH='" + writable.at("files/") + "' GX_CONFIG_PATH='" +
                                writable.at("config/") + "' GX_CACHE_PATH='" + writable.at("caches/") + "' " +
                                environment + " timeout 120 '" GX_CLIENT_PROGRAM "' --frames " +
                                std::to_string(frames) + " 2>&1";
    ClientRun run;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return run;
    char buffer[4096];
    size_t read = 0;
    while ((read = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        run.output.append(buffer, read);
    const int status = ::pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

/** The summary line of a run, or empty. */
inline std::string summaryOf(const ClientRun& run)
{
    const size_t at = run.output.find("gx-client: ");
    return at == std::string::npos ? std::string() : run.output.substr(at, run.output.find('\n', at) - at);
}

} // namespace gx::test
