/*
 * Holds back repeats of the last line, counting them until flush reports the total.
 */
#include "gx/base/repeated_log.h"

#include "gx/base/log.h"

namespace gx {

void RepeatedLog::line(const std::string& text)
{
    // Without the count test, an empty first line would equal the cleared m_text and never be
    // logged.
    if (m_count > 0 && text == m_text) {
        ++m_count;
        return;
    }
    flush();
    m_text = text;
    m_count = 1;
    log("%s", text.c_str());
}

void RepeatedLog::flush()
{
    if (m_count > 1)
        log("%s (%d times in all)", m_text.c_str(), m_count);
    m_text.clear();
    m_count = 0;
}

} // namespace gx
