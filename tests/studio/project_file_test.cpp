// Project files converted in memory: where the scene content is found, class names and readers of entries, every
// frame table of the timeline, the sheet list, bad input, the loader's and the timeline cache's project roads,
// and a project holding every entry kind loading into the same tree as the equivalent hand-built scene file.
#include "gx/studio/timeline/action_timeline.h"
#include "gx/studio/armature/armature.h"
#include "gx/studio/armature/armature_animation.h"
#include "gx/studio/armature/armature_data_manager.h"
#include "gx/studio/timeline/bone_node.h"
#include "gx/studio/loader/action_timeline_cache.h"
#include "gx/studio/legacy_scene/com_audio.h"
#include "gx/studio/loader/flat_buffers_serialize.h"
#include "gx/studio/loader/sprite_reader.h"
#include "gx/studio/loader/studio_loader.h"
#include "gx/studio/loader/studio_object_types.h"
#include "gx/studio/timeline/node_timeline.h"
#include "gx/studio/timeline/timeline_frame.h"
#include "gx/base/autorelease_pool.h"
#include "gx/scene/sprite_frame_cache.h"
#include "gx/ui/button.h"
#include "gx/ui/check_box.h"
#include "gx/ui/layout.h"
#include "gx/ui/list_view.h"
#include "gx/ui/loading_bar.h"
#include "gx/ui/scroll_view.h"
#include "gx/ui/slider.h"
#include "gx/ui/tab_control.h"
#include "gx/ui/text.h"
#include "gx/ui/text_atlas.h"
#include "gx/ui/text_bmfont.h"
#include "gx/ui/text_field.h"
#include "tests/particles/particle_test_support.h"
#include "tests/studio/armature_fixture.h"
#include "tests/support/base/log_capture.h"
#include "tests/studio/timeline_writer.h"
#include "tests/tilemap/tmx_test_support.h"
#include "tests/support/base/requirements.h"

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <sstream>
#include <typeinfo>

namespace gx {
namespace {

namespace schema = studio::schema;
using studio::FlatBuffersSerialize;
using test::Builder;
using test::Common;
using test::Entry;
using test::TableOffset;

// A project file around the content's elements, inside an outer "Content" that carries attributes.
std::string project(const std::string& content)
{
    // Two Content elements are needed: the outer one carries a ctype attribute and is passed over,
    // the inner one has none and is taken as the scene. The content is pasted in as it stands, so
    // it has to be well-formed XML, unless a test wants the parse to fail. The Version given here
    // is what the tests expect back from the serializer and from the buffer.
    return R"(<GameFile><PropertyGroup Name="p" Type="Scene" Version="3.10.0.0"/>)"
           R"(<Content ctype="GameProjectContent"><Content>)" +
           content + "</Content></Content></GameFile>";
}

// The root object of a project, its children given.
std::string objectData(const std::string& children, const std::string& ctype = "GameLayerObjectData")
{
    // The name "root" and tag 1 are repeated by the hand-built roots further down, which are
    // compared with what this element loads as. A change here has to be made there too. With the
    // default ctype the class name in the buffer comes out as "Node".
    return R"(<ObjectData Name="root" Tag="1" ctype=")" + ctype + R"("><Size X="0" Y="0"/><Children>)" + children +
           "</Children></ObjectData>";
}

// Gives the tests a project file on disk and the buffer converted from it. convert() writes the
// XML, runs the serializer and hands back a copy of the bytes; scene(), timeline() and textures()
// then read those bytes in place. The serializer, the caches and the simulator flag are shared by
// the whole process, so they are put back around each test.
class ProjectFileTest : public test::TilemapFixture
{
protected:
    void SetUp() override
    {
        TilemapFixture::SetUp();
        // A skip or fatal failure in GoogleTest leaves just the function it happens in, so the
        // base class stopping the test does not stop this function by itself. It has to be asked
        // for before more set-up runs.
        if (gx::test::setUpStopped())
            return;
        // The simulator mode stays on once switched on, and it changes how marked sheet images are
        // written. It is reset here and again in TearDown, so that a test starts in the normal
        // mode whatever ran before it.
        studio::detail::resetSimulatorFlagForTesting();
        studio::registerObjectTypes();
        // The files the test projects name: red.png as a plain image, and sheet.plist, whose one
        // frame "green" covers the 4 by 4 sheet.png. Rows and frames below refer to them by these
        // exact names.
        write("red.png", test::rgbaPng(16, 16, [](int, int) { return Color4B(255, 0, 0, 255); }));
        write("sheet.png", test::rgbaPng(4, 4, [](int, int) { return Color4B(0, 255, 0, 255); }));
        write("sheet.plist", test::oneFrameSheet("green", 4, "sheet.png"));
    }
    void TearDown() override
    {
        // These singletons outlive a test. Left alone, a sprite frame, an armature or a cached
        // action loaded by one test could satisfy a lookup in the next, which would then pass
        // without loading its own files.
        FlatBuffersSerialize::getInstance()->purge();
        studio::ArmatureDataManager::destroyInstance();
        studio::detail::resetSimulatorFlagForTesting();
        studio::timeline::ActionTimelineCache::destroyInstance();
        SpriteFrameCache::destroyInstance();
        // Objects waiting in the autorelease pool are released here instead of living on into the
        // next test.
        PoolManager::getInstance()->getCurrentPool()->clear();
    }

