// Scene triggers: listeners per event id, the order and short cut of conditions, classes that are not conditions or
// actions, duplicate ids, both file encodings, and the hand-over to an installed script engine as compact JSON.
#include "gx/studio/legacy_scene/trigger_mng.h"

#include "gx/studio/format/dictionary_helper.h"
#include "gx/studio/format/binary_document.h"
#include "gx/studio/legacy_scene/trigger_base.h"
#include "gx/studio/legacy_scene/trigger_obj.h"
#include "gx/events/event_dispatcher.h"
#include "gx/base/autorelease_pool.h"
#include "gx/base/object_factory.h"
#include "gx/base/script_engine_manager.h"
#include "gx/director/director.h"
#include "gx/scene/node.h"
#include "tests/scene/sprite_test_support.h"
#include "tests/studio/old_scene_writer.h"
#include "tests/support/base/recording_script_engine.h"
#include "tests/support/base/requirements.h"

#include <rapidjson/document.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gx {
namespace {

using studio::TriggerMng;

// The factory makes the test classes without arguments, so they cannot be given a recorder and
// write to this shared list instead. It outlives each test and has to be cleared between steps.
std::vector<std::string> g_calls;

// The key of the first data item under a binary entry's data node.
std::string firstKey(const studio::BinaryDocument* loader, const studio::BinaryNode* data)
{
    // Goes down two levels: the data node's children are the items, and the first item's children
    // are its fields. For {"key": "count", "value": 3} the first field's text is "count". A
    // missing level gives "?" instead of a null access, so a wrong node shows up in the recorded
    // calls.
    const studio::BinaryNode* items = data->getChildArray(loader);
    const studio::BinaryNode* fields = items ? items[0].getChildArray(loader) : nullptr;
    return fields ? fields[0].getValueText(loader) : "?";
}

// Reads "tag" and "answer" from its JSON entry, or the tag from its binary data node's first child.
class TestCondition : public studio::BaseTriggerCondition
{
public:
    // Returned with an autorelease, so the object lives past the next pool drain only if its
    // trigger has retained it.
    static Ref* make()
    {
        auto* condition = new TestCondition();
        condition->autorelease();
        return condition;
    }
    void serialize(const rapidjson::Value& value) override
    {
        // The tag is required: reading an absent member trips an assertion in rapidjson. "answer"
        // may be left out and then counts as false, so a condition does not hold unless its entry
        // says so.
        m_tag = value["tag"].GetString();
        m_answer = value.HasMember("answer") && value["answer"].GetBool();
    }
    void serialize(const studio::BinaryDocument* loader, const studio::BinaryNode* node) override
    {
        m_tag = firstKey(loader, node);
        // Binary entries carry no answer, so the condition holds and the actions behind it can be
        // seen to run.
        m_answer = true;
    }
    bool init() override
    {
        g_calls.push_back("init " + m_tag);
        return true;
    }
    bool detect() override
    {
        // Recording before answering makes conditions that do not hold visible too, which is how
        // the tests see where the evaluation stopped.
        g_calls.push_back("detect " + m_tag);
        return m_answer;
    }

private:
    std::string m_tag;
    bool m_answer = false;
};

class TestAction : public studio::BaseTriggerAction
{
public:
    // Follows the same ownership rule as the condition's maker: the caller gets an object that the
    // pool will release.
    static Ref* make()
    {
        auto* action = new TestAction();
        action->autorelease();
        return action;
    }
    void serialize(const rapidjson::Value& value) override { m_tag = value["tag"].GetString(); }
    void serialize(const studio::BinaryDocument* loader, const studio::BinaryNode* node) override
    {
        m_tag = firstKey(loader, node);
    }
    void done() override { g_calls.push_back("done " + m_tag); }
    // Recorded apart from done, so a test can tell an action being dropped from an action being
    // run.
    void removeAll() override { g_calls.push_back("removeAll " + m_tag); }

private:
    std::string m_tag;
};

// A class the factory can make but which is neither condition nor action; the tests use it to see
// that such an object is turned away.
Ref* plainNode()
{
    return Node::create();
}

// Registers the recording classes and drives the shared trigger manager, either with JSON through
// parse or with binary documents that a test builds itself.
class SceneTriggersTest : public test::SpriteFixture
{
protected:
    void SetUp() override
    {
        SpriteFixture::SetUp();
        if (gx::test::setUpStopped())
            return;
        g_calls.clear();
        ObjectFactory* factory = ObjectFactory::getInstance();
        // Entries name their classes as text, so the registration has to come before any parse or
        // the names would be unknown.
        factory->registerType(ObjectFactory::TInfo("TestCondition", &TestCondition::make));
        factory->registerType(ObjectFactory::TInfo("TestAction", &TestAction::make));
        factory->registerType(ObjectFactory::TInfo("PlainNode", &plainNode));
    }
    void TearDown() override
    {
        // Triggers belong to a singleton; those left behind would be counted in the next test and
        // would still answer its events.
        TriggerMng::destroyInstance();
        ScriptEngineManager::getInstance()->removeScriptEngine();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }

