/*
 * Lends the logger one temporary file at a time: open() installs it, close() takes it back, and
 * text() flushes and rereads it from the start on each call, or returns nothing without a file.
 */
#include "tests/support/base/log_capture.h"

#include "gx/base/log.h"

#include <gtest/gtest.h>

namespace gx::test {

LogCapture::LogCapture()
{
    open();
}

LogCapture::~LogCapture()
{
    close();
}

std::string LogCapture::text() const
{
    if (m_file == nullptr)
        return std::string();
    std::fflush(m_file);
    std::rewind(m_file);
    std::string text;
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof(buffer), m_file)) > 0)
        text.append(buffer, n);
    // An update stream must be positioned between a read and the next write.
    std::fseek(m_file, 0, SEEK_END);
    return text;
}

std::size_t LogCapture::count(const std::string& text) const
{
    const std::string logged = this->text();
    std::size_t times = 0;
    // Moving on by one character counts overlaps: "aa" occurs twice in "aaa". An empty text counts
    // zero.
    for (std::size_t at = logged.find(text); !text.empty() && at != std::string::npos; at = logged.find(text, at + 1))
        ++times;
    return times;
}

void LogCapture::restart()
{
    close();
    open();
}

void LogCapture::open()
{
    m_file = std::tmpfile();
    if (m_file == nullptr)
        ADD_FAILURE() << "LogCapture: no temporary file for the log";
    detail::setLogFile(m_file);
}

void LogCapture::close()
{
    // Uninstalled first, so the logger never holds a closed file.
    detail::setLogFile(nullptr);
    if (m_file != nullptr)
        std::fclose(m_file);
    m_file = nullptr;
}

} // namespace gx::test