    // The bytes of the converted project file (verified), or "" when there is no buffer.
    std::string convert(const std::string& xml, const std::string& name = "scene.xml")
    {
        // The file stays on disk after the conversion. The round-trip test relies on this: it
        // converts its project under the default name and then loads "scene.xml" again through the
        // loader.
        write(name, xml);
        FlatBuffersSerialize* serializer = FlatBuffersSerialize::getInstance();
        flatbuffers::FlatBufferBuilder* builder = serializer->serializeFlatBuffersWithXMLFile(name);
        if (!builder)
            return {};
        // The builder belongs to the serializer and is dropped by the purge on the next line, so
        // the finished bytes are copied out first. A pointer into the builder would dangle from
        // then on.
        std::string bytes(reinterpret_cast<const char*>(builder->GetBufferPointer()), builder->GetSize());
        serializer->purge();
        // Checks that the offsets in the buffer stay inside it before a test follows them. It is
        // an EXPECT and not an ASSERT, because GoogleTest's fatal assertions can only be used in
        // functions that return void.
        flatbuffers::Verifier verifier(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        EXPECT_TRUE(schema::VerifySceneFileBuffer(verifier)) << "the buffer verifies as a scene file";
        return bytes;
    }
    static const schema::SceneFile* scene(const std::string& bytes)
    {
        // FlatBuffers reads in place, so the result points into the string passed in and is good
        // only as long as that string lives unchanged. Passing a temporary works only within one
        // full expression, as when str() copies the version out before the temporary goes.
        return schema::GetSceneFile(bytes.data());
    }
    // The timeline of a converted animation element.
    const schema::TimelineData* timeline(const std::string& timelineXml)
    {
        // The bytes go into the member so that the returned pointer still has something to point
        // at after this call. The next call replaces them, and with that the pointers from the
        // call before are no longer valid.
        m_bytes = convert(project(R"(<Animation Duration="10">)" + timelineXml + "</Animation>"));
        // Null stands for no buffer, no animation table or an empty timeline list. Callers assert
        // on it before reading frames. Just the first timeline is handed out, so the XML given
        // should hold one.
        const auto* animation = m_bytes.empty() ? nullptr : scene(m_bytes)->animation();
        return animation && animation->timelines()->size() > 0 ? animation->timelines()->Get(0) : nullptr;
    }
    std::vector<std::string> textures(const std::string& bytes)
    {
        // The names are copied and can outlive the buffer. A missing list and an empty one both
        // give an empty vector, so a test that cares about the difference has to look at the
        // pointer itself.
        std::vector<std::string> names;
        if (const auto* list = scene(bytes)->textures())
            for (const flatbuffers::String* t : *list)
                names.push_back(t->str());
        return names;
    }

    // Holds the buffer behind the last result of timeline(). The sheet list of the same conversion
    // is also read from it.
    std::string m_bytes;
};

// The same root object is wrapped in six different ways, and the flag says whether the converter's
// walk finds it. A miss has to show twice, as an empty result and as a log line, so that a failure
// for some other reason does not pass for it.
TEST_F(ProjectFileTest, TheSceneIsTheFirstContentWithoutAttributes)
{
    const std::string tree = objectData("");
    const struct
    {
        const char* what;
        std::string xml;
        bool converted;
    } cases[] = {
        {"inner content under an attributed one", project(tree), true},
        {"content straight under the root", "<GameFile><Content>" + tree + "</Content></GameFile>", true},
        {"the only content has attributes", R"(<GameFile><Content ctype="x">)" + tree + "</Content></GameFile>",
         false},
        // The walk never climbs back: a content in a later sibling of a parent is not reached.
        {"content past a nested element", R"(<GameFile><A><B/></A><Content>)" + tree + "</Content></GameFile>", false},
        {"no content at all", "<GameFile><PropertyGroup/></GameFile>", false},
        {"the root itself is a content", "<Content>" + tree + "</Content>", false},
    };
    for (const auto& c : cases) {
        // A fresh capture for each case keeps the message of an earlier case from satisfying the
        // search in a later one.
        test::LogCapture log;
        const std::string bytes = convert(c.xml);
        EXPECT_EQ(c.converted, !bytes.empty()) << c.what;
        if (c.converted) {
            ASSERT_NE(nullptr, scene(bytes)->nodeTree()) << c.what;
            EXPECT_EQ("Node", scene(bytes)->nodeTree()->classname()->str()) << c.what << ": GameLayer is a Node";
        } else {
            EXPECT_NE(std::string::npos, log.text().find("no scene content")) << c.what;
        }
    }
    // convert() has purged the serializer by the time the version is asked for, so the version has
    // to survive a purge. The next conversion checks that the same text is stored in the buffer as
    // well.
    ASSERT_FALSE(convert(project(tree)).empty());
    EXPECT_EQ("3.10.0.0", FlatBuffersSerialize::getInstance()->getVersion());
    EXPECT_EQ("3.10.0.0", scene(convert(project(tree)))->version()->str());
}

// Each kind of bad file is put through three ways in: the serializer itself, the loader's
// simulator call and the timeline cache's simulator call. None of them may return an object, and
// the log has to say why.
TEST_F(ProjectFileTest, BadFilesGiveNoBuilderAndALogLine)
{
    const struct
    {
        const char* what;
        const char* xml; // null: no file at all
        const char* logged;
    } cases[] = {
        {"not well-formed", "<GameFile><Content><ObjectData></Content>", "not well-formed XML"},
        {"empty", "", "not well-formed XML"},
        {"text only", "just words", "not well-formed XML"},
        {"missing", nullptr, "not found"},
    };
    FlatBuffersSerialize* serializer = FlatBuffersSerialize::getInstance();
    for (const auto& c : cases) {
        // The capture starts before the file is used and covers all three calls, but the text is
        // checked straight after the first, so the message must come from the serializer's own
        // call.
        test::LogCapture log;
        if (c.xml)
            write("bad.xml", c.xml);
        // The missing case needs a name of its own. By then bad.xml exists, written by the cases
        // before it, and would be found.
        const char* name = c.xml ? "bad.xml" : "absent.xml";
        EXPECT_EQ(nullptr, serializer->serializeFlatBuffersWithXMLFile(name)) << c.what;
        EXPECT_NE(std::string::npos, log.text().find(c.logged)) << c.what << ": " << log.text();

        // The simulator roads test for it and give nothing.
        EXPECT_EQ(nullptr, StudioLoader().createNodeWithFlatBuffersForSimulator(name)) << c.what;
        EXPECT_EQ(nullptr,
                  studio::timeline::ActionTimelineCache::getInstance()->createActionWithFlatBuffersForSimulator(name))
            << c.what;
    }
    // Deeper than the parser allows.
    std::string deep;
    // The tags balance, so the nesting alone is at fault: 200 levels inside the three elements
    // project() puts around them. The refusal is logged in the same words as broken text.
    for (int i = 0; i < 200; ++i)
        deep += "<A>";
    for (int i = 0; i < 200; ++i)
        deep += "</A>";
    test::LogCapture log;
    EXPECT_TRUE(convert(project(deep)).empty());
    EXPECT_NE(std::string::npos, log.text().find("not well-formed XML"));
}

// The class name is the ctype without its "ObjectData" ending: PanelObjectData gives "Panel". An
// entry with no ctype becomes a "Node". NoSuchObjectData still gives an entry called "NoSuch", but
// without options, since no reader is there to write them.
TEST_F(ProjectFileTest, EntriesTakeTheirClassNameReaderAndChildren)
{
    const std::string bytes = convert(project(objectData(
        R"(<AbstractNodeData Name="panel" ctype="PanelObjectData" ClipAble="True"><Size X="8" Y="8"/></AbstractNodeData>)"
        R"(<AbstractNodeData Name="plain" CustomClassName="Mine"/>)"
        R"(<AbstractNodeData Name="odd" ctype="NoSuchObjectData"/>)"
        R"(<AbstractNodeData Name="label" ctype="LabelObjectData" LabelText="hi"/>)")));
    ASSERT_FALSE(bytes.empty());
    const schema::SceneObject* root = scene(bytes)->nodeTree();
    // The entry of unknown kind is counted too: it keeps its place among the children and is not
    // dropped. The indexes used below depend on that.
    ASSERT_EQ(4u, root->children()->size());
    const struct
    {
        const char* classname;
        const char* custom;
        bool options;
    } expected[] = {{"Panel", "", true}, {"Node", "Mine", true}, {"NoSuch", "", false}, {"Label", "", true}};
    // The expected rows are in the order of the XML, so this also checks that the converter keeps
    // the order of children.
    for (flatbuffers::uoffset_t i = 0; i < 4; ++i) {
        const schema::SceneObject* child = root->children()->Get(i);
        EXPECT_EQ(expected[i].classname, child->classname()->str());
        ASSERT_NE(nullptr, child->customClassName()) << "always written";
        EXPECT_EQ(expected[i].custom, child->customClassName()->str());
        EXPECT_EQ(expected[i].options, child->options() != nullptr) << expected[i].classname;
        EXPECT_NE(nullptr, child->children()) << "written even when empty";
    }
    // "Panel" was written by the layout reader and "Label" by the text reader: the loader builds them so.
    Node* node = StudioLoader().createNodeFromBuffer(reinterpret_cast<const unsigned char*>(bytes.data()),
                                                     bytes.size(), nullptr);
    ASSERT_NE(nullptr, node);
    // The name lookup works because the name travels in the options table. The cast then shows
    // which class the loader built, and the clipping flag that the entry's own attributes, not
    // just the common ones, came through.
    auto* panel = dynamic_cast<ui::Layout*>(node->getChildByName("panel"));
    ASSERT_NE(nullptr, panel);
    EXPECT_TRUE(panel->isClippingEnabled());
    auto* label = dynamic_cast<ui::Text*>(node->getChildByName("label"));
    ASSERT_NE(nullptr, label);
    EXPECT_EQ("hi", label->getString());
}

// Which FrameHolder field each property fills.
TEST_F(ProjectFileTest, EachPropertyFillsItsOneFrameField)
{
    // The field values are the VT_ constants of the generated schema code, which are places in a
    // table's vtable. Twelve properties share nine frame fields: Scale, RotationSkew and
    // AnchorPoint use the scale frame, Alpha and ZOrder the int frame.
    const struct
    {
        const char* property;
        uint16_t field;
    } cases[] = {
        {"Position", schema::FrameHolder::VT_POINTFRAME},        {"Scale", schema::FrameHolder::VT_SCALEFRAME},
        {"RotationSkew", schema::FrameHolder::VT_SCALEFRAME},    {"AnchorPoint", schema::FrameHolder::VT_SCALEFRAME},
        {"CColor", schema::FrameHolder::VT_COLORFRAME},          {"FileData", schema::FrameHolder::VT_TEXTUREFRAME},
        {"FrameEvent", schema::FrameHolder::VT_EVENTFRAME},      {"Alpha", schema::FrameHolder::VT_INTFRAME},
        {"ZOrder", schema::FrameHolder::VT_INTFRAME},            {"VisibleForFrame", schema::FrameHolder::VT_BOOLFRAME},
        {"ActionValue", schema::FrameHolder::VT_INNERACTIONFRAME}, {"BlendFunc", schema::FrameHolder::VT_BLENDFRAME},
    };
    // The nine frame fields named by the cases above. Going through the whole list shows that the
    // right field is set and also that the other eight are absent.
    const uint16_t all[] = {schema::FrameHolder::VT_POINTFRAME,   schema::FrameHolder::VT_SCALEFRAME,
                            schema::FrameHolder::VT_COLORFRAME,   schema::FrameHolder::VT_TEXTUREFRAME,
                            schema::FrameHolder::VT_EVENTFRAME,   schema::FrameHolder::VT_INTFRAME,
                            schema::FrameHolder::VT_BOOLFRAME,    schema::FrameHolder::VT_INNERACTIONFRAME,
                            schema::FrameHolder::VT_BLENDFRAME};
    for (const auto& c : cases) {
        // The frames are plain F elements for each property, so the kind of table has to come from
        // the timeline's Property attribute and not from the element's name. Checking the second
        // frame, index 9, shows that frames are read one by one.
        const schema::TimelineData* line = timeline(std::string(R"(<Timeline ActionTag="7" Property=")") +
                                                    c.property + R"("><F FrameIndex="3"/><F FrameIndex="9"/></Timeline>)");
        ASSERT_NE(nullptr, line) << c.property;
        EXPECT_EQ(c.property, line->property()->str());
        EXPECT_EQ(7, line->actionTag());
        ASSERT_EQ(2u, line->frames()->size()) << c.property;
        // Generated tables inherit privately from flatbuffers::Table, so asking for a field by
        // number takes a cast to the base. It lets one loop check nine fields without calling nine
        // accessors.
        const auto* holder = reinterpret_cast<const flatbuffers::Table*>(line->frames()->Get(1));
        for (uint16_t field : all)
            EXPECT_EQ(field == c.field, holder->CheckField(field)) << c.property << " field " << field;
        // frameIndex is the first field of every frame table.
        EXPECT_EQ(9, holder->GetPointer<const flatbuffers::Table*>(c.field)->GetField<int32_t>(4, 0)) << c.property;
    }

    // Started after the loop, so that the text searched below comes from the unknown property and
    // not from the known ones.
    test::LogCapture log;
    const schema::TimelineData* unknown =
        timeline(R"(<Timeline Property="Wobble"><F FrameIndex="1"/></Timeline>)");
    // The timeline itself is kept, with an empty frame list; only its frames are left out. A
    // reader therefore still finds a valid vector to walk.
    ASSERT_NE(nullptr, unknown);
    EXPECT_EQ(0u, unknown->frames()->size()) << "no table fits the frames of an unknown property";
    EXPECT_NE(std::string::npos, log.text().find("\"Wobble\" is unknown"));
}

TEST_F(ProjectFileTest, FrameValuesTweenAndEasing)
{
    // Tween: only the exact "True" keeps it; absent keeps it too.
    const struct
    {
        const char* attribute;
        bool tween;
    } tweens[] = {{"", true}, {R"(Tween="True")", true}, {R"(Tween="true")", false}, {R"(Tween="False")", false}};
    for (const auto& t : tweens) {
        // The attribute is pasted into a frame that is otherwise the same, so the four cases
        // differ in the tween flag alone. With no attribute the frame still tweens, while "true"
        // in lower case switches it off.
        const auto* line = timeline(std::string(R"(<Timeline Property="Position"><F X="1.5" Y="-2" )") +
                                    t.attribute + "/></Timeline>");
        ASSERT_NE(nullptr, line);
        const schema::PointFrameData* frame = line->frames()->Get(0)->pointFrame();
        EXPECT_EQ(t.tween, frame->tween()) << t.attribute;
        EXPECT_FLOAT_EQ(1.5f, frame->position()->x());
        EXPECT_FLOAT_EQ(-2.0f, frame->position()->y());
        EXPECT_EQ(nullptr, frame->easingData()) << "a frame without a child has no easing";
    }

    // Easing from the first child: its type (-1 when absent) and the points of its own first child.
    const auto* eased = timeline(R"(<Timeline Property="Scale">)"
                                 R"(<F X="2" Y="3"><EasingData Type="-1"><Points><P X="0.25" Y="0.1"/><P X="1" Y="1"/>)"
                                 R"(</Points></EasingData></F><F><EasingData/></F><F><EasingData Type="4"/></F></Timeline>)");
    // Three frames, three cases: a type with two points, an easing element with nothing in it, and
    // a type without points. The names of the point elements do not matter: P is read here just as
    // PointF is in the matching test below.
    ASSERT_NE(nullptr, eased);
    const schema::ScaleFrameData* scale = eased->frames()->Get(0)->scaleFrame();
    EXPECT_FLOAT_EQ(2.0f, scale->scale()->scaleX());
    EXPECT_FLOAT_EQ(3.0f, scale->scale()->scaleY());
    ASSERT_NE(nullptr, scale->easingData());
    EXPECT_EQ(-1, scale->easingData()->type());
    ASSERT_EQ(2u, scale->easingData()->points()->size());
    EXPECT_FLOAT_EQ(0.1f, scale->easingData()->points()->Get(0)->y());
    const schema::EasingData* untyped = eased->frames()->Get(1)->scaleFrame()->easingData();
    ASSERT_NE(nullptr, untyped);
    // FlatBuffers leaves out a scalar that equals its schema default. The field is missing from
    // the table and yet reads as -1, which shows that -1 is the schema's default and that an
    // element without a type is stored that way.
    EXPECT_FALSE(reinterpret_cast<const flatbuffers::Table*>(untyped)->CheckField(schema::EasingData::VT_TYPE));
    EXPECT_EQ(-1, untyped->type());
    // An easing element without points still gets a vector, an empty one, so a reader can ask for
    // its size without a null check.
    ASSERT_NE(nullptr, untyped->points());
    EXPECT_EQ(0u, untyped->points()->size());
    EXPECT_EQ(4, eased->frames()->Get(2)->scaleFrame()->easingData()->type());

    // Colour: always opaque, channels from the children, a later child wins.
    const auto* colour = timeline(R"(<Timeline Property="CColor"><F><EasingData Type="0"/>)"
                                  R"(<Color A="10" R="1" G="2" B="3"/><Color G="200"/></F></Timeline>)");
    ASSERT_NE(nullptr, colour);
    // Traced through: the first Color gives 1, 2, 3, the second names just G and sets it to 200,
    // so the result is 1, 200, 3. The A of 10 is ignored and alpha is stored as 255. The easing
    // element in front is not taken for a colour.
    const schema::ColorValue* value = colour->frames()->Get(0)->colorFrame()->color();
    EXPECT_EQ(255, value->a());
    EXPECT_EQ(1, value->r());
    EXPECT_EQ(200, value->g());
    EXPECT_EQ(3, value->b());

    // Blend: 1 / 771 when unset, and never an easing table.
    const auto* blend = timeline(R"(<Timeline Property="BlendFunc"><F><EasingData Type="3"/></F>)"
                                 R"(<F Src="770" Dst="1"/></Timeline>)");
    ASSERT_NE(nullptr, blend);
    // The first frame has an easing child but no Src or Dst. It gets the fallback pair 1 and 771,
    // and the child is skipped, unlike in the other frame kinds tested here.
    const schema::BlendFrameData* plain = blend->frames()->Get(0)->blendFrame();
    EXPECT_EQ(1, plain->blendFunc()->src());
    EXPECT_EQ(771, plain->blendFunc()->dst());
    EXPECT_EQ(nullptr, plain->easingData());
    EXPECT_EQ(770, blend->frames()->Get(1)->blendFrame()->blendFunc()->src());

    // Inner action: the type names, an unknown one leaves 0, the name attribute as project files spell it.
    const auto* inner = timeline(R"(<Timeline Property="ActionValue">)"
                                 R"(<F InnerActionType="SingleFrame" CurrentAniamtionName="walk" SingleFrameIndex="4"/>)"
                                 R"(<F InnerActionType="NoLoopAction"/><F InnerActionType="Bounce"/></Timeline>)");
    ASSERT_NE(nullptr, inner);
    // SingleFrame is stored as 2 and NoLoopAction as 1. The made-up "Bounce" gives 0, so an
    // unknown type cannot be told from whatever 0 stands for.
    const schema::InnerActionFrameData* single = inner->frames()->Get(0)->innerActionFrame();
    EXPECT_EQ(2, single->innerActionType());
    EXPECT_EQ("walk", single->currentAnimationName()->str());
    EXPECT_EQ(4, single->singleFrameIndex());
    EXPECT_EQ(1, inner->frames()->Get(1)->innerActionFrame()->innerActionType());
    EXPECT_EQ(0, inner->frames()->Get(2)->innerActionFrame()->innerActionType());
    ASSERT_NE(nullptr, inner->frames()->Get(2)->innerActionFrame()->currentAnimationName()) << "always written";

    // Bool, int and event values.
    const auto* visible =
        timeline(R"(<Timeline Property="VisibleForFrame"><F/><F Value="true"/><F Value="True"/></Timeline>)");
    // The same exact-match rule as for Tween: no Value means true, "true" in lower case means
    // false, and "True" means true.
    ASSERT_NE(nullptr, visible);
    EXPECT_TRUE(visible->frames()->Get(0)->boolFrame()->value());
    EXPECT_FALSE(visible->frames()->Get(1)->boolFrame()->value());
    EXPECT_TRUE(visible->frames()->Get(2)->boolFrame()->value());
    const auto* alpha = timeline(R"(<Timeline Property="Alpha"><F Value="128"/></Timeline>)");
    ASSERT_NE(nullptr, alpha);
    EXPECT_EQ(128, alpha->frames()->Get(0)->intFrame()->value());
    const auto* event = timeline(R"(<Timeline Property="FrameEvent"><F/><F Value="boom"/></Timeline>)");
    ASSERT_NE(nullptr, event);
    ASSERT_NE(nullptr, event->frames()->Get(0)->eventFrame()->value()) << "always written";
    EXPECT_EQ("boom", event->frames()->Get(1)->eventFrame()->value()->str());
}

// A texture frame can name a plain file, a frame of a sheet or a marked frame of a sheet. Just the
// marked kind depends on the simulator mode, which decides both its stored kind and whether its
// sheet is listed.
TEST_F(ProjectFileTest, TextureFramesKindsAndTheSheetList)
{
    const std::string frames = R"(<Timeline Property="FileData">)"
                               R"(<F><TextureFile Type="MarkedSubImage" Path="hero" Plist="heroes.plist"/></F>)"
                               R"(<F><TextureFile Type="Normal" Path="red.png"/><EasingData Type="-1"/></F>)"
                               R"(<F><TextureFile Type="PlistSubImage" Path="green" Plist="sheet.plist"/></F>)"
                               R"(</Timeline>)";
    // In the normal mode the marked image counts as a sheet frame, kind 1, and heroes.plist is
    // listed first, in frame order. In simulator mode it is stored as kind 0 and the list holds
    // sheet.plist alone.
    const struct
    {
        bool simulator;
        int markedKind;
        std::vector<std::string> sheets;
    } modes[] = {{false, 1, {"heroes.plist", "sheet.plist"}}, {true, 0, {"sheet.plist"}}};
    for (const auto& m : modes) {
        // The reset comes first in each turn, because setSimulator() is the only switch used here
        // and it just turns the mode on. The first turn needs it off.
        studio::detail::resetSimulatorFlagForTesting();
        if (m.simulator)
            FlatBuffersSerialize::getInstance()->setSimulator();
        const auto* line = timeline(frames);
        ASSERT_NE(nullptr, line);
        // The path and the sheet's name are kept in both modes. What changes with the mode is the
        // kind and the sheet list.
        const schema::ResourceRef* marked = line->frames()->Get(0)->textureFrame()->textureFile();
        EXPECT_EQ("hero", marked->path()->str());
        EXPECT_EQ("heroes.plist", marked->plistFile()->str());
        EXPECT_EQ(m.markedKind, marked->resourceType()) << "simulator " << m.simulator;
        // An easing element after the file is no resource: its "Type" does not make the file a sheet frame.
        const schema::ResourceRef* file = line->frames()->Get(1)->textureFrame()->textureFile();
        EXPECT_EQ(0, file->resourceType());
        ASSERT_NE(nullptr, file->plistFile()) << "always written";
        EXPECT_EQ(1, line->frames()->Get(2)->textureFrame()->textureFile()->resourceType());
        // timeline() has refilled the member with this turn's buffer, so the list read here
        // belongs to the frames checked above.
        EXPECT_EQ(m.sheets, textures(m_bytes)) << "simulator " << m.simulator;
    }
}

// Readers add the sheets they meet to a list the serializer collects for the file being converted.
// The test shows that a conversion starts with an empty list, keeps repeats, and leaves nothing
// behind.
TEST_F(ProjectFileTest, EveryConversionHasItsOwnSheetList)
{
    const std::string sprite = R"(<AbstractNodeData Name="s" ctype="SpriteObjectData">)"
                               R"(<FileData Type="PlistSubImage" Path="green" Plist="sheet.plist"/></AbstractNodeData>)";
    // A reader writing a table for a builder of its own leaves its sheet behind; no conversion takes it.
    tinyxml2::XMLDocument document;
    // The sprite is parsed on its own because a reader works on an XML element and does not need
    // the project around it.
    document.Parse(sprite.c_str());
    flatbuffers::FlatBufferBuilder own;
    // The offset recorded for the sheet counts within this separate builder alone. Written into
    // another buffer it would point at unrelated bytes, so the conversion that follows has to drop
    // it.
    studio::SpriteReader::getInstance()->createOptionsWithFlatBuffers(document.RootElement(), &own);

    // Two sprites on one sheet give two entries. A third would mean that the sheet left by the
    // separate builder had been taken over.
    const std::string twice = convert(project(objectData(sprite + sprite)));
    EXPECT_EQ((std::vector<std::string>{"sheet.plist", "sheet.plist"}), textures(twice)) << "duplicates stay";
    const std::string once = convert(project(objectData(sprite)));
    EXPECT_EQ(std::vector<std::string>{"sheet.plist"}, textures(once));
    const std::string none = convert(project(objectData("")));
    EXPECT_TRUE(textures(none).empty());
    // textures() returns an empty vector for a null list as well, so the pointer is checked by
    // itself.
    ASSERT_NE(nullptr, scene(none)->textures()) << "the list is always written";
    EXPECT_TRUE(FlatBuffersSerialize::getInstance()->getTextureOffsets().empty());
}

// Follows the animation element and the list of named ranges into their tables. The two are
// siblings of the root object in the content, and the converter has to tell the three apart by
// element name.
TEST_F(ProjectFileTest, AnimationAndItsRanges)
{
    const std::string bytes =
        convert(project(R"(<Animation Duration="40" Speed="0.5" ActivedAnimationName="walk">)"
                        R"(<Timeline ActionTag="1" Property="Position"/><Timeline Property="Alpha"/></Animation>)"
                        R"(<AnimationList><AnimationInfo Name="walk" StartIndex="0" EndIndex="20"/>)"
                        R"(<AnimationInfo Name="hit" StartIndex="20" EndIndex="40"/></AnimationList>)" +
                        objectData("")));
    ASSERT_FALSE(bytes.empty());
    const schema::AnimationTimeline* animation = scene(bytes)->animation();
    ASSERT_NE(nullptr, animation);
    EXPECT_EQ(40, animation->duration());
    EXPECT_FLOAT_EQ(0.5f, animation->speed());
    EXPECT_EQ("walk", animation->activedAnimationName()->str());
    // The second timeline has no ActionTag and is still kept.
    ASSERT_EQ(2u, animation->timelines()->size());
    ASSERT_NE(nullptr, animation->timelines()->Get(0)->frames()) << "written even when empty";
    ASSERT_EQ(2u, scene(bytes)->animationList()->size());
    EXPECT_EQ("hit", scene(bytes)->animationList()->Get(1)->name()->str());
    EXPECT_EQ(40, scene(bytes)->animationList()->Get(1)->endIndex());

    // Without the elements the fields are absent, not empty. A reader has to allow for null here,
    // unlike with the texture list and the frame lists.
    const std::string bare = convert(project(objectData("")));
    EXPECT_EQ(nullptr, scene(bare)->animation());
    EXPECT_EQ(nullptr, scene(bare)->animationList());
}

// ---- The loader's road and the round trip

std::string describe(const Vec2& v)
{
    // The stream prints six significant digits by default, so coordinates that differ beyond that
    // read the same. The comparisons made with this text allow for small rounding differences.
    std::ostringstream out;
    out << "(" << v.x << "," << v.y << ")";
    return out.str();
}

// What a loaded node shows: its kind, common state, what its kind adds, and its children in order.
void describe(std::ostringstream& out, Node* node, int depth)
{
    // The name typeid gives differs between compilers, so it should not be written into an
    // expected string. It serves here because both texts compared are made in the same run. The
    // channels are cast to int, since a byte would be printed as a character.
    out << std::string(static_cast<size_t>(depth) * 2, ' ') << typeid(*node).name() << " '" << node->getName()
        << "' tag " << node->getTag() << " at " << describe(node->getPosition()) << " size "
        << describe(Vec2(node->getContentSize().width, node->getContentSize().height)) << " scale "
        << describe(Vec2(node->getScaleX(), node->getScaleY())) << " anchor " << describe(node->getAnchorPoint())
        << " colour " << int(node->getColor().r) << "," << int(node->getColor().g) << "," << int(node->getColor().b)
        << " opacity " << int(node->getOpacity()) << (node->isVisible() ? "" : " hidden");
    // The casts below are not alternatives: a node adds the text of each class it can be cast to,
    // so a derived widget also shows the state of its bases.
    if (auto* button = dynamic_cast<ui::Button*>(node))
        out << " title " << button->getTitleText();
    if (auto* check = dynamic_cast<ui::CheckBox*>(node))
        out << (check->isSelected() ? " selected" : " clear");
    if (auto* bar = dynamic_cast<ui::LoadingBar*>(node))
        out << " percent " << bar->getPercent();
    if (auto* slider = dynamic_cast<ui::Slider*>(node))
        out << " percent " << slider->getPercent();
    if (auto* text = dynamic_cast<ui::Text*>(node))
        out << " text " << text->getString();
    if (auto* atlas = dynamic_cast<ui::TextAtlas*>(node))
        out << " text " << atlas->getString();
    if (auto* bmfont = dynamic_cast<ui::TextBMFont*>(node))
        out << " text " << bmfont->getString();
    if (auto* field = dynamic_cast<ui::TextField*>(node))
        out << " field " << field->getPlaceHolder() << "/" << field->getString();
    if (auto* layout = dynamic_cast<ui::Layout*>(node))
        out << (layout->isClippingEnabled() ? " clipped" : "");
    if (auto* scroll = dynamic_cast<ui::ScrollView*>(node))
        out << " direction " << int(scroll->getDirection()) << " inner "
            << describe(Vec2(scroll->getInnerContainerSize().width, scroll->getInnerContainerSize().height));
    if (auto* list = dynamic_cast<ui::ListView*>(node))
        out << " margin " << list->getItemsMargin();
    // The audio component is registered under different names on the two roads: under the shared
    // playable name when loaded from the scene file, under the node's own name when loaded from
    // the project. Both places are looked up and print the same words, so this one intended
    // difference does not break the comparison.
    if (auto* audio = dynamic_cast<studio::ComAudio*>(node->getComponent(
            studio::timeline::PlayableFrame::PLAYABLE_EXTENTION)))
        out << " audio " << audio->getFile() << (audio->isLoop() ? " loop" : "");
    if (auto* audio = dynamic_cast<studio::ComAudio*>(node->getComponent(node->getName())))
        out << " audio " << audio->getFile() << (audio->isLoop() ? " loop" : "");
    // The timeline is looked up by the node's own tag, so a nested scene shows its duration and
    // current frame on the node it runs on.
    if (auto* timeline = dynamic_cast<studio::timeline::ActionTimeline*>(node->getActionByTag(node->getTag())))
        out << " timeline " << timeline->getDuration() << " at " << timeline->getCurrentFrame();
    // Bone count and movement show that the armature's data was loaded. The paused state is what
    // tells the auto-playing row from the parked one.
    if (auto* armature = dynamic_cast<studio::Armature*>(node))
        out << " bones " << armature->getBoneDic().size() << " movement "
            << armature->getAnimation()->getCurrentMovementID()
            << (armature->getAnimation()->isPaused() ? " paused" : " playing");
    if (auto* bone = dynamic_cast<studio::timeline::BoneNode*>(node))
        out << " length " << bone->getDebugDrawLength() << " blend " << bone->getBlendFunc().src << ","
            << bone->getBlendFunc().dst;
    // Kept outside the if, because it is needed again after the ordinary children are done. For
    // other nodes it is null, and the loop at the end stops before its first turn.
    auto* tabs = dynamic_cast<ui::TabControl*>(node);
    if (tabs)
        out << " dock " << int(tabs->getHeaderDockPlace()) << " selected " << tabs->getSelectedTabIndex();
    out << "\n";
    // Children are written in the order they are held, one step deeper, so a changed order makes
    // the texts differ as much as a missing node does.
    for (Node* child : node->getChildren())
        describe(out, child, depth + 1);
    // Headers and panels are the control's protected children.
    for (int i = 0; tabs && i < tabs->getTabCount(); ++i) {
        out << std::string(static_cast<size_t>(depth + 1) * 2, ' ') << "tab " << tabs->getTabHeader(i)->getTitleText()
            << "\n";
        describe(out, tabs->getTabContainer(i), depth + 2);
    }
}

// A null node gives an empty text, so two failed loads would compare as equal. Both nodes have to
// be checked for null before their texts are compared.
std::string describe(Node* node)
{
    std::ostringstream out;
    if (node)
        describe(out, node, 0);
    return out.str();
}

// What a timeline action holds: each timeline's frames with their kind, timing, easing and value.
std::string describe(studio::timeline::ActionTimeline* action)
{
    namespace tl = studio::timeline;
    std::ostringstream out;
    // A null action gives an empty text as well, which is why the caller first asserts that its
    // expected text is not empty.
    if (!action)
        return out.str();
    out << "duration " << action->getDuration() << " speed " << action->getTimeSpeed() << "\n";
    // Ranges are asked for by name, so just these two are compared. A test that uses another range
    // has to add its name here.
    for (const char* range : {"walk", "hit"}) {
        const tl::AnimationInfo& info = action->getAnimationInfo(range);
        out << "range " << range << " " << info.startIndex << "-" << info.endIndex << "\n";
    }
    for (tl::Timeline* line : action->getTimelines()) {
        out << "timeline tag " << line->getActionTag() << "\n";
        for (tl::Frame* frame : line->getFrames()) {
            // The type name tells frames apart even where their properties share one frame table
            // in the buffer, as Scale, RotationSkew and AnchorPoint do.
            out << "  " << typeid(*frame).name() << " @" << frame->getFrameIndex() << (frame->isTween() ? " tween" : "")
                << " ease " << frame->getTweenType();
            for (float p : frame->getEasingParams())
                out << " " << p;
            if (auto* f = dynamic_cast<tl::PositionFrame*>(frame))
                out << " position " << f->getX() << "," << f->getY();
            if (auto* f = dynamic_cast<tl::ScaleFrame*>(frame))
                out << " scale " << f->getScaleX() << "," << f->getScaleY();
            if (auto* f = dynamic_cast<tl::SkewFrame*>(frame))
                out << " skew " << f->getSkewX() << "," << f->getSkewY();
            if (auto* f = dynamic_cast<tl::ColorFrame*>(frame))
                out << " colour " << int(f->getColor().r) << "," << int(f->getColor().g) << "," << int(f->getColor().b);
            if (auto* f = dynamic_cast<tl::AlphaFrame*>(frame))
                out << " alpha " << int(f->getAlpha());
            if (auto* f = dynamic_cast<tl::ZOrderFrame*>(frame))
                out << " z " << f->getZOrder();
            if (auto* f = dynamic_cast<tl::VisibleFrame*>(frame))
                out << (f->isVisible() ? " shown" : " hidden");
            if (auto* f = dynamic_cast<tl::EventFrame*>(frame))
                out << " event " << f->getEvent();
            // Notes just whether a texture name is set, so two different names read the same in
            // this text.
            if (auto* f = dynamic_cast<tl::TextureFrame*>(frame))
                out << " texture " << (f->getTextureName().empty() ? "-" : "set");
            if (auto* f = dynamic_cast<tl::InnerActionFrame*>(frame))
                out << " inner " << int(f->getInnerActionType()) << " " << f->getSingleFrameIndex();
            if (auto* f = dynamic_cast<tl::BlendFuncFrame*>(frame))
                out << " blend " << f->getBlendFunc().src << "," << f->getBlendFunc().dst;
            out << "\n";
        }
    }
    return out.str();
}

// One entry kind: its project element (common children added) and the hand-built entry it stands for.
struct KindRow
{
    // Has to end in "ObjectData". The part before it becomes the class name of the hand-built
    // entry.
    std::string ctype;
    // Starts with a space when not empty, because it is appended straight after the closing quote
    // of the last common attribute.
    std::string attributes;
    std::string elements;
    // Takes the common options as a finished offset. FlatBuffers cannot start one table inside
    // another, so they are written first and the row's own table after them.
    std::function<TableOffset(Builder&, flatbuffers::Offset<schema::NodeCommonOptions>)> props;
};

// The common values every row carries, as project XML and as the hand-built table's values.
Common commonOf(int index)
{
    // The index makes name, tags and x differ from row to row: row 6 is "kind6" with tag 106,
    // action tag 206 and x 18. The two anchors and the three colour channels also differ from each
    // other, so a swap of two of them would show.
    Common c;
    c.name = "kind" + std::to_string(index);
    c.tag = 100 + index;
    c.actionTag = 200 + index;
    c.x = 3.0f * index;
    c.y = 2.0f;
    c.width = 20;
    c.height = 10;
    c.anchorX = 0.5f;
    c.anchorY = 0.25f;
    c.r = 200;
    c.g = 100;
    c.b = 50;
    c.alpha = 220;
    return c;
}

std::string commonXml(const Common& c)
{
    // Begins with a space, as it follows the ctype attribute. The alpha is cast to int so that a
    // byte-sized value is written as digits and not as a character.
    std::ostringstream out;
    out << R"( Name=")" << c.name << R"(" Tag=")" << c.tag << R"(" ActionTag=")" << c.actionTag << R"(" Alpha=")"
        << int(c.alpha) << R"(")";
    return out.str();
}

std::string commonElements(const Common& c)
{
    // The opacity is not in here: CColor has A="255", while the 220 of commonOf() travels in the
    // Alpha attribute. Both texts are made from the same Common, so the XML and the hand-built
    // table cannot drift apart in these values.
    std::ostringstream out;
    out << R"(<Size X=")" << c.width << R"(" Y=")" << c.height << R"("/><Position X=")" << c.x << R"(" Y=")" << c.y
        << R"("/><Scale ScaleX="1" ScaleY="1"/><AnchorPoint ScaleX=")" << c.anchorX << R"(" ScaleY=")" << c.anchorY
        << R"("/><CColor A="255" R=")" << int(c.r) << R"(" G=")" << int(c.g) << R"(" B=")" << int(c.b) << R"("/>)";
    return out.str();
}

