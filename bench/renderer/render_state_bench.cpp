// What the weak parent links of render states cost: moving passes between two techniques (each move unlinks from
// the old parent's list and joins the new one's) beside storing a plain pointer, and a technique made, linked and
// dying under its passes. Links change when materials are read or cloned, never per frame.

#include "gx/renderer/pass.h"
#include "gx/renderer/technique.h"
#include "gx/base/autorelease_pool.h"
#include "gx/director/director.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// The baseline: the link as a bare pointer, no bookkeeping.
struct PlainState
{
    PlainState* parent = nullptr;
};

void drain()
{
    gx::PoolManager::getInstance()->getCurrentPool()->clear();
}

void BM_SetParent_WeakLink(benchmark::State& state)
{
    gx::Director::getInstance();
    const int passes = static_cast<int>(state.range(0));
    gx::Technique* a = gx::Technique::create(nullptr);
    gx::Technique* b = gx::Technique::create(nullptr);
    std::vector<gx::Pass*> children;
    for (int i = 0; i < passes; ++i) {
        children.push_back(gx::Pass::create(a));
        children.back()->retain();
    }
    a->retain();
    b->retain();
    drain();
    bool toB = true;
    for (auto _ : state) {
        for (gx::Pass* pass : children)
            pass->setParent(toB ? b : a);
        toB = !toB;
    }
    for (gx::Pass* pass : children)
        pass->release();
    a->release();
    b->release();
    state.SetItemsProcessed(state.iterations() * passes);
}

void BM_SetParent_PlainPointer(benchmark::State& state)
{
    const int passes = static_cast<int>(state.range(0));
    PlainState a;
    PlainState b;
    std::vector<PlainState> children(static_cast<size_t>(passes));
    bool toB = true;
    for (auto _ : state) {
        for (PlainState& child : children) {
            child.parent = toB ? &b : &a;
            benchmark::DoNotOptimize(child.parent);
        }
        toB = !toB;
    }
    state.SetItemsProcessed(state.iterations() * passes);
}

// A technique with linked passes is destroyed; its passes live on without the link.
void BM_ParentDiesUnderLinkedPasses(benchmark::State& state)
{
    gx::Director::getInstance();
    const int passes = static_cast<int>(state.range(0));
    std::vector<gx::Pass*> children;
    for (int i = 0; i < passes; ++i) {
        children.push_back(gx::Pass::create(nullptr));
        children.back()->retain();
    }
    drain();
    for (auto _ : state) {
        gx::Technique* parent = gx::Technique::create(nullptr);
        for (gx::Pass* pass : children)
            pass->setParent(parent);
        drain();
    }
    for (gx::Pass* pass : children)
        pass->release();
    state.SetItemsProcessed(state.iterations() * passes);
}

BENCHMARK(BM_SetParent_WeakLink)->Arg(2)->Arg(16);
BENCHMARK(BM_SetParent_PlainPointer)->Arg(2)->Arg(16);
BENCHMARK(BM_ParentDiesUnderLinkedPasses)->Arg(2)->Arg(16);

} // namespace

BENCHMARK_MAIN();
