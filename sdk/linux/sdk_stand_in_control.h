#pragma once
// Test control of the SDK stand-ins: what they were asked, in order, and how they answer.

#include <optional>
#include <string>
#include <vector>

/** Scripts the Linux SDK stand-ins and reads back their calls. */
class SdkStandInControl
{
public:
    /** Forgets the calls; the launch-state query fails again and URLs are accepted. */
    static void reset();
    /** The calls so far, by name ("ZiDong", "HuoquJieGuosuccess", ...). */
    static std::vector<std::string> calls();
    /** Makes the launch-state query succeed with the tag; no tag makes it fail. */
    static void setLaunchState(const std::optional<std::string>& tag);
    /** What Spplication answers. */
    static void setOpenURLAnswer(bool answer);
};