flatbuffers::Offset<schema::ResourceRef> normalFile(Builder& b, const char* path)
{
    // What the converter writes for a file of Type "Normal": kind 0, and a sheet name that is
    // present but empty.
    return schema::CreateResourceRefDirect(b, path, "", 0);
}

template <typename T>
TableOffset table(flatbuffers::Offset<T> offset)
{
    // Drops the type of the table and keeps its position in the buffer, so that rows building
    // different tables can share one function signature.
    return TableOffset(offset.o);
}

// A tab of a tab control row, and its widgets: as project XML, and as the tables the converter writes for them.
std::string tabXml(const char* title, const std::string& widgets)
{
    // The widgets stand beside the container in the XML, in a Children element of the tab item. In
    // the buffer they are the children of the container's panel, which is how tabTable() builds
    // them.
    return std::string(R"(<AbstractNodeData ctype="TabItemObjectData"><Header TitleText=")") + title +
           R"("/><Container Name="panel"/><Children>)" + widgets + "</Children></AbstractNodeData>";
}

std::string imageXml(const char* name)
{
    // Has no attributes or child elements for size, position or anchor, so its hand-built twin
    // must use bareCommon() and not commonOf().
    return std::string(R"(<AbstractNodeData Name=")") + name +
           R"(" ctype="ImageViewObjectData"><FileData Type="Normal" Path="red.png"/></AbstractNodeData>)";
}

