// Regressions: faults found in the engine, one test each.
#include "gx/renderer/custom_command.h"
#include "gx/renderer/gl.h"
#include "gx/renderer/gl_state_cache.h"
#include "gx/renderer/group_command.h"
#include "gx/renderer/image.h"
#include "gx/renderer/material.h"
#include "gx/renderer/nine_patch_image_parser.h"
#include "gx/renderer/pass.h"
#include "gx/renderer/primitive.h"
#include "gx/renderer/renderer.h"
#include "gx/renderer/technique.h"
#include "gx/renderer/texture_cube.h"
#include "gx/renderer/vertex_data.h"
#include "gx/renderer/vertex_index_buffer.h"
#include "gx/base/autorelease_pool.h"
#include "gx/director/configuration.h"
#include "gx/director/director.h"
#include "tests/files/file_test_support.h"
#include "tests/renderer/batching_test_support.h"
#include "tests/support/base/log_capture.h"
#include "tests/support/gl_call_recorder.h"
#include "tests/support/headless_gl.h"
#include "tests/support/image_encoders.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace gx {
namespace {

using test::gl;

// Outside code switched the active unit behind the cache; after an invalidation the next bind must select its unit
// again instead of trusting the remembered one.
TEST(Regression, InvalidatingForgetsTheActiveTextureUnit)
{
    test::HeadlessGL context(4, 4);
    ASSERT_TRUE(context.isValid());
    GLuint textures[2] = {};
    glGenTextures(2, textures);
    GL::bindTexture2DN(1, textures[0]);
    glActiveTexture(GL_TEXTURE0);
    GL::invalidateStateCache();

    test::GLCallRecorder recorder;
    GL::bindTexture2DN(1, textures[1]);
    EXPECT_EQ((std::vector<std::string>{gl("glActiveTexture", GL_TEXTURE1),
                                        gl("glBindTexture", GL_TEXTURE_2D, textures[1])}),
              recorder.calls());
    GLint unit = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &unit);
    EXPECT_EQ(GL_TEXTURE1, unit);
}

// The mark scan includes the pixel at frame start + length: for a whole image that is one row past the last one
// (and one column into the next row), read from beyond the pixel buffer.
TEST(Regression, NinePatchScanStaysInsideTheImage)
{
    const int side = 5;
    std::vector<unsigned char> pixels(side * side * 4, 0);
    // Marks reaching the last column and the last row.
    for (int i = 2; i < side; ++i) {
        pixels[static_cast<size_t>(i * 4 + 3)] = 255;
        pixels[static_cast<size_t>(i * side * 4 + 3)] = 255;
    }
    Image image;
    ASSERT_TRUE(image.initWithRawData(pixels.data(), static_cast<int64_t>(pixels.size()), side, side, 8));
    const Rect insets = NinePatchImageParser(&image, Rect(0, 0, side, side), false).parseCapInset();
    EXPECT_FLOAT_EQ(2.0f, insets.origin.x);
    EXPECT_FLOAT_EQ(-2.0f, insets.size.width);
    EXPECT_FLOAT_EQ(2.0f, insets.origin.y);
    EXPECT_FLOAT_EQ(-2.0f, insets.size.height);
}

// An update starting at or past the capacity left a count of zero or less, which reached glBufferSubData as a
// negative size.
TEST(Regression, BufferUpdatesAtOrPastTheCapacityAreRefused)
{
    test::HeadlessGL context(1, 1);
    ASSERT_TRUE(context.isValid());
    Director::getInstance();
    VertexBuffer* vertices = VertexBuffer::create(24, 10, GL_STATIC_DRAW);
    IndexBuffer* indices = IndexBuffer::create(IndexBuffer::IndexType::INDEX_TYPE_UINT_32, 10, GL_STATIC_DRAW);
    ASSERT_NE(nullptr, vertices);
    ASSERT_NE(nullptr, indices);
    const std::vector<unsigned char> data(240);
    for (const int begin : {10, 12, 0x7FFFFFFF}) {
        test::LogCapture log;
        test::GLCallRecorder recorder;
        EXPECT_FALSE(vertices->updateVertices(data.data(), 3, begin)) << begin;
        EXPECT_FALSE(indices->updateIndices(data.data(), 3, begin)) << begin;
        EXPECT_EQ(0u, recorder.count("glBufferSubData")) << begin;
        EXPECT_NE(std::string::npos, log.text().find("is at or past the capacity 10")) << begin;
    }
    PoolManager::getInstance()->getCurrentPool()->clear();
}

