#pragma once
// SettingsEnvironment: registered by including this header, it keeps the test executable's settings databases in a
// temporary directory, away from the user's own.

#include "tests/files/file_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace gx::test {

/** Points "GX_CONFIG_PATH", "GX_CACHE_PATH" and "GX_SECURE_STORE_PATH" into a temporary directory before the first test. */
class SettingsEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        ::setenv("GX_CONFIG_PATH", m_dir.at("config/").c_str(), 1);
        ::setenv("GX_CACHE_PATH", m_dir.at("caches/").c_str(), 1);
        ::setenv("GX_SECURE_STORE_PATH", m_dir.at("secure-items/").c_str(), 1);
    }

private:
    TempDir m_dir;
};

// Inline, so the environment is registered once per executable however many files include this header.
inline ::testing::Environment* const kSettingsEnvironment =
    ::testing::AddGlobalTestEnvironment(new SettingsEnvironment());

} // namespace gx::test