// The common values a project element without attributes gives.
Common bareCommon(const char* name)
{
    // An element without AnchorPoint is converted with an anchor of 0, 0, which has to be set by
    // hand here. The other values stay at what Common starts with.
    Common c;
    c.name = name;
    c.anchorX = c.anchorY = 0;
    return c;
}

Entry imageEntry(const char* name)
{
    // The function is stored and runs later, when the entry is written. It keeps just the pointer
    // to the name, so the text has to outlive the entry, as the string literal used by the tab row
    // does.
    return {"ImageView",
            [name](Builder& b) {
                // C++ leaves open which argument is built first. That moves bytes about in the
                // buffer, but the offsets stay right, and the test compares loaded trees and not
                // bytes.
                return table(schema::CreateImageViewProps(b, test::writeCommon(b, bareCommon(name)),
                                                          normalFile(b, "red.png")));
            },
            {},
            {}};
}

flatbuffers::Offset<schema::TabItemProps> tabTable(Builder& b, const char* title, std::vector<Entry> widgets)
{
    // The container as an ordinary entry of class "Panel", named like the Container element in
    // tabXml(), with the tab's widgets as its children.
    const Entry panel{"Panel",
                      [](Builder& b) { return table(schema::CreateLayoutProps(b, test::writeCommon(b, bareCommon("panel")))); },
                      std::move(widgets),
                      {}};
    // The header in tabXml() gives a title and nothing else. The white colour and the numbers in
    // the next call are therefore the converter's values for what is left out, and have to change
    // when those do.
    const schema::ColorValue white(255, 255, 255, 255);
    auto header = schema::CreateTabHeaderPropsDirect(b, test::writeCommon(b, bareCommon("")), 0, 12, title, &white);
    return schema::CreateTabItemProps(b, header, test::writeEntry(b, panel));
}

