// Draw-order batching: list selection, the merge of recorded item lists (draws, clipping phases, stencil layouts,
// nested frames), completion flags, and the safe ends of unbalanced records, unvisited and cancelled preparations.
#include "gx/renderer/action_manager_ex_response.h"

#include "gx/runtime/base/vector.h"
#include "gx/scene/node.h"
#include "tests/support/base/log_capture.h"

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace gx {
namespace {

using Batching = ActionManagerExResponse;

// A node whose draw writes its name to the shared run log.
class LoggingNode : public Node
{
public:
    // The log pointer is borrowed, so the vector must outlive the node.
    LoggingNode(std::string name, std::vector<std::string>* log) : m_name(std::move(name)), m_log(log) {}
    void draw(Renderer*, const Mat4&, uint32_t) override { m_log->push_back(m_name); }

private:
    std::string m_name;
    std::vector<std::string>* m_log;
};

// Builds record lists through the hooks as a prepared container's visit would call them, and keeps the run log.
class BatchingTest : public ::testing::Test
{
protected:
    // The batching object is a singleton shared by the tests, so a preparation or frame left
    // behind here would change how the next test's hooks behave.
    void TearDown() override
    {
        // Nothing may stay open or pending for the next test.
        m_batching->endFrame();
        EXPECT_EQ(0u, m_batching->liveFrameCount());
    }

    // Makes a fresh node on each call, even for a repeated name. The new object's own reference is
    // released after pushBack, which leaves m_nodes as its holder, so the raw pointer stays usable
    // until the fixture is destroyed.
    Node* node(const std::string& name)
    {
        auto* n = new LoggingNode(name, &m_log);
        m_nodes.pushBack(n);
        n->release();
        return n;
    }

    // Records the tokens of text for owner: numbers are callbacks of that kind logging "<kind><owner>(i,c)",
    // anything else is a draw logging "<token><owner>".
    void record(const std::string& owner, const std::string& text)
    {
        std::istringstream in(text);
        std::string token;
        while (in >> token) {
            // The first character alone decides: a leading digit makes the token a callback. The
            // cast is needed because isdigit is undefined for negative char values.
            if (std::isdigit(static_cast<unsigned char>(token[0]))) {
                const int kind = std::stoi(token);
                // The tag is captured by value, because the callback runs when the frame is
                // replayed, after token has moved on or gone out of scope.
                const std::string tag = token + owner;
                m_batching->recordCallback(node(tag), kind, [this, tag](int index, int count) {
                    m_log.push_back(tag + "(" + std::to_string(index) + "," + std::to_string(count) + ")");
                });
            } else {
                m_batching->recordDraw(node(token + owner), 0);
            }
        }
    }

    struct Child
    {
        std::string name;
        // True puts the child into the item list given to prepare. A child with false is still
        // selected and visited, and its records run before, between or after the merged items.
        bool item;
        std::string records;
    };

    // Prepares a container with the item children, visits every child in order recording its text, and ends the
    // visit. Returns the completion flag (-1 when the completion was not called).
    int visit(const std::vector<Child>& children, int hint = 1, Node* container = nullptr)
    {
        if (!container)
            container = node("container");
        Vector<Node*> items;
        std::map<std::string, Node*> byName;
        for (const Child& child : children) {
            // Names must be unique within one script: a repeat would overwrite the map entry, and
            // the visit loop below would then use the later node for both children.
            byName[child.name] = node(child.name);
            if (child.item)
                items.pushBack(byName[child.name]);
        }
        // Shared with the callback, so a completion that is held past this function still writes
        // to live memory. The -1 stays if nothing calls it.
        auto flag = std::make_shared<int>(-1);
        m_batching->prepare(nullptr, hint, container, items, [flag](bool replayed) { *flag = replayed ? 1 : 0; });
        m_batching->beginVisit(container);
        for (const Child& child : children) {
            // The list has to be selected before the child's own visit begins. One level deeper
            // the call would be ignored, and the child's records would land in the list chosen
            // before.
            m_batching->selectList(byName[child.name]);
            m_batching->beginVisit(byName[child.name]);
            record(child.name, child.records);
            m_batching->endVisit(byName[child.name]);
        }
        // Ending the container's visit runs the recorded lists and then leaves the completion flag
        // set, so the flag and the log can be read right after it.
        m_batching->endVisit(container);
        return *flag;
    }

    std::string runLog() const
    {
        std::string text;
        for (const std::string& entry : m_log)
            text += (text.empty() ? "" : " ") + entry;
        return text;
    }

    Batching* m_batching = Batching::getInstance();
    std::vector<std::string> m_log;
    // Declared after m_log and therefore destroyed before it, so the nodes are let go while the
    // log they point to still exists.
    Vector<Node*> m_nodes;
};

// Items are merged by taking one record from each in turn. A list that reaches a numbered callback
// waits there until the others reach the same phase or have no draws left, then the waiting
// callbacks run together as (position, count).
TEST_F(BatchingTest, MergesItemListsPhaseByPhase)
{
    struct Case
    {
        const char* name;
        std::vector<Child> children;
        const char* expected;
        int completion;  // 1 replayed in order, 0 merged
    };
    // In the clipping case, a and b alternate between X and Y until both lists stand at 128. Those
    // callbacks run as (0,2) and (1,2), the contents alternate again, and 64 and 32 are met the
    // same way. If one item alone holds the group, its callbacks get (0,1). In the nested case the
    // inner 128 to 32 runs as a group of one while Y waits, and Y's d follows before the outer 32.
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
        // The cases share one log, so the previous case's entries must go before the next
        // comparison.
        m_log.clear();
        EXPECT_EQ(c.completion, visit(c.children));
        EXPECT_EQ(c.expected, runLog());
        // A frame still open here would turn the next case's container into a nested one.
        EXPECT_EQ(0u, m_batching->openFrameCount());
    }
}

// Without a prepare call for the container, beginVisit opens no frame. Draws and callbacks handed
// to the hooks are then dropped, neither stored nor run, which is why the log stays empty.
TEST_F(BatchingTest, HooksDoNothingWithoutAPreparedContainer)
{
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
    EXPECT_EQ("aX bY", runLog());
}

// Selection counts only at the container's own depth. Otherwise a nested node that happens to be
// an item could redirect the records of the item being visited.
TEST_F(BatchingTest, SelectionFromAGrandchildIsIgnored)
{
    Node* container = node("container");
    Node* x = node("X");
    Node* y = node("Y");
    Vector<Node*> items;
    items.pushBack(x);
    items.pushBack(y);
    int flag = -1;
    m_batching->prepare(nullptr, 1, container, items, [&flag](bool replayed) { flag = replayed; });
    m_batching->beginVisit(container);
    m_batching->selectList(x);
    m_batching->beginVisit(x);
    m_batching->selectList(y);  // depth 2: X's draws stay in X's list
    record("X", "a");
    m_batching->endVisit(x);
    // X's visit has ended, so the depth is back at the container and the same call now takes
    // effect. Y needs no beginVisit of its own for its records to be sorted into its list.
    m_batching->selectList(y);
    record("Y", "a");
    m_batching->endVisit(container);
    // The flag carries the proof here: had both draws landed in one list and been replayed in
    // order, the log would read the same but the flag would be 1.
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
    m_batching->prepare(nullptr, 1, container, items, [](bool) {});
    m_batching->beginVisit(container);
    m_batching->selectList(x);
    record("X", "a");
    // The item list has no second entry for this selection, yet the records that follow must still
    // run after those of the first.
    m_batching->selectList(x);
    record("X", "b");
    m_batching->endVisit(container);
    EXPECT_EQ("aX bX", runLog());
}

// One preparation can be pending at a time, and a later one does not replace it. The two callbacks
// add 1 and 100, so the final count tells which ran: 1 means the first alone, 101 would mean both.
TEST_F(BatchingTest, ASecondPreparationWaitsForTheFirstContainer)
{
    Node* first = node("first");
    Node* second = node("second");
    Vector<Node*> none;
    int calls = 0;
    m_batching->prepare(nullptr, 1, first, none, [&calls](bool) { ++calls; });
    m_batching->prepare(nullptr, 1, second, none, [&calls](bool) { calls += 100; });
    m_batching->beginVisit(second);
    EXPECT_EQ(0u, m_batching->openFrameCount()) << "the second preparation was ignored";
    m_batching->endVisit(second);
    // The pending preparation has survived the begin and end of another container's visit, and is
    // taken up when its own container arrives.
    m_batching->beginVisit(first);
    EXPECT_EQ(1u, m_batching->openFrameCount());
    m_batching->endVisit(first);
    EXPECT_EQ(1, calls);
}

// The hints decide whether nested lists join the outer merge. With an outer hint one above the
// inner, the inner items of X and Y are merged together; with equal hints each nested list is
// merged alone and runs as a unit at its place in the outer order.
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
        m_batching->prepare(nullptr, outerHint, container, items, [&outerFlag](bool f) { outerFlag = f; });
        m_batching->beginVisit(container);
        for (Node* item : {x, y}) {
            const std::string name = item == x ? "x" : "y";
            m_batching->selectList(item);
            m_batching->beginVisit(item);
            // This draw precedes the nested list, so leadx and leady pair up before any nested
            // record runs.
            record(name, "lead");
            Node* inner = node(name + "list");
            Node* one = node(name + "1");
            Node* two = node(name + "2");
            Vector<Node*> innerItems;
            innerItems.pushBack(one);
            innerItems.pushBack(two);
            // Preparing here is accepted because the outer preparation was already taken up by
            // beginVisit. Just a pending one blocks another.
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
    EXPECT_EQ(0, visitNested(2, 1, &innerFlags));
    // The first record of x1, x2, y1 and y2 runs before the second record of any of them: p four
    // times, then q four times.
    EXPECT_EQ("leadx leady px1 px2 py1 py2 qx1 qx2 qy1 qy2", runLog());
    // Both nested completions have reported by the time the outer visit ends, and they report a
    // merge even though their records ran as part of the outer one.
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
    // X records seven entries and Y two, nine in total. The pool belongs to the singleton and may
    // already hold records from earlier tests, so this is a lower bound.
    EXPECT_GE(pooled, 9u);
    m_log.clear();
    visit({{"X", true, "a b 128 s 64 c 32"}, {"Y", true, "a b"}});
    EXPECT_EQ(pooled, m_batching->pooledRecordCount()) << "the second frame reuses the same records";
}

TEST_F(BatchingTest, ANestedFrameInsideAnOpenGroupRunsAloneInsteadOfStalling)
{
    // A kind-1 record (a whole nested frame) inside X's clipping content, while Y's clipping node reaches its end.
    EXPECT_EQ(0, visit({{"X", true, "128 s 64 1 32"}, {"Y", true, "128 t 64 32"}}));
    // After the 64 callbacks Y stands at 32 while X still has its kind-1 record. That record runs
    // by itself as (0,1), which lets X reach 32 and the two closing callbacks run as a pair.
    EXPECT_EQ("128X(0,2) 128Y(1,2) sX tY 64X(0,2) 64Y(1,2) 1X(0,1) 32X(0,2) 32Y(1,2)", runLog());
}

TEST_F(BatchingTest, UnbalancedRecordsEndAndRunEveryRecordOnce)
{
    struct Case
    {
        const char* name;
        std::vector<Child> children;
        const char* expected;
    };
    // Where Y skips 64, X stands at 64 and Y at 32, so no common phase exists. The remaining
    // records then run list by list, first X's and then Y's, with (-1,-1) in place of position and
    // count. Where Y merely runs out after c, X carries on alone but keeps the count of 2 the
    // group opened with.
    const Case cases[] = {
        {"a group that never closes", {{"X", true, "128 a"}, {"Y", true, "b c"}}, "128X(0,1) aX bY cY"},
        {"a member that runs out before the barrier", {{"X", true, "128 a 64 b 32"}, {"Y", true, "128 c"}},
         "128X(0,2) 128Y(1,2) aX cY 64X(0,2) bX 32X(0,2)"},
        {"a missing middle phase", {{"X", true, "128 a 64 b 32"}, {"Y", true, "128 c 32 d"}},
         "128X(0,2) 128Y(1,2) aX cY 64X(-1,-1) bX 32X(-1,-1) 32Y(-1,-1) dY"},
        {"a closing phase with no opening", {{"X", true, "a 32 b"}, {"Y", true, "c d"}}, "aX cY dY 32X(0,2) bX"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_log.clear();
        // Created inside the loop, so a message logged by one case cannot satisfy or spoil the
        // check of the next.
        test::LogCapture logs;
        visit(c.children);
        EXPECT_EQ(c.expected, runLog());
        // The (-1,-1) arguments in the expected text mark the fallback. Comparing for equality
        // also checks that the message is absent when the merge got through.
        const bool fellBack = std::string(c.expected).find("(-1,-1)") != std::string::npos;
        EXPECT_EQ(fellBack, logs.text().find("replaying the rest in order") != std::string::npos);
    }
}

// A container may be prepared and then not visited. As a pending preparation blocks later ones,
// endFrame has to drop it, or batching would stay off for the frames that follow.
TEST_F(BatchingTest, APreparationNoVisitTookUpEndsWithTheFrame)
{
    Node* hidden = node("hidden");
    Vector<Node*> none;
    bool called = false;
    m_batching->prepare(nullptr, 1, hidden, none, [&called](bool) { called = true; });
    EXPECT_TRUE(m_batching->hasPendingPreparation());
    m_batching->endFrame();
    EXPECT_FALSE(m_batching->hasPendingPreparation());
    EXPECT_FALSE(called) << "nothing ran, so nothing is reported";

    // The next frame's preparation is taken up.
    EXPECT_EQ(0, visit({{"X", true, "a"}, {"Y", true, "a"}}));
}

TEST_F(BatchingTest, CancelDropsThePreparationAndTheCallbackOfAnOpenFrame)
{
    // A list view destroyed while its preparation is pending: its callback must never run.
    Node* container = node("container");
    Vector<Node*> none;
    auto owner = std::make_unique<int>(0);
    // The callback holds a raw pointer into owner, which is freed right after the cancel. Running
    // it later would write to released memory.
    m_batching->prepare(nullptr, 1, container, none, [raw = owner.get()](bool) { ++*raw; });
    m_batching->cancel(container);
    owner.reset();
    EXPECT_FALSE(m_batching->hasPendingPreparation());
    m_batching->beginVisit(container);
    EXPECT_EQ(0u, m_batching->openFrameCount());
    m_batching->endVisit(container);

    // Cancelled while open: the records still run, the callback does not.
    Node* x = node("X");
    Node* y = node("Y");
    Vector<Node*> items;
    items.pushBack(x);
    items.pushBack(y);
    int calls = 0;
    // Cancelling leaves no mark on the container: the same node can be prepared again.
    m_batching->prepare(nullptr, 1, container, items, [&calls](bool) { ++calls; });
    m_batching->beginVisit(container);
    m_batching->selectList(x);
    record("X", "a");
    // With the frame already open, cancel removes the completion and nothing else. Recording goes
    // on, so Y's draw below is still collected and merged with X's.
    m_batching->cancel(container);
    m_batching->selectList(y);
    record("Y", "a");
    m_batching->endVisit(container);
    EXPECT_EQ(0, calls);
    EXPECT_EQ("aX aY", runLog());
}

// endVisit is left out on purpose, so endFrame has to close the frame itself: it logs a message,
// runs what was recorded and calls the completion.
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
    m_batching->beginVisit(container);
    m_batching->selectList(x);
    record("X", "a b");
    test::LogCapture logs;
    m_batching->endFrame();
    EXPECT_NE(std::string::npos, logs.text().find("left open"));
    EXPECT_EQ("aX bX", runLog());
    // Y recorded nothing, so there was a single list to run and it counts as replayed in order.
    EXPECT_EQ(1, flag);
    EXPECT_FALSE(m_batching->isRecording());
}

} // namespace
} // namespace gx
