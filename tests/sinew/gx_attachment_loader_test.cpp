/*
 * Checks how atlas pages become GL textures and how skeleton attachments receive vertices that
 * refer to those textures. Each test writes its images into a temporary folder, builds the atlas
 * text in memory and lets the installed callbacks load the pages. The first test reads filters and
 * wraps back from GL and follows the reference counts through disposal. The second reads a small
 * rig through the attachment loader and compares its vertices with the parsed regions and mesh.
 */
#include "gx/sinew/gx_attachment_loader.h"

#include "gx/sinew/atlas.h"
#include "gx/sinew/attachment_vertices.h"
#include "gx/sinew/mesh_attachment.h"
#include "gx/sinew/region_attachment.h"
#include "gx/sinew/skeleton_data.h"
#include "gx/sinew/skeleton_json.h"
#include "gx/sinew/skin.h"
#include "gx/renderer/texture_2d.h"
#include "gx/renderer/vertex_types.h"
#include "tests/files/file_test_support.h"
#include "tests/support/base/log_capture.h"
#include "tests/support/base/requirements.h"
#include "tests/support/image_encoders.h"
#include "tests/support/screen_director.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

/** Installs the engine's callbacks for as long as it lives. */
struct EngineCallbacks {
    // The old callbacks are saved in the initializer, before the body replaces them; the
    // destructor puts them back, so later tests are not affected.
    EngineCallbacks() : previous(snAtlas_getCallbacks()) { sinew::installEngineCallbacks(); }
    ~EngineCallbacks() { snAtlas_setCallbacks(previous); }
    snAtlasCallbacks previous;
};

// Returns a 4 by 4 image. The buffer starts at 255 and the loop writes three bytes out of four, so
// alpha stays opaque. Sides of four are powers of two, which GL ES 2 requires for repeat wrapping
// and mipmaps.
std::string solidPng(unsigned char r, unsigned char g, unsigned char b)
{
    const gx::test::Bytes pixels(4 * 4 * 4, 255);
    gx::test::Bytes rgba = pixels;
    for (size_t i = 0; i < rgba.size(); i += 4)
        rgba[i] = r, rgba[i + 1] = g, rgba[i + 2] = b;
    const gx::test::Bytes png = gx::test::encodePng(4, 4, gx::test::PngColour::Rgba, rgba);
    return std::string(png.begin(), png.end());
}

// Describes one page with a single region that covers the whole image. The text ends in a newline,
// so the extra one that callers add between two pages forms the blank line that separates them.
std::string page(const char* image, const char* filter, const char* repeat, const char* region)
{
    return std::string(image) + "\nformat: RGBA8888\nfilter: " + filter + "\nrepeat: " + repeat + "\n" + region
        + "\n  rotate: false\n  xy: 0, 0\n  size: 4, 4\n  orig: 4, 4\n  offset: 0, 0\n  index: -1\n";
}

// Needs a current GL context and leaves the texture bound. The result is ordered as minifying
// filter, magnifying filter, wrap S, wrap T, and the expected lists must keep that order.
std::vector<int> parameters(const gx::Texture2D* texture)
{
    glBindTexture(GL_TEXTURE_2D, texture->getName());
    std::vector<int> values;
    for (GLenum name : {GL_TEXTURE_MIN_FILTER, GL_TEXTURE_MAG_FILTER, GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T}) {
        GLint value = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
        values.push_back(value);
    }
    return values;
}

/** A director with a GL context, a folder holding the red page image "a.png", and the engine's callbacks. */
class SinewEngineLoader : public testing::Test
{
protected:
    void SetUp() override
    {
        GX_REQUIRE_GL(screen.isValid());
        dir.write("a.png", solidPng(255, 0, 0));
    }

    // Members are destroyed in reverse order, so the callbacks are restored first and the screen,
    // declared first, goes last.
    gx::test::ScreenDirector screen{64, 64};
    gx::test::LogCapture log;
    gx::test::TempDir dir;
    EngineCallbacks callbacks;
};

TEST_F(SinewEngineLoader, PagesLoadAsTexturesWithTheirFiltersAndWraps)
{
    dir.write("b.png", solidPng(0, 255, 0));
    // No file is written for gone.png, so the third page fails to load. It still has to appear in
    // the page list, with the failure named in the log.
    const std::string text = page("a.png", "Linear,Linear", "none", "ra") + "\n"
        + page("b.png", "MipMapNearestLinear,Nearest", "x", "rb") + "\n" + page("gone.png", "Linear,Linear", "xy", "rc");
    snAtlas* atlas = snAtlas_create(text.c_str(), static_cast<int>(text.size()), dir.path().c_str(), nullptr);
    ASSERT_NE(atlas, nullptr);
    const snAtlasPage* a = atlas->pages;
    const snAtlasPage* b = a->next;
    const snAtlasPage* gone = b->next;
    ASSERT_NE(a->rendererObject, nullptr);
    ASSERT_NE(b->rendererObject, nullptr);
    EXPECT_EQ(gone->rendererObject, nullptr); // a page whose image fails keeps no texture
    EXPECT_NE(log.text().find("gone.png"), std::string::npos);
    auto* textureA = static_cast<gx::Texture2D*>(a->rendererObject);
    auto* textureB = static_cast<gx::Texture2D*>(b->rendererObject);
    EXPECT_EQ(a->width, 4);
    EXPECT_EQ(parameters(textureA), (std::vector<int>{GL_LINEAR, GL_LINEAR, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE}));
    // Repeat "x" affects the S direction alone and T stays clamped, whereas "none" on the first
    // page clamps both.
    EXPECT_EQ(parameters(textureB), (std::vector<int>{GL_NEAREST_MIPMAP_LINEAR, GL_NEAREST, GL_REPEAT,
                                                       GL_CLAMP_TO_EDGE}));
    struct Filter {
        int atlas;
        unsigned gl;
    };
    for (const Filter f : {Filter{0, GL_LINEAR}, Filter{3, GL_LINEAR_MIPMAP_LINEAR}, Filter{4, GL_NEAREST_MIPMAP_NEAREST},
                           Filter{5, GL_LINEAR_MIPMAP_NEAREST}, Filter{8, GL_LINEAR}})
        EXPECT_EQ(sinew::filterOf(f.atlas), f.gl) << f.atlas;

    // Each page texture is released exactly once when the atlas goes.
    textureA->retain();
    textureB->retain();
    const unsigned countA = textureA->getReferenceCount();
    const unsigned countB = textureB->getReferenceCount();
    snAtlas_dispose(atlas);
    EXPECT_EQ(textureA->getReferenceCount(), countA - 1);
    EXPECT_EQ(textureB->getReferenceCount(), countB - 1);
    textureA->release();
    textureB->release();
}

