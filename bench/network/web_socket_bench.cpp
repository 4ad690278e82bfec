// WebSocket client costs beside a raw libwebsockets client loop without the client's 3 ms sleep, in the same run,
// against the loopback WebSocket server: the round trip of 1,000 small echoes one after another (p50 and p99), and
// 100 binary echoes of 1 MiB (throughput, and the chunk buffers allocated per message: one copy per chunk).

#include "gx/network/web_socket.h"
#include "gx/base/scheduler.h"
#include "gx/director/director.h"
#include "tests/support/http/loopback_websocket_server.h"

#include <benchmark/benchmark.h>

#include <libwebsockets.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <thread>
#include <vector>

// Counts the allocations of exactly one outgoing chunk's buffer (the library's headroom and 65,536 bytes).
static std::atomic<long> s_chunkBuffers{0};

// Replaces the nothrow array form for the whole program. Memory asked for with plain operator new,
// as std::vector does in the baseline below, does not pass through here and is not counted.
void* operator new[](size_t size, const std::nothrow_t&) noexcept
{
    // The size must match exactly. A 1 MiB message divides into 16 pieces of 65,536 bytes, so one
    // such buffer per piece gives 16 per message.
    if (size == LWS_PRE + 65536)
        s_chunkBuffers.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which a caller of the nothrow form would read as failure, so an
    // empty request takes one byte.
    return std::malloc(size ? size : 1);
}

// Both array forms of new in this program use malloc, so free is the matching release for either.
void operator delete[](void* pointer) noexcept
{
    std::free(pointer);
}

void operator delete[](void* pointer, size_t) noexcept
{
    std::free(pointer);
}

// Replaced together with the delete forms above, so that array memory freed by them also came from
// malloc.
void* operator new[](size_t size)
{
    if (void* pointer = std::malloc(size ? size : 1))
        return pointer;
    throw std::bad_alloc();
}

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kEchoes = 1000;
constexpr int kLargeEchoes = 100;
constexpr size_t kLargeBytes = 1024 * 1024;

// The server starts on the first call and lasts until the program exits, so the benchmarks share
// one server and its start-up falls outside their timed loops.
gx::test::LoopbackWebSocketServer& server()
{
    static gx::test::LoopbackWebSocketServer s_server;
    return s_server;
}

// Sorts its own copy and takes the value at index share * size, held to the last one: of 1,000
// trips, 0.5 reads index 500 and 0.99 index 990. There must be at least one value, since size() -
// 1 wraps for an empty vector.
double percentile(std::vector<double> values, double share)
{
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<size_t>(share * values.size()))];
}

// The fields are plain, not atomic, so pump's conditions can read them only if the callbacks
// arrive on the thread that runs pump.
class Counter : public gx::network::WebSocket::Delegate
{
public:
    void onOpen(gx::network::WebSocket*) override { opened = true; }
    void onMessage(gx::network::WebSocket*, const gx::network::WebSocket::Payload& data) override
    {
        ++messages;
        bytes += data.length;
    }
    void onClose(gx::network::WebSocket*) override { closed = true; }
    void onError(gx::network::WebSocket*, const gx::network::WebSocket::ErrorCode&) override {}

    bool opened = false;
    bool closed = false;
    int messages = 0;
    int64_t bytes = 0;
};