// A stream semantic is an attribute location and a bit of the enabled mask: one outside 0–15 shifted past the
// mask. A primitive's start and count went to GL unchecked, so a range past the index buffer read beyond it.
TEST(Regression, StreamsAndRangesOutsideTheirDataAreRefused)
{
    test::HeadlessGL context(1, 1);
    ASSERT_TRUE(context.isValid());
    Director::getInstance();
    VertexBuffer* vertices = VertexBuffer::create(12, 4, GL_STATIC_DRAW);
    IndexBuffer* indices = IndexBuffer::create(IndexBuffer::IndexType::INDEX_TYPE_SHORT_16, 6, GL_STATIC_DRAW);
    VertexData* data = VertexData::create();
    ASSERT_TRUE(vertices && indices && data);
    VertexStreamFormat format;
    format.size = 3;
    format.type = GL_FLOAT;
    ASSERT_TRUE(data->setStream(vertices, format));
    for (const int semantic : {16, 32, -1}) {
        format.semantic = semantic;
        test::LogCapture log;
        EXPECT_FALSE(data->setStream(vertices, format)) << semantic;
        EXPECT_NE(std::string::npos, log.text().find("is outside 0 to 15")) << semantic;
    }
    EXPECT_EQ(1, data->getVertexStreamCount());

    Primitive* primitive = Primitive::create(data, indices, GL_TRIANGLES);
    ASSERT_NE(nullptr, primitive);
    const struct
    {
        int start;
        int count;
    } ranges[] = {{4, 3}, {0, 7}, {-1, 3}, {0, -6}, {0x7FFFFFFF, 1}};
    for (const auto& r : ranges) {
        primitive->setStart(r.start);
        primitive->setCount(r.count);
        test::LogCapture log;
        test::GLCallRecorder recorder;
        primitive->draw();
        EXPECT_EQ(0u, recorder.count("glDrawElements")) << r.start << "+" << r.count;
        EXPECT_NE(std::string::npos, log.text().find("does not fit the data")) << r.start << "+" << r.count;
    }
    primitive->setStart(3);
    primitive->setCount(3);
    test::GLCallRecorder recorder;
    primitive->draw();
    EXPECT_EQ(1u, recorder.count("glDrawElements")) << "the last three indices fit";
    PoolManager::getInstance()->getCurrentPool()->clear();
}

std::string pngFile(int width, int height, test::PngColour colour, const test::Bytes& pixel)
{
    test::Bytes pixels;
    for (int i = 0; i < width * height; ++i)
        pixels.insert(pixels.end(), pixel.begin(), pixel.end());
    const test::Bytes encoded = test::encodePng(width, height, colour, pixels);
    return std::string(encoded.begin(), encoded.end());
}

// Six plain faces in a fresh folder, over a context of their own.
struct CubeFaces
{
    CubeFaces()
    {
        Director::getInstance();
        for (const char* face : kFaces)
            dir.write(face, pngFile(2, 2, test::PngColour::Rgb, {10, 20, 30}));
    }
    ~CubeFaces() { PoolManager::getInstance()->getCurrentPool()->clear(); }

    TextureCube* cube() const
    {
        return TextureCube::create(dir.at(kFaces[0]), dir.at(kFaces[1]), dir.at(kFaces[2]), dir.at(kFaces[3]),
                                   dir.at(kFaces[4]), dir.at(kFaces[5]));
    }

    static constexpr const char* kFaces[6] = {"px.png", "nx.png", "py.png", "ny.png", "pz.png", "nz.png"};
    test::HeadlessGL context{1, 1};
    test::TempDir dir;
};

// A face that could not be read was uploaded from a null image, and create handed back the cube regardless.
TEST(Regression, ACubeMissingAFaceOrWithUnfitFacesIsNull)
{
    CubeFaces faces;
    ASSERT_TRUE(faces.context.isValid());
    const struct
    {
        const char* face;
        std::string bytes; // empty: the file is removed
        const char* logged;
    } cases[] = {
        {"pz.png", "", "face +Z image"},
        {"ny.png", "not an image", "face -Y image"},
        {"nx.png", pngFile(2, 4, test::PngColour::Rgb, {1, 2, 3}), "(2 x 4) is not a plain square"},
        {"nz.png", pngFile(4, 4, test::PngColour::Rgba, {1, 2, 3, 4}), "(4 x 4) is not a plain square"},
    };
    for (const auto& c : cases) {
        if (c.bytes.empty())
            std::remove(faces.dir.at(c.face).c_str());
        else
            faces.dir.write(c.face, c.bytes);
        test::LogCapture log;
        test::GLCallRecorder recorder;
        EXPECT_EQ(nullptr, faces.cube()) << c.face;
        EXPECT_NE(std::string::npos, log.text().find(c.logged)) << log.text();
        EXPECT_EQ(0u, recorder.count("glTexImage2D")) << "nothing reaches GL";
        faces.dir.write(c.face, pngFile(2, 2, test::PngColour::Rgb, {10, 20, 30}));
    }
}