    // Takes the trigger array alone and puts it under the "Triggers" key of a root object, the
    // place the manager looks in.
    void parse(const std::string& triggers)
    {
        rapidjson::Document document;
        document.Parse(("{\"Triggers\": " + triggers + "}").c_str());
        // A failed ASSERT in a helper returns from the helper, not from the test that called it.
        ASSERT_FALSE(document.HasParseError());
        // The document is destroyed when this function returns, so what a trigger needs later must
        // be copied while it is parsed; the test classes copy their tags into strings.
        TriggerMng::getInstance()->parse(document);
        // Only the manager's references keep triggers alive from here on.
        PoolManager::getInstance()->getCurrentPool()->clear();
        // Parsing records "init" calls of its own. Clearing them leaves the tests with calls that
        // events and removals cause.
        g_calls.clear();
    }

    // A trigger event travels as a custom event named by its id in decimal, so fire(3) dispatches
    // "3".
    static void fire(int id) { Director::getInstance()->getEventDispatcher()->dispatchCustomEvent(std::to_string(id)); }

    using Calls = std::vector<std::string>;
};

TEST_F(SceneTriggersTest, EachEventIdListensOnceAndNegativeIdsAreIgnored)
{
    // Three events are listed and two listeners result: id 3 gets one for each time it is listed
    // and -1 gets none. One event 3 therefore runs the action twice.
    parse(R"([{"id": 1, "events": [{"id": 3}, {"id": -1}, {"id": 3}], "actions": [{"classname": "TestAction", "tag": "a"}]}])");
    studio::TriggerObj* trigger = TriggerMng::getInstance()->getTriggerObj(1);
    ASSERT_NE(nullptr, trigger);
    EXPECT_EQ(2u, trigger->listenerCount());
    fire(3);
    EXPECT_EQ((Calls{"done a", "done a"}), g_calls) << "no conditions: the actions run for each listener";
    g_calls.clear();
    // No listener may exist under the name "-1" either, so the negative id was dropped and not
    // registered as text.
    fire(-1);
    fire(0);
    EXPECT_TRUE(g_calls.empty());
}

TEST_F(SceneTriggersTest, ConditionsStopAtTheFirstThatHolds)
{
    // One condition that holds is enough. A answers false, B answers true, so C is not asked and
    // both actions run in order. A rule that all must hold would have stopped at A with no action.
    parse(R"([{"id": 1, "events": [{"id": 4}],
               "conditions": [{"classname": "TestCondition", "tag": "A"},
                              {"classname": "TestCondition", "tag": "B", "answer": true},
                              {"classname": "TestCondition", "tag": "C", "answer": true}],
               "actions": [{"classname": "TestAction", "tag": "x"}, {"classname": "TestAction", "tag": "y"}]},
              {"id": 2, "events": [{"id": 5}], "conditions": [{"classname": "TestCondition", "tag": "D"}],
               "actions": [{"classname": "TestAction", "tag": "z"}]}])");
    fire(4);
    EXPECT_EQ((Calls{"detect A", "detect B", "done x", "done y"}), g_calls);
    g_calls.clear();
    // D has no "answer" and so does not hold; with conditions present and none of them true, the
    // action z stays silent.
    fire(5);
    EXPECT_EQ((Calls{"detect D"}), g_calls) << "no condition holds: no action";
}

TEST_F(SceneTriggersTest, OnlyConditionAndActionClassesAreTaken)
{
    // The bad entries cover different causes: an action among the conditions, a plain node, an
    // unregistered class, a missing class name and a class name that is a number. None may stop
    // the parse, since the good action comes after them.
    parse(R"([{"id": 1, "events": [{"id": 6}],
               "conditions": [{"classname": "TestAction", "tag": "wrong"}, {"classname": "PlainNode"},
                              {"classname": "Unknown"}, {"tag": "nameless"}, {"classname": 5}],
               "actions": [{"classname": "TestCondition", "tag": "wrong"}, {"classname": "PlainNode"},
                           {"classname": "TestAction", "tag": "kept"}]}])");
    studio::TriggerObj* trigger = TriggerMng::getInstance()->getTriggerObj(1);
    ASSERT_NE(nullptr, trigger);
    EXPECT_EQ(0u, trigger->conditionCount());
    EXPECT_EQ(1u, trigger->actionCount());
    // With all its conditions refused the trigger counts as one without conditions, so its action
    // runs unasked.
    fire(6);
    EXPECT_EQ((Calls{"done kept"}), g_calls);
}