TEST_F(SinewEngineLoader, RegionsAndMeshesCarryEngineVertices)
{
    // The mesh "m" draws from the region "ra" through its path, with five points and two
    // triangles. The attachment "lost" names the region on the page whose image is absent.
    dir.write("rig.json", R"({"bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "root"}],
        "skins": {"default": {"s": {
          "ra": {"width": 4, "height": 4},
          "m": {"type": "mesh", "path": "ra", "uvs": [0, 0, 1, 0, 1, 1, 0, 1, 0.5, 0.5],
                "triangles": [0, 1, 4, 1, 2, 4], "vertices": [0, 0, 1, 0, 1, 1, 0, 1, 0.5, 0.5]},
          "lost": {"path": "rc"}}}}})");
    const std::string text = page("a.png", "Linear,Linear", "none", "ra") + "\n"
        + page("gone.png", "Linear,Linear", "none", "rc");
    snAtlas* atlas = snAtlas_create(text.c_str(), static_cast<int>(text.size()), dir.path().c_str(), nullptr);
    snAttachmentLoader* loader = GxAttachmentLoader_create(atlas);
    snSkeletonJson* json = snSkeletonJson_createWithLoader(loader);
    snSkeletonData* data = snSkeletonJson_readSkeletonDataFile(json, dir.at("rig.json").c_str());
    ASSERT_NE(data, nullptr) << json->error;
    // The atlas and the loader are handed over to the skeleton data, so this test does not dispose
    // of them itself. The JSON reader stays separate and has its own dispose call.
    data->ownedAtlas = atlas;
    data->ownedAttachmentLoader = loader;

    // The cast relies on the rig: an entry without a "type" is read as a region, while "m"
    // declares itself a mesh. Slot 0 is the only slot.
    auto* region = reinterpret_cast<snRegionAttachment*>(snSkin_getAttachment(data->defaultSkin, 0, "ra"));
    auto* av = static_cast<sinew::AttachmentVertices*>(region->rendererObject);
    ASSERT_NE(av, nullptr);
    EXPECT_EQ(av->texture, atlas->pages->rendererObject);
    ASSERT_EQ(av->triangles->vertCount, 4);
    // The four corners form two triangles that share the edge between corners 0 and 2.
    EXPECT_EQ(std::vector<unsigned short>(av->triangles->indices, av->triangles->indices + av->triangles->indexCount),
              (std::vector<unsigned short>{0, 1, 2, 2, 3, 0}));
    for (int i = 0; i < 4; ++i) {
        // The uvs are a flat list of pairs: corner 3 takes u from element 6 and v from element 7.
        EXPECT_FLOAT_EQ(av->triangles->verts[i].texCoords.u, region->uvs[2 * i]);
        EXPECT_FLOAT_EQ(av->triangles->verts[i].texCoords.v, region->uvs[2 * i + 1]);
        EXPECT_EQ(av->triangles->verts[i].colors.a, 0);
    }
    auto* mesh = reinterpret_cast<snMeshAttachment*>(snSkin_getAttachment(data->defaultSkin, 0, "m"));
    auto* mv = static_cast<sinew::AttachmentVertices*>(mesh->rendererObject);
    ASSERT_NE(mv, nullptr);
    EXPECT_EQ(mv->triangles->vertCount, 5);
    // Compares pointers, not contents: the vertices borrow the mesh's own index array, so they
    // depend on the mesh staying alive.
    EXPECT_EQ(mv->triangles->indices, mesh->triangles);
    EXPECT_EQ(mv->triangles->indexCount, 6);
    // The fifth point, at the centre, has its u in element 8.
    EXPECT_FLOAT_EQ(mv->triangles->verts[4].texCoords.u, mesh->uvs[8]);
    // A region on a page without a texture gets vertices without one.
    auto* lost = reinterpret_cast<snRegionAttachment*>(snSkin_getAttachment(data->defaultSkin, 0, "lost"));
    ASSERT_NE(lost, nullptr);
    EXPECT_EQ(static_cast<sinew::AttachmentVertices*>(lost->rendererObject)->texture, nullptr);

    snSkeletonJson_dispose(json);
    snSkeletonData_dispose(data);

    snSkeletonJson* missing = snSkeletonJson_createWithLoader(nullptr);
    EXPECT_EQ(snSkeletonJson_readSkeletonDataFile(missing, "no/such.json"), nullptr);
    // The message is read through the reader, so the comparison has to come before the reader is
    // disposed of.
    EXPECT_STREQ(missing->error, "Unable to read skeleton file: no/such.json");
    snSkeletonJson_dispose(missing);
}

} // namespace