// Every entry kind the converter writes.
std::vector<KindRow> kindRows()
{
    using Base = flatbuffers::Offset<schema::NodeCommonOptions>;
    // The position of a row gives its name and tags through commonOf(), so a row added in the
    // middle renames those after it. A 0 in place of an offset leaves that field out of the table.
    // Other values with no counterpart in the row's XML are what the converter writes when the
    // attribute is missing.
    return {
        {"SingleNodeObjectData", "", "", [](Builder& b, Base base) { return table(schema::CreateSingleNodeProps(b, base)); }},
        {"SpriteObjectData", "", R"(<FileData Type="Normal" Path="red.png"/>)",
         [](Builder& b, Base base) { return table(schema::CreateSpriteProps(b, base, normalFile(b, "red.png"))); }},
        {"SpriteObjectData", "", R"(<FileData Type="PlistSubImage" Path="green" Plist="sheet.plist"/>)",
         [](Builder& b, Base base) {
             // Kind 1 goes with Type "PlistSubImage". The test looks for that word in the row's
             // elements to know that the scene file has to list sheet.plist.
             return table(schema::CreateSpriteProps(b, base, schema::CreateResourceRefDirect(b, "green", "sheet.plist", 1)));
         }},
        {"ParticleObjectData", "", R"(<FileData Type="Normal" Path="fire.plist"/><BlendFunc Src="1" Dst="1"/>)",
         [](Builder& b, Base base) {
             // A FlatBuffers struct is copied into the table while the table is created, so a
             // local that lives until the call returns is enough.
             const schema::BlendFuncValue additive(1, 1);
             return table(schema::CreateParticleProps(b, base, normalFile(b, "fire.plist"), &additive));
         }},
        {"GameMapObjectData", "", R"(<FileData Type="Normal" Path="map.tmx"/>)",
         [](Builder& b, Base base) { return table(schema::CreateGameMapProps(b, base, normalFile(b, "map.tmx"))); }},
        {"ProjectNodeObjectData", R"( InnerActionSpeed="0.5")", R"(<FileData Type="Normal" Path="inner.xml"/>)",
         [](Builder& b, Base base) { return table(schema::CreateProjectNodePropsDirect(b, base, "inner.gsb", 0.5f)); }},
        {"SimpleAudioObjectData", R"( Loop="True")", R"(<FileData Type="Normal" Path="bell.wav"/>)",
         [](Builder& b, Base base) {
             // The component's name is the entry's name, so this literal has to match the row's
             // position: the audio row is at index 6. The test also looks the node up as "kind6".
             return table(schema::CreateComAudioPropsDirect(b, base, "kind6", false, true, 0, normalFile(b, "bell.wav")));
         }},
        {"ButtonObjectData", R"( ButtonText="Go" FontSize="14")", "",
         [](Builder& b, Base base) {
             return table(schema::CreateButtonPropsDirect(b, base, 0, 0, 0, 0, "Go", "", 14));
         }},
        {"ImageViewObjectData", "", R"(<FileData Type="Normal" Path="red.png"/>)",
         [](Builder& b, Base base) { return table(schema::CreateImageViewProps(b, base, normalFile(b, "red.png"))); }},
        {"CheckBoxObjectData", R"( CheckedState="True")", "",
         [](Builder& b, Base base) {
             return table(schema::CreateCheckBoxProps(b, base, 0, 0, 0, 0, 0, true));
         }},
        {"LoadingBarObjectData", R"( ProgressInfo="30")", "",
         [](Builder& b, Base base) { return table(schema::CreateLoadingBarProps(b, base, 0, 30)); }},
        {"SliderObjectData", R"( PercentInfo="70")", "",
         [](Builder& b, Base base) { return table(schema::CreateSliderProps(b, base, 0, 0, 0, 0, 0, 70)); }},
        {"TextObjectData", R"( LabelText="hello" FontSize="12")", "",
         [](Builder& b, Base base) { return table(schema::CreateTextPropsDirect(b, base, 0, "", 12, "hello")); }},
        {"TextAtlasObjectData", R"( LabelText="12" StartChar="0" CharWidth="8" CharHeight="8")",
         R"(<LabelAtlasFileImage_CNB Type="Normal" Path="red.png"/>)",
         [](Builder& b, Base base) {
             return table(schema::CreateTextAtlasPropsDirect(b, base, normalFile(b, "red.png"), "12", "0", 8, 8));
         }},
        {"TextBMFontObjectData", R"( LabelText="bm")", R"(<LabelBMFontFile_CNB Type="Normal" Path="none.fnt"/>)",
         [](Builder& b, Base base) {
             return table(schema::CreateTextBMFontPropsDirect(b, base, normalFile(b, "none.fnt"), "bm"));
         }},
        {"TextFieldObjectData", R"( PlaceHolderText="name" LabelText="ann" FontSize="12")", "",
         [](Builder& b, Base base) {
             // The text comes before the placeholder in the table, the other way round from the
             // XML. A mix-up would show, since the description prints the two as separate parts.
             return table(schema::CreateTextFieldPropsDirect(b, base, 0, "", 12, "ann", "name"));
         }},
        {"PanelObjectData", R"( ClipAble="True")", "",
         [](Builder& b, Base base) { return table(schema::CreateLayoutProps(b, base, 0, true)); }},
        {"ScrollViewObjectData", R"( ScrollDirectionType="Horizontal")", R"(<InnerNodeSize Width="60" Height="10"/>)",
         [](Builder& b, Base base) {
             // "Horizontal" is stored as 2. The inner size of 60 by 10 is wider than the node's
             // own 20 by 10, so that it can be told from the node's size in the description.
             const schema::SizeValue inner(60, 10);
             return table(schema::CreateScrollViewProps(b, base, 0, false, 0, 0, 0, 0, 255, 0, 0, 0, false, &inner, 2));
         }},
        {"ListViewObjectData", R"( ItemMargin="4" DirectionType="Vertical")", R"(<InnerNodeSize Width="20" Height="40"/>)",
         [](Builder& b, Base base) {
             // The direction goes into the table twice, as the number 1 and as the text
             // "Vertical". The inner height of 40 differs from the node's own height of 10.
             const schema::SizeValue inner(20, 40);
             return table(schema::CreateListViewPropsDirect(b, base, 0, false, 0, 0, 0, 0, 255, 0, 0, 0, false, &inner, 1,
                                                            false, 4, "Vertical"));
         }},
        {"PageViewObjectData", "", "", [](Builder& b, Base base) { return table(schema::CreatePageViewProps(b, base)); }},
        {"ArmatureNodeObjectData", R"( IsLoop="True" IsAutoPlay="True" CurrentAnimationName="walk")",
         R"(<FileData Type="Normal" Path="anim/hero.json"/>)",
         [](Builder& b, Base base) {
             // The armature's file goes into a file item table and not into the resource table the
             // other rows use. The two flags after it stand for the loop and auto-play attributes.
             return table(schema::CreateArmatureNodePropsDirect(
                 b, base, schema::CreateFileItemRefDirect(b, 0, "anim/hero.json"), true, true, "walk"));
         }},
        // Without "IsAutoPlay" the armature stands parked.
        {"ArmatureNodeObjectData", R"( CurrentAnimationName="hit")", R"(<FileData Type="Normal" Path="anim/hero.json"/>)",
         [](Builder& b, Base base) {
             return table(schema::CreateArmatureNodePropsDirect(
                 b, base, schema::CreateFileItemRefDirect(b, 0, "anim/hero.json"), false, false, "hit"));
         }},
        {"BoneNodeObjectData", R"( Length="30")", R"(<BlendFunc Src="770" Dst="1"/>)",
         [](Builder& b, Base base) {
             const schema::BlendFuncValue blend(770, 1);
             return table(schema::CreateBoneNodeProps(b, base, 30, &blend));
         }},
        {"SkeletonNodeObjectData", R"( Length="12")", "",
         [](Builder& b, Base base) {
             // The row has no BlendFunc element, so the table gets 1 and 771, the same pair a
             // blend frame falls back to. A skeleton is written into the same kind of table as a
             // bone.
             const schema::BlendFuncValue blend(1, 771);
             return table(schema::CreateBoneNodeProps(b, base, 12, &blend));
         }},
        {"TabControlObjectData", R"( HeaderPlace="LEFT" SelectedTabIndex="1")",
         "<Children>" + tabXml("One", "") + tabXml("Two", imageXml("page")) + "</Children>",
         [](Builder& b, Base base) {
             // The tab tables are finished before the control's own table is begun, as FlatBuffers
             // requires. The second tab is the selected one and holds the image, while the first
             // has an empty panel.
             std::vector<flatbuffers::Offset<schema::TabItemProps>> tabs{tabTable(b, "One", {}),
                                                                         tabTable(b, "Two", {imageEntry("page")})};
             return table(schema::CreateTabControlPropsDirect(b, base, 1, 50, 20, 0, 1, true, &tabs));
         }},
    };
}

