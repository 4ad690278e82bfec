// Draw-order batching: list selection, the merge of recorded item lists (draws, clipping phases, stencil layouts,
// nested frames), completion flags, the record pool and a frame left open. The mended faults are regressions.
#include "gx/scene/draw_order_merger.h"

#include "gx/base/vector.h"
#include "gx/scene/node.h"
#include "tests/renderer/batching_test_support.h"
#include "tests/support/base/log_capture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gx {
namespace {

using Batching = DrawOrderMerger;
using Child = test::BatchingScript::Child;

// Tests drive the merger by hand in the order it expects: prepare a container with its items,
// begin its visit, select an item's list, record draws or callbacks, end the visit. Replayed
// records write to a shared log, so comparing that log with a string checks both what ran and in
// which order.
class BatchingTest : public ::testing::Test, protected test::BatchingScript
{
protected:
    void TearDown() override
    {
        // Ends the frame even for tests that closed everything themselves, so the check below
        // makes a frame leaked by a test show up in that test.
        m_batching->endFrame();
        EXPECT_EQ(0u, m_batching->liveFrameCount());
    }
};

TEST_F(BatchingTest, MergesItemListsPhaseByPhase)
{
    // In a child's script a letter is a draw and a number a callback phase. A log entry is the
    // token followed by the item's name. The pair after a phase gives the node's place and the
    // number of nodes merged there: 128Y(1,2) is the second of two, 128X(0,1) stands alone.
    struct Case
    {
        const char* name;
        std::vector<Child> children;
        const char* expected;
        // What counts is how many items recorded something, not how many were prepared: with Y
        // empty the result is 1, while X and Z around an empty Y still give 0.
        int completion;  // 1 replayed in order, 0 merged
    };
    // Items take turns within a phase, and a list that runs out drops from the round: "a b c" with
    // "a" gives aX aY, then bX, then cX. Lists outside the items keep their place before, between
    // or after them.
    const Case cases[] = {
        {"two items with one draw each", {{"X", true, "a"}, {"Y", true, "a"}}, "aX aY", 0},
        {"one item records, the other nothing", {{"X", true, "a b"}, {"Y", true, ""}}, "aX bX", 1},
        {"unequal draw counts", {{"X", true, "a b c"}, {"Y", true, "a"}}, "aX aY bX cX", 0},
        {"clipping nodes in both items",
         {{"X", true, "a b 128 s 64 c 32"}, {"Y", true, "a b 128 s 64 c 32"}},
         "aX aY bX bY 128X(0,2) 128Y(1,2) sX sY 64X(0,2) 64Y(1,2) cX cY 32X(0,2) 32Y(1,2)", 0},
        {"unequal draws inside a group",
         {{"X", true, "128 s1 s2 64 c 32"}, {"Y", true, "128 t 64 d 32"}},
         "128X(0,2) 128Y(1,2) s1X tY s2X 64X(0,2) 64Y(1,2) cX dY 32X(0,2) 32Y(1,2)", 0},
        {"leading and trailing lists around the items",
         {{"A", false, "a"}, {"X", true, "x"}, {"B", false, "b"}, {"Y", true, "y"}, {"C", false, "c"}},
         "aA xX yY bB cC", 0},
        {"a clipping node in one item only", {{"X", true, "a 128 s 64 c 32"}, {"Y", true, "a"}},
         "aX aY 128X(0,1) sX 64X(0,1) cX 32X(0,1)", 0},
        {"a stencil layout runs before a clipping node",
         {{"X", true, "128 a 64 b 32"}, {"Y", true, "129 c 65 d 33"}},
         "129Y(0,1) cY 65Y(0,1) dY 33Y(0,1) 128X(0,1) aX 64X(0,1) bX 32X(0,1)", 0},
        {"draws before a group join it in turn", {{"X", true, "p 128 s 64 32"}, {"Y", true, "128 t 64 32"}},
         "pX 128X(0,2) 128Y(1,2) sX tY 64X(0,2) 64Y(1,2) 32X(0,2) 32Y(1,2)", 0},
        {"a nested clipping node in one item",
         {{"X", true, "128 s 64 128 a 64 c 32 32"}, {"Y", true, "128 b 64 d 32"}},
         "128X(0,2) 128Y(1,2) sX bY 64X(0,2) 64Y(1,2) 128X(0,1) aX 64X(0,1) cX 32X(0,1) dY 32X(0,2) 32Y(1,2)", 0},
        {"three items, the middle one empty", {{"X", true, "a b"}, {"Y", true, ""}, {"Z", true, "a b"}},
         "aX aZ bX bZ", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture lives through the whole table, so entries of the previous case must go
        // first.
        m_log.clear();
        EXPECT_EQ(c.completion, visit(c.children));
        EXPECT_EQ(c.expected, runLog());
        // Ending the container's visit has to close its frame, or the next case would start nested
        // inside this one.
        EXPECT_EQ(0u, m_batching->openFrameCount());
    }
}

TEST_F(BatchingTest, HooksDoNothingWithoutAPreparedContainer)
{
    // No prepare call is made, so beginning the visit must not open a frame, and the draw and the
    // callback recorded below have nowhere to go.
    Node* container = node("container");
    Node* child = node("X");
    m_batching->beginVisit(container);
    m_batching->selectList(child);
    EXPECT_FALSE(m_batching->isRecording());
    m_batching->recordDraw(child, 0);
    m_batching->recordCallback(child, 128, [this](int, int) { m_log.push_back("ran"); });
    m_batching->endVisit(container);
    EXPECT_EQ(0u, m_batching->openFrameCount());
    EXPECT_EQ("", runLog());

    // Records made by an unprepared container's own children do not survive into a later frame either.
    EXPECT_EQ(0, visit({{"X", true, "a"}, {"Y", true, "b"}}));
    // Both entries come from the new visit; a draw left from the unprepared one would add an entry
    // to this string.
    EXPECT_EQ("aX bY", runLog());
}

TEST_F(BatchingTest, SelectionFromAGrandchildIsIgnored)
{
    Node* container = node("container");
    Node* x = node("X");
    Node* y = node("Y");
    Vector<Node*> items;
    items.pushBack(x);
    items.pushBack(y);
    // Starts at a value the callback cannot write, so a completion that never ran fails the check
    // for 0.
    int flag = -1;
    m_batching->prepare(nullptr, 1, container, items, [&flag](bool replayed) { flag = replayed; });
    m_batching->beginVisit(container);
    m_batching->selectList(x);
    // Visiting X goes one level below the container. A selection counts when made directly under
    // the container, so the same call for Y takes effect once X's visit has ended.
    m_batching->beginVisit(x);
    m_batching->selectList(y);  // depth 2: X's draws stay in X's list
    record("X", "a");
    m_batching->endVisit(x);
    m_batching->selectList(y);
    record("Y", "a");
    m_batching->endVisit(container);
    EXPECT_EQ(0, flag) << "two items recorded, so they merged";
    EXPECT_EQ("aX aY", runLog());
}

TEST_F(BatchingTest, MoreItemVisitsThanPreparedItemsKeepTheirRecords)
{
    // Prepared with one item that is visited twice: the second visit gets a list of its own, nothing is dropped.
    Node* container = node("container");
    Node* x = node("X");
    Vector<Node*> items;
    items.pushBack(x);
    // The item count given here is a starting size and not a limit, as the two selections below
    // show.
    m_batching->prepare(nullptr, 1, container, items, [](bool) {});
    m_batching->beginVisit(container);
    m_batching->selectList(x);
    record("X", "a");
    m_batching->selectList(x);
    record("X", "b");
    m_batching->endVisit(container);
    EXPECT_EQ("aX bX", runLog());
}

TEST_F(BatchingTest, ASecondPreparationWaitsForTheFirstContainer)
{
    Node* first = node("first");
    Node* second = node("second");
    Vector<Node*> none;
    // The callbacks add different amounts so the sum tells which ran: 1 is the first alone, 100
    // the second alone, 101 both.
    int calls = 0;
    m_batching->prepare(nullptr, 1, first, none, [&calls](bool) { ++calls; });
    m_batching->prepare(nullptr, 1, second, none, [&calls](bool) { calls += 100; });
    m_batching->beginVisit(second);
    EXPECT_EQ(0u, m_batching->openFrameCount()) << "the second preparation was ignored";
    m_batching->endVisit(second);
    m_batching->beginVisit(first);
    // The ignored preparation did not overwrite the waiting one, and a container without items
    // still opens a frame and gets its completion call.
    EXPECT_EQ(1u, m_batching->openFrameCount());
    m_batching->endVisit(first);
    EXPECT_EQ(1, calls);
}

TEST_F(BatchingTest, NestedListsMergeAcrossOuterItemsWhenTheHintsStepByOne)
{
    // Outer items X and Y each hold a nested list with items 1 and 2 recording "p q".
    auto visitNested = [this](int outerHint, int innerHint, std::vector<int>* innerFlags) {
        Node* container = node("outer");
        Node* x = node("X");
        Node* y = node("Y");
        Vector<Node*> items;
        items.pushBack(x);
        items.pushBack(y);
        int outerFlag = -1;
        // The hint is what the two runs vary: with outer 2 and inner 1 the nested lists merge
        // across X and Y, with 1 and 1 they stay apart.
        m_batching->prepare(nullptr, outerHint, container, items, [&outerFlag](bool f) { outerFlag = f; });
        m_batching->beginVisit(container);
        for (Node* item : {x, y}) {
            const std::string name = item == x ? "x" : "y";
            m_batching->selectList(item);
            m_batching->beginVisit(item);
            record(name, "lead");
            Node* inner = node(name + "list");
            Node* one = node(name + "1");
            Node* two = node(name + "2");
            Vector<Node*> innerItems;
            innerItems.pushBack(one);
            innerItems.pushBack(two);
            // Prepared while the outer item is still recording, so the nested frame becomes part
            // of that item's list. The flag vector belongs to the caller, so the callback does not
            // depend on locals of this loop.
            m_batching->prepare(nullptr, innerHint, inner, innerItems,
                                [innerFlags](bool f) { innerFlags->push_back(f); });
            m_batching->beginVisit(inner);
            for (Node* innerItem : {one, two}) {
                m_batching->selectList(innerItem);
                m_batching->beginVisit(innerItem);
                record(innerItem == one ? name + "1" : name + "2", "p q");
                m_batching->endVisit(innerItem);
            }
            m_batching->endVisit(inner);
            m_batching->endVisit(item);
        }
        m_batching->endVisit(container);
        return outerFlag;
    };

    std::vector<int> innerFlags;
    // All four p draws come before the first q, because both nested lists are merged as one group.
    EXPECT_EQ(0, visitNested(2, 1, &innerFlags));
    EXPECT_EQ("leadx leady px1 px2 py1 py2 qx1 qx2 qy1 qy2", runLog());
    // Merging across the outer items still reports to each nested list once.
    EXPECT_EQ((std::vector<int>{0, 0}), innerFlags);

    m_log.clear();
    innerFlags.clear();
    EXPECT_EQ(0, visitNested(1, 1, &innerFlags));
    EXPECT_EQ("leadx leady px1 px2 qx1 qx2 py1 py2 qy1 qy2", runLog()) << "each nested list merged by itself";
    EXPECT_EQ((std::vector<int>{0, 0}), innerFlags);
}

TEST_F(BatchingTest, RecordsReturnToThePool)
{
    visit({{"X", true, "a b 128 s 64 c 32"}, {"Y", true, "a b"}});
    const size_t pooled = m_batching->pooledRecordCount();
    // X records seven entries (a, b, 128, s, 64, c, 32) and Y two, so at least nine records must
    // have come back.
    EXPECT_GE(pooled, 9u);
    m_log.clear();
    visit({{"X", true, "a b 128 s 64 c 32"}, {"Y", true, "a b"}});
    EXPECT_EQ(pooled, m_batching->pooledRecordCount()) << "the second frame reuses the same records";
}

TEST_F(BatchingTest, AFrameLeftOpenIsReplayedAtTheEndOfTheFrame)
{
    Node* container = node("container");
    Node* x = node("X");
    Node* y = node("Y");
    Vector<Node*> items;
    items.pushBack(x);
    items.pushBack(y);
    int flag = -1;
    m_batching->prepare(nullptr, 1, container, items, [&flag](bool f) { flag = f; });
    // This visit is deliberately not ended; endFrame has to finish it.
    m_batching->beginVisit(container);
    m_batching->selectList(x);
    record("X", "a b");
    test::LogCapture logs;
    m_batching->endFrame();
    EXPECT_NE(std::string::npos, logs.text().find("left open"));
    EXPECT_EQ("aX bX", runLog());
    // Two items were prepared but X alone recorded, so the leftover frame counts as replayed in
    // order.
    EXPECT_EQ(1, flag);
    EXPECT_FALSE(m_batching->isRecording());
}

} // namespace
} // namespace gx
