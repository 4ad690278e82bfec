#pragma once
// Texts of a letter carrying a stack of combining marks, as a hostile chat line sends them, and the words after it.

#include <cstddef>
#include <string>

namespace gx::test {

/** The base, then `count` times the pattern: a mark (and whatever stands between it and the next), or a letter. */
inline std::string repeatedAfter(const std::string& base, const std::string& pattern, std::size_t count)
{
    std::string text = base;
    text.reserve(base.size() + pattern.size() * count);
    for (std::size_t i = 0; i < count; ++i)
        text += pattern;
    return text;
}

/** 100 short words, each after a space: the rest of the chat line. */
inline std::string hundredWords()
{
    std::string words;
    for (int i = 0; i < 100; ++i)
        words += i % 2 ? " words" : " more";
    return words;
}

} // namespace gx::test
