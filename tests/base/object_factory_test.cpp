#include "gx/base/object_factory.h"

#include "gx/base/autorelease_pool.h"
#include "gx/base/ref.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace gx {
namespace {

class Named : public Ref
{
public:
    explicit Named(std::string name) : m_name(std::move(name)) {}
    const std::string& name() const { return m_name; }

private:
    std::string m_name;
};

std::vector<std::string> g_calls;

Ref* createFirst()
{
    g_calls.push_back("first");
    return new Named("first");
}

Ref* createSecond()
{
    g_calls.push_back("second");
    return new Named("second");
}

Ref* createAutoreleased()
{
    return (new Named("autoreleased"))->autorelease();
}

ObjectFactory::TInfo functorRecord(const std::string& name, const char* made)
{
    ObjectFactory::TInfo info;
    info.className = name;
    info.createFunctor = [made] {
        g_calls.push_back(std::string("functor ") + made);
        return new Named(made);
    };
    return info;
}

// The made object's name, or "null"; releases what the factory handed over unautoreleased.
std::string create(const std::string& name)
{
    Ref* object = ObjectFactory::getInstance()->createObject(name);
    if (!object)
        return "null";
    std::string made = static_cast<Named*>(object)->name();
    object->release();
    return made;
}

class ObjectFactoryTest : public ::testing::Test
{
protected:
    void SetUp() override { g_calls.clear(); }
    void TearDown() override
    {
        ObjectFactory::destroyInstance();
        PoolManager::destroyInstance();
    }
};

TEST_F(ObjectFactoryTest, FirstRecordOfANameStays)
{
    struct Case
    {
        const char* name;
        std::vector<ObjectFactory::TInfo> records; // registered in order under "Widget"
        std::string made;
        std::vector<std::string> calls;
    };
    ObjectFactory::TInfo both = functorRecord("Widget", "functor");
    both.createFunction = createFirst;
    ObjectFactory::TInfo plainSecond;
    plainSecond.className = "Widget";
    plainSecond.createFunction = createSecond;
    ObjectFactory::TInfo empty;
    empty.className = "Widget";

    const Case cases[] = {
        {"plain, then another plain", {plainSecond, both}, "second", {"second"}},
        {"function object, then plain", {functorRecord("Widget", "one"), plainSecond}, "one", {"functor one"}},
        {"both kinds: only the plain function runs", {both}, "first", {"first"}},
        {"an empty record stays too", {empty, plainSecond}, "null", {}},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_calls.clear();
        for (const ObjectFactory::TInfo& record : c.records)
            ObjectFactory::getInstance()->registerType(record);
        EXPECT_EQ(c.made, create("Widget"));
        EXPECT_EQ(c.calls, g_calls);
        ObjectFactory::destroyInstance();
    }
}

TEST_F(ObjectFactoryTest, UnknownNameLeavesAnEmptyRecordThatKeepsLaterRegistrationsOut)
{
    EXPECT_EQ("null", create("ButtonReader"));
    ObjectFactory::getInstance()->registerType(functorRecord("ButtonReader", "late"));
    ObjectFactory::TInfo staticStyle("ButtonReader", createFirst);
    EXPECT_EQ("null", create("ButtonReader"));
    EXPECT_TRUE(g_calls.empty());
}

TEST_F(ObjectFactoryTest, RecordConstructorRegistersAtOnce)
{
    ObjectFactory::TInfo record("SpriteReader", createFirst);
    EXPECT_EQ("first", create("SpriteReader"));
    // The registry keeps its own copy.
    record.createFunction = createSecond;
    EXPECT_EQ("first", create("SpriteReader"));
}

TEST_F(ObjectFactoryTest, ObjectsComeBackAsTheCreationFunctionReturnsThem)
{
    AutoreleasePool* pool = PoolManager::getInstance()->getCurrentPool();
    ObjectFactory::TInfo plain("Plain", createFirst);
    ObjectFactory::TInfo autoreleased("Autoreleased", createAutoreleased);
    ObjectFactory* factory = ObjectFactory::getInstance();

    Ref* made = factory->createObject("Plain");
    ASSERT_NE(nullptr, made);
    EXPECT_EQ(1u, made->getReferenceCount());
    EXPECT_EQ(0u, pool->getPendingCount());
    made->release();

    made = factory->createObject("Autoreleased");
    ASSERT_NE(nullptr, made);
    EXPECT_EQ(1u, made->getReferenceCount());
    EXPECT_EQ(1u, pool->getPendingCount());
    pool->clear();
}

TEST_F(ObjectFactoryTest, DestroyedFactoryComesBackEmpty)
{
    ObjectFactory::TInfo record("Button", createFirst);
    EXPECT_EQ("first", create("Button"));
    ObjectFactory::destroyInstance();
    // A second destroy finds nothing to delete.
    ObjectFactory::destroyInstance();
    EXPECT_EQ("null", create("Button"));
}

TEST_F(ObjectFactoryTest, EmptyNameIsNeitherRegisteredNorCreated)
{
    ObjectFactory::TInfo record("", createFirst);
    EXPECT_EQ("null", create(""));
    EXPECT_TRUE(g_calls.empty());
}

} // namespace
} // namespace gx
