/*
 * Puts the JSON parser, the JSON and binary skeleton readers and the skeletons built from their
 * data through good, damaged and oversized input. Most tests edit a fixture or generate text or
 * bytes, read them through a ReaderRig, whose atlas has the single region "quad", and then check
 * the data or the error text. Data with attachments is disposed while its rig is alive, since the
 * attachments depend on the rig's loader. Memory is watched in two ways: pool bytes must return to
 * their starting figure, and the largest single block of a read must stay within 16 MiB.
 */
#include "gx/sinew/animation.h"
#include "gx/sinew/atlas.h"
#include "gx/sinew/atlas_attachment_loader.h"
#include "gx/sinew/binary_hook.h"
#include "gx/sinew/bone.h"
#include "gx/sinew/bone_data.h"
#include "gx/sinew/event.h"
#include "gx/sinew/event_data.h"
#include "gx/sinew/event_timeline.h"
#include "gx/sinew/bone_timelines.h"
#include "gx/sinew/constraint_timelines.h"
#include "gx/sinew/ik_constraint.h"
#include "gx/sinew/ik_constraint_data.h"
#include "gx/sinew/path_constraint.h"
#include "gx/sinew/path_constraint_data.h"
#include "gx/sinew/slot.h"
#include "gx/sinew/transform_constraint.h"
#include "gx/sinew/transform_constraint_data.h"
#include "gx/sinew/internal/math.h"
#include "gx/sinew/json.h"
#include "gx/sinew/mesh_attachment.h"
#include "gx/sinew/skeleton.h"
#include "gx/sinew/skeleton_binary.h"
#include "gx/sinew/skeleton_data.h"
#include "gx/sinew/skeleton_json.h"
#include "gx/sinew/skin.h"
#include "gx/sinew/slot_data.h"
#include "gx/sinew/slot_timelines.h"
#include "tests/sinew/sinew_test_support.h"
#include "tests/support/base/largest_allocation.h"
#include "tests/support/base/log_capture.h"
#include "tests/support/sinew/byte_writer.h"
#include "tests/support/sinew/plain_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A missing file gives an empty string. The tests that edit a fixture then stop at their check
// that the text to replace was found.
std::string fixture(const char* name)
{
    std::ifstream in(std::string(GX_SINEW_FIXTURES) + "/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

/** Parses text from an exact-length heap copy, so a read past its end shows under the address sanitizer. */
Json* parseExact(const std::string& text)
{
    std::unique_ptr<char[]> copy(new char[text.size() > 0 ? text.size() : 1]);
    std::memcpy(copy.get(), text.data(), text.size());
    // The copy is freed on return, so a tree that pointed into the text would be caught when used.
    // A pointer from Json_getError is dangling for the same reason and may be compared with null
    // but not read.
    return Json_createWithLength(copy.get(), text.size());
}

TEST(SinewJson, ParsesNumbersStringsAndContainersByItsOwnRules)
{
    struct Case {
        const char* text;
        bool parses;
        float number;
        int integer;
    };
    // "2.9" gives the integer 2, so the fraction is cut off rather than rounded. A lone minus sign
    // reads as 0 and text after a complete value is ignored, while trailing commas, unquoted keys,
    // missing commas and the empty text are refused.
    const Case cases[] = {
        {"-1.5e2", true, -150.0f, -150}, {"2.9", true, 2.9f, 2}, {"1e-2", true, 0.01f, 0},
        {"-", true, 0.0f, 0},            {"7 trailing text", true, 7.0f, 7},
        {"[1,2,]", false, 0, 0},         {"{\"a\":1,}", false, 0, 0}, {"{1:2}", false, 0, 0},
        {"[1 2]", false, 0, 0},          {"tru", false, 0, 0},         {"", false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Json* root = parseExact(c.text);
        EXPECT_EQ(root != nullptr, c.parses);
        // The expected numbers matter for number roots alone; the zeros in the other rows are
        // never compared.
        if (root != nullptr && root->type == Json_Number) {
            EXPECT_FLOAT_EQ(root->valueFloat, c.number);
            EXPECT_EQ(root->valueInt, c.integer);
        }
        // Also called with null for the rows that do not parse, so Json_dispose has to accept
        // null.
        Json_dispose(root);
    }
    // A trailing comma fails at the bracket.
    const std::string trailing = "[1,2,]";
    // The copy is made here rather than in parseExact because it must still exist when the error
    // pointer is compared with it. In "[1,2,]" the closing bracket is at offset 5.
    std::unique_ptr<char[]> copy(new char[trailing.size()]);
    std::memcpy(copy.get(), trailing.data(), trailing.size());
    EXPECT_EQ(Json_createWithLength(copy.get(), trailing.size()), nullptr);
    EXPECT_EQ(Json_getError(), copy.get() + 5);

    Json* text = parseExact(R"("\ud83d\ude00|\u0000|\ud800x|A\tB)");
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text->valueString, "\xF0\x9F\x98\x80||x|A\tB"); // lone halves and \u0000 give nothing
    Json_dispose(text);

    Json* object = parseExact(R"({"scaleX": 1, "SCALEX": 2, "name": "n", "flag": true})");
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(Json_getInt(object, "scalex", 0), 1); // any capitals; the first of two keys wins
    EXPECT_EQ(Json_getInt(object, "flag", 0), 1);
    // The default stands in for a missing key only. A key that is there with a number gives null
    // instead of "d".
    EXPECT_EQ(Json_getString(object, "scaleX", "d"), nullptr);
    EXPECT_STREQ(Json_getString(object, "missing", "d"), "d");
    // Both spellings of the duplicate key stay in the object; lookup just stops at the first.
    EXPECT_EQ(object->size, 4);
    Json_dispose(object);

    // One level deeper than allowed, with all brackets closed, so depth is the only thing wrong
    // with the text.
    std::string deep(kJsonMaxDepth + 1, '[');
    EXPECT_EQ(parseExact(deep + std::string(kJsonMaxDepth + 1, ']')), nullptr);
    EXPECT_NE(Json_getError(), nullptr);
}

/** An atlas with one region named quad, and a loader over it. */
class ReaderRig
{
public:
    ReaderRig()
    {
        const char* text = "page.png\nsize: 64,64\nformat: RGBA8888\nfilter: Linear,Linear\nrepeat: none\n"
                           "quad\n  rotate: false\n  xy: 0, 0\n  size: 32, 32\n  orig: 32, 32\n  offset: 0, 0\n"
                           "  index: -1\n";
        // The page is 64 × 64 and "quad" covers 32 × 32 of it. Attachments that name another
        // region fail with "Region not found".
        atlas = snAtlas_create(text, static_cast<int>(std::strlen(text)), "", nullptr);
        loader = snAtlasAttachmentLoader_create(atlas);
    }
    // The loader was made over the atlas, so it goes first.
    ~ReaderRig()
    {
        snAttachmentLoader_dispose(&loader->super);
        snAtlas_dispose(atlas);
    }
    snAtlas* atlas;
    snAtlasAttachmentLoader* loader;
};

struct JsonRead {
    // A mark for success, not a usable pointer: readJson sets it to 1 when data was read and to
    // null otherwise. It must not be followed or disposed.
    snSkeletonData* data;
    std::string error;
};

JsonRead readJson(const std::string& text)
{
    ReaderRig rig;
    snSkeletonJson* reader = snSkeletonJson_createWithLoader(&rig.loader->super);
    std::unique_ptr<char[]> copy(new char[text.size()]);
    std::memcpy(copy.get(), text.data(), text.size());
    snSkeletonData* data = snSkeletonJson_readSkeletonDataWithLength(reader, copy.get(), text.size());
    // Copies the error text before the reader that holds it is disposed.
    JsonRead result{data, reader->error != nullptr ? reader->error : ""};
    snSkeletonJson_dispose(reader);
    snSkeletonData_dispose(data); // the attachments die with the rig's loader: only the outcome is kept
    result.data = data != nullptr ? reinterpret_cast<snSkeletonData*>(1) : nullptr;
    return result;
}

TEST(SinewSkeletonJson, ReadsTheBasicRigCompletely)
{
    gx::test::RecordingAtlasCallbacks callbacks;
    ReaderRig rig;
    // Taken after the rig is made. The rig is still alive at the last check, so its atlas and
    // loader must be part of the starting figure.
    const size_t before = gx::test::poolBytesInUse();
    snSkeletonJson* reader = snSkeletonJson_createWithLoader(&rig.loader->super);
    const std::string text = fixture("rig-basic.json");
    snSkeletonData* data = snSkeletonJson_readSkeletonDataWithLength(reader, text.data(), text.size());
    ASSERT_NE(data, nullptr) << reader->error;
    EXPECT_STREQ(data->hash, "rb01");
    EXPECT_STREQ(data->version, "3.6.53");
    ASSERT_EQ(data->bonesCount, 3);
    EXPECT_EQ(data->bones[2]->parent, data->bones[1]);
    EXPECT_FLOAT_EQ(data->bones[2]->scaleX, 2); // SCALEX
    EXPECT_EQ(data->bones[2]->transformMode, SN_TRANSFORMMODE_NOSCALE);
    const snSlotData* body = data->slots[0];
    EXPECT_FLOAT_EQ(body->color.r, 1);
    // The colour is written "ff000080": the last byte is 0x80, and 128 / 255 is about 0.502.
    EXPECT_NEAR(body->color.a, 0.502f, 0.001f);
    const snSlotData* hand = data->slots[1];
    ASSERT_NE(hand->darkColor, nullptr);
    EXPECT_FLOAT_EQ(hand->darkColor->g, 1);
    // A dark colour has no alpha of its own, and the field is expected to hold -1.
    EXPECT_FLOAT_EQ(hand->darkColor->a, -1);
    EXPECT_EQ(hand->blendMode, SN_BLEND_MODE_ADDITIVE);
    ASSERT_EQ(data->skinsCount, 2);
    EXPECT_EQ(data->defaultSkin, data->skins[0]);

    auto* mesh = reinterpret_cast<snMeshAttachment*>(snSkin_getAttachment(data->defaultSkin, 1, "wmesh"));
    ASSERT_NE(mesh, nullptr);
    const std::vector<int> bones(mesh->super.bones, mesh->super.bones + mesh->super.bonesCount);
    // The list is a run of counts and bone indices: the first vertex has 2 bones, 2 and 0, and the
    // second has 1 bone, 0.
    EXPECT_EQ(bones, (std::vector<int>{2, 2, 0, 1, 0}));
    // Each of the three bone influences stores x, y and a weight, so 3 × 3 = 9. The two vertices
    // give 2 × 2 = 4 world coordinates.
    EXPECT_EQ(mesh->super.verticesCount, 9);
    EXPECT_EQ(mesh->super.worldVerticesLength, 4);

    ASSERT_EQ(data->animationsCount, 1);
    const snAnimation* walk = data->animations[0];
    EXPECT_FLOAT_EQ(walk->duration, 1.5f);
    const snDrawOrderTimeline* drawOrder = nullptr;
    const snEventTimeline* events = nullptr;
    // Looks the timelines up by type, so the test does not depend on the order in which the reader
    // stores them.
    for (int i = 0; i < walk->timelinesCount; ++i) {
        if (walk->timelines[i]->type == SN_TIMELINE_DRAWORDER)
            drawOrder = reinterpret_cast<const snDrawOrderTimeline*>(walk->timelines[i]);
        if (walk->timelines[i]->type == SN_TIMELINE_EVENT)
            events = reinterpret_cast<const snEventTimeline*>(walk->timelines[i]);
    }
    ASSERT_NE(drawOrder, nullptr);
    // Each position holds a slot index. Slot 3 has offset -2 and moves from position 3 to position
    // 1, which pushes slots 1 and 2 back by one.
    EXPECT_EQ(std::vector<int>(drawOrder->drawOrders[0], drawOrder->drawOrders[0] + 5),
              (std::vector<int>{0, 3, 1, 2, 4}));
    EXPECT_EQ(drawOrder->drawOrders[1], nullptr); // no offsets: the setup order
    ASSERT_NE(events, nullptr);
    // The event's setup values are 3 and "left". A key without values of its own takes them over,
    // while the key that gives a string has "right".
    EXPECT_EQ(events->events[0]->intValue, 3);
    EXPECT_STREQ(events->events[0]->stringValue, "left");
    EXPECT_STREQ(events->events[1]->stringValue, "right");

    snSkeletonJson_dispose(reader);
    snSkeletonData_dispose(data);
    EXPECT_EQ(gx::test::poolBytesInUse(), before);
}

TEST(SinewSkeletonJson, DamagedFilesFailWithTheirErrorText)
{
    gx::test::RecordingAtlasCallbacks callbacks;
    gx::test::LogCapture log;
    const std::string basic = fixture("rig-basic.json");
    // Each case swaps the first occurrence of one piece of the good fixture for a damaged one, so
    // the error can be traced to that piece.
    struct Case {
        const char* from;
        const char* to;
        const char* error;
    };
    // Some limits behind the cases: "wmesh" has two vertices, so triangle index 2 is one too far;
    // the rig has three bones, so bone 9 does not exist; slot 3 moved by +2 would land on position
    // 5, while five slots end at position 4.
    const Case cases[] = {
        {R"("parent": "root", "length": 40)", R"("parent": "arm", "length": 40)", "Parent bone not found: arm"},
        {R"("bone": "hip", "color")", R"("bone": "leg", "color")", "Slot bone not found: leg"},
        {R"({ "name": "root" })", R"({ "nome": "root" })", "Missing or invalid key: name"},
        {R"("type": "boundingbox")", R"("type": "point")", "Unknown attachment type: point"},
        {R"("quad": { "width": 8)", R"("quad": { "path": "nope", "width": 8)", "Region not found: nope"},
        {R"("triangles": [0, 1, 0])", R"("triangles": [0, 1, 2])", "Invalid triangles: wmesh"},
        {R"("vertices": [2, 2,)", R"("vertices": [2, 9,)", "Invalid vertices: wmesh"},
        {R"("slot": "s3", "offset": -2)", R"("slot": "s3", "offset": 2)", "Invalid draw order: walk"},
        {R"("slot": "s3")", R"("slot": "s9")", "Slot not found: s9"},
        {R"("shear": [ { "time": 0.25, "x": 5 } ])", R"("shear": [])", "Timeline without frames: shear"},
        {R"("shear": [)", R"("bend": [)", "Invalid timeline type for a bone: bend"},
        {R"("color": [ { "time": 0, "color": "ffffffff" })", R"("tint": [ { "time": 0, "color": "ffffffff" })",
         "Invalid timeline type for a slot: tint"},
        {R"("bones": {)", R"("ik": { "none": [ { "mix": 1 } ] }, "bones": {)", "IK constraint not found: none"},
        {R"("bones": {)", R"("transform": { "t": [ {} ] }, "bones": {)", "Transform constraint not found: t"},
        {R"("bones": {)", R"("paths": { "p": {} }, "bones": {)", "Path constraint not found: p"},
        {R"("bones": {)", R"("deform": { "ghost": {} }, "bones": {)", "Skin not found: ghost"},
        {R"("bones": {)", R"("deform": { "default": { "hand": { "box": [ { "offset": 5, "vertices": [1, 2] } ] } } }, "bones": {)",
         "Invalid deform frame: box"},
        {R"("bones": {)", R"("deform": { "default": { "hand": { "quad": [ {} ] } } }, "bones": {)",
         "Attachment not found: quad"},
        {R"({ "time": 0.3, "name": "step" })", R"({ "time": 0.3, "name": "jump" })", "Event not found: jump"},
        {R"("events": { "step")", R"("events": { "step" ])", "Invalid skeleton JSON: ]: { \"int\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        std::string text = basic;
        const size_t at = text.find(c.from);
        // Without this stop, a changed fixture would leave the text unedited and the case would no
        // longer test its damage.
        ASSERT_NE(at, std::string::npos);
        text.replace(at, std::strlen(c.from), c.to);
        const JsonRead result = readJson(text);
        EXPECT_EQ(result.data, nullptr);
        // Only the start is compared, because a parse error continues with the rest of the text
        // from the point of failure.
        EXPECT_EQ(result.error.substr(0, std::strlen(c.error)), c.error);
    }
}

// A bone timeline group that was an array handed the reader entries without names, and comparing a null name
// crashed. Every group, entry, frame list and text is checked for its kind before the reader walks or keeps it.
TEST(Regression, Issue160_SkeletonJsonValuesOfTheWrongKindFailTheRead)
{
    gx::test::RecordingAtlasCallbacks callbacks;
    gx::test::LogCapture log;
    const std::string basic = fixture("rig-basic.json");
    const std::string constraints = fixture("rig-constraints.json");
    // Members of the walk animation, put before its draw order.
    const auto walkGets = [](const char* members) { return std::string(members) + R"( "drawOrder": [)"; };
    struct Case {
        // Refers to one of the two fixture strings above, which outlive the table; the edit is
        // made on a copy.
        const std::string& file;
        std::string from;
        std::string to;
        const char* error; // null: the file still reads
    };
    // The edits keep the JSON well formed, so it is the kind check that fails and not the parser.
    // To replace a whole group, a wrong value is put under the real key and the old group is left
    // behind under "unused". The error names the key of the wrong value, or the key of the list
    // when an entry inside a list is wrong.
    const Case cases[] = {
        // Animation groups, their entries and their frames.
        {basic, R"("bones": {)", R"("bones": { "root": [1], )", "Missing or invalid key: root"},
        {basic, R"("bones": {)", R"("bones": [1], "unused": {)", "Missing or invalid key: bones"},
        {basic, R"("shear": [ { "time": 0.25, "x": 5 } ])", R"("shear": [ 5 ])", "Missing or invalid key: shear"},
        {basic, R"("slots": {)", R"("slots": { "s2": [ [1] ], )", "Missing or invalid key: s2"},
        {basic, R"("color": [ { "time": 0, "color": "ffffffff" }, )", R"("color": [ "ffffffff", )",
         "Missing or invalid key: color"},
        {basic, R"("drawOrder": [)", walkGets(R"("ik": [ 1 ],)"), "Missing or invalid key: ik"},
        {basic, R"("drawOrder": [)", walkGets(R"("transform": "t",)"), "Missing or invalid key: transform"},
        {basic, R"("drawOrder": [)", walkGets(R"("paths": [ 1 ],)"), "Missing or invalid key: paths"},
        {basic, R"("drawOrder": [)", walkGets(R"("paths": { "p": [ 1 ] },)"), "Missing or invalid key: p"},
        {basic, R"("drawOrder": [)", walkGets(R"("deform": [ 1 ],)"), "Missing or invalid key: deform"},
        {basic, R"("drawOrder": [)", walkGets(R"("deform": { "default": [ 1 ] },)"), "Missing or invalid key: default"},
        {basic, R"("drawOrder": [)", walkGets(R"("deform": { "default": { "hand": [ 1 ] } },)"),
         "Missing or invalid key: hand"},
        {basic, R"("drawOrder": [)", walkGets(R"("deform": { "default": { "hand": { "box": [ 1 ] } } },)"),
         "Missing or invalid key: box"},
        {basic, R"("drawOrder": [)",
         walkGets(R"("deform": { "default": { "hand": { "box": [ { "vertices": "0 1" } ] } } },)"),
         "Missing or invalid key: vertices"},
        {basic, R"({ "time": 0.4 })", "5", "Missing or invalid key: drawOrder"},
        {basic, R"([ { "slot": "s3", "offset": -2 } ])", R"({ "slot": "s3" })", "Missing or invalid key: offsets"},
        {basic, R"([ { "slot": "s3", "offset": -2 } ])", R"([ "s3" ])", "Missing or invalid key: offsets"},
        {basic, R"({ "slot": "s3", "offset": -2 })", R"({ "slot": 3, "offset": -2 })", "Missing or invalid key: slot"},
        {basic, R"({ "time": 0.3, "name": "step" })", R"([ 0.3, "step" ])", "Missing or invalid key: events"},
        {basic, R"({ "time": 0.3, "name": "step" })", R"({ "time": 0.3, "name": 1 })", "Missing or invalid key: name"},
        {basic, R"("string": "right")", R"("string": 7)", "Missing or invalid key: string"},
        {basic, R"("walk": {)", R"("run": [ 1 ], "walk": {)", "Missing or invalid key: run"},
        {constraints, R"("ik": { "reach": [)", R"("ik": { "reach": [ 1, )", "Missing or invalid key: reach"},
        {constraints, R"("transform": { "world": [)", R"("transform": { "world": [ 2, )",
         "Missing or invalid key: world"},
        {constraints, R"("paths": {)", R"("paths": { "along": [ 1 ], )", "Missing or invalid key: along"},
        {constraints, R"("spacing": [ { "time": 0, "spacing": 1 } ])", R"("spacing": [ 1 ])",
         "Missing or invalid key: spacing"},
        // Setup records, skins, attachments and events.
        {basic, R"("skeleton": {)", R"("skeleton": [ 1 ], "unused": {)", "Missing or invalid key: skeleton"},
        {basic, R"("hash": "rb01")", R"("hash": 1)", "Missing or invalid key: hash"},
        {basic, R"("parent": "root", "length": 40)", R"("parent": 1, "length": 40)", "Missing or invalid key: parent"},
        {basic, R"("transform": "noScale")", R"("transform": 2)", "Missing or invalid key: transform"},
        {basic, R"("color": "ff000080")", R"("color": 255)", "Missing or invalid key: color"},
        {basic, R"("attachment": "quad", "blend")", R"("attachment": [], "blend")",
         "Missing or invalid key: attachment"},
        {basic, R"("blend": "additive")", R"("blend": 1)", "Missing or invalid key: blend"},
        {constraints, R"("spacingMode": "percent")", R"("spacingMode": 1)", "Missing or invalid key: spacingMode"},
        {basic, R"("alt": { "body": { "quad": { "width": 40, "height": 20 } } })", R"("alt": [ 1 ])",
         "Missing or invalid key: alt"},
        {basic, R"("alt": { "body": { "quad": { "width": 40, "height": 20 } } })",
         R"("alt": { "body": [ { "width": 40 } ] })", "Missing or invalid key: body"},
        {basic, R"("path": "quad")", R"("path": 1)", "Missing or invalid key: path"},
        {basic, R"("type": "boundingbox")", R"("type": 1)", "Missing or invalid key: type"},
        {basic, R"("height": 10, "x": 1)", R"("height": 10, "x": 1, "color": 5)", "Missing or invalid key: color"},
        {basic, R"("triangles": [0, 1, 0],)", R"("triangles": [0, 1, 0], "edges": 4,)",
         "Missing or invalid key: edges"},
        {basic, R"("events": { "step": { "int": 3, "string": "left" } })", R"("events": { "step": 3 })",
         "Missing or invalid key: step"},
        {basic, R"("string": "left")", R"("string": ["left"])", "Missing or invalid key: string"},
        // A JSON null stands for no text where the text may be absent.
        {basic, R"("attachment": "quad", "blend")", R"("attachment": null, "blend")", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        std::string text = c.file;
        const size_t at = text.find(c.from);
        ASSERT_NE(at, std::string::npos);
        text.replace(at, c.from.size(), c.to);
        const JsonRead result = readJson(text);
        // The row without an error must load, and it skips the checks for a refused file.
        if (c.error == nullptr) {
            EXPECT_NE(result.data, nullptr) << result.error;
            continue;
        }
        EXPECT_EQ(result.data, nullptr);
        // The whole text is compared here, so an error that named an outer or inner key instead
        // would fail.
        EXPECT_EQ(result.error, c.error);
    }
}

/** item, times over, joined by commas. */
std::string repeated(const std::string& item, int times)
{
    std::string all;
    // The comma goes before each item except the first, so three times "0" gives "0,0,0" and zero
    // times gives an empty string.
    for (int i = 0; i < times; ++i)
        all += (i > 0 ? "," : "") + item;
    return all;
}

/** Reads the JSON text, or the binary when the text is empty, through the rig's loader; *error := the reader's. */
snSkeletonData* readForm(ReaderRig& rig, const std::string& json, const std::vector<unsigned char>& binary,
                         std::string* error)
{
    // The caller owns the result and has to dispose it before the rig. The error is written on
    // each call and is empty after a read without one, so a text from an earlier read does not
    // linger.
    snSkeletonData* data = nullptr;
    if (json.empty()) {
        snSkeletonBinary* reader = snSkeletonBinary_create(&rig.loader->super);
        data = snSkeletonBinary_readSkeletonData(reader, binary.data(), static_cast<int>(binary.size()));
        *error = reader->error != nullptr ? reader->error : "";
        snSkeletonBinary_dispose(reader);
    } else {
        snSkeletonJson* reader = snSkeletonJson_createWithLoader(&rig.loader->super);
        data = snSkeletonJson_readSkeletonDataWithLength(reader, json.data(), json.size());
        *error = reader->error != nullptr ? reader->error : "";
        snSkeletonJson_dispose(reader);
    }
    return data;
}

// The fuzzed skeleton: 12,000 bones named "r", a bone "t", and one IK constraint naming "t" 40,000 times. Each name
// was found by a scan of every bone, when read and again when a skeleton was built: bones × references. The same
// shape reaches every list the readers resolve by name. Each case is read from JSON and from the binary made of it,
// and a skeleton is built; duplicate names resolve to the first of that name.
TEST(Regression, Issue165_NamesResolveToTheFirstOfTheirNameInEveryListAFileRefersTo)
{
    // The duplicates fill positions 0 to 11,999, so the item that the references name sits at
    // index kBones. A scan per reference would cost about 12,001 × 40,000, or 480 million, name
    // comparisons.
    constexpr int kBones = 12000;
    constexpr int kReferences = 40000;
    // kBones of each list named alike, then the one every reference names.
    const std::string bones = "\"bones\":[" + repeated(R"({"name":"r"})", kBones) + R"(,{"name":"t"}])";
    // Slot "s" hangs on bone "t", which makes the slots' own bone names go through the same
    // lookup.
    const std::string slots = "\"slots\":[" + repeated(R"({"name":"q","bone":"r"})", kBones) +
                              R"(,{"name":"s","bone":"t"}])";
    // No constraint gives an order, so all of them share the same one.
    const std::string ik = "\"ik\":[" + repeated(R"({"name":"k","bones":[],"target":"r"})", kBones) +
                           R"(,{"name":"c","bones":[],"target":"t"}])";
    // Events are members of an object, so this depends on the parser keeping members with equal
    // keys.
    const std::string events = "\"events\":{" + repeated(R"("x":{})", kBones) + R"(,"e":{}})";
    const std::string references = repeated(R"("t")", kReferences);
    // The target is a bone for IK and transform constraints but a slot for path constraints, which
    // is why the path case passes "s".
    const auto constraint = [&](const char* key, const char* target) {
        return std::string("\"") + key + "\":[{\"name\":\"c\",\"bones\":[" + references + "],\"target\":\"" + target +
               "\"}]";
    };
    const auto animation = [](const std::string& members) { return "\"animations\":{\"a\":{" + members + "}}"; };
    using Check = std::function<bool(const snSkeletonData*, const snSkeleton*)>;
    // Every reference, in the data and in the skeleton, is to the last of its list.
    const auto all = [](int count, const std::function<bool(int)>& isTheLast) {
        for (int i = 0; i < count; ++i) {
            if (!isTheLast(i))
                return false;
        }
        // An empty list would otherwise pass with nothing checked.
        return count > 0;
    };
    const auto constraintBones = [&](auto dataOf, auto posedOf) {
        // Captures by value, because the check is stored in the table and runs after this helper's
        // parameters are gone.
        return Check([=](const snSkeletonData* data, const snSkeleton* skeleton) {
            const auto* d = dataOf(data);
            const auto* posed = posedOf(skeleton);
            // The count is compared before the entry is read, so a list that came out short fails
            // the check instead of being read past its end.
            return all(kReferences, [&](int i) {
                return d->bonesCount == kReferences && d->bones[i] == data->bones[kBones] &&
                       posed->bones[i] == skeleton->bones[kBones];
            });
        });
    };
    const auto timelines = [&](auto indexOf) {
        return Check([=](const snSkeletonData* data, const snSkeleton*) {
            const snAnimation* a = data->animations[0];
            // Keys repeated in the JSON are not merged: each of the 40,000 entries becomes its own
            // timeline. The count comes first here too, to guard the indexing.
            return a->timelinesCount == kReferences &&
                   all(kReferences, [&](int i) { return indexOf(a->timelines[i]) == kBones; });
        });
    };
    const struct
    {
        const char* what;
        std::string members;
        Check resolved;
    } cases[] = {
        {"IK constraint bones", constraint("ik", "t"),
         constraintBones([](const snSkeletonData* d) { return d->ikConstraints[0]; },
                         [](const snSkeleton* s) { return s->ikConstraints[0]; })},
        {"transform constraint bones", constraint("transform", "t"),
         constraintBones([](const snSkeletonData* d) { return d->transformConstraints[0]; },
                         [](const snSkeleton* s) { return s->transformConstraints[0]; })},
        {"path constraint bones", constraint("path", "s"),
         constraintBones([](const snSkeletonData* d) { return d->pathConstraints[0]; },
                         [](const snSkeleton* s) { return s->pathConstraints[0]; })},
        {"bone timelines", animation("\"bones\":{" + repeated(R"("t":{"rotate":[{"time":0}]})", kReferences) + "}"),
         timelines([](const snTimeline* t) { return reinterpret_cast<const snRotateTimeline*>(t)->boneIndex; })},
        {"slot timelines",
         animation("\"slots\":{" + repeated(R"("s":{"color":[{"color":"ffffffff"}]})", kReferences) + "}"),
         timelines([](const snTimeline* t) { return reinterpret_cast<const snColorTimeline*>(t)->slotIndex; })},
        {"IK constraints of the same order and their timelines",
         ik + "," + animation("\"ik\":{" + repeated(R"("c":[{"time":0}])", kReferences) + "}"),
         timelines([](const snTimeline* t) {
             return reinterpret_cast<const snIkConstraintTimeline*>(t)->ikConstraintIndex;
         })},
        {"event keys", events + "," + animation("\"events\":[" + repeated(R"({"name":"e"})", kReferences) + "]"),
         [&](const snSkeletonData* data, const snSkeleton*) {
             // Event keys share one timeline, so the 40,000 references are its frames and not
             // separate timelines.
             const auto* t = reinterpret_cast<const snEventTimeline*>(data->animations[0]->timelines[0]);
             return t->framesCount == kReferences &&
                    all(kReferences, [&](int i) { return t->events[i]->data == data->events[kBones]; });
         }},
    };
    // One rig serves all cases, which works because each round disposes its data before the next
    // read.
    ReaderRig rig;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string text = "{\"skeleton\":{}," + bones + "," + slots + "," + c.members + "}";
        std::string error;
        const std::vector<unsigned char> binary = gx::test::plainSkeletonFromJson(text, &error);
        ASSERT_FALSE(binary.empty()) << error;
        for (const bool fromBinary : {false, true}) {
            SCOPED_TRACE(fromBinary ? "binary" : "JSON");
            // Created before the read and checked after the disposal, so it covers the reader, the
            // data and the skeleton.
            gx::test::LargestAllocation largest;
            snSkeletonData* data = readForm(rig, fromBinary ? std::string() : text, binary, &error);
            ASSERT_NE(data, nullptr) << error;
            snSkeleton* skeleton = snSkeleton_create(data);
            ASSERT_NE(skeleton, nullptr);
            EXPECT_TRUE(c.resolved(data, skeleton));
            EXPECT_EQ(snSkeletonData_findBone(data, "r"), data->bones[0]);
            EXPECT_EQ(snSkeletonData_findSlotIndex(data, "q"), 0);
            EXPECT_EQ(snSkeleton_findBone(skeleton, "r"), skeleton->bones[0]);
            // The skeleton's own lookups follow the same rule as the data's: first of its name, or
            // null for a name such as "u" that is not there.
            EXPECT_EQ(snSkeleton_findBone(skeleton, "t"), skeleton->bones[kBones]);
            EXPECT_EQ(snSkeleton_findSlot(skeleton, "s"), skeleton->slots[kBones]);
            EXPECT_EQ(snSkeleton_findBone(skeleton, "u"), nullptr);
            snSkeleton_dispose(skeleton);
            snSkeletonData_dispose(data);
            // Nothing near bones × references (gigabytes): the text and the reference lists are the largest.
            EXPECT_LE(largest.bytes(), size_t{16} << 20);
        }
    }
}

using BinaryWriter = gx::test::SkeletonByteWriter;

/** Two bones, a slot with a bounding box, an empty extra skin, an event and an animation of rotate and event keys. */
std::vector<unsigned char> smallBinary(bool scrambled)
{
    // The calls below are the same for both forms; the flag given to the header decides whether
    // the bytes come out plain or scrambled. Changes here must be matched in checkSmall, and in
    // the byte patterns that the out-of-range test searches for.
    BinaryWriter w;
    w.header("abc", "3.6.53", 100, 50, scrambled);
    w.byte(0); // not nonessential
    w.varint(2);
    // Eight floats for each bone, the last of which is the length of 10 that checkSmall expects.
    const float pose[8] = {0, 1, 2, 1, 1, 0, 0, 10};
    // The first bone has no parent index. From the second bone on, the index follows the name
    // directly.
    w.text("root");
    for (float f : pose)
        w.f32(f);
    w.varint(7); // unknown mode: normal
    w.text("arm");
    w.varint(0);
    for (float f : pose)
        w.f32(f);
    w.varint(1);
    w.varint(1); // slots
    w.text("s");
    w.varint(1);
    for (int i = 0; i < 4; ++i)
        w.byte(255);
    // The four bytes 0, 255, 0, 0 are read as red 1 and green 0, so red is the second byte, not
    // the first.
    w.byte(0), w.byte(255), w.byte(0), w.byte(0);
    w.text("box");
    w.varint(0);
    w.varint(0), w.varint(0), w.varint(0); // ik, transform, path
    w.varint(1); // default skin: one slot
    w.varint(0);
    w.varint(1);
    // This is the name the skin finds the attachment by. The none text after it means the
    // attachment brings no separate name.
    w.text("box");
    w.text(nullptr);
    w.byte(1); // bounding box
    // Three vertices without bone weights, so six floats follow.
    w.varint(3);
    w.byte(0);
    for (int i = 0; i < 6; ++i)
        w.f32(static_cast<float>(i));
    w.varint(1); // one more skin, empty
    // A skin with a name and zero slots must still be kept and counted.
    w.text("empty");
    w.varint(0);
    w.varint(1); // events
    w.text("ev");
    // Signed numbers keep the sign in the lowest bit: 3 is (3 >> 1) with all bits flipped, which
    // is -2.
    w.varint(3); // -2
    w.f32(1.5f);
    w.text("");
    w.varint(1); // animations
    w.text("a");
    w.varint(0);
    w.varint(1), w.varint(1), w.varint(1); // bone 1, one timeline
    w.byte(0);
    // Two keys: angle 10 at time 0 with a stepped curve, then angle 20 at time 1. A curve
    // describes the gap to the next key, so the last key has none.
    w.varint(2);
    w.f32(0), w.f32(10), w.byte(1);
    w.f32(1), w.f32(20);
    w.varint(0), w.varint(0), w.varint(0), w.varint(0), w.varint(0); // ik, transform, path, deform, draw order
    // One key at time 0.5 for event 0. The varint 4 is the signed value 2, and the closing zero
    // byte means that the key has no string, so the event's own is used.
    w.varint(1); // events
    w.f32(0.5f);
    w.varint(0);
    w.varint(4);
    w.f32(2);
    w.byte(0);
    return w.bytes;
}

// Each draw-order frame keeps an order of every slot and each deform frame every value of its attachment: a few
// bytes of file could ask for gigabytes (8,193 slots and 8,193 frames of five bytes each in a 150 KB binary asked for
// 268 MB). What one file's key frames store in all is capped at 2^26 values; past it the read fails by name.
TEST(Regression, Issue165_KeyFramesStoringMoreThanOneFileMayHoldFailTheRead)
{
    // 8,193 × 8,193 is 67,125,249, which is 16,385 above the cap of 67,108,864.
    constexpr int kCount = 8193; // frames, and values a frame: just past 2^26 together
    // Vertices need an even number of values, so the box has 4,097 vertices and 8,194 values. With
    // 8,193 frames that is 67,133,442 values.
    const std::string box = R"("skins":{"default":{"q":{"box":{"type":"boundingbox","vertexCount":)" +
                            std::to_string((kCount + 1) / 2) + R"(,"vertices":[)" + repeated("0", kCount + 1) +
                            "]}}}}";
    // One bone "r", slots "q" on it, the members given, and an animation "a" of the members given.
    const auto json = [&](int slots, const std::string& members, const std::string& animation) {
        // Members such as skins bring no comma of their own; it is added only when there are some,
        // or the JSON would not parse.
        return R"({"bones":[{"name":"r"}],"slots":[)" + repeated(R"({"name":"q","bone":"r"})", slots) + "]" +
               (members.empty() ? "" : "," + members) + R"(,"animations":{"a":{)" + animation + "}}}";
    };
    // Empty frames keep the text short, yet each one still counts for a full order or a full set
    // of deform values.
    const std::string frames = "[" + repeated("{}", kCount) + "]";
    // A binary of one bone "r", slots "q" on it, the default skin's box on slot 0 (or none), and one animation "a"
    // with kCount frames of the draw order or of the box's deform.
    const auto binary = [](int slots, bool deform) {
        BinaryWriter w;
        w.header("", "", 0, 0, false);
        w.byte(0);
        w.varint(1);
        w.text("r");
        // The fourth and fifth floats are the two scale factors, set to 1.
        for (int i = 0; i < 8; ++i)
            w.f32(i == 3 || i == 4 ? 1.0f : 0.0f);
        w.varint(0);
        w.varint(static_cast<uint32_t>(slots));
        for (int i = 0; i < slots; ++i) {
            w.text("q");
            w.varint(0);
            // Light and dark colour, four bytes each.
            for (int b = 0; b < 8; ++b)
                w.byte(255);
            w.text(nullptr);
            w.varint(0);
        }
        w.varint(0), w.varint(0), w.varint(0); // ik, transform, path
        w.varint(deform ? 1 : 0);              // the default skin's slots
        if (deform) {
            // Slot 0 with one attachment: the box, with no separate name, of kind 1. Its
            // coordinates are all zero, because only their number matters to the cap.
            w.varint(0), w.varint(1);
            w.text("box"), w.text(nullptr), w.byte(1);
            w.varint((kCount + 1) / 2), w.byte(0);
            for (int v = 0; v < kCount + 1; ++v)
                w.f32(0);
        }
        w.varint(0); // other skins
        w.varint(0); // events
        w.varint(1);
        w.text("a");
        w.varint(0), w.varint(0), w.varint(0), w.varint(0), w.varint(0); // slots, bones, ik, transform, path
        w.varint(deform ? 1 : 0);
        // Skin 0, one slot, slot 0, one attachment, the box. This has to match the skin written
        // above, or the read would fail on a name or index before it reached the cap.
        if (deform)
            w.varint(0), w.varint(1), w.varint(0), w.varint(1), w.text("box");
        // The same count serves both forms. With no deform section before it, the reader takes it
        // as the number of draw-order frames.
        w.varint(kCount);
        for (int f = 0; f < kCount; ++f) {
            w.f32(static_cast<float>(f));
            w.varint(0);
            // Deform frames carry a curve byte between one key and the next, so the last has none.
            // Draw-order frames have no curve at all.
            if (deform && f < kCount - 1)
                w.byte(0);
        }
        if (deform)
            w.varint(0); // draw order
        w.varint(0);     // events
        return w.bytes;
    };
    const struct
    {
        const char* what;
        std::string json; // empty: the binary
        std::vector<unsigned char> binary;
    } cases[] = {
        {"draw order", json(kCount, "", "\"drawOrder\":" + frames), {}},
        {"draw order, binary", {}, binary(kCount, false)},
        {"deform", json(1, box, R"("deform":{"default":{"q":{"box":)" + frames + "}}}"), {}},
        {"deform, binary", {}, binary(1, true)},
    };
    ReaderRig rig;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        gx::test::LargestAllocation largest;
        std::string error;
        snSkeletonData* data = readForm(rig, c.json, c.binary, &error);
        EXPECT_EQ(data, nullptr);
        // Both forms must report the same text, 2^26 written out and then the name of the
        // animation.
        EXPECT_EQ(error, "Key frames store more than 67108864 values: a");
        // The pointer is null when the read was refused as expected, so disposing null has to
        // work.
        snSkeletonData_dispose(data);
        // The refused total would take hundreds of megabytes. This bound shows that no single
        // block near that size is requested before the read fails.
        EXPECT_LE(largest.bytes(), size_t{16} << 20);
    }
}

// A mesh named by many linked meshes: each shares the parent's vertices but keeps texture coordinates and drawn
// vertices of its size, so a 4,096-vertex mesh and a few thousand one-line links asked for gigabytes. What one file's
// linked meshes copy in all is capped at 2^22 values; past it the read fails by name, and at it the file loads.
TEST(Regression, Issue170_LinkedMeshesCopyingMoreThanOneFileMayHoldFailTheRead)
{
    constexpr int kVertices = 4096; // 8,192 values a link: 512 links reach the cap
    const auto file = [](int links) {
        // One mesh with 4,096 vertices, which all the links name as their parent.
        std::string text = R"({"skeleton":{},"bones":[{"name":"b"}],"slots":[{"name":"s","bone":"b"}],)"
                           R"("skins":{"default":{"s":{"m":{"type":"mesh","path":"quad","hull":3,"triangles":[0,1,2],"uvs":[)" +
                           repeated("0", 2 * kVertices) + R"(],"vertices":[)" + repeated("0", 2 * kVertices) + "]}";
        // Links are numbered from 0, so "l512" is the 513th and the first to go over the cap.
        for (int i = 0; i < links; ++i)
            text += R"(,"l)" + std::to_string(i) + R"(":{"type":"linkedmesh","path":"quad","parent":"m"})";
        return text + "}}}}";
    };
    // 512 × 8,192 is exactly 4,194,304, which is still allowed. With 4,000 links the error names
    // the same link as with 513, since the read stops at the first one over.
    const struct
    {
        int links;
        const char* error; // null: the file loads
    } cases[] = {
        {512, nullptr},
        {513, "Linked meshes copy more than 4194304 values: l512"},
        {4000, "Linked meshes copy more than 4194304 values: l512"},
    };
    ReaderRig rig;
    for (const auto& c : cases) {
        const std::string json = file(c.links);
        std::string error;
        // The converter reads the JSON first: a refused file gives no binary, and the same error.
        const std::vector<unsigned char> binary = gx::test::plainSkeletonFromJson(json, &error);
        // The conversion must fail for just those files that the reader refuses.
        EXPECT_EQ(binary.empty(), c.error != nullptr);
        if (c.error != nullptr) {
            EXPECT_EQ(error, c.error);
        }
        for (const bool fromBinary : {false, true}) {
            // A refused file has no binary form, and readForm would take an empty JSON text as a
            // request to read the empty binary.
            if (fromBinary && binary.empty())
                continue;
            SCOPED_TRACE(std::to_string(c.links) + (fromBinary ? " links, binary" : " links, JSON"));
            gx::test::LargestAllocation largest;
            snSkeletonData* data = readForm(rig, fromBinary ? std::string() : json, binary, &error);
            EXPECT_EQ(data == nullptr, c.error != nullptr);
            if (c.error != nullptr) {
                EXPECT_EQ(error, c.error);
            }
            snSkeletonData_dispose(data);
            EXPECT_LE(largest.bytes(), size_t{16} << 20);
        }
    }
}

// The fuzzed skeleton: 3,300 IK constraints each move the root of a 5,200-bone chain and aim at its tip (325 KB).
// Each constraint placed the whole chain again: 17 million entries, 279 MB asked for in one block. Bones placed for
// constraints now stop at kSnUpdateEntriesPerRecord entries per record, with one log line, and every bone left
// follows the last constraint. Resets walk only the bones they unsort, so many constraints on a bone of many
// children cost what the file holds. Orders within the budget are the same as before; read from JSON and binary.
TEST(Regression, Issue170_UpdateOrdersGrowWithTheFileNotWithConstraintsTimesChains)
{
    // `chain` bones each the child of the last, `leaves` more children of the first, and IK constraints moving
    // the first bone, aiming at the tip or, with leaves, at each leaf in turn; then path constraints moving the
    // first bone along a slot's path while another slot has `otherPaths` path attachments.
    const auto skeleton = [](int chain, int leaves, int iks, int paths = 0, int otherPaths = 0) {
        std::string text = R"({"skeleton":{},"bones":[{"name":"b0"})";
        for (int i = 1; i < chain; ++i)
            text += R"(,{"name":"b)" + std::to_string(i) + R"(","parent":"b)" + std::to_string(i - 1) + "\"}";
        for (int i = 0; i < leaves; ++i)
            text += R"(,{"name":"l)" + std::to_string(i) + R"(","parent":"b0"})";
        text += R"(],"ik":[)";
        for (int i = 0; i < iks; ++i) {
            // With leaves, the constraints take them in turn, so 20,000 constraints over 20,000
            // leaves aim at each one once. Without leaves the target is the last bone of the
            // chain.
            const std::string target = leaves > 0 ? "l" + std::to_string(i % leaves) : "b" + std::to_string(chain - 1);
            // Each constraint gets an order of its own, which makes the sequence in which they are
            // placed definite.
            text += std::string(i > 0 ? "," : "") + R"({"name":"c)" + std::to_string(i) + R"(","order":)" +
                    std::to_string(i) + R"(,"bones":["b0"],"target":")" + target + "\"}";
        }
        text += "]";
        // Without path constraints the text ends here and has neither slots nor skins.
        if (paths == 0)
            return text + "}";
        const std::string path = R"({"type":"path","vertexCount":3,"vertices":[0,0,1,0,2,0],"lengths":[2]})";
        // The constraints target "rail", which shows the path "p". The paths of "other" belong to
        // no constraint and are there to make the skin large.
        text += R"(,"slots":[{"name":"rail","bone":"b0","attachment":"p"},{"name":"other","bone":"b0"}],"path":[)";
        // The orders carry on after the last IK constraint, so the two kinds do not share a
        // number.
        for (int i = 0; i < paths; ++i)
            text += std::string(i > 0 ? "," : "") + R"({"name":"p)" + std::to_string(i) + R"(","order":)" +
                    std::to_string(iks + i) + R"(,"bones":["b0"],"target":"rail"})";
        text += R"(],"skins":{"default":{"rail":{"p":)" + path + R"(},"other":{)";
        for (int i = 0; i < otherPaths; ++i)
            text += std::string(i > 0 ? "," : "") + "\"o" + std::to_string(i) + "\":" + path;
        return text + "}}}}";
    };
    // By the sum used for the chain of 10, a chain of 100 with 20 constraints would need 100 + 20
    // × (1 + 99) = 2,100 entries, and that must reach the budget. The path case needs one root and
    // 5,000 constraints, 5,001 entries.
    const struct
    {
        const char* what;
        std::string json;
        bool logged;
        int entries; // -1: only bounded
    } cases[] = {
        {"the fuzzed file's shape", skeleton(5200, 0, 3300), true, -1},
        // The chain, then the chain below the root again after each constraint: 10 + 3 × (1 + 9) entries.
        {"within the budget", skeleton(10, 0, 3), false, 40},
        {"just past it", skeleton(100, 0, 20), true, -1},
        // Each constraint places its leaf, then itself; the leaves follow the last: one root, 3 × 20,000 entries.
        {"a root of many children", skeleton(1, 20000, 20000), false, 60001},
        // Each path constraint looked at every skin entry of every slot for those of its own.
        {"path constraints and a skin of many paths", skeleton(1, 0, 0, 5000, 20000), false, 5001},
    };
    ReaderRig rig;
    for (const auto& c : cases) {
        std::string error;
        const std::vector<unsigned char> binary = gx::test::plainSkeletonFromJson(c.json, &error);
        ASSERT_FALSE(binary.empty()) << error;
        for (const bool fromBinary : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (fromBinary ? ", binary" : ", JSON"));
            // Created afresh for each form, so a line logged for the JSON read cannot satisfy the
            // binary one.
            gx::test::LogCapture log;
            gx::test::LargestAllocation largest;
            snSkeletonData* data = readForm(rig, fromBinary ? std::string() : c.json, binary, &error);
            ASSERT_NE(data, nullptr) << error;
            snSkeleton* posed = snSkeleton_create(data);
            ASSERT_NE(posed, nullptr);
            // A record is a bone, a constraint or a bone named by a constraint. The fuzzed shape
            // has 5,200 + 3,300 × 2 = 11,800 of them, so the bound grows with the file's size.
            long long records = posed->bonesCount;
            for (int i = 0; i < posed->ikConstraintsCount; ++i)
                records += 1 + posed->ikConstraints[i]->bonesCount;
            for (int i = 0; i < posed->pathConstraintsCount; ++i)
                records += 1 + posed->pathConstraints[i]->bonesCount;
            const int constraintsPlaced = posed->ikConstraintsCount + posed->pathConstraintsCount;
            // The two extra terms leave room for one last placement of each bone and for the
            // constraints, which are placed even when the budget is used up.
            EXPECT_LE(posed->updateCacheCount,
                      records * kSnUpdateEntriesPerRecord + posed->bonesCount + constraintsPlaced);
            if (c.entries >= 0) {
                EXPECT_EQ(posed->updateCacheCount, c.entries);
            }
            // Checked in both directions: the line must appear when the budget is reached and must
            // stay away when it is not.
            EXPECT_EQ(log.text().find("the update order asks for more than") != std::string::npos, c.logged)
                << log.text();
            // Every constraint once, every bone last placed after its parent's last placement.
            std::vector<int> last(static_cast<size_t>(posed->bonesCount), -1);
            int constraints = 0;
            for (int i = 0; i < posed->updateCacheCount; ++i) {
                const snUpdate& update = posed->updateCache[i];
                // The object may be treated as a bone only for this kind. Other entries are
                // constraints and are just counted.
                if (update.kind == SN_UPDATE_BONE)
                    last[static_cast<size_t>(static_cast<snBone*>(update.object)->data->index)] = i;
                else
                    ++constraints;
            }
            EXPECT_EQ(constraints, constraintsPlaced);
            for (int i = 0; i < posed->bonesCount; ++i) {
                const snBone* parent = posed->bones[i]->parent;
                ASSERT_GE(last[static_cast<size_t>(i)], 0) << i;
                // A child placed last before its parent's last placement would keep a transform
                // made from an outdated parent. The root has no parent and needs only to be
                // placed.
                if (parent != nullptr) {
                    ASSERT_GT(last[static_cast<size_t>(i)], last[static_cast<size_t>(parent->data->index)]) << i;
                }
            }
            // Runs the whole order once, so a bad entry would show while it is followed and not
            // just in the counts.
            snSkeleton_updateWorldTransform(posed);
            snSkeleton_dispose(posed);
            snSkeletonData_dispose(data);
            EXPECT_LE(largest.bytes(), size_t{16} << 20);
        }
    }
}

