// One frame of the action manager over 10,000 nodes × 2 interval actions that never finish, beside a flat loop
// calling the same step on the same 20,000 actions. per_step is the time per action step; pool_bytes is the
// change of the memory pool's bytes in use over all timed frames, which must stay 0 (a frame allocates nothing).

#include "gx/actions/action_interval.h"
#include "gx/actions/action_manager.h"
#include "gx/base/autorelease_pool.h"
#include "gx/base/memory_pool.h"
#include "gx/scene/node.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int kNodes = 10000;
constexpr int kActionsPerNode = 2;
constexpr float kFrame = 1.0f / 60.0f;

/** The cheapest useful interval action: it keeps the progress it was given. */
class TrivialAction : public gx::ActionInterval
{
public:
    static TrivialAction* create()
    {
        auto* action = new TrivialAction();
        action->initWithDuration(1e9f);
        action->autorelease();
        return action;
    }
    void update(float t) override { m_progress = t; }

private:
    float m_progress = 0.0f;
};

struct Scene
{
    gx::ActionManager* manager = nullptr;
    std::vector<gx::Node*> nodes;
    std::vector<gx::ActionInterval*> actions;

    Scene()
    {
        manager = new gx::ActionManager();
        for (int i = 0; i < kNodes; ++i) {
            gx::Node* node = gx::Node::create();
            node->retain();
            nodes.push_back(node);
            for (int j = 0; j < kActionsPerNode; ++j) {
                TrivialAction* action = TrivialAction::create();
                actions.push_back(action);
                manager->addAction(action, node, false);
            }
        }
        gx::PoolManager::getInstance()->getCurrentPool()->clear();
    }

    static Scene& get()
    {
        static Scene scene;
        return scene;
    }
};

size_t poolBytes()
{
    return gx::MemoryPool::smallBytesInUse() + gx::MemoryPool::buddyBytesInUse() + gx::MemoryPool::largeBytesInUse();
}

void reportCounters(benchmark::State& state, size_t bytesBefore)
{
    state.counters["per_step"] = benchmark::Counter(static_cast<double>(kNodes * kActionsPerNode),
                                                       benchmark::Counter::kIsIterationInvariantRate |
                                                           benchmark::Counter::kInvert);
    state.counters["pool_bytes"] = static_cast<double>(poolBytes()) - static_cast<double>(bytesBefore);
}

void BM_ActionManagerUpdate(benchmark::State& state)
{
    Scene& scene = Scene::get();
    const size_t before = poolBytes();
    for (auto _ : state)
        scene.manager->update(kFrame);
    reportCounters(state, before);
}
BENCHMARK(BM_ActionManagerUpdate)->Unit(benchmark::kMicrosecond);

// Baseline: the same steps over a flat vector, with no entries, lookups or done checks.
void BM_FlatVectorStep(benchmark::State& state)
{
    Scene& scene = Scene::get();
    const size_t before = poolBytes();
    for (auto _ : state) {
        for (gx::ActionInterval* action : scene.actions)
            action->step(kFrame);
    }
    reportCounters(state, before);
}
BENCHMARK(BM_FlatVectorStep)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
