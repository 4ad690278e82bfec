#pragma once
// Closing the loopback servers' connection sockets so that ThreadSanitizer sees each descriptor end.

#include <uv.h>

#if defined(__SANITIZE_THREAD__)
// The sanitizer runtime's entry points (GCC ships no header declaring them).
extern "C" void __sanitizer_syscall_pre_impl_close(long fd);
extern "C" void __tsan_ignore_thread_begin();
extern "C" void __tsan_ignore_thread_end();
#endif

namespace gx::test::detail {

/**
 * uv_close (or, with reset, uv_tcp_close_reset) on a connection's handle, on the loop thread. libuv closes the
 * descriptor with a raw system call ThreadSanitizer cannot see, so the sanitizer kept the loop's last use of it and
 * reported a race once another thread's unseen open (opendir) got the same number and closed it. Here the sanitizer
 * learns of the close first, and libuv's last calls on the descriptor inside the close go unrecorded.
 */
inline void closeSocket(uv_tcp_t* tcp, uv_close_cb onClosed, bool reset = false)
{
#if defined(__SANITIZE_THREAD__)
    uv_os_fd_t fd = -1;
    if (uv_fileno(reinterpret_cast<uv_handle_t*>(tcp), &fd) == 0)
        __sanitizer_syscall_pre_impl_close(fd);
    __tsan_ignore_thread_begin();
#endif
    if (!reset || uv_tcp_close_reset(tcp, onClosed) != 0)
        uv_close(reinterpret_cast<uv_handle_t*>(tcp), onClosed);
#if defined(__SANITIZE_THREAD__)
    __tsan_ignore_thread_end();
#endif
}

} // namespace gx::test::detail