// Holds just the outcome. The data is disposed before readBinary returns, so anything to be
// checked in it goes through the check function.
struct BinaryRead {
    bool ok;
    std::string error;
};

BinaryRead readBinary(const std::vector<unsigned char>& bytes, size_t length,
                      void (*check)(const snSkeletonData*) = nullptr)
{
    ReaderRig rig;
    snSkeletonBinary* reader = snSkeletonBinary_create(&rig.loader->super);
    // The block is as long as the part to be read, so a truncated file also ends at the end of its
    // memory. For length 0 it has one byte, while the reader is still told 0.
    std::unique_ptr<unsigned char[]> copy(new unsigned char[length > 0 ? length : 1]);
    std::memcpy(copy.get(), bytes.data(), length);
    snSkeletonData* data = snSkeletonBinary_readSkeletonData(reader, copy.get(), static_cast<int>(length));
    BinaryRead result{data != nullptr, reader->error != nullptr ? reader->error : ""};
    // Runs while the data, the loader and the atlas are all alive; the next lines begin to take
    // them down.
    if (data != nullptr && check != nullptr)
        check(data);
    snSkeletonData_dispose(data);
    snSkeletonBinary_dispose(reader);
    return result;
}

// Expected values for smallBinary, used for the plain and the scrambled form alike. A failed
// ASSERT leaves only this function, and the caller goes on to dispose the data.
void checkSmall(const snSkeletonData* data)
{
    EXPECT_STREQ(data->hash, "abc");
    ASSERT_EQ(data->bonesCount, 2);
    EXPECT_EQ(data->bones[1]->parent, data->bones[0]);
    EXPECT_EQ(data->bones[0]->transformMode, SN_TRANSFORMMODE_NORMAL);
    EXPECT_FLOAT_EQ(data->bones[1]->length, 10);
    ASSERT_NE(data->slots[0]->darkColor, nullptr);
    EXPECT_FLOAT_EQ(data->slots[0]->darkColor->r, 1);
    EXPECT_FLOAT_EQ(data->slots[0]->darkColor->g, 0);
    EXPECT_STREQ(data->slots[0]->attachmentName, "box");
    ASSERT_EQ(data->skinsCount, 2);
    EXPECT_STREQ(data->skins[1]->name, "empty");
    EXPECT_NE(snSkin_getAttachment(data->defaultSkin, 0, "box"), nullptr);
    EXPECT_EQ(data->events[0]->intValue, -2);
    EXPECT_STREQ(data->events[0]->stringValue, "");
    const snAnimation* animation = data->animations[0];
    // The last rotate key is at time 1 and the event at 0.5, so the later one sets the duration.
    EXPECT_FLOAT_EQ(animation->duration, 1);
    ASSERT_EQ(animation->timelinesCount, 2);
    const auto* rotate = reinterpret_cast<const snRotateTimeline*>(animation->timelines[0]);
    // Frames are stored as time and angle in turn: index 3 is the second key's angle.
    EXPECT_FLOAT_EQ(rotate->frames[3], 20);
    EXPECT_EQ(rotate->super.curves[0], SN_CURVE_STEPPED);
    const auto* events = reinterpret_cast<const snEventTimeline*>(animation->timelines[1]);
    EXPECT_EQ(events->events[0]->intValue, 2);
    EXPECT_STREQ(events->events[0]->stringValue, ""); // copied from the event data
}

