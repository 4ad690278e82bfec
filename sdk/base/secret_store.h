#pragma once
// SecretStore: where the SDK's secret user defaults live instead (the device's secure store implements it).

#include "sdk/base/sdk_value.h"

#include <optional>
#include <string>

namespace sdk {

/** Where the SDK's secrets live instead of the user defaults (the device's secure store). Any thread. */
class SecretStore
{
public:
    virtual ~SecretStore() = default;
    virtual std::optional<SdkValue> read(const std::string& key) = 0;
    /** False when the value could not be kept. */
    virtual bool write(const std::string& key, const SdkValue& value) = 0;
    virtual void remove(const std::string& key) = 0;
};

} // namespace sdk
