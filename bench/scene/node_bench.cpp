// Visiting a tree of 10,000 nodes (100 children of 99 children each): once where nothing changed since the last
// visit, beside the same tree with every node moved before each visit. The marks counter is the frame-dirty marks
// per visit: every matrix a node rebuilds adds one, so the unchanged tree must report 0.

#include "gx/base/autorelease_pool.h"
#include "gx/base/math/mat4.h"
#include "gx/director/director.h"
#include "gx/scene/node.h"
#include "tests/support/director_test_access.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// Times the traversal of a two-level node tree and counts the frame-dirty marks that the traversal
// causes. Building the tree ends with one visit, so the measured visits start from matrices
// already made. Both benchmarks read the director's running count before the loop and hand it to
// the same report, which turns the difference into marks per visit.
constexpr int kBranches = 100;
constexpr int kLeavesPerBranch = 99;

struct Tree
{
    gx::Node* root = nullptr;
    // Plain pointers without ownership: the tree lives through the retained root, and these are
    // valid only as long as it does.
    std::vector<gx::Node*> nodes;

    Tree()
    {
        root = gx::Node::create();
        root->retain();
        for (int i = 0; i < kBranches; ++i) {
            gx::Node* branch = gx::Node::create();
            branch->setPosition(i, 0);
            nodes.push_back(branch);
            for (int j = 0; j < kLeavesPerBranch; ++j) {
                gx::Node* leaf = gx::Node::create();
                leaf->setPosition(0, j);
                leaf->setRotation(j);
                // The second argument cycles through -1, 0, 1, so siblings are not added in
                // ascending order of it.
                branch->addChild(leaf, j % 3 - 1);
                nodes.push_back(leaf);
            }
            root->addChild(branch);
        }
        nodes.push_back(root);
        // Must come after every branch is attached and the root retained, because the pool's
        // references are dropped here.
        gx::PoolManager::getInstance()->getCurrentPool()->clear();
        visit();
    }

    ~Tree() { root->release(); }

    // The arguments are the same on every call, so only changes within the tree can make one visit
    // differ from another.
    void visit() { root->visit(nullptr, gx::Mat4::IDENTITY, 0); }

    void moveAll(float dx)
    {
        for (gx::Node* node : nodes)
            node->setPositionX(node->getPositionX() + dx);
    }
};

void reportMarks(benchmark::State& state, int32_t marksBefore)
{
    const int32_t marks = gx::detail::DirectorTestAccess::dirtyDrawCount(gx::Director::getInstance()) - marksBefore;
    state.counters["marks_per_visit"] = static_cast<double>(marks) / static_cast<double>(state.iterations());
    // 100 branches of 1 + 99 nodes plus the root make 10,001 items per visit.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kBranches * (kLeavesPerBranch + 1) + 1));
}

void BM_VisitUnchangedTree(benchmark::State& state)
{
    Tree tree;
    const int32_t before = gx::detail::DirectorTestAccess::dirtyDrawCount(gx::Director::getInstance());
    for (auto _ : state)
        tree.visit();
    reportMarks(state, before);
}

void BM_VisitTreeWithEveryNodeMoved(benchmark::State& state)
{
    Tree tree;
    float dx = 1.0f;
    int32_t movingMarks = 0;
    const gx::Director* director = gx::Director::getInstance();
    const int32_t before = gx::detail::DirectorTestAccess::dirtyDrawCount(director);
    for (auto _ : state) {
        state.PauseTiming();
        // Moving nodes may add marks too. They are summed apart and added to the starting count:
        // with 5 before, 3 from moving and 18 at the end, the visits are charged 10.
        const int32_t beforeMove = gx::detail::DirectorTestAccess::dirtyDrawCount(director);
        tree.moveAll(dx);
        movingMarks += gx::detail::DirectorTestAccess::dirtyDrawCount(director) - beforeMove;
        // Alternating +1 and -1 brings the nodes back every second pass, so positions do not drift
        // however long the run is.
        dx = -dx;
        state.ResumeTiming();
        tree.visit();
    }
    reportMarks(state, before + movingMarks);
}

} // namespace

BENCHMARK(BM_VisitUnchangedTree)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VisitTreeWithEveryNodeMoved)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