TEST(SinewSkeletonBinary, ReadsPlainAndScrambledFilesAlike)
{
    gx::test::RecordingAtlasCallbacks callbacks;
    const std::vector<unsigned char> plain = smallBinary(false);
    const std::vector<unsigned char> scrambled = smallBinary(true);
    // Both byte vectors exist by now, so what is measured is the two reads alone.
    const size_t before = gx::test::poolBytesInUse();
    const BinaryRead fromPlain = readBinary(plain, plain.size(), checkSmall);
    EXPECT_TRUE(fromPlain.ok) << fromPlain.error;
    const BinaryRead fromScrambled = readBinary(scrambled, scrambled.size(), checkSmall);
    EXPECT_TRUE(fromScrambled.ok) << fromScrambled.error;
    EXPECT_EQ(gx::test::poolBytesInUse(), before);

    // The same plain value (two scale factors of 1) is stored differently at two positions.
    BinaryWriter w;
    w.header("abc", "v", 10, 10, true);
    // Leaves the header out, so that only the two floats of four bytes each are compared.
    const size_t start = w.bytes.size();
    w.f32(1), w.f32(1);
    EXPECT_NE(std::vector<unsigned char>(w.bytes.begin() + start, w.bytes.begin() + start + 4),
              std::vector<unsigned char>(w.bytes.begin() + start + 4, w.bytes.end()));
    // A none text is 2 bytes and the empty text 3.
    const size_t before2 = w.bytes.size();
    // The lengths must differ, because the reader has to tell a none text from an empty one. The
    // second count of 5 is the 2 bytes of the first plus 3.
    w.text(nullptr);
    EXPECT_EQ(w.bytes.size() - before2, 2u);
    w.text("");
    EXPECT_EQ(w.bytes.size() - before2, 5u);
}