// Runs the scheduler on this thread until done() holds, with no time limit. The condition has to
// become true through what the scheduler's updates deliver.
template <typename Done>
void pump(Done done)
{
    gx::Scheduler* scheduler = gx::Director::getInstance()->getScheduler();
    while (!done()) {
        // A step of 0 seconds lets the scheduler do its pending work without moving its timers
        // forward.
        scheduler->update(0.0f);
        // Asking again before the sleep lets a wait that this update has ended return at once,
        // rather than adding 50 microseconds to the measured trip.
        if (!done())
            std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
}

void BM_WebSocketEchoRoundTrip(benchmark::State& state)
{
    gx::network::WebSocket socket;
    Counter counter;
    socket.init(counter, server().url());
    pump([&] { return counter.opened || counter.closed; });
    std::vector<double> trips;
    for (auto _ : state) {
        trips.clear();
        for (int i = 0; i < kEchoes; ++i) {
            // Read before the send, so the echo counts as new however early it arrives.
            const int before = counter.messages;
            const auto start = Clock::now();
            socket.send("ping");
            pump([&] { return counter.messages > before; });
            trips.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        }
    }
    state.counters["p50_ms"] = percentile(trips, 0.5);
    state.counters["p99_ms"] = percentile(trips, 0.99);
    socket.close();
}

void BM_WebSocketLargeEchoes(benchmark::State& state)
{
    gx::network::WebSocket socket;
    Counter counter;
    socket.init(counter, server().url());
    pump([&] { return counter.opened || counter.closed; });
    const std::string message(kLargeBytes, 'b');
    long chunks = 0;
    for (auto _ : state) {
        // The counter is global and never reset, so each iteration works with the difference.
        const long chunksBefore = s_chunkBuffers.load();
        const int before = counter.messages;
        // All 100 messages are queued before the first wait, so sending and receiving can overlap.
        for (int i = 0; i < kLargeEchoes; ++i)
            socket.send(reinterpret_cast<const unsigned char*>(message.data()), kLargeBytes);
        pump([&] { return counter.messages == before + kLargeEchoes; });
        chunks = s_chunkBuffers.load() - chunksBefore;
    }
    // Counts the payload in one direction: 100 MiB per iteration, although the same bytes also
    // come back.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kLargeEchoes * kLargeBytes);
    // Describes the last iteration, as chunks is overwritten in each: 1,600 buffers over 100
    // messages would read 16.
    state.counters["chunk_buffers_per_message"] = static_cast<double>(chunks) / kLargeEchoes;
    socket.close();
}

// ---- Baseline: the library driven directly, serviced in a tight loop on this thread.

struct RawClient
{
    lws_context* context = nullptr;
    lws* wsi = nullptr;
    bool open = false;
    bool failed = false;
    size_t toSend = 0;
    // The message waiting for the next writable callback; empty means there is nothing to send.
    std::string pending;
    size_t received = 0;
    bool messageDone = false;

    // Runs inside lws_service on the thread that calls it, so the flags it sets need no locking
    // against the loops in connect and echo. Returning 0 keeps the connection open.
    static int callback(lws* wsi, lws_callback_reasons reason, void* user, void* in, size_t len)
    {
        auto* self = static_cast<RawClient*>(user);
        // The library also calls this for events that belong to no connection, where there is no
        // user pointer.
        if (!self)
            return 0;
        switch (reason) {
        case LWS_CALLBACK_CLIENT_ESTABLISHED:
            self->open = true;
            break;
        case LWS_CALLBACK_CLIENT_CONNECTION_ERROR:
            self->failed = true;
            break;
        case LWS_CALLBACK_CLIENT_RECEIVE:
            self->received += len;
            // A large message arrives in several pieces. It is complete only when its frame has no
            // payload left and that frame is the final fragment.
            if (lws_remaining_packet_payload(wsi) == 0 && lws_is_final_fragment(wsi))
                self->messageDone = true;
            break;
        case LWS_CALLBACK_CLIENT_WRITEABLE:
            if (!self->pending.empty()) {
                // lws_write puts the frame header in the bytes just before the payload, so LWS_PRE
                // bytes must be free there.
                std::vector<unsigned char> buffer(LWS_PRE + self->pending.size());
                std::memcpy(buffer.data() + LWS_PRE, self->pending.data(), self->pending.size());
                lws_write(wsi, buffer.data() + LWS_PRE, self->pending.size(), LWS_WRITE_BINARY);
                // Without this, a later writable callback would send the same message again.
                self->pending.clear();
            }
            break;
        default:
            break;
        }
        (void)in;
        return 0;
    }

    bool connect()
    {
        // Static because the library keeps using the table for as long as the context lives; the
        // entry of nulls ends it.
        static const lws_protocols protocols[] = {{"", &RawClient::callback, 0, 65536, 0, nullptr, 0},
                                                  {nullptr, nullptr, 0, 0, 0, nullptr, 0}};
        lws_context_creation_info info{};
        info.port = CONTEXT_PORT_NO_LISTEN;
        info.protocols = protocols;
        info.gid = -1;
        info.uid = -1;
        context = lws_create_context(&info);
        if (!context)
            return false;
        lws_client_connect_info connect{};
        connect.context = context;
        connect.address = "127.0.0.1";
        connect.port = server().port();
        connect.path = "/";
        connect.host = "127.0.0.1";
        connect.origin = "127.0.0.1";
        connect.ietf_version_or_minus_one = -1;
        // Comes back as the callback's user pointer, so this object must stay at its address while
        // connected.
        connect.userdata = this;
        wsi = lws_client_connect_via_info(&connect);
        // A null wsi skips the loop and the result is false; otherwise the callback ends it by
        // setting open or failed.
        while (wsi && !open && !failed)
            lws_service(context, 0);
        return open;
    }

    // Sends one message and returns once its whole echo is in. The write itself happens in the
    // callback, which the library calls when the socket can take data.
    void echo(const std::string& message)
    {
        pending = message;
        messageDone = false;
        lws_callback_on_writable(wsi);
        while (!messageDone && !failed)
            lws_service(context, 0);
    }

    ~RawClient()
    {
        // Also closes the connection. Callbacks made meanwhile still find the members alive, since
        // those are destroyed after this body.
        if (context)
            lws_context_destroy(context);
    }
};

void BM_RawLibraryEchoRoundTrip(benchmark::State& state)
{
    RawClient client;
    if (!client.connect()) {
        state.SkipWithError("no connection");
        return;
    }
    std::vector<double> trips;
    for (auto _ : state) {
        trips.clear();
        for (int i = 0; i < kEchoes; ++i) {
            const auto start = Clock::now();
            client.echo("ping");
            trips.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        }
    }
    state.counters["p50_ms"] = percentile(trips, 0.5);
    state.counters["p99_ms"] = percentile(trips, 0.99);
}

void BM_RawLibraryLargeEchoes(benchmark::State& state)
{
    RawClient client;
    if (!client.connect()) {
        state.SkipWithError("no connection");
        return;
    }
    const std::string message(kLargeBytes, 'b');
    for (auto _ : state) {
        // Each echo finishes before the next is sent, unlike the client benchmark above, which
        // queues all 100 first.
        for (int i = 0; i < kLargeEchoes; ++i)
            client.echo(message);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kLargeEchoes * kLargeBytes);
}

// One iteration already holds 1,000 trips. Real time is reported because CPU time of this thread
// would leave out the waiting.
BENCHMARK(BM_WebSocketEchoRoundTrip)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawLibraryEchoRoundTrip)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WebSocketLargeEchoes)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawLibraryLargeEchoes)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
