// The scene-file schema against the published field ids: a round trip cannot catch a wrong id, since the same
// schema writes and reads, so the generated vtable offsets are compared with the ids files are written with.
#include "gx/studio/loader/scene_file_generated.h"

#include <gtest/gtest.h>

namespace {

namespace schema = studio::schema;

// One row of the comparison: name is the text a failure prints, generated is the byte offset
// compiled into the generated header, and id is the position that existing files use. The ids are
// typed by hand and must not be derived from the header, or the test would compare the schema with
// itself.
struct Field
{
    // Points at a string literal made by the macro below, so no row owns memory.
    const char* name;
    int generated;
    int id;
};

// Builds a row from bare names: GX_FIELD(SceneFile, VERSION, 0) becomes {"SceneFile.VERSION",
// schema::SceneFile::VT_VERSION, 0}. The token must match the VT_ constant exactly, so a field
// that is renamed or dropped in the schema stops the build here instead of failing at run time.
#define GX_FIELD(table, field, id) {#table "." #field, schema::table::VT_##field, id}

TEST(SceneFileSchema, FieldIdsMatchThePublishedLayout)
{
    // Some tables are listed whole, others by a few fields. A field with a high id stands in for
    // those before it: where ids follow declaration order, a field inserted earlier moves
    // ButtonProps.ISLOCALIZED away from 21. A new field is covered once it has a row of its own.
    const Field fields[] = {
        GX_FIELD(SceneFile, VERSION, 0), GX_FIELD(SceneFile, TEXTURES, 1), GX_FIELD(SceneFile, TEXTURESPNG, 2),
        GX_FIELD(SceneFile, NODETREE, 3), GX_FIELD(SceneFile, ANIMATION, 4), GX_FIELD(SceneFile, ANIMATIONLIST, 5),
        GX_FIELD(SceneObject, CLASSNAME, 0), GX_FIELD(SceneObject, CHILDREN, 1), GX_FIELD(SceneObject, OPTIONS, 2),
        GX_FIELD(SceneObject, CUSTOMCLASSNAME, 3), GX_FIELD(OptionsHolder, READEROPTIONS, 0),
        GX_FIELD(ResourceRef, PATH, 0), GX_FIELD(ResourceRef, PLISTFILE, 1), GX_FIELD(ResourceRef, RESOURCETYPE, 2),

        GX_FIELD(NodeCommonOptions, NAME, 0), GX_FIELD(NodeCommonOptions, ACTIONTAG, 1),
        GX_FIELD(NodeCommonOptions, ROTATIONSKEW, 2), GX_FIELD(NodeCommonOptions, ZORDER, 3),
        GX_FIELD(NodeCommonOptions, VISIBLE, 4), GX_FIELD(NodeCommonOptions, ALPHA, 5),
        GX_FIELD(NodeCommonOptions, TAG, 6), GX_FIELD(NodeCommonOptions, POSITION, 7),
        GX_FIELD(NodeCommonOptions, SCALE, 8), GX_FIELD(NodeCommonOptions, ANCHORPOINT, 9),
        GX_FIELD(NodeCommonOptions, COLOR, 10), GX_FIELD(NodeCommonOptions, SIZE, 11),
        GX_FIELD(NodeCommonOptions, FLIPX, 12), GX_FIELD(NodeCommonOptions, FLIPY, 13),
        GX_FIELD(NodeCommonOptions, IGNORESIZE, 14), GX_FIELD(NodeCommonOptions, TOUCHENABLE, 15),
        GX_FIELD(NodeCommonOptions, FRAMEEVENT, 16), GX_FIELD(NodeCommonOptions, CUSTOMPROPERTY, 17),
        GX_FIELD(NodeCommonOptions, CALLBACKTYPE, 18), GX_FIELD(NodeCommonOptions, CALLBACKNAME, 19),
        GX_FIELD(NodeCommonOptions, LAYOUTCOMPONENT, 20),

        GX_FIELD(LayoutComponentData, POSITIONPERCENTXENABLED, 0),
        GX_FIELD(LayoutComponentData, POSITIONPERCENTYENABLED, 1), GX_FIELD(LayoutComponentData, PREPOSITIONX, 2),
        GX_FIELD(LayoutComponentData, PREPOSITIONY, 3), GX_FIELD(LayoutComponentData, PERCENTWIDTHENABLED, 4),
        GX_FIELD(LayoutComponentData, PERCENTHEIGHTENABLED, 5), GX_FIELD(LayoutComponentData, PRESIZEX, 6),
        GX_FIELD(LayoutComponentData, PRESIZEY, 7), GX_FIELD(LayoutComponentData, STRETCHWIDTHENABLE, 8),
        GX_FIELD(LayoutComponentData, STRETCHHEIGHTENABLE, 9), GX_FIELD(LayoutComponentData, HORIZONTALEDGE, 10),
        GX_FIELD(LayoutComponentData, VERTICALEDGE, 11), GX_FIELD(LayoutComponentData, LEFTMARGIN, 12),
        GX_FIELD(LayoutComponentData, RIGHTMARGIN, 13), GX_FIELD(LayoutComponentData, TOPMARGIN, 14),
        GX_FIELD(LayoutComponentData, BOTTOMMARGIN, 15),

        GX_FIELD(SingleNodeProps, BASEOPTIONS, 0), GX_FIELD(SpriteProps, FILEDATA, 1),
        GX_FIELD(SpriteProps, BLENDFUNC, 2), GX_FIELD(ParticleProps, FILEDATA, 1),
        GX_FIELD(ParticleProps, BLENDFUNC, 2), GX_FIELD(GameMapProps, FILEDATA, 1),
        GX_FIELD(ProjectNodeProps, FILENAME, 1), GX_FIELD(ProjectNodeProps, INNERACTIONSPEED, 2),
        GX_FIELD(ComAudioProps, NAME, 1), GX_FIELD(ComAudioProps, LOOP, 3), GX_FIELD(ComAudioProps, FILEDATA, 5),
        GX_FIELD(FileItemRef, PATH, 1), GX_FIELD(ArmatureNodeProps, CURRENTANIMATIONNAME, 4),
        GX_FIELD(BoneNodeProps, BLENDFUNC, 2),

        GX_FIELD(ButtonProps, FONTRESOURCE, 4), GX_FIELD(ButtonProps, TEXTCOLOR, 8),
        GX_FIELD(ButtonProps, OUTLINESIZE, 15), GX_FIELD(ButtonProps, SHADOWBLURRADIUS, 20),
        GX_FIELD(ButtonProps, ISLOCALIZED, 21), GX_FIELD(ImageViewProps, SCALE9ENABLE, 4),
        GX_FIELD(CheckBoxProps, NODEDISABLEFILEDATA, 5), GX_FIELD(CheckBoxProps, DISPLAYSTATE, 7),
        GX_FIELD(LoadingBarProps, PROGRESSTYPE, 3), GX_FIELD(SliderProps, PERCENTINFO, 6),
        GX_FIELD(TextProps, VERTICALALIGNMENTTYPE, 8), GX_FIELD(TextProps, ISLOCALIZED, 19),
        GX_FIELD(TextAtlasProps, CHARHEIGHT, 5), GX_FIELD(TextBMFontProps, ISLOCALIZED, 3),
        GX_FIELD(TextFieldProps, MAXLENGTH, 9), GX_FIELD(TextFieldProps, ISLOCALIZED, 13),
        GX_FIELD(LayoutProps, BGCOLOROPACITY, 7), GX_FIELD(LayoutProps, BACKGROUNDSCALE9ENABLE, 11),
        GX_FIELD(ScrollViewProps, INNERSIZE, 12), GX_FIELD(ScrollViewProps, BARAUTOHIDETIME, 17),
        GX_FIELD(ListViewProps, ITEMMARGIN, 15), GX_FIELD(ListViewProps, VERTICALTYPE, 18),
        GX_FIELD(PageViewProps, BACKGROUNDSCALE9ENABLE, 11), GX_FIELD(TabControlProps, TABITEMS, 7),
        GX_FIELD(TabItemProps, CONTAINER, 1), GX_FIELD(TabHeaderProps, NODEDISABLEFILEDATA, 9),

        GX_FIELD(AnimationTimeline, TIMELINES, 2), GX_FIELD(AnimationTimeline, ACTIVEDANIMATIONNAME, 3),
        GX_FIELD(AnimationRange, ENDINDEX, 2), GX_FIELD(TimelineData, FRAMES, 2),
        GX_FIELD(FrameHolder, POINTFRAME, 0), GX_FIELD(FrameHolder, BLENDFRAME, 8),
        GX_FIELD(EasingData, POINTS, 1), GX_FIELD(InnerActionFrameData, SINGLEFRAMEINDEX, 4),
        GX_FIELD(InnerActionFrameData, EASINGDATA, 5), GX_FIELD(BoolFrameData, VALUE, 2),
        GX_FIELD(LanguageSet, LANGUAGEITEMS, 0), GX_FIELD(LanguageItem, ITEMTEXT, 1),
    };
    // A FlatBuffers vtable starts with two 16-bit sizes, its own and that of the table, hence the
    // 4; after them comes one 16-bit entry per id, hence the 2. LAYOUTCOMPONENT with id 20 must
    // sit at 4 + 2 * 20 = 44. EXPECT rather than ASSERT lets one run name all the wrong rows.
    for (const Field& f : fields)
        EXPECT_EQ(4 + 2 * f.id, f.generated) << f.name;

    // Structs are stored inline at their published sizes.
    EXPECT_EQ(4u, sizeof(schema::ColorValue));
    // Structs have no vtable: their members are read at fixed offsets, so a member added or
    // widened would misread the bytes of existing files.
    EXPECT_EQ(16u, sizeof(schema::CapInsetsValue));
    EXPECT_EQ(8u, sizeof(schema::BlendFuncValue));
}

TEST(SceneFileSchema, AbsentScalarsReadAsTheirDefaults)
{
    // The builder owns the buffer that options points into, so it has to live until the last
    // check.
    flatbuffers::FlatBufferBuilder b;
    // Creating the table without arguments stores no field, so the accessors below fall back to
    // what the schema declares. Finish writes the root offset and has to come before the buffer is
    // read.
    b.Finish(schema::CreateNodeCommonOptions(b));
    const auto* options = flatbuffers::GetRoot<schema::NodeCommonOptions>(b.GetBufferPointer());
    // Alpha and visible have defaults other than zero. If the schema lost them, files that leave
    // these fields out would read as alpha 0 and invisible.
    EXPECT_EQ(255, options->alpha());
    EXPECT_TRUE(options->visible());
    EXPECT_EQ(0, options->zOrder());
    EXPECT_EQ(0, options->tag());
    EXPECT_EQ(0, options->actionTag());
    // A struct field has no default value: when absent its accessor returns null, so code that
    // reads a position must test the pointer first.
    EXPECT_EQ(nullptr, options->position());
}

} // namespace
