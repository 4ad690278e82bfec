/*
 * Checks that Map holds one reference per stored entry and gives it back on every way out:
 * overwrite, erase, clear, assignment and destruction. The tests run small scripts against a Map
 * and compare reference counts, the map's contents as sorted text, and the shared list of names
 * that CountingRef objects leave when they die. That list is static, so it is emptied before use.
 * The test's own reference from new is part of the counts and must be released by hand.
 */
#include "gx/base/map.h"

#include "gx/base/script_engine_manager.h"
#include "tests/support/base/counting_ref.h"
#include "tests/support/base/recording_script_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace gx {
namespace {

using Counted = test::CountingRef;

using NameMap = Map<std::string, Counted>;

// "key=value" pairs sorted by key, so the text does not depend on hash order.
std::string contents(const NameMap& map)
{
    std::vector<std::string> pairs;
    for (const auto& entry : map)
        pairs.push_back(entry.first + "=" + entry.second->name());
    std::sort(pairs.begin(), pairs.end());
    std::string text;
    for (const std::string& pair : pairs)
        text += (text.empty() ? "" : ",") + pair;
    return text;
}

class MapTest : public ::testing::Test
{
protected:
    void SetUp() override { Counted::deaths().clear(); }
    void TearDown() override { ScriptEngineManager::destroyInstance(); }
};

TEST_F(MapTest, ReferenceLedger)
{
    using Run = std::function<void(NameMap&, Counted*, Counted*)>;
    struct Case
    {
        const char* name;
        Run run;
        // An object starts at 1 for the test's own reference, and each key that holds it adds one:
        // a under both x and y gives 3.
        std::vector<unsigned> counts; // a, b while the Map lives; the test holds one each
        std::string contents;
    };
    const Case cases[] = {
        {"insert retains", [](auto& m, auto* a, auto*) { m.insert("x", a); }, {2, 1}, "x=a"},
        {"one object under two keys", [](auto& m, auto* a, auto*) { m.insert("x", a); m.insert("y", a); },
         {3, 1}, "x=a,y=a"},
        {"insert over an existing key",
         [](auto& m, auto* a, auto* b) { m.insert("x", a); m.insert("x", b); }, {1, 2}, "x=b"},
        {"insert of the stored object under its key",
         [](auto& m, auto* a, auto*) { m.insert("x", a); m.insert("x", a); }, {2, 1}, "x=a"},
        {"erase releases",
         [](auto& m, auto* a, auto* b) {
             m.insert("x", a);
             m.insert("y", b);
             // The first erase removes one entry and drops its reference. The second finds no key,
             // returns 0 and must not release again.
             EXPECT_EQ(1u, m.erase("x"));
             EXPECT_EQ(0u, m.erase("x"));
         },
         {1, 2}, "y=b"},
        {"clear releases",
         [](auto& m, auto* a, auto* b) { m.insert("x", a); m.insert("y", b); m.clear(); }, {1, 1}, ""},
        {"self copy-assign",
         [](auto& m, auto* a, auto*) {
             m.insert("x", a);
             // The alias makes this a self-assignment. Releasing the old entries before copying
             // would lose x or upset its count.
             NameMap& same = m;
             m = same;
         },
         {2, 1}, "x=a"},
        {"copy-assign releases old, retains new",
         [](auto& m, auto* a, auto* b) {
             m.insert("x", a);
             NameMap other;
             other.insert("y", b);
             // At this point b is held by the test, by other and by m, which makes 3. When other
             // goes at the end of the lambda, 2 are left in the test and 1 in m combined, as the
             // expected count says.
             m = other;
         },
         {1, 2}, "y=b"},
        {"copy construction and move-assign",
         [](auto& m, auto* a, auto*) {
             NameMap source;
             source.insert("x", a);
             NameMap copy(source);
             // Before the move a counts 3: test, source and copy. The move hands copy's reference
             // to m without adding one, so once source and the emptied copy are gone the count is
             // 2.
             m = std::move(copy);
         },
         {2, 1}, "x=a"},
        {"null insert changes nothing",
         [](auto& m, auto* a, auto*) { m.insert("x", a); m.insert("x", nullptr); m.insert("y", nullptr); },
         {2, 1}, "x=a"},
        {"the empty key is an ordinary key", [](auto& m, auto* a, auto*) { m.insert("", a); }, {2, 1}, "=a"},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Counted::deaths().clear();
        Counted* a = new Counted("a");
        Counted* b = new Counted("b");
        {
            NameMap m;
            c.run(m, a, b);
            EXPECT_EQ(c.counts, (std::vector<unsigned>{a->getReferenceCount(), b->getReferenceCount()}));
            EXPECT_EQ(c.contents, contents(m));
        }
        EXPECT_EQ((std::vector<unsigned>{1, 1}), (std::vector<unsigned>{a->getReferenceCount(),
                                                                        b->getReferenceCount()}));
        // The test still holds one reference to both objects here, so a death at this point would
        // mean the Map released more than it had retained.
        EXPECT_TRUE(Counted::deaths().empty());
        a->release();
        b->release();
    }
}

TEST_F(MapTest, DestructorReenteringTheMapSeesItConsistent)
{
    using Removal = std::function<void(NameMap&, Counted* replacement)>;
    struct Case
    {
        const char* name;
        Removal remove;
        std::string seenByDestructor; // contents when the old value's destructor ran
    };
    const Case cases[] = {
        {"insert over the key", [](auto& m, auto* b) { m.insert("x", b); }, "x=b,y=b"},
        {"erase", [](auto& m, auto*) { m.erase("x"); }, "y=b"},
        {"clear", [](auto& m, auto*) { m.clear(); }, ""},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Counted::deaths().clear();
        NameMap m;
        Counted* a = new Counted("a");
        Counted* b = new Counted("b");
        // A starting text that no map can produce tells a destructor that did not run from one
        // that saw an empty map, as the clear case expects.
        std::string seen = "not run";
        // The callback walks the same map while a removal is still under way, so the map must have
        // its final contents before it drops the old value's reference.
        a->onDeath = [&] { seen = contents(m); };
        m.insert("x", a);
        m.insert("y", b);
        // This leaves the map with the last reference to a, so the removal below is what runs its
        // destructor.
        a->release();
        c.remove(m, b);
        EXPECT_EQ(c.seenByDestructor, seen);
        EXPECT_EQ(std::vector<std::string>{"a"}, Counted::deaths());
        m.clear();
        b->release();
    }
}

TEST_F(MapTest, LookupAndNullInsertAssertion)
{
    auto* engine = test::RecordingScriptEngine::install();
    // The engine takes the assertion raised by the null insert, and its list then shows that it
    // was raised once with this text.
    engine->takeAsserts = true;
    NameMap m(8);
    Counted* a = new Counted("a");
    m.insert("x", a);
    m.insert("y", nullptr);
    EXPECT_EQ(std::vector<std::string>{"The object should not be nullptr"}, engine->asserts);

    EXPECT_EQ(a, m.at("x"));
    EXPECT_EQ(nullptr, m.at("y"));
    EXPECT_TRUE(m.contains("x"));
    EXPECT_FALSE(m.contains("y"));
    EXPECT_EQ(std::vector<std::string>{"x"}, m.keys());
    EXPECT_EQ(1u, m.size());
    EXPECT_EQ(2u, a->getReferenceCount());
    // The map still holds a here and drops the last reference when it goes out of scope.
    a->release();
}

} // namespace
} // namespace gx
