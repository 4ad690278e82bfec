#pragma once
// Runs the client program as a player would, with settings of its own, and reports what it printed, how it ended and
// the most memory it held.

#include "tests/files/file_test_support.h"
#include "tests/support/patch_fixture.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

extern char** environ;

namespace gx::test {

/** How a client run ended. */
struct ClientProcess
{
    /** The exit status; -1 when it did not exit by itself (a signal, or it could not start). */
    int status = -1;
    /** Its standard output and error, interleaved as written. */
    std::string output;
    /** Its peak resident memory. */
    long peakKilobytes = 0;
};

/** The settings that keep a run's writable folders (files/, config/, caches/, made here) under dir. */
inline std::vector<std::string> writableSettings(const TempDir& dir)
{
    for (const char* folder : {"files", "config", "caches"})
        dir.makeDirectory(folder);
    return {"GX_WRITABLE_PATH=" + dir.at("files/"), "GX_CONFIG_PATH=" + dir.at("config/"),
            "GX_CACHE_PATH=" + dir.at("caches/")};
}

/** A stop request sent to a client run: the signal, seconds after the client printed the text (after its start when
 *  the text is empty). With an action, the action runs in its place (the test's part in the run: a server that
 *  answers then). */
struct StopRequest
{
    int signal = SIGTERM;
    std::string afterPrinted;
    double seconds = 0.5;
    std::function<void()> action;
};

/**
 * Runs the client with the arguments, in this process's environment without GX_RESOURCE_ROOT and GX_VERSION_URL
 * (the bundled sample, no update service) plus the settings ("NAME=value"), and sends it the stop requests in
 * order, as a player stops a run of --forever; a run still going after two minutes is killed.
 */
inline ClientProcess runClientProcess(const std::vector<std::string>& arguments,
                                      const std::vector<std::string>& settings,
                                      const std::vector<StopRequest>& stops)
{
    constexpr double kLongestRunSeconds = 120;
    ClientProcess run;
    std::vector<std::string> environment;
    // A setting replaces the variable of its name: the child's getenv would find the inherited one first.
    auto isSet = [&settings](const std::string& text) {
        const std::string name = text.substr(0, text.find('=') + 1);
        for (const std::string& setting : settings) {
            if (setting.rfind(name, 0) == 0)
                return true;
        }
        return false;
    };
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        if (text.rfind("GX_RESOURCE_ROOT=", 0) != 0 && text.rfind("GX_VERSION_URL=", 0) != 0 && !isSet(text))
            environment.push_back(text);
    }
    environment.insert(environment.end(), settings.begin(), settings.end());
    std::vector<std::string> words = {GX_CLIENT_PROGRAM};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> envp;
    for (std::string& text : environment)
        envp.push_back(text.data());
    envp.push_back(nullptr);
    std::vector<char*> argv;
    for (std::string& text : words)
        argv.push_back(text.data());
    argv.push_back(nullptr);

    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDERR_FILENO);
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, GX_CLIENT_PROGRAM, &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[1]);
    if (spawned != 0) {
        ::close(ends[0]);
        return run;
    }

    const auto start = std::chrono::steady_clock::now();
    size_t stopsSent = 0;
    bool killed = false;
    double printedAt = -1;
    for (;;) {
        pollfd ready{ends[0], POLLIN, 0};
        if (::poll(&ready, 1, 100) > 0) {
            char buffer[4096];
            const ssize_t got = ::read(ends[0], buffer, sizeof buffer);
            if (got <= 0)
                break;
            run.output.append(buffer, static_cast<size_t>(got));
        }
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (stopsSent < stops.size()) {
            const StopRequest& next = stops[stopsSent];
            if (next.afterPrinted.empty())
                printedAt = 0;
            else if (printedAt < 0 && run.output.find(next.afterPrinted) != std::string::npos)
                printedAt = elapsed;
            // Once printed, a while more: what the client printed it before has begun.
            if (printedAt >= 0 && elapsed >= printedAt + next.seconds) {
                if (next.action)
                    next.action();
                else
                    ::kill(pid, next.signal);
                ++stopsSent;
                printedAt = -1;
            }
        }
        if (!killed && elapsed >= kLongestRunSeconds) {
            ::kill(pid, SIGKILL);
            killed = true;
        }
    }
    ::close(ends[0]);

    int status = 0;
    rusage usage{};
    if (::wait4(pid, &status, 0, &usage) == pid) {
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.peakKilobytes = usage.ru_maxrss;
    }
    return run;
}

/** The same with at most one stop request: SIGTERM stopAfterSeconds after the start when that is above 0 (when
 *  stopWhenPrinted is given, secondsAfterPrinted after the client printed it instead). */
inline ClientProcess runClientProcess(const std::vector<std::string>& arguments,
                                      const std::vector<std::string>& settings, double stopAfterSeconds = 0,
                                      const std::string& stopWhenPrinted = "", double secondsAfterPrinted = 0.5)
{
    std::vector<StopRequest> stops;
    if (stopAfterSeconds > 0)
        stops.push_back({SIGTERM, stopWhenPrinted, stopWhenPrinted.empty() ? stopAfterSeconds : secondsAfterPrinted, {}});
    return runClientProcess(arguments, settings, stops);
}

/** Runs the client for frames frames over the bundled sample, with its writable folders under writable, the test
 *  updater key and the version URL given; more adds settings ("NAME=value"). */
inline ClientProcess runClient(const TempDir& writable, const std::string& versionUrl, int frames,
                               const std::vector<std::string>& more = {})
{
    std::vector<std::string> settings = writableSettings(writable);
    settings.push_back("GX_UPDATER_KEY=" + kTestUpdaterKey);
    settings.push_back("GX_VERSION_URL=" + versionUrl);
    settings.insert(settings.end(), more.begin(), more.end());
    return runClientProcess({"--frames", std::to_string(frames)}, settings);
}

/** The run's summary line ("gx-client: …"), or empty. */
inline std::string summaryOf(const ClientProcess& run)
{
    const size_t at = run.output.find("gx-client: ");
    return at == std::string::npos ? std::string() : run.output.substr(at, run.output.find('\n', at) - at);
}

} // namespace gx::test