TEST(SinewSkeletonBinary, VarintsReadByTheirTable)
{
    struct Case {
        std::vector<unsigned char> bytes;
        uint32_t value;
        int asSigned;
        bool ok;
    };
    // Each byte gives seven bits, lowest first, and its top bit says that more follow: 0x80, 0x01
    // is 0 + (1 << 7) = 128. The lowest signed value is written as a subtraction because
    // 2147483648 does not fit an int.
    const Case cases[] = {
        {{0x80, 0x01}, 128, 64, true},
        {{0x03}, 3, -2, true},
        {{0x04}, 4, 2, true},
        {{0xFF, 0xFF, 0xFF, 0xFF, 0x0F}, 0xFFFFFFFFu, -2147483647 - 1, true},
        {{0x80, 0x80, 0x80, 0x80, 0x80, 0x01}, 0, 0, false}, // longer than 5 bytes
        {{0x80}, 0, 0, false},                               // truncated
    };
    for (const Case& c : cases) {
        std::unique_ptr<unsigned char[]> copy(new unsigned char[c.bytes.size()]);
        std::memcpy(copy.get(), c.bytes.data(), c.bytes.size());
        // The input ends right after the last byte of the case and starts without a failure, so a
        // failure seen afterwards comes from this one read.
        snBinaryInput in{copy.get(), copy.get(), copy.get() + c.bytes.size(), nullptr};
        const uint32_t v = in.readVarint();
        EXPECT_EQ(in.failure == nullptr, c.ok);
        // A failed read gives 0, and the failure field is what tells it from a stored 0.
        EXPECT_EQ(v, c.value);
        // Undoes the sign coding: for 3, 1 with all bits flipped is -2; for 4 the lowest bit is
        // clear and 2 stays 2.
        EXPECT_EQ(static_cast<int>((v >> 1) ^ (0u - (v & 1u))), c.asSigned);
    }
}

