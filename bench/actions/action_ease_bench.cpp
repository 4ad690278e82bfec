// One frame of the action manager over 10,000 nodes each running EaseSineInOut(MoveBy), beside the same nodes
// running a plain MoveBy. per_step is the time per node per frame; pool_bytes is the change of the memory pool's
// bytes in use over all timed frames (0: a frame allocates nothing).

#include "gx/actions/action_ease.h"
#include "gx/actions/action_manager.h"
#include "gx/actions/property_actions.h"
#include "gx/base/autorelease_pool.h"
#include "gx/base/memory_pool.h"
#include "gx/scene/node.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int kNodes = 10000;
constexpr float kFrame = 1.0f / 60.0f;
// Long enough never to finish while the benchmark runs.
constexpr float kDuration = 1e9f;

struct Crowd
{
    gx::ActionManager* manager = nullptr;
    std::vector<gx::Node*> nodes;

    explicit Crowd(bool eased)
    {
        manager = new gx::ActionManager();
        for (int i = 0; i < kNodes; ++i) {
            gx::Node* node = gx::Node::create();
            node->retain();
            nodes.push_back(node);
            gx::ActionInterval* move = gx::MoveBy::create(kDuration, gx::Vec2(100, 50));
            gx::ActionInterval* action = eased ? gx::EaseSineInOut::create(move) : move;
            manager->addAction(action, node, false);
        }
        gx::PoolManager::getInstance()->getCurrentPool()->clear();
    }
};

size_t poolBytes()
{
    return gx::MemoryPool::smallBytesInUse() + gx::MemoryPool::buddyBytesInUse() + gx::MemoryPool::largeBytesInUse();
}

void run(benchmark::State& state, Crowd& crowd)
{
    const size_t before = poolBytes();
    for (auto _ : state)
        crowd.manager->update(kFrame);
    state.counters["per_step"] = benchmark::Counter(
        kNodes, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["pool_bytes"] = static_cast<double>(poolBytes()) - static_cast<double>(before);
}

void BM_EaseSineInOutMoveBy(benchmark::State& state)
{
    static Crowd crowd(true);
    run(state, crowd);
}
BENCHMARK(BM_EaseSineInOutMoveBy)->Unit(benchmark::kMicrosecond);

// Baseline: the same move without the ease.
void BM_PlainMoveBy(benchmark::State& state)
{
    static Crowd crowd(false);
    run(state, crowd);
}
BENCHMARK(BM_PlainMoveBy)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
