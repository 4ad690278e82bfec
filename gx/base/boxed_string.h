#pragma once
// gx::__String: a text boxed in a reference-counted object, for scripts and the older engine paths.

#include "gx/base/clonable.h"
#include "gx/base/ref.h"

#include <cstddef>
#include <string>

namespace gx {

class DataVisitor;

/** A text in a Ref; created autoreleased. */
class __String : public Ref, public Clonable
{
public:
    /** A new string holding a copy of the text. */
    static __String* create(const std::string& str);
    /** The bytes up to the first zero byte (or all of them); null when bytes is null. */
    static __String* createWithData(const unsigned char* bytes, size_t length);
    /** printf-style formatting; output past 100 KiB is cut. */
    static __String* createWithFormat(const char* format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 1, 2)))
#endif
        ;
    /** The file's text as FileUtils reads it; the empty text when it cannot be read. Defined by the file layer. */
    static __String* createWithContentsOfFile(const std::string& filename);

    ~__String() override;

    /** The text, NUL-terminated. */
    const char* getCString() const { return m_string.c_str(); }
    /** The length in bytes. */
    size_t length() const { return m_string.size(); }
    /** atoi of the text; 0 when empty. */
    int intValue() const;
    /** intValue read as unsigned. */
    unsigned int uintValue() const;
    /** gx::utils::atof of the text as a float; 0 when empty. */
    float floatValue() const;
    /** gx::utils::atof of the text; 0 when empty. */
    double doubleValue() const;
    /** False for "", "0" and "false"; true for anything else. */
    bool boolValue() const;
    /** strcmp of the text against str (null compares as the empty text). */
    int compare(const char* str) const;

    /** True when object is a __String with the same bytes. */
    virtual bool isEqual(const Ref* object) const;
    /** Calls the visitor's string operation. */
    virtual void acceptVisitor(DataVisitor& visitor);
    /** A new autoreleased string with the same text. */
    __String* clone() const override;

private:
    explicit __String(std::string str);

    std::string m_string;
};

} // namespace gx
