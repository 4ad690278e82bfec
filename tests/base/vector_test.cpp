/*
 * Checks that a Vector of reference-counted objects owns one reference per occupied slot while it
 * is changed, copied, moved and destroyed. Objects are created with one reference that belongs to
 * the test, so an expected count is that one plus the slots holding the object. Two tests run
 * tables of lambdas against a new Vector and compare counts, contents and the names of destroyed
 * objects; the others follow single scenarios. The list behind Counted::deaths() is shared by the
 * whole program, so it is cleared before a test and again for each table row.
 */
#include "gx/base/vector.h"

#include "gx/base/script_engine_manager.h"
#include "tests/support/base/counting_ref.h"
#include "tests/support/base/log_capture.h"
#include "tests/support/base/recording_script_engine.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace gx {
namespace {

// A CountingRef that can hold others of its own class.
class Counted : public test::CountingRef
{
public:
    using CountingRef::CountingRef;

    // A Vector member of the element's own class, declared while the class is still incomplete.
    Vector<Counted> children;
};

// Joins the names in slot order, so a repeated object shows up twice, as in "a,a,b". The
// re-entrancy test also calls it from a dying object's hook, while v is in the middle of an
// operation.
std::string contents(const Vector<Counted>& v)
{
    std::string text;
    for (Counted* object : v)
        text += (text.empty() ? "" : ",") + object->name();
    return text;
}

class VectorTest : public ::testing::Test
{
protected:
    void SetUp() override { Counted::deaths().clear(); }
    // The manager is a singleton, so a script engine installed by one test would otherwise still
    // answer the asserts of the next.
    void TearDown() override { ScriptEngineManager::destroyInstance(); }