TEST(SinewSkeletonBinary, EveryTruncationAndManyMutationsFailCleanly)
{
    gx::test::RecordingAtlasCallbacks callbacks;
    gx::test::LogCapture log;
    const size_t before = gx::test::poolBytesInUse();
    for (bool scrambled : {false, true}) {
        const std::vector<unsigned char> bytes = smallBinary(scrambled);
        // Starts at 0, so the empty file is included, and stops one byte short of the full one.
        for (size_t length = 0; length < bytes.size(); ++length) {
            const BinaryRead result = readBinary(bytes, length);
            EXPECT_FALSE(result.ok) << length;
            EXPECT_FALSE(result.error.empty()) << length;
        }
        // The file is small enough to change each byte in turn, unlike a whole fixture.
        for (size_t at = 0; at < bytes.size(); ++at) {
            for (unsigned value : {0x00u, 0x01u, 0x07u, 0x24u, 0x7Fu, 0x80u, 0xFEu, 0xFFu}) {
                std::vector<unsigned char> mutated = bytes;
                mutated[at] = static_cast<unsigned char>(value);
                const BinaryRead result = readBinary(mutated, mutated.size());
                // Some changes still give a valid file. What must not happen is a refusal without
                // an error text.
                EXPECT_TRUE(result.ok || !result.error.empty()) << at << " " << value;
            }
        }
    }
    EXPECT_EQ(gx::test::poolBytesInUse(), before);
}

