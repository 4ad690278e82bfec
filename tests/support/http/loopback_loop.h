#pragma once
// Starting and stopping the loop thread behind a loopback server: the listener on 127.0.0.1 and the wake handle.

#include <uv.h>

#include <arpa/inet.h>

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <thread>

namespace gx::test::detail {

/**
 * Initialises impl's loop, listener and wake handle, listens on 127.0.0.1:port (0 picks a free one) and runs the
 * loop on impl.thread. Impl provides loop, listener, wake, port, running, thread and the onConnection()/onWake()
 * handlers. On failure it says why on stderr, tears the loop down and leaves running false.
 */
template <typename Impl>
void startLoop(Impl& impl, uint16_t port, int backlog, const char* serverName)
{
    uv_loop_init(&impl.loop);
    impl.loop.data = &impl;
    uv_tcp_init(&impl.loop, &impl.listener);
    impl.listener.data = &impl;
    uv_async_init(&impl.loop, &impl.wake, [](uv_async_t* async) { static_cast<Impl*>(async->data)->onWake(); });
    impl.wake.data = &impl;

    sockaddr_in address{};
    uv_ip4_addr("127.0.0.1", port, &address);
    int error = uv_tcp_bind(&impl.listener, reinterpret_cast<const sockaddr*>(&address), 0);
    if (error == 0)
        error = uv_listen(reinterpret_cast<uv_stream_t*>(&impl.listener), backlog, [](uv_stream_t* listener, int status) {
            if (status == 0)
                static_cast<Impl*>(listener->data)->onConnection();
        });
    int length = sizeof(address);
    if (error == 0)
        error = uv_tcp_getsockname(&impl.listener, reinterpret_cast<sockaddr*>(&address), &length);
    if (error != 0) {
        std::fprintf(stderr, "%s: cannot listen on 127.0.0.1:%u: %s\n", serverName, port, uv_strerror(error));
        uv_close(reinterpret_cast<uv_handle_t*>(&impl.listener), nullptr);
        uv_close(reinterpret_cast<uv_handle_t*>(&impl.wake), nullptr);
        uv_run(&impl.loop, UV_RUN_DEFAULT);
        uv_loop_close(&impl.loop);
        return;
    }
    impl.port = ntohs(address.sin_port);
    impl.running = true;
    impl.thread = std::thread([&impl] { uv_run(&impl.loop, UV_RUN_DEFAULT); });
}

/** Asks a running loop to stop (impl.stopping under impl.mutex, then a wake) and joins its thread. */
template <typename Impl>
void stopLoop(Impl& impl)
{
    if (!impl.running)
        return;
    {
        std::lock_guard<std::mutex> lock(impl.mutex);
        impl.stopping = true;
    }
    uv_async_send(&impl.wake);
    impl.thread.join();
    uv_loop_close(&impl.loop);
}

} // namespace gx::test::detail
