// Costs that must grow with the number of children, not faster: N children added to a parent that cascades
// colour and opacity (the put-off re-cascade included) beside the same adds to a plain parent; a chain of levels
// added from the foot up over N leaves beside the same chain over one leaf; N children removed
// one at a time, first to last and in a shuffled order, beside removing them all at once; N actions stopped one
// tag at a time, likewise. Compare per_item at 1k and 64k on each row: it should stay about the same. The shuffled
// rows also reach N scattered objects in turn, so past the caches (64k nodes are tens of megabytes) each removal
// pays memory latency the in-order rows do not.

#include "gx/actions/action_interval.h"
#include "gx/base/autorelease_pool.h"
#include "gx/scene/node.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace {

void setPerItem(benchmark::State& state)
{
    state.counters["per_item"] = benchmark::Counter(static_cast<double>(state.iterations() * state.range(0)),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

std::vector<gx::Node*> makeChildren(int count)
{
    std::vector<gx::Node*> children;
    children.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        gx::Node* child = gx::Node::create();
        child->retain();
        child->setTag(i);
        children.push_back(child);
    }
    gx::PoolManager::getInstance()->getCurrentPool()->clear();
    return children;
}

void releaseAll(std::vector<gx::Node*>& nodes)
{
    for (gx::Node* node : nodes)
        node->release();
    nodes.clear();
}

void addChildren(benchmark::State& state, bool cascading)
{
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        gx::Node* parent = gx::Node::create();
        parent->retain();
        parent->setColor(gx::Color3B(200, 100, 50));
        parent->setOpacity(128);
        parent->setCascadeColorEnabled(cascading);
        parent->setCascadeOpacityEnabled(cascading);
        std::vector<gx::Node*> children = makeChildren(count);
        state.ResumeTiming();
        for (gx::Node* child : children)
            parent->addChild(child);
        // What the next visit runs first.
        gx::Node::runPendingCascades();
        state.PauseTiming();
        benchmark::DoNotOptimize(children.back()->getDisplayedOpacity());
        releaseAll(children);
        parent->release();
        state.ResumeTiming();
    }
    setPerItem(state);
}

void BM_AddChildrenCascading(benchmark::State& state)
{
    addChildren(state, true);
}

void BM_AddChildrenPlainBaseline(benchmark::State& state)
{
    addChildren(state, false);
}

// A chain of kLevels nodes added from the foot up over N leaves, as a loader builds a file's tree: each level's add
// checks the depth of what it adds, the leaves included. per_level should stay the same however many leaves there
// are (BM_AddLevelsOverOneLeafBaseline: the same chain over one leaf).
constexpr int kLevels = 64;