TEST(SinewSkeletonBinary, IndicesAndKindsOutOfRangeNameWhatWasWrong)
{
    gx::test::RecordingAtlasCallbacks callbacks;
    const std::vector<unsigned char> bytes = smallBinary(false);
    // The parent index of the second bone sits right after its name.
    std::vector<unsigned char> badParent = bytes;
    // The leading 4 is the stored length of "arm", its three characters plus one. The four bytes
    // skipped after the match lead to the parent index, and 5 is not a bone that exists yet.
    const unsigned char arm[] = {4, 'a', 'r', 'm'};
    auto at = std::search(badParent.begin(), badParent.end(), std::begin(arm), std::end(arm)) + 4;
    *at = 5;
    EXPECT_EQ(readBinary(badParent, badParent.size()).error, "Invalid skeleton binary: parent bone index out of range");
    std::vector<unsigned char> badKind = bytes;
    // The slot also stores "box", but zeros follow it there. The 0 and 1 at the end, no separate
    // name and kind 1, match just the skin's entry, and an offset of 5 lands on the kind.
    const unsigned char box[] = {4, 'b', 'o', 'x', 0, 1};
    at = std::search(badKind.begin(), badKind.end(), std::begin(box), std::end(box)) + 5;
    *at = 9;
    EXPECT_EQ(readBinary(badKind, badKind.size()).error, "Invalid skeleton binary: attachment kind out of range");
}

