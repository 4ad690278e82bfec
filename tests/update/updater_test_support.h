#pragma once
// The update tests' fixture: a resource root and a writable folder of their own, and no stored version.

#include "gx/files/file_utils.h"
#include "gx/files/linux/file_utils_linux.h"
#include "gx/runtime/base/autorelease_pool.h"
#include "gx/runtime/user_default.h"
#include "gx/update/updater_config.h"
#include "tests/files/file_test_support.h"
#include "tests/support/settings_environment.h"

#include <gtest/gtest.h>

#include <string>

namespace gx::extension::test {

using gx::test::TempDir;

/** Deletes the stored installed version and patch. */
inline void forgetInstalledVersion()
{
    UserDefault::getInstance()->deleteValueForKey(hashedKey(UpdaterConfig::kStoredAppVersion).c_str());
    UserDefault::getInstance()->deleteValueForKey(hashedKey(UpdaterConfig::kStoredPatch).c_str());
}

/** A property list holding the given "<key>…</key><…>" entries. */
inline std::string plistWith(const std::string& entries)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n" + entries +
           "</dict>\n</plist>\n";
}

/** A resource root and a writable directory of their own per test; the stored version is forgotten. */
class UpdaterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FileUtils::destroyInstance();
        FileUtilsLinux::setResourceRoot(m_root.path());
        FileUtils::getInstance()->setWritablePath(m_writable.path());
        forgetInstalledVersion();
    }
    void TearDown() override
    {
        PoolManager::getInstance()->getCurrentPool()->clear();
        FileUtils::destroyInstance();
        FileUtilsLinux::setResourceRoot("");
    }

    TempDir m_root;
    TempDir m_writable;
};

} // namespace gx::extension::test