// Builds one scene twice from the same rows, as project XML and as hand-built tables, loads each
// by its own road and compares the descriptions. A converter value that differs from the
// hand-built one shows up as a difference between the two texts.
TEST_F(ProjectFileTest, EveryEntryKindLoadsAsFromTheEquivalentSceneFile)
{
    // The files named in the rows have to exist before either scene is loaded. The "anim/" folder
    // given here matches the path in the armature rows.
    test::writeHero(m_files, "anim/");
    write("fire.plist", test::plistFile(test::basicEmitter()));
    write("map.tmx", test::mapDocument(2, 2, 8, test::tilesetElement("tiles.png", 1, 8, 16, 16) +
                                                    test::layerElement("ground", 2, 2, {1, 2, 3, 4})));
    // The nested scene, as a project file and as the hand-built file it stands for.
    write("inner.xml", project(R"(<Animation Duration="30"><Timeline ActionTag="9" Property="Position">)"
                               R"(<F FrameIndex="0" X="0" Y="0"/><F FrameIndex="30" X="30" Y="0"/></Timeline></Animation>)" +
                               objectData(R"(<AbstractNodeData Name="inner-child" ActionTag="9"/>)", "GameNodeObjectData")));
    {
        // The twin of inner.xml: the project row names the XML, its table names this file. Speed 0
        // stands for the missing Speed attribute, and action tag 9 ties the position timeline to
        // the child.
        test::ActionPlan plan;
        plan.duration = 30;
        plan.speed = 0;
        plan.timelines = {{"Position", 9, {test::pointFrame(0, 0, 0), test::pointFrame(30, 30, 0)}}};
        Common root;
        root.name = "root";
        root.tag = 1;
        root.anchorX = root.anchorY = 0;
        Common child;
        child.name = "inner-child";
        child.actionTag = 9;
        child.anchorX = child.anchorY = 0;
        write("inner.gsb", test::actionSceneBytes(plan, test::nodeEntry(root, {test::nodeEntry(child)})));
    }

    const std::vector<KindRow> rows = kindRows();
    std::string xmlChildren;
    std::vector<Entry> entries;
    std::vector<std::string> sheets;
    for (size_t i = 0; i < rows.size(); ++i) {
        const KindRow& row = rows[i];
        // One set of common values feeds both sides, so a change in commonOf() needs no second
        // edit. The attribute and element strings of a row have no such link and must be kept in
        // step with its table by hand.
        const Common c = commonOf(static_cast<int>(i));
        xmlChildren += R"(<AbstractNodeData ctype=")" + row.ctype + R"(")" + commonXml(c) + row.attributes + ">" +
                       commonElements(c) + row.elements + "</AbstractNodeData>";
        // The entry's function runs later, when the scene bytes are written, after this turn's
        // locals are gone. It therefore keeps its own copies of the common values and of the row's
        // function.
        const auto props = row.props;
        // Cuts the class name out of the ctype: in "SpriteObjectData" the ending is found at 6,
        // which leaves "Sprite".
        entries.push_back({row.ctype.substr(0, row.ctype.find("ObjectData")),
                           [c, props](Builder& b) { return props(b, test::writeCommon(b, c)); },
                           {},
                           {}});
        // The hand-built file needs the same sheet list as the converter makes, one entry per use
        // and in row order. One row uses a sheet, so the list is sheet.plist once.
        if (row.elements.find("PlistSubImage") != std::string::npos)
            sheets.push_back("sheet.plist");
    }
    Common root;
    root.name = "root";
    root.tag = 1;
    root.anchorX = root.anchorY = 0;
    // The scene file carries the list itself, because no converter runs for it to collect the
    // sheets.
    write("scene.gsb", test::sceneBytes(test::nodeEntry(root, entries), sheets));
    const std::string converted = convert(project(objectData(xmlChildren)));
    ASSERT_FALSE(converted.empty());
    EXPECT_EQ(sheets, textures(converted));

    Node* fromFile = StudioLoader().createNode("scene.gsb");
    // Without this, the frame "green" cached by the first load would be there for the second, and
    // the project road could pass without loading its own sheet.
    SpriteFrameCache::destroyInstance();
    Node* fromProject = StudioLoader().createNodeWithFlatBuffersForSimulator("scene.xml");
    ASSERT_NE(nullptr, fromFile);
    ASSERT_NE(nullptr, fromProject);
    // One child per row: an entry that could not be built would otherwise just be missing, and the
    // long text comparison would say so less clearly.
    ASSERT_EQ(rows.size(), fromProject->getChildren().size());
    const std::string expected = describe(fromFile);
    const std::string actual = describe(fromProject);
    EXPECT_EQ(expected, actual);
    // The project road keeps the audio component's own name; the file road renames it for the timeline.
    EXPECT_NE(std::string::npos, actual.find("audio bell.wav loop"));
    EXPECT_EQ(nullptr, fromProject->getChildByName("kind6")->getComponent(
                           studio::timeline::PlayableFrame::PLAYABLE_EXTENTION));
    // The duration of 30 comes from inner.xml, which shows that the nested file was converted too.
    // The frame is 0 because nothing has stepped the timeline since it was loaded.
    EXPECT_NE(std::string::npos, actual.find("timeline 30 at 0")) << "the nested project runs its timeline";
}

