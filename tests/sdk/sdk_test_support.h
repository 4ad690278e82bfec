#pragma once
// Fixtures of the SDK tests: the main thread, a resource root standing in for the bundle with its "List.plist", and
// the loopback server over TLS with its authority as the URL session's only anchor.

#include "gx/files/linux/file_utils_linux.h"
#include "gx/platform/linux/stand_in_control.h"
#include "gx/base/log.h"
#include "sdk/core/sdk_defaults.h"
#include "sdk/linux/sdk_stand_in_control.h"
#include "tests/files/file_test_support.h"
#include "tests/support/base/pump_until.h"
#include "tests/support/http/loopback_http_server.h"
#include "tests/support/http/test_certificates.h"
#include "tests/support/settings_environment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace gx::test {

/** Runs the platform's main dispatch queue until done() holds; false after the timeout. (Not the director's
 *  scheduler: that is pumpUntil in tests/support/scheduler_pump.h.) */
inline bool pumpMainQueueUntil(const std::function<bool()>& done,
                               std::chrono::milliseconds timeout = std::chrono::seconds(10))
{
    return pumpUntil(Pump{[] { StandInControl::drainMainQueue(); }, timeout, std::chrono::milliseconds(2)}, done);
}

/** A property-list text of a dictionary whose values are texts. */
inline std::string plistEntries(const std::vector<std::pair<std::string, std::string>>& entries)
{
    std::string xml = "<dict>";
    for (const auto& entry : entries)
        xml += "<key>" + entry.first + "</key><string>" + entry.second + "</string>";
    return xml + "</dict>";
}

inline std::string plistDocument(const std::string& root)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">" + root + "</plist>\n";
}

/** "List.plist" with one "pzx" element of the given entries, and the built-in endpoint list. */
inline std::string configurationList(const std::vector<std::pair<std::string, std::string>>& project,
                                     const std::vector<std::pair<std::string, std::string>>& builtIn)
{
    return plistDocument("<dict><key>pzx</key><array>" + plistEntries(project) + "</array><key>sdk</key>" +
                         plistEntries(builtIn) + "</dict>");
}

/** The project fields "site/game/package/language/flag", Base64. */
constexpr const char kProjectFields[] = "c2l0ZS9nYW1lL2NvbS5leGFtcGxlLmdhbWUvZW4vMA==";

/** The main thread is this one, the bundle is a fresh folder and the stand-ins start over. */
class SdkTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        detail::setMainThread();
        FileUtilsLinux::setResourceRoot(m_bundle.path());
        SdkStandInControl::reset();
        StandInControl::setMainQueueFakeClock(false);
        sdk::SdkDefaults::removeObject("UrlStr");
        StandInControl::drainMainQueue();
    }
    void TearDown() override
    {
        StandInControl::drainMainQueue();
        StandInControl::setMainQueueFakeClock(false);
        sdk::SdkDefaults::removeObject("UrlStr");
        FileUtilsLinux::setResourceRoot(std::string());
        SdkStandInControl::reset();
    }

    /** Writes a file of the bundle. */
    void bundleFile(const std::string& name, const std::string& bytes) { m_bundle.write(name, bytes); }

    TempDir m_bundle;
};

/** SdkTest with the loopback server speaking TLS under a fresh authority, which the URL session trusts alone. */
class SdkServerTest : public SdkTest
{
protected:
    void SetUp() override
    {
        SdkTest::SetUp();
        ASSERT_TRUE(m_certificates.isReady());
        ASSERT_TRUE(m_server.isRunning());
        ASSERT_TRUE(m_server.useTls(m_certificates.certificate("server"), m_certificates.key("server")));
        SdkStandInControl::setTrustAnchor(trustAnchor());
    }

    /** The DER certificate of the server's authority (a stand-in reset forgets it). */
    std::vector<unsigned char> trustAnchor() const
    {
        std::ifstream der(m_certificates.caDer(), std::ios::binary);
        return std::vector<unsigned char>((std::istreambuf_iterator<char>(der)), std::istreambuf_iterator<char>());
    }

    /** A configuration whose "download" is the server's "/urls.plist" and whose built-in list names "/builtin". */
    void writeConfiguration()
    {
        bundleFile("List.plist", configurationList({{"sgpli", kProjectFields}, {"download", m_server.url("/urls.plist")}},
                                                   {{"hn_5", m_server.url("/builtin")}}));
    }

    TestCertificates m_certificates;
    LoopbackHttpServer m_server;
};

} // namespace gx::test
