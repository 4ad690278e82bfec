#include "gx/base/log.h"
#include "gx/base/problem_log.h"

#include "gx/base/script_engine_manager.h"

#include <atomic>
#include <cstdarg>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace gx {

namespace {

constexpr int kFirstTryBufferSize = 16 * 1024;
constexpr int kMaxBufferSize = 16 * 1024 * 1024;

std::atomic<std::FILE*> s_logFile{nullptr};
std::atomic<bool> s_quiet{false};
// No thread has the default id, so nothing counts as the main thread until one is recorded.
std::atomic<std::thread::id> s_mainThread{};

// Lines from several threads must not interleave inside one line.
std::mutex& writeMutex()
{
    static std::mutex* mutex = new std::mutex();
    return *mutex;
}

// Formats one line and writes it; a problem line goes to standard output even while it is quiet.
void writeLine(bool problem, const char* format, va_list args)
{
    // Each thread formats into its own first-try buffer, so concurrent calls cannot mix their texts.
    thread_local char firstTry[kFirstTryBufferSize];
    char* buffer = firstTry;
    int capacity = kFirstTryBufferSize;
    char* allocated = nullptr;

    bool formatted = false;
    while (!formatted) {
        va_list copy;
        va_copy(copy, args);
        int length = std::vsnprintf(buffer, static_cast<size_t>(capacity), format, copy);
        va_end(copy);
        if (length >= 0 && length + 2 <= capacity) {
            buffer[length] = '\n';
            buffer[length + 1] = '\0';
            formatted = true;
            break;
        }
        // A failed format doubles the buffer (a bounded number of times); a long text gets its exact size.
        if (length < 0 && capacity >= kMaxBufferSize)
            break;
        int needed = length < 0 ? capacity * 2 : length + 3;
        std::free(allocated);
        allocated = static_cast<char*>(std::malloc(static_cast<size_t>(needed)));
        if (!allocated)
            break;
        buffer = allocated;
        capacity = needed;
    }
    if (!formatted) {
        std::free(allocated);
        return;
    }

    {
        std::lock_guard<std::mutex> lock(writeMutex());
        std::FILE* file = s_logFile.load();
        if (problem || !s_quiet.load() || !file) {
            std::fputs(buffer, stdout);
            std::fflush(stdout);
        }
        if (file) {
            std::fputs(buffer, file);
            std::fflush(file);
        }
    }
    std::free(allocated);
}

} // namespace

void log(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    writeLine(false, format, args);
    va_end(args);
}

void logProblem(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    writeLine(true, format, args);
    va_end(args);
}

namespace detail {

void setQuietStandardOutput(bool quiet)
{
    s_quiet.store(quiet);
}

void writeDiagnosticText(const char* text)
{
    if (!text)
        return;
    std::lock_guard<std::mutex> lock(writeMutex());
    std::FILE* out = s_quiet.load() ? s_logFile.load() : nullptr;
    if (!out)
        out = stdout;
    std::fputs(text, out);
    std::fflush(out);
}

void setLogFile(std::FILE* file)
{
    std::lock_guard<std::mutex> lock(writeMutex());
    s_logFile.store(file);
}

std::FILE* logFile()
{
    return s_logFile.load();
}

void releaseLogFile(std::FILE* file)
{
    std::lock_guard<std::mutex> lock(writeMutex());
    std::FILE* expected = file;
    s_logFile.compare_exchange_strong(expected, nullptr);
}

void setMainThread()
{
    s_mainThread.store(std::this_thread::get_id());
}

bool isMainThread()
{
    return s_mainThread.load() == std::this_thread::get_id();
}

void reportAssert(const char* message)
{
    const char* text = message ? message : "";
    // The script engine's state belongs to the main thread: a worker's failure is only logged.
    if (!isMainThread() || !ScriptEngineManager::sendAssert(text))
        log("Assert failed: %s", text);
}

} // namespace detail

} // namespace gx
