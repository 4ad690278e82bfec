// LabelAtlas on AtlasNode: one quad per byte from a digit strip, drawn by one command; colours premultiplied once;
// the atlas follows the string; refusals of long strings and unusable property lists.
#include "gx/scene/label_atlas.h"

#include "gx/renderer/renderer.h"
#include "gx/renderer/texture_2d.h"
#include "gx/renderer/texture_atlas.h"
#include "gx/renderer/texture_cache.h"
#include "gx/renderer/vertex_types.h"
#include "gx/scene/scene.h"
#include "tests/scene/label_test_support.h"
#include "tests/scene/sprite_test_support.h"
#include "tests/support/base/log_capture.h"
#include "tests/support/gl_call_recorder.h"

#include <string>

namespace gx {
namespace {

// Size of the frame read back; the width is also the row stride in pixelAt.
constexpr int kWidth = 96;
constexpr int kHeight = 64;

// A strip of ten 8 × 8 digit cells: "1" red, "2" green, the others blue.
std::string digitStrip()
{
    // The cell index is x / 8, so columns 8 to 15 are red, 16 to 23 green, and everything else is
    // blue.
    return test::rgbaPng(80, 8, [](int x, int) {
        const int cell = x / 8;
        if (cell == 1)
            return Color4B(255, 0, 0, 255);
        if (cell == 2)
            return Color4B(0, 255, 0, 255);
        return Color4B(0, 0, 255, 255);
    });
}

class LabelAtlasTest : public test::LabelFixture
{
protected:
    // Each test gets its own copy of the strip, written once the base fixture is set up.
    void SetUp() override
    {
        test::LabelFixture::SetUp();
        m_screen.dir.write("digits.png", digitStrip());
    }

    // Four bytes a pixel, with y counted from the bottom row as in node positions.
    test::Pixel pixelAt(const std::vector<unsigned char>& frame, int x, int y) const
    {
        const unsigned char* p = &frame[(static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)) * 4];
        return {p[0], p[1], p[2], p[3]};
    }

    // Runs the node in a new scene and returns its first frame; the scene keeps running, so a test
    // can change the label and draw again.
    std::vector<unsigned char> draw(Node* node)
    {
        Scene* scene = Scene::create();
        scene->addChild(node);
        m_screen.screen.run(scene);
        m_screen.screen.drawFrame();
        return test::readFrame(kWidth, kHeight);
    }