// A grey face with alpha (two bytes a pixel) went up as RGBA, and GL read twice its bytes; a grey face without
// alpha went up as RGB the same way.
TEST(Regression, GreyFacesAreWidenedBeforeTheUpload)
{
    CubeFaces faces;
    ASSERT_TRUE(faces.context.isValid());
    faces.dir.write("nx.png", pngFile(2, 2, test::PngColour::Grey, {128}));
    faces.dir.write("py.png", pngFile(2, 2, test::PngColour::GreyAlpha, {200, 64}));
    test::GLCallRecorder recorder;
    ASSERT_NE(nullptr, faces.cube());
    ASSERT_EQ(6u, recorder.texImages().size());
    const auto repeated = [](const test::Bytes& pixel) {
        test::Bytes bytes;
        for (int i = 0; i < 4; ++i)
            bytes.insert(bytes.end(), pixel.begin(), pixel.end());
        return bytes;
    };
    EXPECT_EQ(repeated({128, 128, 128, 255}), recorder.texImages()[1]);
    EXPECT_EQ(repeated({200, 200, 200, 64}), recorder.texImages()[2]);
    EXPECT_EQ(gl("glTexImage2D", GL_TEXTURE_CUBE_MAP_POSITIVE_Y, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE),
              recorder.callsTo({"glTexImage2D"})[2]);
}

constexpr const char* kTwoTechniques = "material m\n{\n technique a\n {\n  pass\n  {\n  }\n }\n technique b\n"
                                       " {\n }\n}\n";

// Scripts reach the index lookups, which read past the vector; material files that could not be read, or held no
// material block, were taken as empty materials.
TEST(Regression, MaterialLookupsAndFilesWithoutAMaterialGiveNull)
{
    test::HeadlessGL context(1, 1);
    ASSERT_TRUE(context.isValid());
    Director::getInstance();
    test::TempDir dir;
    dir.write("two.material", kTwoTechniques);
    Material* material = Material::createWithFilename(dir.at("two.material"));
    ASSERT_NE(nullptr, material);
    for (const int64_t index : {int64_t{-1}, int64_t{2}, int64_t{1} << 40})
        EXPECT_EQ(nullptr, material->getTechniqueByIndex(index)) << index;
    Technique* technique = material->getTechniqueByIndex(0);
    ASSERT_NE(nullptr, technique);
    ASSERT_NE(nullptr, technique->getPassByIndex(0));
    for (const int64_t index : {int64_t{-1}, int64_t{1}})
        EXPECT_EQ(nullptr, technique->getPassByIndex(index)) << index;

    const struct
    {
        const char* what;
        const char* path;
        std::string text; // written at path unless empty
        const char* logged;
    } files[] = {
        {"no such file", "none.material", "", "none.material\" not found"},
        {"blank file", "blank.material", " ", "no material block"},
        {"properties only", "flat.material", "a = 1\nb = 2\n", "no material block"},
        {"binary bytes", "noise.material", std::string("\x01\x02\x7f\xff\x00\x10", 6), "no material block"},
        {"a block the path names that is not there", "two.material#nothing", "", "has no block \"#nothing\""},
    };
    for (const auto& f : files) {
        if (!f.text.empty())
            dir.write(f.path, f.text);
        test::LogCapture log;
        EXPECT_EQ(nullptr, Material::createWithFilename(dir.at(f.path))) << f.what;
        EXPECT_NE(std::string::npos, log.text().find(f.logged)) << f.what << ": " << log.text();
    }
    PoolManager::getInstance()->getCurrentPool()->clear();
}