void addLevels(benchmark::State& state, int leaves)
{
    // The foot and its leaves are made once: each iteration adds a fresh chain above them and takes it off again.
    gx::Node* foot = gx::Node::create();
    foot->retain();
    std::vector<gx::Node*> children = makeChildren(leaves);
    for (gx::Node* child : children)
        foot->addChild(child);
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<gx::Node*> levels = makeChildren(kLevels);
        state.ResumeTiming();
        gx::Node* top = foot;
        for (gx::Node* level : levels) {
            level->addChild(top);
            top = level;
        }
        state.PauseTiming();
        benchmark::DoNotOptimize(top->getChildrenCount());
        foot->removeFromParent();
        releaseAll(levels);
        state.ResumeTiming();
    }
    releaseAll(children);
    foot->release();
    state.counters["per_level"] = benchmark::Counter(static_cast<double>(state.iterations() * kLevels),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_AddLevelsOverLeaves(benchmark::State& state)
{
    addLevels(state, static_cast<int>(state.range(0)));
}

void BM_AddLevelsOverOneLeafBaseline(benchmark::State& state)
{
    addLevels(state, 1);
}

enum class Order
{
    kAllAtOnce,
    kFirstToLast,
    kShuffled,
    // Only reaches each object in the shuffled order (a retain and a release): the memory latency alone.
    kTouchShuffled,
    // The same reads, each waiting for the one before (as a removal's lookups do): the memory latency unhidden.
    kChainShuffled,
};

bool shuffles(Order order)
{
    return order == Order::kShuffled || order == Order::kTouchShuffled || order == Order::kChainShuffled;
}

void removeChildren(benchmark::State& state, Order order)
{
    const int count = static_cast<int>(state.range(0));
    std::mt19937 random(42);
    for (auto _ : state) {
        state.PauseTiming();
        gx::Node* parent = gx::Node::create();
        parent->retain();
        std::vector<gx::Node*> children = makeChildren(count);
        for (gx::Node* child : children)
            parent->addChild(child);
        if (shuffles(order))
            std::shuffle(children.begin(), children.end(), random);
        state.ResumeTiming();
        if (order == Order::kTouchShuffled) {
            for (gx::Node* child : children) {
                child->retain();
                child->release();
            }
        } else if (order == Order::kChainShuffled) {
            // A user-space pointer's top bits are zero, but the next index cannot be known before this read ends.
            uintptr_t carry = 0;
            for (size_t i = 0; i < children.size(); ++i)
                carry = reinterpret_cast<uintptr_t>(children[i + (carry >> 60)]->getParent());
            benchmark::DoNotOptimize(carry);
        } else if (order != Order::kAllAtOnce) {
            for (gx::Node* child : children)
                parent->removeChild(child, true);
        } else {
            parent->removeAllChildrenWithCleanup(true);
        }
        state.PauseTiming();
        benchmark::DoNotOptimize(parent->getChildrenCount());
        releaseAll(children);
        parent->release();
        state.ResumeTiming();
    }
    setPerItem(state);
}

void BM_RemoveChildrenOneByOneFirstToLast(benchmark::State& state)
{
    removeChildren(state, Order::kFirstToLast);
}

void BM_RemoveChildrenOneByOneShuffled(benchmark::State& state)
{
    removeChildren(state, Order::kShuffled);
}

void BM_RemoveAllChildrenBaseline(benchmark::State& state)
{
    removeChildren(state, Order::kAllAtOnce);
}

void BM_TouchChildrenShuffledBaseline(benchmark::State& state)
{
    removeChildren(state, Order::kTouchShuffled);
}

void stopActions(benchmark::State& state, Order order)
{
    const int count = static_cast<int>(state.range(0));
    std::mt19937 random(42);
    std::vector<int> tags(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        tags[static_cast<size_t>(i)] = i;
    for (auto _ : state) {
        state.PauseTiming();
        gx::Node* node = gx::Node::create();
        node->retain();
        std::vector<gx::Action*> actions;
        for (int i = 0; i < count; ++i) {
            gx::Action* action = gx::DelayTime::create(10.0f);
            action->setTag(i);
            node->runAction(action);
            actions.push_back(action);
        }
        gx::PoolManager::getInstance()->getCurrentPool()->clear();
        if (shuffles(order))
            std::shuffle(tags.begin(), tags.end(), random);
        state.ResumeTiming();
        if (order == Order::kTouchShuffled) {
            for (int tag : tags)
                benchmark::DoNotOptimize(actions[static_cast<size_t>(tag)]->getTag());
        } else if (order == Order::kChainShuffled) {
            // An int's sign fills the top bits, so the compiler cannot drop the carry: each read waits for the last.
            size_t carry = 0;
            for (size_t i = 0; i < tags.size(); ++i)
                carry = static_cast<size_t>(
                    actions[static_cast<size_t>(tags[i + (carry >> 60)])]->getTag());
            benchmark::DoNotOptimize(carry);
        } else if (order != Order::kAllAtOnce) {
            for (int tag : tags)
                node->stopActionByTag(tag);
        } else {
            node->stopAllActions();
        }
        state.PauseTiming();
        benchmark::DoNotOptimize(node->getNumberOfRunningActions());
        node->release();
        state.ResumeTiming();
    }
    setPerItem(state);
}

void BM_ChainTouchChildrenShuffledBaseline(benchmark::State& state)
{
    removeChildren(state, Order::kChainShuffled);
}

void BM_StopActionsByTagOneByOneFirstToLast(benchmark::State& state)
{
    stopActions(state, Order::kFirstToLast);
}

void BM_StopActionsByTagOneByOneShuffled(benchmark::State& state)
{
    stopActions(state, Order::kShuffled);
}

void BM_StopAllActionsBaseline(benchmark::State& state)
{
    stopActions(state, Order::kAllAtOnce);
}

void BM_TouchActionsShuffledBaseline(benchmark::State& state)
{
    stopActions(state, Order::kTouchShuffled);
}

void BM_ChainTouchActionsShuffledBaseline(benchmark::State& state)
{
    stopActions(state, Order::kChainShuffled);
}

} // namespace

// A short minimum time: each iteration's untimed set-up makes N objects.
#define GX_GROWTH_SIZES                                                                                          \
    ->Arg(1 << 10)->Arg(1 << 12)->Arg(1 << 14)->Arg(1 << 16)->Unit(benchmark::kMillisecond)->MinTime(0.05)

BENCHMARK(BM_AddChildrenCascading) GX_GROWTH_SIZES;
BENCHMARK(BM_AddChildrenPlainBaseline) GX_GROWTH_SIZES;
BENCHMARK(BM_AddLevelsOverLeaves) GX_GROWTH_SIZES;
BENCHMARK(BM_AddLevelsOverOneLeafBaseline)->Unit(benchmark::kMillisecond)->MinTime(0.05);
BENCHMARK(BM_RemoveChildrenOneByOneFirstToLast) GX_GROWTH_SIZES;
BENCHMARK(BM_RemoveChildrenOneByOneShuffled) GX_GROWTH_SIZES;
BENCHMARK(BM_RemoveAllChildrenBaseline) GX_GROWTH_SIZES;
BENCHMARK(BM_TouchChildrenShuffledBaseline) GX_GROWTH_SIZES;
BENCHMARK(BM_ChainTouchChildrenShuffledBaseline) GX_GROWTH_SIZES;
BENCHMARK(BM_StopActionsByTagOneByOneFirstToLast) GX_GROWTH_SIZES;
BENCHMARK(BM_StopActionsByTagOneByOneShuffled) GX_GROWTH_SIZES;
BENCHMARK(BM_StopAllActionsBaseline) GX_GROWTH_SIZES;
BENCHMARK(BM_TouchActionsShuffledBaseline) GX_GROWTH_SIZES;
BENCHMARK(BM_ChainTouchActionsShuffledBaseline) GX_GROWTH_SIZES;

BENCHMARK_MAIN();
