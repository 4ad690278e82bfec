#pragma once
// What the Linux SDK stand-ins share: their call record and the answers tests scripted.

#include <optional>
#include <string>

namespace sdk_stand_in {

/** Appends a call to the record. */
void record(const char* call);
/** The scripted review state; none means the query fails. */
std::optional<std::string> launchState();
/** The scripted answer to URL requests. */
bool openURLAnswer();

} // namespace sdk_stand_in
