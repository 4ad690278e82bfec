#pragma once
// LogCapture: sends the engine's log lines to a temporary file while it lives, so a test can read what was logged.

#include <cstddef>
#include <cstdio>
#include <string>

namespace gx::test {

/** Installs a fresh temporary file as the log file; the destructor uninstalls and closes it. */
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    /** Everything logged since the capture started or last restarted. */
    std::string text() const;
    /** How many times the text occurs in what was logged. */
    std::size_t count(const std::string& text) const;
    /** Starts a new file, so text() holds only what comes after. */
    void restart();

private:
    void open();
    void close();

    std::FILE* m_file = nullptr;
};

} // namespace gx::test