// ---- Hostile keys: the same animations written as JSON and as binary.

struct HostileKeys {
    const char* name;
    std::vector<std::pair<float, float>> rotate; // (time, angle) keys of the bone root
    std::vector<float> curve;                    // control points of the first gap, or none
    std::vector<float> events;                   // times of "ev" keys
    const char* error;                           // null: the file loads
    int firedAcrossAWrap;                        // events fired looping from 0.75 back to 0.25
};

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// Looping from 0.75 to 0.25 passes the end and then the start up to 0.25. Keys before zero fall
// into that second part and fire, while a key at 0.5 lies in the stretch that is not played.
const HostileKeys kHostileKeys[] = {
    {"an event keyed at -1", {}, {}, {-1.0f}, nullptr, 1},
    {"two events keyed before zero", {}, {}, {-2.0f, -1.0f}, nullptr, 2},
    {"an event keyed after the wrap", {}, {}, {0.5f}, nullptr, 0},
    {"a NaN rotate time", {{kNaN, 0.0f}}, {}, {}, "Key time or value not finite: a", 0},
    {"a NaN second rotate time", {{0.0f, 0.0f}, {kNaN, 5.0f}}, {}, {}, "Key time or value not finite: a", 0},
    {"an infinite angle", {{0.0f, kInf}}, {}, {}, "Key time or value not finite: a", 0},
    {"a NaN curve", {{0.0f, 0.0f}, {1.0f, 5.0f}}, {kNaN, 0.0f, 1.0f, 1.0f}, {}, "Key time or value not finite: a", 0},
    {"a NaN event time", {}, {}, {kNaN}, "Key time or value not finite: a", 0},
    {"a rotate key of 1e10", {{0.0f, 0.0f}, {1.0f, 1.0e10f}}, {}, {}, nullptr, 0},
};

/** A number the JSON parser reads back as value: 0e400 is its NaN and 1e400 its infinity. */
std::string jsonNumber(float value)
{
    if (std::isnan(value))
        return "0e400";
    if (std::isinf(value))
        return value > 0 ? "1e400" : "-1e400";
    char text[32];
    // Nine significant digits are enough to get the same float back.
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
    return text;
}

std::string hostileJson(const HostileKeys& c)
{
    std::string text = R"({"bones": [{"name": "root"}], "events": {"ev": {}}, "animations": {"a": {)";
    // Becomes a comma only after the bones were written, so a case with events alone does not
    // begin with one.
    const char* separator = "";
    if (!c.rotate.empty()) {
        text += R"("bones": {"root": {"rotate": [)";
        for (size_t i = 0; i < c.rotate.size(); ++i) {
            text += (i > 0 ? ", " : "") + std::string(R"({"time": )") + jsonNumber(c.rotate[i].first)
                + R"(, "angle": )" + jsonNumber(c.rotate[i].second);
            // The curve goes with the first key, because it shapes the gap that starts there.
            if (i == 0 && !c.curve.empty()) {
                text += R"(, "curve": [)";
                for (size_t k = 0; k < c.curve.size(); ++k)
                    text += (k > 0 ? ", " : "") + jsonNumber(c.curve[k]);
                text += "]";
            }
            text += "}";
        }
        text += "]}}";
        separator = ", ";
    }
    if (!c.events.empty()) {
        text += separator + std::string(R"("events": [)");
        for (size_t i = 0; i < c.events.size(); ++i)
            text += (i > 0 ? ", " : "") + std::string(R"({"time": )") + jsonNumber(c.events[i]) + R"(, "name": "ev"})";
        text += "]";
    }
    // Closes the animation "a", the animations and the root object; the groups opened above have
    // closed themselves.
    return text + "}}}";
}