TEST_F(SceneTriggersTest, ASecondTriggerWithTheSameIdIsDroppedWithItsListeners)
{
    // Both triggers listen for event 8, so a listener left over from the second would show itself
    // in the recorded calls.
    parse(R"([{"id": 7, "events": [{"id": 8}], "actions": [{"classname": "TestAction", "tag": "first"}]},
              {"id": 7, "events": [{"id": 8}], "actions": [{"classname": "TestAction", "tag": "second"}]}])");
    EXPECT_EQ(1u, TriggerMng::getInstance()->triggerCount());
    // The second object is gone by now; an event that reached its listener would call into freed memory.
    fire(8);
    EXPECT_EQ((Calls{"done first"}), g_calls);
}

TEST_F(SceneTriggersTest, RemoveAllUnregistersEveryTrigger)
{
    parse(R"([{"id": 1, "events": [{"id": 9}], "actions": [{"classname": "TestAction", "tag": "a"}]}])");
    // Removal tells each action first, which is the recorded call, and drops the listeners, which
    // the silent event 9 proves.
    TriggerMng::getInstance()->removeAll();
    EXPECT_EQ((Calls{"removeAll a"}), g_calls);
    g_calls.clear();
    fire(9);
    EXPECT_TRUE(g_calls.empty());
    EXPECT_EQ(0u, TriggerMng::getInstance()->triggerCount());
}

TEST_F(SceneTriggersTest, AnActionMayDropEveryTriggerWhileItRuns)
{
    // Overrides done alone. Its removeAll stays the inherited one and records nothing, so the
    // expected calls contain a single removeAll, from the other action.
    class DroppingAction : public studio::BaseTriggerAction
    {
    public:
        void done() override
        {
            g_calls.push_back("dropping");
            TriggerMng::getInstance()->removeAll();
        }
    };
    // The cast makes the lambda return a Ref pointer like the other makers, instead of a pointer
    // to the local class.
    ObjectFactory::getInstance()->registerType(ObjectFactory::TInfo("DroppingAction", [] {
        auto* action = new DroppingAction();
        action->autorelease();
        return static_cast<Ref*>(action);
    }));
    parse(R"([{"id": 1, "events": [{"id": 2}],
               "actions": [{"classname": "DroppingAction"}, {"classname": "TestAction", "tag": "after"}]}])");
    // The first action drops every trigger, which calls removeAll on the second; the event then
    // carries on and still runs the second action. Trigger and actions must therefore stay alive
    // until the running event is through, although the manager has let go of them and the pool was
    // drained earlier.
    fire(2);
    EXPECT_EQ((Calls{"dropping", "removeAll after", "done after"}), g_calls);
    EXPECT_EQ(0u, TriggerMng::getInstance()->triggerCount());
}

TEST_F(SceneTriggersTest, AScriptEngineGetsTheTriggersAsOneCompactJsonText)
{
    // Installed before the parse, because the manager chooses while parsing between handing the
    // text on and building objects.
    test::RecordingScriptEngine* engine = test::RecordingScriptEngine::install();
    parse(R"([ {"id": 1, "events": [ {"id": 3} ]},
               {"id": 2, "conditions": [{"classname": "TestCondition", "tag": "A"}]} ])");
    EXPECT_EQ(0u, TriggerMng::getInstance()->triggerCount()) << "no trigger objects with a script engine";
    EXPECT_TRUE(g_calls.empty());
    // An empty array and a "Triggers" value that is no array are not handed on, so the count below
    // stays at one.
    parse("[]");
    parse("{}");
    ASSERT_EQ(1u, engine->configs.size());
    // The spaces of the source text are gone while the order of triggers and members is kept, and
    // both triggers arrive in one call.
    EXPECT_EQ(R"(1:[{"id":1,"events":[{"id":3}]},{"id":2,"conditions":[{"classname":"TestCondition","tag":"A"}]}])",
              engine->configs[0]);
}

// A binary root with one trigger: id 5, a condition and an action whose data items are typed, two events.
const char* const kBinaryTriggers = R"([{"id": 5,
    "conditions": [{"classname": "TestCondition", "dataitems": [{"key": "count", "value": 3},
                                                                 {"key": "rate", "value": 2.5},
                                                                 {"key": "name", "value": "3"}]}],
    "actions": [{"classname": "TestAction", "dataitems": [{"key": "go", "value": -4}]}, {"classname": "PlainNode"}],
    "events": [{"id": 11}, {"id": -2}]}])";

