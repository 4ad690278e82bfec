// StudioLoader: the tree walk (order of callbacks, custom and unknown classes, list views), file extensions,
// static registration after a purge, callbacks bound by name, and buffers that are damaged, foreign or lack
// fields: every one yields no node (for the file or the entry) and no crash.
#include "gx/studio/loader/studio_loader.h"

#include "gx/studio/loader/node_reader.h"
#include "gx/studio/loader/sprite_reader.h"
#include "gx/studio/loader/studio_object_types.h"
#include "gx/studio/loader/widget_callback_handler_protocol.h"
#include "gx/files/file_utils.h"
#include "gx/base/autorelease_pool.h"
#include "gx/base/data.h"
#include "gx/base/object_factory.h"
#include "gx/director/director.h"
#include "gx/scene/node.h"
#include "gx/ui/layout.h"
#include "gx/ui/list_view.h"
#include "gx/ui/page_view.h"
#include "tests/scene/sprite_test_support.h"
#include "tests/studio/scene_writer.h"
#include "tests/support/base/requirements.h"

#include <gtest/gtest.h>

#include <cstring>

namespace gx {
namespace {

using test::Common;
using test::Entry;

// Every other common field keeps its default, so two entries made here differ only in the name
// that the tests compare.
Common named(const std::string& name)
{
    Common c;
    c.name = name;
    return c;
}

// Test-only readers under names no engine reader uses, reached through customClassName.
class TestListReader : public Ref, public studio::NodeReaderProtocol
{
public:
    // One function-local static serves every lookup. The factory is given the address of this
    // function, so no reader object is made until a name is first looked up.
    static Ref* instance()
    {
        static TestListReader reader;
        return &reader;
    }
    flatbuffers::Offset<flatbuffers::Table> createOptionsWithFlatBuffers(const tinyxml2::XMLElement*,
                                                                         flatbuffers::FlatBufferBuilder*) override
    {
        // The scenes in these tests are written straight to binary, so no XML element has to be
        // converted here and a null offset is enough.
        return 0;
    }
    // Stored options are not applied. A node made by one of these readers therefore does not get
    // its entry's name from here, and the list test tells items apart by type.
    void setPropsWithFlatBuffers(Node*, const flatbuffers::Table*) override {}
    Node* createNodeWithFlatBuffers(const flatbuffers::Table*) override { return ui::ListView::create(); }
};

// Inherits the two empty overrides and changes only which node is made.
class TestWidgetReader : public TestListReader
{
public:
    // Hides the base class's function of the same name. Without it, &TestWidgetReader::instance
    // would still compile but name the base's function, and the entry would become a list view.
    static Ref* instance()
    {
        static TestWidgetReader reader;
        return &reader;
    }
    Node* createNodeWithFlatBuffers(const flatbuffers::Table*) override { return ui::Widget::create(); }
};

class TestPagesReader : public TestListReader
{
public:
    static Ref* instance()
    {
        static TestPagesReader reader;
        return &reader;
    }
    Node* createNodeWithFlatBuffers(const flatbuffers::Table*) override { return ui::PageView::create(); }
};

class TestLayoutReader : public TestListReader
{
public:
    static Ref* instance()
    {
        static TestLayoutReader reader;
        return &reader;
    }
    Node* createNodeWithFlatBuffers(const flatbuffers::Table*) override { return ui::Layout::create(); }
};

// Known to the factory, but not a reader.
Ref* notAReader()
{
    // A Node is a Ref, so the factory can hand it out, but it does not implement
    // NodeReaderProtocol. The loader has to notice that instead of using it as a reader.
    return Node::create();
}

// Widgets compile their programs when made, so the loader runs with a GL screen.
class StudioLoaderTest : public test::SpriteFixture
{
protected:
    void SetUp() override
    {
        SpriteFixture::SetUp();
        // A return inside the base SetUp leaves only that function, so its outcome has to be asked
        // for before going on.
        if (gx::test::setUpStopped())
            return;
        ObjectFactory* factory = ObjectFactory::getInstance();
        // The loader appends "Reader" to the class name of an entry: a customClassName of
        // "TestList" finds "TestListReader". That is also why "NotAReader" is registered below as
        // "NotAReaderReader".
        factory->registerType(ObjectFactory::TInfo("TestListReader", &TestListReader::instance));
        factory->registerType(ObjectFactory::TInfo("TestWidgetReader", &TestWidgetReader::instance));
        factory->registerType(ObjectFactory::TInfo("TestPagesReader", &TestPagesReader::instance));
        factory->registerType(ObjectFactory::TInfo("TestLayoutReader", &TestLayoutReader::instance));
        factory->registerType(ObjectFactory::TInfo("NotAReaderReader", &notAReader));
    }
    // The tests release no loaded node themselves. Clearing the pool here lets those nodes go
    // while the fixture object still exists.
    void TearDown() override { PoolManager::getInstance()->getCurrentPool()->clear(); }