std::vector<unsigned char> hostileBinary(const HostileKeys& c)
{
    // Has to describe the same skeleton as hostileJson: one bone "root", one event "ev" and one
    // animation "a".
    BinaryWriter w;
    w.header("h", "3.6.53", 10, 10, false);
    w.byte(0);
    w.varint(1); // the bone root
    w.text("root");
    for (float f : {0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f})
        w.f32(f);
    w.varint(0);
    w.varint(0), w.varint(0), w.varint(0), w.varint(0); // slots, ik, transform, path
    w.varint(0), w.varint(0);                           // no default skin, no other skins
    w.varint(1);                                        // the event ev
    w.text("ev");
    w.varint(0);
    w.f32(0);
    w.text(nullptr);
    w.varint(1); // the animation a
    w.text("a");
    w.varint(0); // slot timelines
    // The count is written even when it is zero, because the sections have fixed places and
    // leaving one out would shift all that follows.
    if (c.rotate.empty()) {
        w.varint(0);
    } else {
        w.varint(1), w.varint(0), w.varint(1); // bone 0, one timeline
        w.byte(0);
        w.varint(static_cast<uint32_t>(c.rotate.size()));
        for (size_t i = 0; i < c.rotate.size(); ++i) {
            w.f32(c.rotate[i].first), w.f32(c.rotate[i].second);
            // No curve follows the last key, so a single rotate key has none at all.
            if (i + 1 == c.rotate.size())
                continue;
            if (i == 0 && !c.curve.empty()) {
                // A curve of this kind is followed by its four control points, and a linear one by
                // nothing.
                w.byte(SN_CURVE_BEZIER);
                for (float f : c.curve)
                    w.f32(f);
            } else {
                w.byte(SN_CURVE_LINEAR);
            }
        }
    }
    w.varint(0), w.varint(0), w.varint(0), w.varint(0), w.varint(0); // ik, transform, path, deform, draw order
    // Zero here means no event timeline. Each key otherwise gives its time, event 0, the numbers 0
    // and 0, and a zero byte for no string.
    w.varint(static_cast<uint32_t>(c.events.size()));
    for (float time : c.events) {
        w.f32(time);
        w.varint(0), w.varint(0);
        w.f32(0);
        w.byte(0);
    }
    return w.bytes;
}

/** Plays what a loaded hostile file keys: the events across a wrap, and every timeline at odd times. */
void playHostile(snSkeletonData* data, const HostileKeys& c)
{
    ASSERT_EQ(data->animationsCount, 1);
    const snAnimation* animation = data->animations[0];
    snSkeleton* skeleton = snSkeleton_create(data);
    ASSERT_NE(skeleton, nullptr);
    int fired = 0;
    for (int i = 0; i < animation->timelinesCount; ++i) {
        const snTimeline* timeline = animation->timelines[i];
        if (timeline->type == SN_TIMELINE_EVENT) {
            const int keys = reinterpret_cast<const snEventTimeline*>(timeline)->framesCount;
            // Has room for more than one event per key, so keys that fired twice would show as too
            // high a count instead of a write past the array.
            std::vector<snEvent*> events(static_cast<size_t>(keys) * 2 + 1);
            // The last time is later than the current one, which is how a loop passing its end
            // looks to a timeline. The count in fired is added to and is compared with the table
            // at the end.
            snTimeline_apply(timeline, skeleton, 0.75f, 0.25f, events.data(), &fired, 1, SN_MIX_POSE_SETUP,
                             SN_MIX_DIRECTION_IN);
            EXPECT_LE(fired, keys);
            // A last time no key reaches, and a NaN time, fire nothing and stay in the array.
            int more = 0;
            snTimeline_apply(timeline, skeleton, 1.0e12f, 0.0f, events.data(), &more, 1, SN_MIX_POSE_SETUP,
                             SN_MIX_DIRECTION_IN);
            snTimeline_apply(timeline, skeleton, 0.0f, kNaN, events.data(), &more, 1, SN_MIX_POSE_SETUP,
                             SN_MIX_DIRECTION_IN);
            // Both calls share the same counter, so together they may add at most one event per
            // key.
            EXPECT_LE(more, keys);
            continue;
        }
        // The times fall between the keys, nowhere, before the first key and after the last. These
        // timelines get no event array, and fired must stay as it was.
        for (float time : {0.5f, kNaN, -3.0f, 5.0f}) {
            snTimeline_apply(timeline, skeleton, 0, time, nullptr, &fired, 1, SN_MIX_POSE_SETUP,
                             SN_MIX_DIRECTION_IN);
            // A NaN time only has to return; the pose it leaves is not checked.
            if (!std::isnan(time)) {
                const float rotation = skeleton->bones[0]->rotation;
                EXPECT_TRUE(std::isfinite(rotation)) << time;
                // Between two keys the angle eases the short way round.
                if (time == 0.5f && c.rotate.size() == 2) {
                    // From 0 to 1e10 the short way is -80 degrees, so halfway the bone is near -40
                    // and not near 5e9.
                    EXPECT_LE(std::fabs(rotation), 180.0f);
                }
            }
        }
    }
    // Stays 0 for a case without event keys, because the rotate timelines add nothing to it.
    EXPECT_EQ(fired, c.firedAcrossAWrap);
    snSkeleton_dispose(skeleton);
}

TEST(SinewSkeletonJson, HostileKeysAreRefusedOrPlaySafely)
{
    gx::test::RecordingAtlasCallbacks callbacks;
    gx::test::LogCapture log;
    for (const HostileKeys& c : kHostileKeys) {
        SCOPED_TRACE(c.name);
        const std::string text = hostileJson(c);
        ReaderRig rig;
        snSkeletonJson* reader = snSkeletonJson_createWithLoader(&rig.loader->super);
        // A copy of exactly the text's length, with no terminating zero, so the reader has to go
        // by the length it is given.
        std::unique_ptr<char[]> copy(new char[text.size()]);
        std::memcpy(copy.get(), text.data(), text.size());
        snSkeletonData* data = snSkeletonJson_readSkeletonDataWithLength(reader, copy.get(), text.size());
        // Three outcomes: a file with an expected error must be refused with exactly that text, a
        // good file that is refused is reported, and a loaded one is played.
        if (c.error != nullptr) {
            EXPECT_EQ(data, nullptr);
            EXPECT_STREQ(reader->error, c.error);
        } else if (data == nullptr) {
            // Notes the failure without leaving the test, so the cleanup below still runs and the
            // remaining cases are tried.
            ADD_FAILURE() << reader->error << " in " << text;
        } else {
            playHostile(data, c);
        }
        // Runs on all three paths, with null for a refused file. The rig lives until the end of
        // the round, so the loader is still there for the attachments.
        snSkeletonData_dispose(data);
        snSkeletonJson_dispose(reader);
    }
}

TEST(SinewSkeletonBinary, HostileKeysAreRefusedOrPlaySafely)
{
    gx::test::RecordingAtlasCallbacks callbacks;
    gx::test::LogCapture log;
    // The same table as for JSON, error texts included, so a check that only one of the readers
    // makes would fail here.
    for (const HostileKeys& c : kHostileKeys) {
        SCOPED_TRACE(c.name);
        const std::vector<unsigned char> bytes = hostileBinary(c);
        ReaderRig rig;
        snSkeletonBinary* reader = snSkeletonBinary_create(&rig.loader->super);
        std::unique_ptr<unsigned char[]> copy(new unsigned char[bytes.size()]);
        std::memcpy(copy.get(), bytes.data(), bytes.size());
        snSkeletonData* data = snSkeletonBinary_readSkeletonData(reader, copy.get(), static_cast<int>(bytes.size()));
        if (c.error != nullptr) {
            EXPECT_EQ(data, nullptr);
            EXPECT_STREQ(reader->error, c.error);
        } else if (data == nullptr) {
            ADD_FAILURE() << reader->error;
        } else {
            playHostile(data, c);
        }
        snSkeletonData_dispose(data);
        snSkeletonBinary_dispose(reader);
    }
}

TEST(SinewMath, WrapDegreesKeepsEveryFiniteAngleWithinHalfATurn)
{
    struct Case {
        float degrees;
        float wrapped; // NaN: only the range is checked
    };
    // Half a turn comes out as -180 whichever whole turns are taken off: 540 - 720 = -180. For
    // 1e10, 27,777,777 turns leave 280, which is -80. The rows with NaN go beyond the range of a
    // 32-bit integer, where a wrap that counts turns in an int would overflow.
    const Case cases[] = {
        {0.0f, 0.0f},          {190.0f, -170.0f},      {-190.0f, 170.0f},     {180.0f, -180.0f},
        {540.0f, -180.0f},     {1.0e10f, -80.0f},      {-1.0e10f, 80.0f},     {3.0e9f, kNaN},
        {-2.2e9f, kNaN},       {3.0e38f, kNaN},        {-3.4e38f, kNaN},      {359.0f, -1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.degrees);
        const float wrapped = sinew::detail::wrapDegrees(c.degrees);
        EXPECT_GE(wrapped, -180.0f);
        EXPECT_LE(wrapped, 180.0f);
        if (!std::isnan(c.wrapped)) {
            EXPECT_NEAR(wrapped, c.wrapped, 1.0e-3f);
        }
    }
    // The range promise is for finite angles: NaN stays NaN and infinity comes back unchanged, so
    // non-finite keys have to be refused earlier, when the file is read.
    EXPECT_TRUE(std::isnan(sinew::detail::wrapDegrees(kNaN)));
    EXPECT_EQ(sinew::detail::wrapDegrees(kInf), kInf);
}

} // namespace