TEST_F(SceneTriggersTest, BinaryTriggersBecomeTypedJsonForScripts)
{
    const test::GxBody body = test::encodeGxBody(test::oldSceneRoot("", "[]", kBinaryTriggers));
    const std::string file = test::gxFile(body, false);
    studio::BinaryDocument loader;
    ASSERT_TRUE(loader.readGxBinBuff(reinterpret_cast<const unsigned char*>(file.data()), file.size()));
    test::RecordingScriptEngine* engine = test::RecordingScriptEngine::install();
    // The binary road takes the document and its root node together, as node children and texts
    // are looked up through the document.
    TriggerMng::getInstance()->parse(&loader, loader.getRootNode());
    ASSERT_EQ(1u, engine->configs.size());
    // Numbers appear without quotes and the text "3" keeps them. The plain node and the negative
    // event id are passed on as well: the filtering seen in the native tests is not applied to the
    // text for scripts.
    EXPECT_EQ("1:[{\"id\":5,\"conditions\":[{\"classname\":\"TestCondition\",\"dataitems\":"
              "[{\"key\":\"count\",\"value\":3},{\"key\":\"rate\",\"value\":2.5},{\"key\":\"name\",\"value\":\"3\"}]}],"
              "\"actions\":[{\"classname\":\"TestAction\",\"dataitems\":[{\"key\":\"go\",\"value\":-4}]},"
              "{\"classname\":\"PlainNode\"}],\"events\":[{\"id\":11},{\"id\":-2}]}]",
              engine->configs[0]);

    rapidjson::Document typed;
    // Cuts off the leading "1:" that the recorder's row starts with; the rest is plain JSON.
    typed.Parse(engine->configs[0].substr(2).c_str());
    const rapidjson::Value& items = typed[0]["conditions"][0]["dataitems"];
    // Parses the text again to check the types a script would see: 3 is an integer, 2.5 a double
    // and "3" a string, although the last has the same digits as the first.
    EXPECT_TRUE(items[0]["value"].IsInt());
    EXPECT_TRUE(items[1]["value"].IsDouble());
    EXPECT_TRUE(items[2]["value"].IsString());
}

TEST_F(SceneTriggersTest, BinaryTriggersBuildNativeObjects)
{
    const std::string file = test::oldSceneFile(test::oldSceneRoot("", "[]", kBinaryTriggers));
    studio::BinaryDocument loader;
    ASSERT_TRUE(loader.readGxBinBuff(reinterpret_cast<const unsigned char*>(file.data()), file.size()));
    TriggerMng::getInstance()->parse(&loader, loader.getRootNode());
    // The parse helper is for JSON, so this test drains the pool itself; the checks below then
    // work on objects that the manager alone keeps alive.
    PoolManager::getInstance()->getCurrentPool()->clear();
    studio::TriggerObj* trigger = TriggerMng::getInstance()->getTriggerObj(5);
    ASSERT_NE(nullptr, trigger);
    EXPECT_EQ(1u, trigger->conditionCount());
    EXPECT_EQ(1u, trigger->actionCount()) << "the plain node is no action";
    // Of the events 11 and -2 just the first gets a listener, as on the JSON road.
    EXPECT_EQ(1u, trigger->listenerCount());
    // Drops the "init" call that parsing recorded, so that the event's own calls stand alone.
    g_calls.clear();
    fire(11);
    // The tags are the first keys of the data items, "count" for the condition and "go" for the
    // action.
    EXPECT_EQ((Calls{"detect count", "done go"}), g_calls) << "each entry's data node is its dataitems array";
}

TEST_F(SceneTriggersTest, ShortBinaryEntriesAreSkipped)
{
    // A condition with its class name only, an event without children, and a root too short for a trigger array.
    const std::string file = test::oldSceneFile(test::oldSceneRoot(
        "", "[]", R"([{"id": 1, "conditions": [{"classname": "TestCondition"}], "events": [{}, {"id": 12}]}])"));
    studio::BinaryDocument loader;
    ASSERT_TRUE(loader.readGxBinBuff(reinterpret_cast<const unsigned char*>(file.data()), file.size()));
    // The condition is dropped because it has no child for its data after the class name. The
    // empty event is passed over without ending the list, so id 12 still gets its listener.
    TriggerMng::getInstance()->parse(&loader, loader.getRootNode());
    studio::TriggerObj* trigger = TriggerMng::getInstance()->getTriggerObj(1);
    ASSERT_NE(nullptr, trigger);
    EXPECT_EQ(0u, trigger->conditionCount());
    EXPECT_EQ(1u, trigger->listenerCount());

    const std::string shortRoot = test::oldSceneFile(R"({"classname": "GXNode"})");
    studio::BinaryDocument other;
    ASSERT_TRUE(other.readGxBinBuff(reinterpret_cast<const unsigned char*>(shortRoot.data()), shortRoot.size()));
    TriggerMng::getInstance()->parse(&other, other.getRootNode());
    // Neither the short root nor a null document may change anything: the count of one below is
    // the trigger from the first file.
    TriggerMng::getInstance()->parse(nullptr, nullptr);
    EXPECT_EQ(1u, TriggerMng::getInstance()->triggerCount());
}

} // namespace
} // namespace gx
