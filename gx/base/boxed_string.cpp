/*
 * Builds autoreleased text boxes from strings, raw bytes or printf-style formats, and reads them
 * back as numbers, booleans or comparisons. The factories all go through create(), which returns
 * null when the box cannot be allocated. Conversions parse the stored text anew on each call, so
 * nothing is cached.
 */
#include "gx/base/boxed_string.h"

#include "gx/base/data_visitor.h"
#include "gx/base/memory_pool.h"
#include "gx/base/utils.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace gx {

namespace {

constexpr size_t kFormatBufferSize = 100 * 1024;

} // namespace

__String::__String(std::string str) : m_string(std::move(str)) {}

__String::~__String() = default;

__String* __String::create(const std::string& str)
{
    __String* result = new (std::nothrow) __String(str);
    if (result != nullptr)
        result->autorelease();
    return result;
}

__String* __String::createWithData(const unsigned char* bytes, size_t length)
{
    if (bytes == nullptr)
        return nullptr;
    const void* zero = std::memchr(bytes, 0, length);
    // Without a zero byte the whole length is taken; the bytes 'a', 'b', 0, 'c' with length 4 give
    // "ab".
    const size_t size = zero != nullptr ? size_t(static_cast<const unsigned char*>(zero) - bytes) : length;
    return create(std::string(reinterpret_cast<const char*>(bytes), size));
}

__String* __String::createWithFormat(const char* format, ...)
{
    __String* result = create(std::string());
    // A null format yields the empty text rather than null.
    if (result == nullptr || format == nullptr)
        return result;
    char* buffer = static_cast<char*>(MemoryPool::allocate(kFormatBufferSize));
    if (buffer == nullptr)
        return result;
    va_list args;
    va_start(args, format);
    const int written = std::vsnprintf(buffer, kFormatBufferSize, format, args);
    va_end(args);
    // vsnprintf returns the length the full output would have had, not what it wrote, so the count
    // is capped at 102399, the buffer less its terminator. An error (negative) or empty output
    // leaves the text empty.
    if (written > 0)
        result->m_string.assign(buffer, std::min(size_t(written), kFormatBufferSize - 1));
    MemoryPool::free(buffer);
    return result;
}

int __String::intValue() const
{
    if (m_string.empty())
        return 0;
    // atoi itself is undefined past the int range; this is what it does on our targets.
    return static_cast<int>(std::strtol(m_string.c_str(), nullptr, 10));
}

unsigned int __String::uintValue() const
{
    // Goes through the signed value, so "-1" gives 4294967295.
    return static_cast<unsigned int>(intValue());
}

float __String::floatValue() const
{
    return m_string.empty() ? 0.0f : static_cast<float>(utils::atof(m_string.c_str()));
}

double __String::doubleValue() const
{
    return m_string.empty() ? 0.0 : utils::atof(m_string.c_str());
}

bool __String::boolValue() const
{
    // The match is exact and case-sensitive: "False", "00" and " " all count as true.
    return !(m_string.empty() || m_string == "0" || m_string == "false");
}

int __String::compare(const char* str) const
{
    return std::strcmp(m_string.c_str(), str != nullptr ? str : "");
}

bool __String::isEqual(const Ref* object) const
{
    // A null object or one of another class makes the cast null, which compares as unequal.
    const auto* other = dynamic_cast<const __String*>(object);
    return other != nullptr && other->m_string == m_string;
}

void __String::acceptVisitor(DataVisitor& visitor)
{
    visitor.visit(this);
}

__String* __String::clone() const
{
    return create(m_string);
}

} // namespace gx
