// The Linux class registry: what it accepts, what the runtime finds, and platform exceptions kept from the caller.
#include "gx/platform/platform_class_runtime.h"

#include "gx/platform/linux/platform_class_registry_linux.h"

#include <gtest/gtest.h>

#include <string>

namespace gx {
namespace {

constexpr const char kClass[] = "GXRuntimeProbe";

PlatformObject nothing(const PlatformDictionary*)
{
    return PlatformObject();
}

TEST(PlatformClassRuntime, RegistersFindsAndInvokesClassMethods)
{
    // An accepted selector has no colon or a single one at its end, which fits a function that
    // takes one dictionary. Two colons, a leading colon and an empty class, selector or return
    // type are refused.
    const struct
    {
        const char* className;
        const char* selector;
        const char* returnType;
        bool accepted;
    } registrations[] = {
        {kClass, "plain", "v", true},
        {kClass, "withDictionary:", "@", true},
        {kClass, "two:arguments:", "v", false},
        {kClass, ":leading", "v", false},
        {kClass, "", "v", false},
        {kClass, "noType", "", false},
        {"", "plain", "v", false},
    };
    for (const auto& r : registrations)
        EXPECT_EQ(PlatformClassRegistry::registerClassMethod(r.className, r.selector, r.returnType, nothing),
                  r.accepted)
            << r.selector;
    PlatformClassRegistry::registerInstanceMethod(kClass, "instanceOnly");
    // An int is not a std::exception, so catching it takes a handler for any type, and there is no
    // message to read from it.
    PlatformClassRegistry::registerClassMethod(kClass, "fails", "i", [](const PlatformDictionary*) -> PlatformObject {
        throw 42;
    });

    PlatformMethodSignature signature;
    EXPECT_TRUE(PlatformClassRuntime::hasClass(kClass));
    EXPECT_TRUE(PlatformClassRuntime::getClassMethodSignature(kClass, "withDictionary:", &signature));
    // One argument, matching the one colon in the selector.
    EXPECT_EQ(signature.argumentCount, 1);
    EXPECT_EQ(signature.returnType, "@");
    EXPECT_TRUE(PlatformClassRuntime::getClassMethodSignature(kClass, "plain", &signature));
    // The type v stands for void, so there are no bytes to return.
    EXPECT_EQ(signature.returnLength, 0u);
    // The name is registered, but as an instance method, and this lookup finds class methods only.
    EXPECT_FALSE(PlatformClassRuntime::getClassMethodSignature(kClass, "instanceOnly", &signature));
    // The colon is part of the selector, so the name without it is a different one.
    EXPECT_FALSE(PlatformClassRuntime::getClassMethodSignature(kClass, "withDictionary", &signature));

    const PlatformInvocation failed = PlatformClassRuntime::invokeClassMethod(kClass, "fails", nullptr);
    EXPECT_TRUE(failed.raised);
    EXPECT_EQ(failed.exception, "unknown exception");
    EXPECT_FALSE(PlatformClassRuntime::invokeClassMethod(kClass, "plain", nullptr).raised);

    // The registry is reached through static functions and outlives this test, so the class is
    // taken out again.
    PlatformClassRegistry::unregisterClass(kClass);
    EXPECT_FALSE(PlatformClassRuntime::hasClass(kClass));
    // A missing class is reported through the same flag as a method that threw, so a caller has
    // one thing to check.
    EXPECT_TRUE(PlatformClassRuntime::invokeClassMethod(kClass, "plain", nullptr).raised);
}

} // namespace
} // namespace gx