    test::LogCapture m_log;
};

TEST_F(VectorTest, ReferenceLedger)
{
    using Run = std::function<void(Vector<Counted>&, Counted*, Counted*, Counted*)>;
    struct Case
    {
        const char* name;
        Run run;
        std::vector<unsigned> counts; // a, b, c while the Vector lives; the test holds one each
        std::string contents;
    };
    // In the first row a fills two slots and b one; with the test's own references that makes 3
    // and 2, while c is never pushed and stays at 1.
    const Case cases[] = {
        {"pushBack retains once per slot",
         [](auto& v, auto* a, auto* b, auto*) { v.pushBack(a); v.pushBack(a); v.pushBack(b); },
         {3, 2, 1}, "a,a,b"},
        {"clear releases once per slot",
         [](auto& v, auto* a, auto*, auto*) { v.pushBack(a); v.pushBack(a); v.clear(); }, {1, 1, 1}, ""},
        {"erase releases and keeps order",
         [](auto& v, auto* a, auto* b, auto* c) { v.pushBack(a); v.pushBack(b); v.pushBack(c); v.erase(1); },
         {2, 1, 2}, "a,c"},
        {"popBack releases the last",
         [](auto& v, auto* a, auto* b, auto*) { v.pushBack(a); v.pushBack(b); v.popBack(); }, {2, 1, 1}, "a"},
        {"replace swaps the references",
         [](auto& v, auto* a, auto* b, auto*) { v.pushBack(a); v.replace(0, b); }, {1, 2, 1}, "b"},
        {"replace with the same object",
         [](auto& v, auto* a, auto*, auto*) { v.pushBack(a); v.replace(0, a); }, {2, 1, 1}, "a"},
        {"insert retains",
         [](auto& v, auto* a, auto* b, auto* c) { v.pushBack(a); v.pushBack(c); v.insert(1, b); v.insert(3, a); },
         {3, 2, 2}, "a,b,c,a"},
        {"self copy-assign",
         [](auto& v, auto* a, auto* b, auto*) {
             v.pushBack(a);
             v.pushBack(b);
             // The alias makes v both source and target. An assignment that emptied the target
             // before reading the source would lose "a,b".
             Vector<Counted>& same = v;
             v = same;
         },
         {2, 2, 1}, "a,b"},
        {"copy-assign releases old, retains new per slot",
         [](auto& v, auto* a, auto* b, auto*) {
             v.pushBack(a);
             Vector<Counted> other;
             other.pushBack(b);
             other.pushBack(b);
             // other is destroyed when the lambda returns, so b ends with two slots in v plus the
             // test's reference, which is 3.
             v = other;
         },
         {1, 3, 1}, "b,b"},
        {"copy construction retains",
         [](auto& v, auto* a, auto*, auto*) {
             Vector<Counted> source;
             source.pushBack(a);
             Vector<Counted> copy(source);
             // Before this line a counts 3: the test, source and copy. The move hands copy's
             // reference to v without a retain, and the end of source brings a down to 2.
             v = std::move(copy);
         },
         {2, 1, 1}, "a"},
        {"move-assign takes the references",
         [](auto& v, auto* a, auto* b, auto*) {
             v.pushBack(a);
             Vector<Counted> other;
             other.pushBack(b);
             v = std::move(other);
         },
         {1, 2, 1}, "b"},
        {"bad input changes nothing",
         [](auto& v, auto* a, auto* b, auto*) {
             v.pushBack(a);
             v.pushBack(nullptr);
             // With one element the valid insert positions are 0 and 1. Inserting at the size
             // itself is allowed, as insert(3, a) on three elements shows in an earlier row.
             v.insert(5, b);
             v.replace(0, nullptr);
             v.replace(3, b);
             v.erase(1);
             EXPECT_EQ(nullptr, v.at(1));
         },
         {2, 1, 1}, "a"},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Counted::deaths().clear();
        Counted* a = new Counted("a");
        Counted* b = new Counted("b");
        // The third object is named "c" but held in d, because c is already the loop's case.
        Counted* d = new Counted("c");
        {
            // The inner scope ends the Vector before the counts are read a second time.
            Vector<Counted> v;
            c.run(v, a, b, d);
            EXPECT_EQ(c.counts, (std::vector<unsigned>{a->getReferenceCount(), b->getReferenceCount(),
                                                       d->getReferenceCount()}));
            EXPECT_EQ(c.contents, contents(v));
        }
        // Destroying the Vector gives back every reference it held.
        EXPECT_EQ((std::vector<unsigned>{1, 1, 1}), (std::vector<unsigned>{a->getReferenceCount(),
                                                                           b->getReferenceCount(),
                                                                           d->getReferenceCount()}));
        EXPECT_TRUE(Counted::deaths().empty());
        a->release();
        b->release();
        d->release();
    }
}

TEST_F(VectorTest, ReleaseByTheOnlyHolderDestroysAndKeepsTheOtherElements)
{
    Vector<Counted> v;
    Counted* a = new Counted("a");
    Counted* b = new Counted("b");
    v.pushBack(a);
    v.pushBack(b);
    v.pushBack(a);
    // From here the Vector is the only holder: a keeps 2 references for its two slots and b keeps
    // 1.
    a->release();
    b->release();

    v.erase(0);
    EXPECT_TRUE(Counted::deaths().empty());
    // The first erase moved the others down, so index 1 is now the second a, and its last
    // reference goes.
    v.erase(1);
    EXPECT_EQ(std::vector<std::string>{"a"}, Counted::deaths());
    EXPECT_EQ("b", contents(v));

    // The Vector holds the only reference to b, so releasing the old element before retaining the
    // new one would destroy b and store a dead pointer.
    v.replace(0, b);
    EXPECT_EQ(1u, b->getReferenceCount());
    EXPECT_EQ(std::vector<std::string>{"a"}, Counted::deaths());
    v.popBack();
    EXPECT_EQ((std::vector<std::string>{"a", "b"}), Counted::deaths());
    EXPECT_TRUE(v.empty());
}

TEST_F(VectorTest, DestructorReenteringTheVectorSeesNoDanglingSlot)
{
    using Removal = std::function<void(Vector<Counted>&, Counted* other)>;
    struct Case
    {
        const char* name;
        bool dyingLast; // the dying object "a" sits after "b" instead of before it
        Removal remove;
        std::string seenByDestructor; // contents when a's destructor ran
        std::string after;
    };
    // In the replace row v starts as "a,b". Slot 0 must already hold b when a dies, so the hook
    // sees "b,b" and then appends late.
    const Case cases[] = {
        {"erase", false, [](auto& v, auto*) { v.erase(0); }, "b", "b,late"},
        {"popBack", true, [](auto& v, auto*) { v.popBack(); }, "b", "b,late"},
        {"replace", false, [](auto& v, auto* b) { v.replace(0, b); }, "b,b", "b,b,late"},
        {"clear", false, [](auto& v, auto*) { v.clear(); }, "", "late"},
        {"copy-assign", false,
         [](auto& v, auto* b) {
             Vector<Counted> other;
             other.pushBack(b);
             v = other;
         },
         "b", "b,late"},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Counted::deaths().clear();
        Vector<Counted> v;
        Counted* a = new Counted("a");
        Counted* b = new Counted("b");
        Counted* late = new Counted("late");
        // This marker matches no expected text, so a destructor that never ran fails the
        // comparison.
        std::string seen = "not run";
        a->onDeath = [&] {
            seen = contents(v);
            v.pushBack(late);
        };
        v.pushBack(c.dyingLast ? b : a);
        v.pushBack(c.dyingLast ? a : b);
        // The Vector now has the last reference to a, so the hook runs inside c.remove, while the
        // captured locals are still alive.
        a->release();
        c.remove(v, b);
        EXPECT_EQ(c.seenByDestructor, seen);
        EXPECT_EQ(c.after, contents(v));
        EXPECT_EQ(2u, late->getReferenceCount());
        // The test still holds b and late, so nothing dies here and the two releases below fix the
        // order of deaths.
        v.clear();
        b->release();
        late->release();
        EXPECT_EQ((std::vector<std::string>{"a", "b", "late"}), Counted::deaths());
    }
}

TEST_F(VectorTest, CopyAssignFromAVectorOwnedByAnOldElement)
{
    Counted* owner = new Counted("owner");
    Counted* child = new Counted("child");
    owner->children.pushBack(child);
    child->release();
    Vector<Counted> v;
    v.pushBack(owner);
    // v alone keeps owner alive, and owner contains the Vector that is about to be copied. The new
    // elements must be retained before the old ones are released.
    owner->release();

    // The source dies with the owner once the old elements are released.
    v = owner->children;
    EXPECT_EQ(std::vector<std::string>{"owner"}, Counted::deaths());
    EXPECT_EQ("child", contents(v));
    EXPECT_EQ(1u, child->getReferenceCount());
}

TEST_F(VectorTest, NullPushIsOfferedToScriptsElseLogged)
{
    const std::string message = "The object should not be nullptr";
    Vector<Counted> v;
    v.pushBack(nullptr);
    // The first null was pushed without an engine, so the engine sees the last two messages and
    // the log gets the first two.
    auto* engine = test::RecordingScriptEngine::install();
    v.pushBack(nullptr);
    engine->takeAsserts = true;
    v.pushBack(nullptr);
    EXPECT_TRUE(v.empty());
    EXPECT_EQ((std::vector<std::string>{message, message}), engine->asserts);
    // Logged without an engine and when the engine declines; not when it takes the message.
    EXPECT_EQ("Assert failed: " + message + "\nAssert failed: " + message + "\n", m_log.text());
}

TEST_F(VectorTest, AccessAndSearch)
{
    // The argument reserves capacity and adds no elements, so front and back still return null.
    Vector<Counted*> v(4);
    EXPECT_GE(v.capacity(), 4u);
    EXPECT_EQ(nullptr, v.front());
    EXPECT_EQ(nullptr, v.back());
    v.popBack();
    Counted* a = new Counted("a");
    Counted* twin = new Counted("a");
    v.pushBack(a);
    v.pushBack(twin);
    v.pushBack(a);
    EXPECT_EQ(a, v.front());
    EXPECT_EQ(a, v.back());
    EXPECT_EQ(twin, v.at(1));
    // a sits in slots 0 and 2; the search returns the first match.
    EXPECT_EQ(0, v.getIndex(a));
    // Identity, not equal contents.
    EXPECT_EQ(1, v.getIndex(twin));
    EXPECT_FALSE(v.contains(nullptr));
    a->release();
    twin->release();
}

} // namespace
} // namespace gx
