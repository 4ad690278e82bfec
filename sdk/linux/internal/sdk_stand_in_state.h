#pragma once
// What the Linux SDK stand-ins share: their call record and the answers and settings tests scripted.

#include <optional>
#include <string>
#include <vector>

namespace sdk {
struct Size;
} // namespace sdk

namespace sdk_stand_in {

/** The main screen's size in points. */
sdk::Size screenSize();
/** The system version tests set; empty for the kernel's release. */
std::string systemVersion();

/** Appends a call to the record. */
void record(const char* call);

/** The DER certificate the URL session trusts alone; empty for the system's authorities. */
std::vector<unsigned char> trustAnchor();
/** Seconds that replace every request's timeout; 0 for none. */
double timeoutOverride();
/** Whether the foreground scene has a window. */
bool hasForegroundWindow();
/** Forgets the attribution recorder's starts and events and its scripted attribution. */
void resetAttribution();
/** Empties the scripted store: no products, payments allowed and purchased, an empty queue (observers stay). */
void resetStoreKit();

} // namespace sdk_stand_in
