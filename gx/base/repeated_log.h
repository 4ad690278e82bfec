#pragma once
// RepeatedLog: a failure that comes back many times in a row (a retry loop) logged once, with a count.

#include <string>

namespace gx {

/**
 * The first of a run of equal lines is logged at once; the run's length when another line comes, on flush() and
 * when this goes ("<line> (42 times in all)"). One thread uses it at a time.
 */
class RepeatedLog
{
public:
    RepeatedLog() = default;
    ~RepeatedLog() { flush(); }
    RepeatedLog(const RepeatedLog&) = delete;
    RepeatedLog& operator=(const RepeatedLog&) = delete;

    void line(const std::string& text);
    /** Logs the count of the current run when it repeated, and starts afresh. */
    void flush();

private:
    std::string m_text;
    int m_count = 0;
};

} // namespace gx
