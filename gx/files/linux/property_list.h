#pragma once
// Property-list codec of the Linux file layer: XML and binary ("bplist00") lists read into values, values written as XML.

#include "gx/base/value.h"

#include <cstddef>
#include <string>

namespace gx::platform {

/** Parses an XML or binary property list; false (and outRoot NONE) when the bytes are not one. */
bool parsePropertyList(const unsigned char* bytes, size_t size, Value& outRoot);
/** Writes a MAP or VECTOR value as an XML property list; false when it holds a NONE or INT_KEY_MAP value. */
bool writeXmlPropertyList(const Value& root, std::string& outText);

} // namespace gx::platform