// Parents are not retained: a technique or pass kept after its material or technique died walked up into freed
// memory when bound.
TEST(Regression, TechniquesAndPassesOutlivingTheirParentForgetIt)
{
    test::HeadlessGL context(1, 1);
    ASSERT_TRUE(context.isValid());
    Director::getInstance();
    test::TempDir dir;
    dir.write("two.material", kTwoTechniques);
    Material* material = Material::createWithFilename(dir.at("two.material"));
    ASSERT_NE(nullptr, material);
    Technique* technique = material->getTechniqueByIndex(0);
    Pass* pass = technique->getPassByIndex(0);
    technique->retain();
    pass->retain();
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(nullptr, technique->getParent());
    EXPECT_EQ(technique, pass->getParent());
    technique->release();
    EXPECT_EQ(nullptr, pass->getParent());
    pass->bind(Mat4::IDENTITY);
    pass->unbind();
    pass->release();
}

// The merge of recorded item lists could loop for ever, a preparation no visit took up blocked every later one, and a
// pending preparation kept a callback into a list that may be gone.
TEST(Regression, ANestedFrameInsideAnOpenGroupRunsAloneInsteadOfStalling)
{
    test::BatchingScript script;
    // A kind-1 record (a whole nested frame) inside X's clipping content, while Y's clipping node reaches its end.
    EXPECT_EQ(0, script.visit({{"X", true, "128 s 64 1 32"}, {"Y", true, "128 t 64 32"}}));
    EXPECT_EQ("128X(0,2) 128Y(1,2) sX tY 64X(0,2) 64Y(1,2) 1X(0,1) 32X(0,2) 32Y(1,2)", script.runLog());
}

TEST(Regression, UnbalancedRecordsEndAndRunEveryRecordOnce)
{
    test::BatchingScript script;
    struct Case
    {
        const char* name;
        std::vector<test::BatchingScript::Child> children;
        const char* expected;
    };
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
        script.m_log.clear();
        test::LogCapture logs;
        script.visit(c.children);
        EXPECT_EQ(c.expected, script.runLog());
        const bool fellBack = std::string(c.expected).find("(-1,-1)") != std::string::npos;
        EXPECT_EQ(fellBack, logs.text().find("replaying the rest in order") != std::string::npos);
    }
}

TEST(Regression, APreparationNoVisitTookUpEndsWithTheFrame)
{
    test::BatchingScript script;
    Node* hidden = script.node("hidden");
    Vector<Node*> none;
    bool called = false;
    script.m_batching->prepare(nullptr, 1, hidden, none, [&called](bool) { called = true; });
    EXPECT_TRUE(script.m_batching->hasPendingPreparation());
    script.m_batching->endFrame();
    EXPECT_FALSE(script.m_batching->hasPendingPreparation());
    EXPECT_FALSE(called) << "nothing ran, so nothing is reported";

    // The next frame's preparation is taken up.
    EXPECT_EQ(0, script.visit({{"X", true, "a"}, {"Y", true, "a"}}));
}

TEST(Regression, CancelKeepsTheBatchingFromCallingAGoneList)
{
    test::BatchingScript script;
    // A list view destroyed while its preparation is pending: its callback must never run.
    Node* container = script.node("container");
    Vector<Node*> none;
    auto owner = std::make_unique<int>(0);
    script.m_batching->prepare(nullptr, 1, container, none, [raw = owner.get()](bool) { ++*raw; });
    script.m_batching->cancel(container);
    owner.reset();
    EXPECT_FALSE(script.m_batching->hasPendingPreparation());
    script.m_batching->beginVisit(container);
    EXPECT_EQ(0u, script.m_batching->openFrameCount());
    script.m_batching->endVisit(container);

    // Cancelled while open: the records still run, the callback does not.
    Node* x = script.node("X");
    Node* y = script.node("Y");
    Vector<Node*> items;
    items.pushBack(x);
    items.pushBack(y);
    int calls = 0;
    script.m_batching->prepare(nullptr, 1, container, items, [&calls](bool) { ++calls; });
    script.m_batching->beginVisit(container);
    script.m_batching->selectList(x);
    script.record("X", "a");
    script.m_batching->cancel(container);
    script.m_batching->selectList(y);
    script.record("Y", "a");
    script.m_batching->endVisit(container);
    EXPECT_EQ(0, calls);
    EXPECT_EQ("aX aY", script.runLog());
}