// Writes the same timelines once through the test writer and once as project XML, and compares the
// actions read from both. The frame helpers and the XML have to agree in order, index, tween flag,
// easing and value.
TEST_F(ProjectFileTest, TimelineFromAProjectMatchesTheSceneFiles)
{
    // The same four points are written as PointF elements in the position timeline of the XML
    // below, under type -1.
    const test::Easing fourPoints = test::easingOf(-1, {{0.0f, 0.0f}, {0.25f, 0.1f}, {0.25f, 1.0f}, {1.0f, 1.0f}});
    test::ActionPlan plan;
    plan.duration = 40;
    plan.speed = 0.5f;
    // The index and channels are captured by value, since the returned function runs later, when
    // the plan is turned into bytes. The alpha is 255 even for the second frame, whose XML says
    // A="3", because the converter ignores that value. The colour table is the third field of the
    // holder.
    auto colour = [](int index, uint8_t r, uint8_t g, uint8_t bl) -> test::FrameWriter {
        return [=](Builder& b) {
            const schema::ColorValue value(255, r, g, bl);
            auto data = schema::CreateColorFrameData(b, index, true, &value, schema::CreateEasingData(b, 0));
            return schema::CreateFrameHolder(b, 0, 0, data);
        };
    };
    // Texture frames go into the fourth field of the holder, so three zeros leave the earlier ones
    // out. The tween flag is false to match the Tween="False" in the XML.
    auto texture = [](int index, const char* path, const char* plist, int type) -> test::FrameWriter {
        return [=](Builder& b) {
            auto file = schema::CreateResourceRefDirect(b, path, plist, type);
            auto data = schema::CreateTextureFrameData(b, index, false, file, schema::CreateEasingData(b, -1));
            return schema::CreateFrameHolder(b, 0, 0, 0, data);
        };
    };
    // Timelines and frames stand in the order of the XML, since the description prints them as
    // they come. The second blend frame gives no pair, matching the F element without Src and Dst.
    plan.timelines = {
        {"ZOrder", 1, {test::intFrame(0, 3), test::intFrame(10, 5)}},
        {"VisibleForFrame", 1, {test::boolFrame(0, true), test::boolFrame(10, false)}},
        {"Position", 1, {test::pointFrame(0, 0, 0, true, fourPoints), test::pointFrame(10, 10, 20, false)}},
        {"Scale", 1, {test::scaleFrame(0, 1, 1, true, test::easingOf(4)), test::scaleFrame(10, 2, 3)}},
        {"RotationSkew", 1, {test::scaleFrame(10, 30, 60)}},
        {"AnchorPoint", 1, {test::scaleFrame(20, 1, 1)}},
        {"CColor", 1, {colour(0, 255, 0, 0), colour(10, 0, 0, 255)}},
        {"Alpha", 1, {test::intFrame(0, 255, true, test::easingOf(7)), test::intFrame(10, 0)}},
        {"FrameEvent", 1, {test::eventFrame(5, "boom")}},
        {"FileData", 1, {texture(0, "red.png", "", 0), texture(10, "green", "sheet.plist", 1)}},
        {"ActionValue", 1, {test::innerActionFrame(0, 2, "walk", 4)}},
        {"BlendFunc", 1, {test::blendFrame(0, true, 1, 1), test::blendFrame(10, false)}},
    };
    // The names have to be "walk" and "hit", because the description asks for just these two
    // ranges.
    plan.animations = {{"walk", 0, 20}, {"hit", 20, 40}};
    const std::string animation =
        R"(<Animation Duration="40" Speed="0.5">)"
        R"(<Timeline ActionTag="1" Property="ZOrder"><F FrameIndex="0" Value="3"/><F FrameIndex="10" Value="5"/></Timeline>)"
        R"(<Timeline ActionTag="1" Property="VisibleForFrame"><F FrameIndex="0" Value="True" Tween="False"/>)"
        R"(<F FrameIndex="10" Value="False" Tween="False"/></Timeline>)"
        R"(<Timeline ActionTag="1" Property="Position"><F FrameIndex="0" X="0" Y="0"><EasingData Type="-1"><Points>)"
        R"(<PointF X="0" Y="0"/><PointF X="0.25" Y="0.1"/><PointF X="0.25" Y="1"/><PointF X="1" Y="1"/></Points>)"
        R"(</EasingData></F><F FrameIndex="10" X="10" Y="20" Tween="False"/></Timeline>)"
        R"(<Timeline ActionTag="1" Property="Scale"><F FrameIndex="0" X="1" Y="1"><EasingData Type="4"/></F>)"
        R"(<F FrameIndex="10" X="2" Y="3"/></Timeline>)"
        R"(<Timeline ActionTag="1" Property="RotationSkew"><F FrameIndex="10" X="30" Y="60"/></Timeline>)"
        R"(<Timeline ActionTag="1" Property="AnchorPoint"><F FrameIndex="20" X="1" Y="1"/></Timeline>)"
        R"(<Timeline ActionTag="1" Property="CColor"><F FrameIndex="0"><EasingData Type="0"/><Color R="255" G="0" B="0"/>)"
        R"(</F><F FrameIndex="10"><EasingData Type="0"/><Color A="3" R="0" G="0" B="255"/></F></Timeline>)"
        R"(<Timeline ActionTag="1" Property="Alpha"><F FrameIndex="0" Value="255"><EasingData Type="7"/></F>)"
        R"(<F FrameIndex="10" Value="0"/></Timeline>)"
        R"(<Timeline ActionTag="1" Property="FrameEvent"><F FrameIndex="5" Value="boom" Tween="False"/></Timeline>)"
        R"(<Timeline ActionTag="1" Property="FileData"><F FrameIndex="0" Tween="False"><EasingData Type="-1"/>)"
        R"(<TextureFile Type="Normal" Path="red.png"/></F><F FrameIndex="10" Tween="False"><EasingData Type="-1"/>)"
        R"(<TextureFile Type="PlistSubImage" Path="green" Plist="sheet.plist"/></F></Timeline>)"
        R"(<Timeline ActionTag="1" Property="ActionValue"><F FrameIndex="0" Tween="False" InnerActionType="SingleFrame")"
        R"( CurrentAniamtionName="walk" SingleFrameIndex="4"/></Timeline>)"
        R"(<Timeline ActionTag="1" Property="BlendFunc"><F FrameIndex="0" Tween="False" Src="1" Dst="1"/>)"
        R"(<F FrameIndex="10" Tween="False"/></Timeline>)"
        R"(</Animation><AnimationList><AnimationInfo Name="walk" StartIndex="0" EndIndex="20"/>)"
        R"(<AnimationInfo Name="hit" StartIndex="20" EndIndex="40"/></AnimationList>)";
    write("scene.xml", project(animation + objectData("")));
    const std::string file = test::actionSceneBytes(plan);

    namespace tl = studio::timeline;
    // The expected side is read straight from bytes in memory, through the same reader class as
    // the project side, so what is compared is the content of the two buffers.
    const std::string expected = describe(tl::ActionTimelineCache::getInstance()->readActionWithData(
        reinterpret_cast<const uint8_t*>(file.data()), file.size()));
    ASSERT_NE("", expected);
    tl::ActionTimeline* action = tl::ActionTimelineCache::getInstance()->createActionWithFlatBuffersForSimulator("scene.xml");
    ASSERT_NE(nullptr, action);
    // This flag is why the fixture resets the simulator mode after a test: later conversions would
    // otherwise treat marked sheet images differently.
    EXPECT_TRUE(FlatBuffersSerialize::getInstance()->isSimulator()) << "the simulator road switches the mode for good";
    EXPECT_EQ(nullptr, FlatBuffersSerialize::getInstance()->getBuilder()) << "the buffer is dropped";
    EXPECT_EQ(expected, describe(action));
    EXPECT_NE(action, tl::ActionTimelineCache::getInstance()->createActionWithFlatBuffersForSimulator("scene.xml"))
        << "not cached";
}

