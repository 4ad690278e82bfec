// Touch delivery to 1,000 node-bound listeners on the leaves of a six-deep tree that also holds 4,500 nodes
// without listeners: in steady state, right after one setDirtyForNode on a leaf (nothing moved, so the order
// stands), after a leaf really moved (a resort that enters only the paths to listener nodes), and after a
// setDirtyForNode on the scene. Baselines: the 1,000 callbacks called straight from a vector, and one plain walk
// over the whole tree.

#include "gx/events/event_dispatcher.h"
#include "gx/events/event_listener_touch.h"
#include "gx/events/event_touch.h"
#include "gx/events/touch.h"
#include "gx/director/director.h"
#include "gx/scene/node.h"
#include "gx/scene/scene.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <vector>

namespace {

// Children per node at depths 1 to 6: 2 × 2 × 5 × 5 × 5 × 2 = 1,000 leaves.
constexpr int kBranching[] = {2, 2, 5, 5, 5, 2};
constexpr int kDepth = 6;
// Each of the 100 level-4 nodes also holds a subtree without listeners: a root, 4 children and 40
// grandchildren (100 × 45 = 4,500 nodes, of which the resort reads only the 100 roots).
constexpr int kDecoyChildren = 4;
constexpr int kDecoyGrandchildren = 10;

struct World
{
    gx::Director* director = nullptr;
    gx::EventDispatcher* dispatcher = nullptr;
    gx::Scene* scene = nullptr;
    std::vector<gx::Node*> leaves;
    gx::Touch* touch = nullptr;
    long calls = 0;
};

void sortChildren(gx::Node* node)
{
    node->sortAllChildren();
    for (gx::Node* child : node->getChildren())
        sortChildren(child);
}

void build(World& world, gx::Node* parent, int depth)
{
    for (int i = 0; i < kBranching[depth]; ++i) {
        gx::Node* node = gx::Node::create();
        parent->addChild(node, (i % 3) - 1);
        if (depth + 1 == kDepth) {
            world.leaves.push_back(node);
            continue;
        }
        build(world, node, depth + 1);
        // Nodes that draw but listen to nothing: the resort never enters them.
        if (depth + 3 == kDepth) {
            gx::Node* decoy = gx::Node::create();
            node->addChild(decoy, 1);
            for (int c = 0; c < kDecoyChildren; ++c) {
                gx::Node* decoyChild = gx::Node::create();
                decoy->addChild(decoyChild, c);
                for (int g = 0; g < kDecoyGrandchildren; ++g)
                    decoyChild->addChild(gx::Node::create(), g - 5);
            }
        }
    }
}

World& world()
{
    static World s_world = [] {
        World w;
        w.director = gx::Director::getInstance();
        w.dispatcher = w.director->getEventDispatcher();
        w.dispatcher->setEnabled(true);
        w.scene = gx::Scene::create();
        w.director->pushScene(w.scene);
        w.director->setDirtyDraw();
        w.director->drawScene();
        build(w, w.scene, 0);
        for (gx::Node* leaf : w.leaves) {
            auto* listener = gx::EventListenerTouchOneByOne::create();
            long* calls = &w.calls;
            listener->onTouchBegan = [calls](gx::Touch*, gx::Event*) {
                ++*calls;
                return false;
            };
            w.dispatcher->addEventListenerWithSceneGraphPriority(listener, leaf);
        }
        w.touch = new gx::Touch();
        w.touch->setTouchInfo(0, 10.0f, 10.0f);
        // What drawn frames do before the first touch: children sorted, listener order settled.
        sortChildren(w.scene);
        for (int i = 0; i < 3; ++i) {
            gx::EventTouch event;
            event.setEventCode(gx::EventTouch::EventCode::BEGAN);
            event.addTouch(w.touch);
            w.dispatcher->dispatchEvent(&event);
        }
        return w;
    }();
    return s_world;
}

void dispatchTouch(World& w)
{
    gx::EventTouch event;
    event.setEventCode(gx::EventTouch::EventCode::BEGAN);
    event.addTouch(w.touch);
    w.dispatcher->dispatchEvent(&event);
}

int countNodes(gx::Node* node)
{
    int count = 1;
    for (gx::Node* child : node->getChildren())
        count += countNodes(child);
    return count;
}

void BM_Baseline_DirectCalls(benchmark::State& state)
{
    World& w = world();
    std::vector<std::function<bool(gx::Touch*, gx::Event*)>> callbacks;
    long calls = 0;
    for (size_t i = 0; i < w.leaves.size(); ++i) {
        callbacks.emplace_back([&calls](gx::Touch*, gx::Event*) {
            ++calls;
            return false;
        });
    }
    gx::EventTouch event;
    for (auto _ : state) {
        for (auto& callback : callbacks)
            callback(w.touch, &event);
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(calls);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(callbacks.size()));
}
BENCHMARK(BM_Baseline_DirectCalls);

// One walk over every node of the tree, reading what the resort reads: the cost a resort would have if it
// entered the whole scene.
void BM_Baseline_WholeTreeWalk(benchmark::State& state)
{
    World& w = world();
    std::function<float(gx::Node*)> walk = [&walk](gx::Node* node) {
        node->sortAllChildren();
        float sum = node->getGlobalZOrder() + static_cast<float>(node->getLocalZOrder());
        for (gx::Node* child : node->getChildren())
            sum += walk(child);
        return sum;
    };
    for (auto _ : state)
        benchmark::DoNotOptimize(walk(w.scene));
    state.counters["nodes"] = countNodes(w.scene);
}
BENCHMARK(BM_Baseline_WholeTreeWalk);

void BM_TouchDispatch_SteadyState(benchmark::State& state)
{
    World& w = world();
    const long before = w.calls;
    for (auto _ : state)
        dispatchTouch(w);
    state.counters["callbacks/touch"] =
        static_cast<double>(w.calls - before) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(w.leaves.size()));
}
BENCHMARK(BM_TouchDispatch_SteadyState);

void BM_TouchDispatch_AfterSetDirtyForLeaf(benchmark::State& state)
{
    World& w = world();
    const long before = w.calls;
    size_t next = 0;
    for (auto _ : state) {
        w.dispatcher->setDirtyForNode(w.leaves[next]);
        next = (next + 37) % w.leaves.size();
        dispatchTouch(w);
    }
    state.counters["callbacks/touch"] =
        static_cast<double>(w.calls - before) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(w.leaves.size()));
}
BENCHMARK(BM_TouchDispatch_AfterSetDirtyForLeaf);

void BM_TouchDispatch_AfterLeafMoved(benchmark::State& state)
{
    World& w = world();
    size_t next = 0;
    for (auto _ : state) {
        // Moves the leaf in front of or behind its sibling: a real change, so the paths are walked again.
        gx::Node* leaf = w.leaves[next];
        leaf->setLocalZOrder(leaf->getLocalZOrder() == 2 ? -2 : 2);
        next = (next + 37) % w.leaves.size();
        dispatchTouch(w);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(w.leaves.size()));
}
BENCHMARK(BM_TouchDispatch_AfterLeafMoved);

void BM_TouchDispatch_AfterSetDirtyForScene(benchmark::State& state)
{
    World& w = world();
    for (auto _ : state) {
        w.dispatcher->setDirtyForNode(w.scene);
        dispatchTouch(w);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(w.leaves.size()));
}
BENCHMARK(BM_TouchDispatch_AfterSetDirtyForScene);

} // namespace

BENCHMARK_MAIN();