TEST(Regression, ParentLinksSetByHandAreWeakAndNeverLoop)
{
    Director::getInstance();
    Technique* parent = Technique::create(nullptr);
    Technique* grandparent = Technique::create(nullptr);
    Pass* child = Pass::create(nullptr);
    Pass* sibling = Pass::create(nullptr);
    for (Ref* state : std::vector<Ref*>{parent, grandparent, child, sibling})
        state->retain();
    // Each is held by one reference: its release destroys it.
    PoolManager::getInstance()->getCurrentPool()->clear();
    child->setParent(parent);
    sibling->setParent(parent);
    parent->setParent(grandparent);
    EXPECT_EQ(grandparent, child->getTopmost(nullptr));

    // A link back down the chain is refused: walks up would never end.
    {
        test::LogCapture log;
        grandparent->setParent(child);
        parent->setParent(parent);
    }
    EXPECT_EQ(nullptr, grandparent->getParent());
    EXPECT_EQ(grandparent, parent->getParent());

    // Moving a link away means the old parent's death no longer touches it.
    sibling->setParent(grandparent);
    parent->release();
    EXPECT_EQ(nullptr, child->getParent()) << "the destroyed parent's link is cleared";
    EXPECT_EQ(grandparent, sibling->getParent());
    grandparent->release();
    EXPECT_EQ(nullptr, sibling->getParent());
    EXPECT_EQ(child, child->getTopmost(nullptr));
    child->release();
    sibling->release();
}

// A command destroyed while it waited in the queues stayed there and ran from freed memory (a render texture freed in
// the update that queued its passes). It leaves the queues as it goes, during a render too; a group's queue is
// emptied with the group, whose queue id is handed out again; and a command that outlives its renderer never reaches
// back to it.
TEST(Regression, CommandsGoneBeforeTheirFrameAreNeverRun)
{
    test::HeadlessGL context(4, 4);
    ASSERT_TRUE(context.isValid());
    Configuration::getInstance()->gatherGPUInfo();
    Renderer renderer;
    renderer.initGLView();
    std::vector<std::string> ran;
    auto custom = [&ran](const std::string& name) {
        auto command = std::make_unique<CustomCommand>();
        command->init(0.0f);
        command->func = [&ran, name] { ran.push_back(name); };
        return command;
    };
    auto kept = custom("kept");
    auto gone = custom("gone");
    auto killer = custom("killer");
    auto later = custom("later");
    killer->func = [&] {
        ran.push_back("killer");
        later.reset();
    };
    for (CustomCommand* command : {kept.get(), gone.get(), killer.get(), later.get()})
        renderer.addCommand(command);
    gone.reset();

    auto group = std::make_unique<GroupCommand>(&renderer);
    const int queueId = group->getRenderQueueID();
    group->init(0.0f);
    renderer.addCommand(group.get());
    renderer.pushGroup(queueId);
    auto inside = custom("inside");
    renderer.addCommand(inside.get());
    renderer.popGroup();
    group.reset();
    GroupCommand next(&renderer);
    ASSERT_EQ(queueId, next.getRenderQueueID());
    next.init(0.0f);
    renderer.addCommand(&next);

    renderer.render();
    EXPECT_EQ((std::vector<std::string>{"kept", "killer"}), ran);

    auto survivor = custom("survivor");
    {
        Renderer other;
        other.addCommand(survivor.get());
    }
    survivor.reset();
}

// Frame rectangles come from sprite-sheet files: near the ends of the int range the mark scan's sums overflowed.
TEST(Regression, NinePatchMarksOfHostileFramesStayInRange)
{
    std::vector<unsigned char> pixels(4 * 4 * 4, 255);
    Image image;
    ASSERT_TRUE(image.initWithRawData(pixels.data(), static_cast<int64_t>(pixels.size()), 4, 4, 8));
    const Rect frames[] = {
        Rect(2e9f, 2e9f, 2e9f, 2e9f),
        Rect(2147483520.0f, 1.0f, 2147483520.0f, 2147483520.0f),
        Rect(-2147483520.0f, -2147483520.0f, 2147483520.0f, 2147483520.0f),
        Rect(1.0f, 1.0f, 1e30f, -1e30f),
    };
    for (const Rect& frame : frames) {
        for (const bool rotated : {false, true}) {
            const Rect insets = NinePatchImageParser(&image, frame, rotated).parseCapInset();
            EXPECT_FLOAT_EQ(0.0f, insets.size.width) << frame.origin.x << (rotated ? " rotated" : "");
            EXPECT_FLOAT_EQ(0.0f, insets.size.height) << frame.origin.x << (rotated ? " rotated" : "");
        }
    }
}

} // namespace
} // namespace gx