// Two projects that include each other would load for ever without a stop. The loader has to
// notice that a file is already being loaded further up and put a plain node in its place.
TEST_F(ProjectFileTest, ProjectsThatNestThemselvesEndAtTheRepeatedLevel)
{
    // a.xml holds b.xml, which holds a.xml again: the repeat is refused and gives a plain node.
    const auto nesting = [](const char* name, const char* file) {
        // A root with a single child that nests the given file. With one child per level, the tree
        // is a chain that can be followed from the top.
        return project(objectData(std::string(R"(<AbstractNodeData Name=")") + name +
                                      R"(" ctype="ProjectNodeObjectData"><FileData Type="Normal" Path=")" + file +
                                      R"("/></AbstractNodeData>)",
                                  "GameNodeObjectData"));
    };
    write("a.xml", nesting("to-b", "b.xml"));
    write("b.xml", nesting("to-a", "a.xml"));
    test::LogCapture log;
    Node* node = StudioLoader().createNodeWithFlatBuffersForSimulator("a.xml");
    ASSERT_NE(nullptr, node);
    std::vector<std::string> names;
    // Goes down through first children to the leaf. The root of a.xml is "root". Its entry for
    // b.xml keeps the entry's name, "to-b". The entry for a.xml inside b.xml gives "to-a" and has
    // no children, which ends the walk after three names.
    for (Node* n = node; n; n = n->getChildren().empty() ? nullptr : n->getChildren().at(0))
        names.push_back(n->getName());
    // The entry's options go over the nested root; the repeated a.xml is a plain node with the entry's name.
    EXPECT_EQ((std::vector<std::string>{"root", "to-b", "to-a"}), names);
    EXPECT_NE(std::string::npos, log.text().find("\"a.xml\" includes itself"));
}

} // namespace
} // namespace gx
