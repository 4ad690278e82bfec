#pragma once
// gx::LabelProtocol: the interface of nodes that show a string.

#include <string>

namespace gx {

/** Implemented by nodes whose text can be set and read back. */
class LabelProtocol
{
public:
    virtual ~LabelProtocol() = default;

    virtual void setString(const std::string& label) = 0;
    virtual const std::string& getString() const = 0;
};

} // namespace gx