    // One corner stands for the quad, read from the vertex data itself and not from the label's
    // colour property.
    static Color4B vertexColor(LabelAtlas* label, int quad)
    {
        return label->getTextureAtlas()->getQuads()[quad].tl.colors;
    }
};

TEST_F(LabelAtlasTest, DrawsOneQuadPerByteThroughOneCommand)
{
    LabelAtlas* label = LabelAtlas::create("12", "digits.png", 8, 8, '0');
    ASSERT_NE(nullptr, label);
    // With the anchor at zero the position is the lower left corner: "1" covers x 10 to 18, "2"
    // covers 18 to 26, and both cover y 10 to 18. The samples at 13, 21 and 29 thus fall in the
    // first quad, the second quad and the empty space after them.
    label->setAnchorPoint(Vec2::ZERO);
    label->setPosition(Vec2(10.0f, 10.0f));
    EXPECT_TRUE(test::sameSize(Size(16, 8), label->getContentSize()));
    draw(label);

    // Recording starts after the first frame, so only the draw calls of a settled scene are
    // counted.
    test::GLCallRecorder recorder;
    m_screen.screen.drawFrame();
    EXPECT_EQ(1u, recorder.count("glDrawElements"));
    const auto frame = test::readFrame(kWidth, kHeight);
    EXPECT_TRUE(test::near({255, 0, 0, 255}, pixelAt(frame, 13, 13)));
    EXPECT_TRUE(test::near({0, 255, 0, 255}, pixelAt(frame, 21, 13)));
    EXPECT_TRUE(test::near({0, 0, 0, 255}, pixelAt(frame, 29, 13))) << "nothing past the second quad";
    EXPECT_TRUE(test::near({0, 0, 0, 255}, pixelAt(frame, 13, 21))) << "nothing above the line";
}

// The strip has 10 columns and one row. "/" is 47 and "0" is 48, so the difference of -1 becomes
// 255: u is 5 × 8 / 80 = 0.5 and v is 25 × 8 / 8 = 25, far below the image.
TEST_F(LabelAtlasTest, BytesPickCellsModulo256)
{
    // "/" is one below the first character: it wraps to cell 255, column 5 of row 25.
    LabelAtlas* label = LabelAtlas::create("1/", "digits.png", 8, 8, '0');
    ASSERT_NE(nullptr, label);
    const V3F_C4B_T2F_Quad* quads = label->getTextureAtlas()->getQuads();
    EXPECT_FLOAT_EQ(0.1f, quads[0].tl.texCoords.u);
    EXPECT_FLOAT_EQ(0.2f, quads[0].br.texCoords.u);
    EXPECT_FLOAT_EQ(0.0f, quads[0].tl.texCoords.v);
    EXPECT_FLOAT_EQ(1.0f, quads[0].bl.texCoords.v);
    EXPECT_FLOAT_EQ(0.5f, quads[1].tl.texCoords.u);
    EXPECT_FLOAT_EQ(25.0f, quads[1].tl.texCoords.v);
    // Quads advance by one cell width whichever cell they show: the second one spans x 8 to 16.
    EXPECT_FLOAT_EQ(8.0f, quads[1].bl.vertices.x);
    EXPECT_FLOAT_EQ(16.0f, quads[1].tr.vertices.x);
    EXPECT_FLOAT_EQ(8.0f, quads[1].tr.vertices.y);
}

TEST_F(LabelAtlasTest, CellsInPixelsUnderContentScale)
{
    // At content scale 2 the 80 × 8 pixel strip holds ten 4 × 4 point cells; the statistics labels ignore the
    // scale and give their cells in pixels.
    Texture2D* texture = Director::getInstance()->getTextureCache()->addImage("digits.png");
    ASSERT_NE(nullptr, texture);
    // The scale changes after the texture is loaded; the strip's 80 × 8 pixels then measure 40 × 4
    // points.
    Director::getInstance()->setContentScaleFactor(2.0f);
    struct Case
    {
        bool ignoreScale;
        int item;
    };
    for (const Case c : {Case{false, 4}, Case{true, 8}}) {
        SCOPED_TRACE(c.ignoreScale);
        LabelAtlas* label = LabelAtlas::create();
        // The flag has to be set before initWithString, which already computes the quads checked
        // below.
        label->setIgnoreContentScaleFactor(c.ignoreScale);
        ASSERT_TRUE(label->initWithString("21", texture, c.item, c.item, '0'));
        const V3F_C4B_T2F_Quad* quads = label->getTextureAtlas()->getQuads();
        // Both rows must cut the same cell: "2" starts at 16 / 80 = 0.2, whether its width is
        // given as 4 points or 8 pixels. The two differ in the size on screen, seen in where the
        // second quad starts.
        EXPECT_FLOAT_EQ(0.2f, quads[0].tl.texCoords.u);
        EXPECT_FLOAT_EQ(0.3f, quads[0].tr.texCoords.u);
        EXPECT_FLOAT_EQ(1.0f, quads[0].bl.texCoords.v);
        EXPECT_FLOAT_EQ(0.1f, quads[1].tl.texCoords.u);
        EXPECT_FLOAT_EQ(static_cast<float>(c.item), quads[1].bl.vertices.x);
    }
    Director::getInstance()->setContentScaleFactor(1.0f);
}

TEST_F(LabelAtlasTest, OpacityPremultipliesTheVertexColoursOnce)
{
    Texture2D* premultiplied = Director::getInstance()->getTextureCache()->addImage("digits.png");
    ASSERT_NE(nullptr, premultiplied);
    ASSERT_TRUE(premultiplied->hasPremultipliedAlpha());
    // Raw white bytes make a texture whose alpha is not premultiplied, the counterpart to the
    // image loaded above.
    std::vector<unsigned char> white(80 * 8 * 4, 255);
    auto* straight = new Texture2D();
    ASSERT_TRUE(straight->initWithData(white.data(), static_cast<int64_t>(white.size()),
                                       Texture2D::PixelFormat::RGBA8888, 80, 8, Size(80, 8)));
    straight->autorelease();

    struct Case
    {
        const char* what;
        Texture2D* texture;
        bool throughParent;
        Color4B expected;
    };
    const Case cases[] = {
        {"premultiplied, own opacity", premultiplied, false, Color4B(128, 128, 128, 128)},
        {"premultiplied, parent's opacity", premultiplied, true, Color4B(128, 128, 128, 128)},
        {"straight alpha", straight, false, Color4B(255, 255, 255, 128)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LabelAtlas* label = LabelAtlas::create();
        ASSERT_TRUE(label->initWithString("12", c.texture, 8, 8, '0'));
        EXPECT_EQ(c.texture->hasPremultipliedAlpha(), label->isOpacityModifyRGB());
        Node* parent = Node::create();
        // Without cascading, the parent's opacity would not reach the label and the second case
        // would show full white.
        parent->setCascadeOpacityEnabled(true);
        parent->addChild(label);
        label->setColor(Color3B::WHITE);
        (c.throughParent ? parent : static_cast<Node*>(label))->setOpacity(128);
        // White at opacity 128 gives 255 × 128 / 255 = 128 in each channel; multiplied a second
        // time it would drop to about 64. With straight alpha the colour stays 255 and only alpha
        // changes.
        EXPECT_EQ(c.expected, vertexColor(label, 0));
        EXPECT_EQ(c.expected, vertexColor(label, 1));
        EXPECT_EQ(Color3B::WHITE, label->getColor());

        // The colour as set survives switching the premultiplying off and on.
        label->setColor(Color3B(200, 100, 0));
        label->setOpacityModifyRGB(false);
        EXPECT_EQ(Color4B(200, 100, 0, 128), vertexColor(label, 1));
        label->setOpacityModifyRGB(true);
        // 200 × 128 / 255 is 100 and 100 × 128 / 255 is 50, both rounded down. They are derived
        // from the colour as set, so toggling does not darken it step by step.
        EXPECT_EQ(Color4B(100, 50, 0, 128), vertexColor(label, 1));
        EXPECT_EQ(Color3B(200, 100, 0), label->getColor());
    }
}

TEST_F(LabelAtlasTest, TheAtlasFollowsTheString)
{
    LabelAtlas* label = LabelAtlas::create("12", "digits.png", 8, 8, '0');
    ASSERT_NE(nullptr, label);
    // The pointer is kept for the whole test: the atlas grows in place and is not replaced by a
    // new one.
    TextureAtlas* atlas = label->getTextureAtlas();
    EXPECT_EQ(2, atlas->getCapacity());

    label->setString("12345");
    EXPECT_EQ(5, atlas->getCapacity());
    EXPECT_EQ(5, atlas->getTotalQuads());
    EXPECT_EQ(5, label->getQuadsToDraw());
    EXPECT_TRUE(test::sameSize(Size(40, 8), label->getContentSize()));

    label->setString("2");
    EXPECT_EQ(5, atlas->getCapacity()) << "a shorter text keeps the room";
    EXPECT_EQ(1, label->getQuadsToDraw());
    // The first quad is rewritten for the new text: "2" is cell 2, so u starts at 16 / 80 = 0.2.
    EXPECT_FLOAT_EQ(0.2f, atlas->getQuads()[0].tl.texCoords.u);

    label->setString("");
    EXPECT_EQ(0, label->getQuadsToDraw());
    EXPECT_EQ(5, atlas->getTotalQuads()) << "an empty text leaves the atlas as it was";

    // Longer texts would run past the quads one command can index.
    test::LogCapture log;
    // A known text goes in first, so that the refusal of the next one shows as an unchanged string
    // and capacity.
    label->setString("11");
    label->setString(std::string(LabelAtlas::kMaxStringLength + 1, '1'));
    EXPECT_EQ("11", label->getString());
    EXPECT_EQ(5, atlas->getCapacity());
    // The same limit holds at creation, where it yields null instead of a label with shortened
    // text.
    EXPECT_EQ(nullptr, LabelAtlas::create(std::string(LabelAtlas::kMaxStringLength + 1, '1'), "digits.png", 8, 8, '0'));
    EXPECT_NE(std::string::npos, log.text().find("over the 16384 a label shows")) << log.text();

    // The limit itself is still accepted: 16384 quads of four corners make 65536 vertices, as many
    // as a 16-bit index can number.
    label->setString(std::string(LabelAtlas::kMaxStringLength, '1'));
    EXPECT_EQ(static_cast<ssize_t>(LabelAtlas::kMaxStringLength), atlas->getTotalQuads());
}

TEST_F(LabelAtlasTest, QuadsToDrawStopsAtTheAtlasTotal)
{
    LabelAtlas* label = LabelAtlas::create("12", "digits.png", 8, 8, '0');
    ASSERT_NE(nullptr, label);
    label->setAnchorPoint(Vec2::ZERO);
    draw(label);
    // The label has two quads, so 100 is cut to 2 and draws 12 vertices, -3 is raised to 0 and
    // draws none, and 1 draws 6. Coming after the negative count, the last value also shows that
    // drawing resumes.
    for (const int64_t quads : {int64_t{100}, int64_t{-3}, int64_t{1}}) {
        SCOPED_TRACE(quads);
        label->setQuadsToDraw(quads);
        Renderer* renderer = m_screen.screen.renderer();
        m_screen.screen.drawFrame();
        // The renderer counts six indexed vertices a quad.
        EXPECT_EQ(static_cast<size_t>(std::clamp<int64_t>(quads, 0, 2) * 6), renderer->getDrawnVertices());
    }
}

TEST_F(LabelAtlasTest, PropertyListFormReturnsWhatTheImageFormReturns)
{
    // The first character is given by its code, 48, which is "0".
    const auto plist = [](const std::string& image, int width, int height) {
        return test::plist(test::plistKey("textureFilename", "string", image) +
                           test::plistKey("itemWidth", "integer", std::to_string(width)) +
                           test::plistKey("itemHeight", "integer", std::to_string(height)) +
                           test::plistKey("firstChar", "integer", "48"));
    };
    // The image lies beside the property lists, because its name is resolved from their folder.
    // The cache lookup below uses the full path, which tells this copy from the one in the root
    // folder.
    m_screen.dir.write("maps/digits.png", digitStrip());
    m_screen.dir.write("maps/good.plist", plist("digits.png", 8, 8));
    m_screen.dir.write("maps/missing.plist", plist("nothing.png", 8, 8));
    m_screen.dir.write("maps/flat.plist", plist("digits.png", 8, 0));
    // The image named here does exist, written by SetUp, so the refusal comes from leaving the
    // folder and not from a missing file.
    m_screen.dir.write("maps/escape.plist", plist("../digits.png", 8, 8));

    LabelAtlas* good = LabelAtlas::create("12", "maps/good.plist");
    ASSERT_NE(nullptr, good);
    EXPECT_EQ(Director::getInstance()->getTextureCache()->getTextureForKey(m_screen.dir.at("maps/digits.png")),
              good->getTexture());
    EXPECT_TRUE(test::sameSize(Size(16, 8), good->getContentSize()));
    EXPECT_EQ("<LabelAtlas | Tag = -1, Label = '12'>", good->getDescription());

    struct Case
    {
        const char* file;
        const char* logged;
    };
    // Each way of failing has its own message; absent.plist is deliberately never written.
    const Case cases[] = {
        {"maps/missing.plist", "cannot load the map"},
        {"maps/flat.plist", "unusable item size 8 x 0"},
        {"maps/escape.plist", "outside its folder"},
        {"maps/absent.plist", "missing or outside"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        test::LogCapture log;
        EXPECT_EQ(nullptr, LabelAtlas::create("12", c.file));
        EXPECT_NE(std::string::npos, log.text().find(c.logged)) << log.text();
    }
}

} // namespace
} // namespace gx