    Node* load(const std::string& bytes, const StudioLoader::NodeLoadCallback& callback = nullptr)
    {
        // The size is passed on its own because the bytes are binary: a zero byte inside them does
        // not end the buffer, and a shortened string really is a shorter buffer.
        return m_loader.createNodeFromBuffer(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                                             callback);
    }

    // Names come in child order, so comparing the result checks the order as well as which
    // children are there.
    static std::vector<std::string> childNames(Node* node)
    {
        std::vector<std::string> names;
        for (Node* child : node->getChildren())
            names.push_back(child->getName());
        return names;
    }

    // Each test gets its own loader, separate from the shared one behind getInstance().
    StudioLoader m_loader;
};

TEST_F(StudioLoaderTest, CallbackRunsPostOrderAfterAttachingAndNeverForTheRoot)
{
    const Entry tree = test::nodeEntry(named("root"), {test::nodeEntry(named("A"), {test::nodeEntry(named("A1"))}),
                                                       test::singleNodeEntry(named("B"))});
    std::vector<std::string> calls;
    Node* root = load(test::sceneBytes(tree), [&calls](Ref* object) {
        auto* node = dynamic_cast<Node*>(object);
        // A failed ASSERT leaves only the lambda, not the test, but it still marks the test as
        // failed.
        ASSERT_NE(nullptr, node);
        EXPECT_NE(nullptr, node->getParent()) << node->getName() << " is attached before its callback";
        calls.push_back(node->getName());
    });
    ASSERT_NE(nullptr, root);
    // The walk finishes what lies below A before it reports A, so A1 comes first and B last.
    // "root" must be missing: it has no parent when it is loaded, so a call for it would also fail
    // the check in the callback.
    EXPECT_EQ((std::vector<std::string>{"A1", "A", "B"}), calls);
    EXPECT_EQ((std::vector<std::string>{"A", "B"}), childNames(root));
}

TEST_F(StudioLoaderTest, UnknownClassesLeaveOutTheirSubtreeWhileSiblingsLoad)
{
    // Five entries fail in different ways, and one good entry comes last to show that the walk
    // goes on after each failure. The child "inside" shows whether the walk still enters a subtree
    // whose parent could not be made.
    Entry custom = test::nodeEntry(named("custom"), {test::nodeEntry(named("inside"))});
    custom.customClassName = "Missing";
    Entry unknown = test::nodeEntry(named("unknown"));
    unknown.classname = "Nothing";
    // Here the lookup succeeds and yields an object, so this case gets past the factory and fails
    // only on the object's type.
    Entry notReader = test::nodeEntry(named("not a reader"));
    notReader.customClassName = "NotAReader";
    Entry noOptions = test::nodeEntry(named("no options"));
    noOptions.options = nullptr;
    Entry noClass = test::nodeEntry(named("no class"));
    noClass.classname.clear();

    int callbacks = 0;
    Node* root = load(test::sceneBytes(test::nodeEntry(
                          named("root"), {custom, unknown, notReader, noOptions, noClass, test::nodeEntry(named("kept"))})),
                      [&callbacks](Ref*) { ++callbacks; });
    ASSERT_NE(nullptr, root);
    EXPECT_EQ((std::vector<std::string>{"kept"}), childNames(root));
    // Only "kept" is reported. A higher count would mean that a skipped entry, or "inside" below
    // one, still reached the callback.
    EXPECT_EQ(1, callbacks);
}

TEST_F(StudioLoaderTest, ListAndPageViewsTakeTheirItemsAndTheCallbackSeesDroppedChildren)
{
    // Each view gets a layout, a plain widget and a plain node: a list view takes both widgets, a page view only
    // the layout, as a page.
    struct Case {
        const char* view;
        size_t items;
    };
    // The layout and the widget make 2 items for the list view. The page view takes only the
    // layout, which makes 1.
    for (const Case& c : {Case{"TestList", 2}, Case{"TestPages", 1}}) {
        Entry view = test::nodeEntry(named("view"));
        view.customClassName = c.view;
        Entry layout = test::nodeEntry(named("layout"));
        layout.customClassName = "TestLayout";
        Entry widget = test::nodeEntry(named("widget"));
        widget.customClassName = "TestWidget";
        view.children = {layout, widget, test::nodeEntry(named("plain node"))};

        int callbacks = 0;
        Node* root = load(test::sceneBytes(test::nodeEntry(named("root"), {view})), [&callbacks](Ref*) { ++callbacks; });
        ASSERT_NE(nullptr, root) << c.view;
        ASSERT_EQ(1u, root->getChildren().size()) << c.view;
        // The cast to ListView serves both cases, because a page view is a list view too and keeps
        // its pages as items.
        auto* list = dynamic_cast<ui::ListView*>(root->getChildren().at(0));
        ASSERT_NE(nullptr, list) << c.view;
        ASSERT_EQ(c.items, list->getItems().size()) << c.view;
        // The layout is stored first and both views accept it, so it is item 0 in either case.
        EXPECT_NE(nullptr, dynamic_cast<ui::Layout*>(list->getItems().at(0))) << c.view;
        EXPECT_EQ(4, callbacks) << c.view << ": three children, dropped or not, and the view";
    }
}

TEST_F(StudioLoaderTest, ClassNamesMapExactly)
{
    // Each pair holds the stored name and the expected one. "panel" shows that case matters, while
    // "Sprite" and the empty name show that a name without a mapping comes back unchanged.
    const std::pair<const char*, const char*> cases[] = {
        {"Panel", "Layout"},       {"TextArea", "Text"},       {"TextButton", "Button"}, {"Label", "Text"},
        {"LabelAtlas", "TextAtlas"}, {"LabelBMFont", "TextBMFont"}, {"panel", "panel"},   {"Sprite", "Sprite"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.second, studio::mapStudioClassName(c.first)) << c.first;
}

TEST_F(StudioLoaderTest, OnlyTheExactBinaryExtensionLoads)
{
    // All four files hold the same valid bytes, so only the file name can decide whether a load
    // succeeds.
    const std::string bytes = test::sceneBytes(test::nodeEntry(named("root")));
    for (const char* name : {"scene.gsb", "scene.GSB", "scene", "scene.ExportJson"})
        m_dir.write(name, bytes);

    // The loads run while this array is being filled. The returned nodes stay in the autorelease
    // pool until TearDown, so the pointers can still be read in the loop below.
    const struct
    {
        const char* what;
        Node* node;
        bool loads;
    } cases[] = {
        {".gsb", m_loader.createNode("scene.gsb"), true},
        {".gsb with a callback", m_loader.createNode("scene.gsb", [](Ref*) {}), true},
        {".GSB", m_loader.createNode("scene.GSB"), false},
        {"no dot", m_loader.createNode("scene"), false},
        {".ExportJson with a callback", m_loader.createNode("scene.ExportJson", [](Ref*) {}), false},
        {"the binary road takes any name", m_loader.createNodeWithFlatBuffersFile("scene.GSB"), true},
        {"a missing file", m_loader.createNode("missing.gsb"), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.loads, c.node != nullptr) << c.what;
        if (c.node) {
            EXPECT_EQ("root", c.node->getName()) << c.what;
        }
    }
}

TEST_F(StudioLoaderTest, VisibleSizeRootTakesTheScreenSize)
{
    m_dir.write("scene.gsb", test::sceneBytes(test::nodeEntry(named("root"))));
    Node* root = m_loader.createNodeWithVisibleSize("scene.gsb");
    ASSERT_NE(nullptr, root);
    // Compared with the director's value, not with fixed numbers, so the test holds for whatever
    // screen the fixture sets up.
    EXPECT_TRUE(root->getContentSize().equals(Director::getInstance()->getVisibleSize()));
}

TEST_F(StudioLoaderTest, DamagedAndForeignBuffersYieldNoNode)
{
    const std::string good = test::sceneBytes(
        test::nodeEntry(named("root"), {test::particleEntry(named("p"), "a.plist"), test::nodeEntry(named("n"))}));
    // The intact buffer has to load first; otherwise the null results below could have a cause
    // other than the damage.
    ASSERT_NE(nullptr, load(good));

    std::vector<std::pair<std::string, std::string>> cases;
    // The cuts at 0, 4, 7 and 8 bytes leave nothing, just the root offset, or the root offset and
    // part or all of the next four bytes. The fractions of the size cut through the content.
    for (size_t cut : {size_t(0), size_t(4), size_t(7), size_t(8), good.size() / 3, good.size() / 2, good.size() * 3 / 4})
        cases.emplace_back("truncated at " + std::to_string(cut), good.substr(0, cut));
    std::string pastEnd = good;
    // A FlatBuffer starts with a four-byte offset to its root table. For a buffer of 200 bytes
    // this value is 216, so the root would lie 16 bytes past the end.
    const uint32_t far = static_cast<uint32_t>(good.size() + 16);
    std::memcpy(&pastEnd[0], &far, 4);
    cases.emplace_back("root offset past the end", pastEnd);
    std::string badVtable = good;
    uint32_t root = 0;
    std::memcpy(&root, good.data(), 4);
    // A table starts with a signed offset that is subtracted from the table's own position to find
    // its vtable. Subtracting -0x40000000 puts the vtable 1 GiB behind the table, far outside the
    // buffer.
    const int32_t vtable = -0x40000000;
    std::memcpy(&badVtable[root], &vtable, 4);
    cases.emplace_back("vtable offset out of range", badVtable);
    // The first four characters, read as a little-endian root offset, give about 1.8 billion.
    cases.emplace_back("foreign text", std::string("<?xml version=\"1.0\"?><plist></plist>"));
    cases.emplace_back("zeros", std::string(64, '\0'));
    {
        // readerOptions pointing at a string.
        test::Builder b;
        auto text = b.CreateString("not a table at all");
        // Wrapping text.o in another Offset type changes only what the compiler sees. The bytes it
        // points at are still a string, so the mismatch shows only when the buffer is checked.
        auto holder = studio::schema::CreateOptionsHolder(
            b, flatbuffers::Offset<studio::schema::ReaderOptionsTable>(text.o));
        std::vector<flatbuffers::Offset<studio::schema::SceneObject>> none;
        auto tree = studio::schema::CreateSceneObjectDirect(b, "Node", &none, holder);
        b.Finish(studio::schema::CreateSceneFile(b, 0, 0, 0, tree));
        cases.emplace_back("options pointing at a string",
                           std::string(reinterpret_cast<const char*>(b.GetBufferPointer()), b.GetSize()));
    }
    for (const auto& c : cases)
        EXPECT_EQ(nullptr, load(c.second)) << c.first;

    EXPECT_EQ(nullptr, m_loader.createNodeFromBuffer(Data(), nullptr));
}

TEST_F(StudioLoaderTest, AReaderRefusesATableOfAnotherKind)
{
    // A "Sprite" entry whose options are a bare common table: the sprite reader's own check refuses it.
    Entry wrongKind = test::nodeEntry(named("wrong"));
    wrongKind.classname = "Sprite";
    // The scene writer calls this with its own builder, so the offsets made here belong to the
    // buffer that is being written.
    wrongKind.options = [](test::Builder& b) {
        // The string has to be finished before StartTable, because FlatBuffers cannot create one
        // object while a table is open.
        auto name = b.CreateString("x");
        // A ResourceRef field slot holding a scalar where an offset is expected.
        flatbuffers::uoffset_t start = b.StartTable();
        // The base options slot points at a string where a table is expected.
        b.AddOffset(studio::schema::SpriteProps::VT_BASEOPTIONS, name);
        // Read as an offset, this value leads almost 2 GiB ahead, well past the end of the buffer.
        b.AddElement<uint32_t>(studio::schema::SpriteProps::VT_FILEDATA, 0x7FFFFFF0u, 0);
        return test::TableOffset(b.EndTable(start));
    };
    Node* root = load(test::sceneBytes(test::nodeEntry(named("root"), {wrongKind, test::nodeEntry(named("kept"))})));
    ASSERT_NE(nullptr, root);
    // The sibling still loads, so the refusal costs one entry and not the whole file.
    EXPECT_EQ((std::vector<std::string>{"kept"}), childNames(root));
}

TEST_F(StudioLoaderTest, AbsentListsAreEmptyAndDeepTreesLoadUpToTheCap)
{
    // No textures list and no children vectors.
    test::Builder b;
    auto options = studio::schema::CreateOptionsHolder(
        b, flatbuffers::Offset<studio::schema::ReaderOptionsTable>(test::writeCommon(b, named("leaf")).o));
    // A 0 for the children leaves the field out of the table altogether, unlike a vector of length
    // zero. The loader then gets a null pointer where it would otherwise walk a list.
    auto tree = studio::schema::CreateSceneObject(b, b.CreateString("Node"), 0, options);
    b.Finish(studio::schema::CreateSceneFile(b, 0, 0, 0, tree));
    Node* leaf = load(std::string(reinterpret_cast<const char*>(b.GetBufferPointer()), b.GetSize()));
    ASSERT_NE(nullptr, leaf);
    EXPECT_EQ("leaf", leaf->getName());
    EXPECT_TRUE(leaf->getChildren().empty());

    auto chain = [](int levels) {
        Entry entry = test::nodeEntry(named("bottom"));
        // The bottom entry is itself one level, so the loop adds levels - 1 parents: chain(3)
        // gives level, level, bottom.
        for (int i = 1; i < levels; ++i)
            entry = test::nodeEntry(named("level"), {entry});
        return entry;
    };
    Node* deep = load(test::sceneBytes(chain(100)));
    ASSERT_NE(nullptr, deep);
    // Starts at 1 to count the root itself; a chain of 100 nodes then takes 99 steps down.
    int depth = 1;
    for (Node* n = deep; !n->getChildren().empty(); n = n->getChildren().at(0))
        ++depth;
    EXPECT_EQ(100, depth);
    // Too deep a tree is refused as a whole: the result is null, not a tree cut off at the cap.
    EXPECT_EQ(nullptr, load(test::sceneBytes(chain(600)))) << "beyond the nesting cap";
}

TEST_F(StudioLoaderTest, ReadersResolveByNameAfterAPurge)
{
    // Destroying the factory also drops the readers that SetUp registered, so the lookups below
    // depend on registerObjectTypes() alone.
    ObjectFactory::destroyInstance();
    studio::registerObjectTypes();
    ObjectFactory* factory = ObjectFactory::getInstance();
    // Compares pointers: the factory has to hand out the reader's one shared instance, not a new
    // object.
    EXPECT_EQ(studio::SpriteReader::getInstance(), factory->createObject("SpriteReader"));
    EXPECT_EQ(studio::NodeReader::getInstance(), factory->createObject("NodeReader"));
    for (const char* name :
         {"SingleNodeReader", "ParticleReader", "GameMapReader", "ComExtensionData", "WidgetReader"})
        EXPECT_NE(nullptr, factory->createObject(name)) << name;

    // The shared loader registers them too, and a purge between loads does not lose them.
    StudioLoader* shared = StudioLoader::getInstance();
    EXPECT_EQ(shared, StudioLoader::getInstance());
    ObjectFactory::destroyInstance();
    // load() uses m_loader, which was made before both purges. Nothing in the test registers the
    // readers after the second purge, so the load itself has to lead to their registration.
    EXPECT_NE(nullptr, load(test::sceneBytes(test::singleNodeEntry(named("root")))));
    // Ends the shared loader here so that it does not live on into other tests.
    StudioLoader::destroyInstance();
}

// Both a node and a callback source. bindCallback() takes a plain Node pointer, so it has to find
// the protocol on the object itself.
class Handler : public Node, public studio::WidgetCallBackHandlerProtocol
{
public:
    ui::Widget::ClickCallback findClickCallback(const std::string& name) override
    {
        if (name != "onClick")
            return nullptr;
        // The callback captures this handler's address, so it may be called only while the handler
        // exists.
        return [this](Ref*) { ++clicks; };
    }
    ui::Widget::TouchCallback findTouchCallback(const std::string&) override { return nullptr; }
    // Answers for any name, which is why the "Event" row below binds with the name "any", while
    // "Touch" with the same name finds nothing.
    ui::Widget::EventCallback findEventCallback(const std::string&) override { return [](Ref*, int) {}; }
    int clicks = 0;
};

TEST_F(StudioLoaderTest, CallbacksBindByNameOnlyThroughAHandler)
{
    ui::Widget* widget = ui::Widget::create();
    Handler handler;
    const struct
    {
        const char* name;
        const char* type;
        // A plain node without the protocol and a null pointer are both tried. Each must end in
        // false, even though name and type are the ones that bind through the real handler.
        Node* handler;
        bool bound;
    } cases[] = {
        {"onClick", "Click", &handler, true},   {"other", "Click", &handler, false}, {"any", "Touch", &handler, false},
        {"any", "Event", &handler, true},       {"onClick", "Tap", &handler, false}, {"", "Click", &handler, false},
        {"onClick", "Click", Node::create(), false}, {"onClick", "Click", nullptr, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.bound, m_loader.bindCallback(c.name, c.type, widget, c.handler)) << c.name << " " << c.type;
}

} // namespace
} // namespace gx
