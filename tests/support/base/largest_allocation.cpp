#include "tests/support/base/largest_allocation.h"

#include <atomic>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's own interface; GCC does not install its header.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*, size_t),
                                                          void (*freeHook)(const volatile void*));
#endif

namespace gx::test {

namespace {

std::atomic<bool> s_watching{false};
std::atomic<size_t> s_largest{0};

#if defined(__SANITIZE_ADDRESS__)
void onMalloc(const volatile void*, size_t size)
{
    if (!s_watching.load(std::memory_order_relaxed))
        return;
    size_t seen = s_largest.load(std::memory_order_relaxed);
    while (size > seen && !s_largest.compare_exchange_weak(seen, size, std::memory_order_relaxed)) {
    }
}

void onFree(const volatile void*) {}

// The sanitizer keeps a few hooks and cannot take one back: installed once, switched by s_watching.
bool installHooks()
{
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree) != 0;
    return installed;
}
#else
bool installHooks()
{
    return false;
}
#endif

} // namespace

LargestAllocation::LargestAllocation()
{
    s_largest.store(0);
    s_watching.store(installHooks());
}

LargestAllocation::~LargestAllocation()
{
    s_watching.store(false);
}

bool LargestAllocation::watched()
{
    return installHooks();
}

size_t LargestAllocation::bytes() const
{
    return s_largest.load();
}

} // namespace gx::test
