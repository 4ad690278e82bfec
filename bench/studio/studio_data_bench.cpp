// Reading a generated 1.x UI tree of about 1 MB as JSON, side by side:
// - binary studio data (compressed body): readGxBinBuff plus a full walk, against a rapidjson parse plus a walk of
//   the same tree through DictionaryHelper (each member read by key, as the readers do). Counter bytes_held: the
//   file plus the inflated body, against the text plus the parsed document.
// - walking one loaded tree through the checked node accessors, against a walk of the same bytes with no checks.

#include "gx/studio/format/dictionary_helper.h"
#include "gx/studio/format/binary_document.h"
#include "tests/studio/gx_data_writer.h"

#include <rapidjson/document.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace {

using studio::DictionaryHelper;
using studio::BinaryDocument;
using studio::BinaryNode;

// Builds one widget object. children is pasted in verbatim, so it must be empty (giving
// "children": []) or a list of finished widget objects joined by commas. The tag appears three
// times, as the end of the name, as actionTag and as tag, so each widget's text differs from the
// others'.
std::string widget(int tag, const std::string& children)
{
    const std::string t = std::to_string(tag);
    return R"({"classname": "ImageView", "name": "image_)" + t + R"(", "options": {"actionTag": )" + t +
           R"(, "x": 12.5, "y": 40.25, "width": 120, "height": 48, "scaleX": 1, "scaleY": 1, "rotation": 0,
           "visible": true, "touchAble": false, "opacity": 255, "colorR": 255, "colorG": 200, "colorB": 100,
           "anchorPointX": 0.5, "anchorPointY": 0.5, "ZOrder": 3, "tag": )" + t +
           R"(, "fileNameData": {"path": "ui/images/button_normal.png", "resourceType": 0}, "scale9Enable": false,
           "capInsetsX": 4, "capInsetsY": 4, "capInsetsWidth": 8, "capInsetsHeight": 8}, "children": [)" +
           children + "]}";
}

// 45 panels of 30 widgets: about 1 MB of JSON.
const std::string& uiJson()
{
    // Built on first use and kept for the whole run, so callers can hold the reference and later
    // calls cost nothing. The loops make 45 * 31 = 1395 widgets with tags 1 to 1395, a panel
    // taking its tag after its 30 children; the root takes 0, which makes 1396.
    static const std::string json = [] {
        std::string panels;
        int tag = 1;
        for (int p = 0; p < 45; ++p) {
            std::string items;
            for (int i = 0; i < 30; ++i)
                items += (i ? "," : "") + widget(tag++, "");
            panels += (p ? "," : "") + widget(tag++, items);
        }
        return R"({"version": "1.6.0.0", "designWidth": 960, "designHeight": 640, "widgetTree": )" +
               widget(0, panels) + "}";
    }();
    return json;
}

// The binary form of the same tree, not yet wrapped as a file. BM_WalkUnchecked reads these bytes
// directly, and their size is the inflated share of bytes_held.
const gx::test::GxBody& uiBody()
{
    static const gx::test::GxBody body = gx::test::encodeGxBody(uiJson());
    return body;
}

const std::string& uiFile()
{
    static const std::string file = gx::test::gxFile(uiBody(), true);
    return file;
}

// ---- Whole reads

size_t walkBinary(const BinaryDocument& loader, const BinaryNode* node)
{
    // Name, value and type are all fetched through the accessors that take the document, so each
    // visit pays for their checks. The sum only gives the optimiser a result it can't drop.
    size_t sum = std::strlen(node->getName(&loader)) + std::strlen(node->getValueText(&loader)) +
                 static_cast<size_t>(node->getType(&loader));
    const BinaryNode* children = node->getChildArray(&loader);
    for (int i = 0; i < node->getChildNum(); ++i)
        sum += walkBinary(loader, &children[i]);
    return sum;
}

// Needs a JSON object, and takes array elements to be objects too, which holds for the fixture's
// one kind of array, "children". The iterator supplies only the key and the kind of value; the
// value itself is looked up again by key through the helper, and that is the cost being measured.
// For example "x": 12.5 adds 1 for its key and 12 for its value.
size_t walkJson(const rapidjson::Value& object)
{
    DictionaryHelper* h = DictionaryHelper::getInstance();
    size_t sum = 0;
    for (auto it = object.MemberBegin(); it != object.MemberEnd(); ++it) {
        const char* key = it->name.GetString();
        sum += it->name.GetStringLength();
        if (it->value.IsObject()) {
            sum += walkJson(h->getSubDictionary(object, key));
        } else if (it->value.IsArray()) {
            const int count = h->getArrayCount(object, key);
            for (int i = 0; i < count; ++i)
                sum += walkJson(h->getSubDictionary(object, key, i));
        } else if (it->value.IsString()) {
            sum += std::strlen(h->getStringValue(object, key, ""));
        } else if (it->value.IsNumber()) {
            sum += static_cast<size_t>(h->getFloatValue(object, key));
        } else {
            sum += h->getBooleanValue(object, key) ? 1 : 0;
        }
    }
    return sum;
}

// The file is fetched before the loop, so generating and encoding it are not timed; a new document
// each iteration means the whole read is repeated.
void BM_BinaryReadAndWalk(benchmark::State& state)
{
    const std::string& file = uiFile();
    for (auto _ : state) {
        BinaryDocument loader;
        if (!loader.readGxBinBuff(reinterpret_cast<const unsigned char*>(file.data()), file.size()))
            state.SkipWithError("unreadable fixture");
        benchmark::DoNotOptimize(walkBinary(loader, loader.getRootNode()));
    }
    state.counters["bytes_held"] = static_cast<double>(file.size() + uiBody().bytes.size());
    // Counts JSON bytes, not binary ones, so that the throughput of both readers refers to the
    // same tree.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * uiJson().size()));
}
BENCHMARK(BM_BinaryReadAndWalk)->Unit(benchmark::kMillisecond);

void BM_JsonParseAndWalk(benchmark::State& state)
{
    const std::string& json = uiJson();
    size_t held = 0;
    for (auto _ : state) {
        rapidjson::Document document;
        // The iterative flag makes rapidjson parse with its own stack instead of recursing. The
        // text is left unmodified, so it can be parsed again next time and counts in held beside
        // the document's allocator.
        document.Parse<rapidjson::kParseIterativeFlag>(json.c_str());
        if (document.HasParseError())
            state.SkipWithError("unreadable fixture");
        benchmark::DoNotOptimize(walkJson(document));
        held = json.size() + document.GetAllocator().Size();
    }
    state.counters["bytes_held"] = static_cast<double>(held);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * json.size()));
}
BENCHMARK(BM_JsonParseAndWalk)->Unit(benchmark::kMillisecond);

// ---- Checked against unchecked access

uint32_t u32(const unsigned char* p)
{
    // Copied because a field may sit at an unaligned address; the bytes are taken in the host's
    // order.
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// Signed on purpose: walk takes a negative index to mean that the node has no object or no
// attribute.
int16_t i16(const unsigned char* p)
{
    int16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

// The same walk as walkBinary, trusting every offset.
struct RawTree
{
    const unsigned char* body;
    // Byte offsets of the three sections from the start of body. The 12-byte object records start
    // at body itself.
    uint32_t attributes, nodes, strings;

    const char* text(uint32_t offset) const { return reinterpret_cast<const char*>(body + strings + offset); }
    const unsigned char* attribute(int object, int index) const
    {
        // The object record holds at +8 the byte offset of its first attribute within the
        // attribute section; attributes are 8 bytes each.
        return body + attributes + u32(body + object * 12 + 8) + index * 8;
    }
    size_t walk(const unsigned char* node) const
    {
        // A node takes 16 bytes: object index at 0, attribute index at 2, child count or type at
        // 4, value text at 8, and children or name at 12. Which meaning applies at 4 and 12
        // depends on the signs of the two indices.
        const int object = i16(node), attr = i16(node + 2);
        const char* value = text(u32(node + 8));
        const char* name;
        int type;
        if (object >= 0 && attr >= 0) {
            const unsigned char* a = attribute(object, attr);
            name = text(u32(a + 4));
            // The type is the letter's distance from 'N', so 'Q' gives 3. 'O' and 'P' are the
            // exception: there the value's first character decides, '0' giving 1 and anything else
            // 2.
            type = a[0] == 'O' || a[0] == 'P' ? (value[0] == '0' ? 1 : 2) : a[0] - 'N';
        } else if (object >= 0) {
            name = value[0] != '\0' ? value : text(u32(body + object * 12 + 4));
            type = 3;
        } else if (attr >= 0) {
            name = text(u32(node + 12));
            type = node[4];
        } else {
            name = value;
            type = 4;
        }
        if (type == 5 && std::strcmp(value, "null") == 0)
            value = "";
        size_t sum = std::strlen(name) + std::strlen(value) + static_cast<size_t>(type);
        // With an attribute but no object, byte 4 was the type and +12 the name, so reading them
        // as a child count and offset would walk into unrelated bytes.
        if (object < 0 && attr >= 0)
            return sum;
        const unsigned char* children = body + nodes + u32(node + 12);
        // The count is a single byte, so a list can't exceed 255 children; the fixture's 45 panels
        // and 30 widgets fit.
        for (int i = 0; i < node[4]; ++i)
            sum += walk(children + i * 16);
        return sum;
    }
};

// Reads and inflates once before the loop, leaving only the walk in the timing.
void BM_WalkChecked(benchmark::State& state)
{
    BinaryDocument loader;
    const std::string& file = uiFile();
    loader.readGxBinBuff(reinterpret_cast<const unsigned char*>(file.data()), file.size());
    for (auto _ : state)
        benchmark::DoNotOptimize(walkBinary(loader, loader.getRootNode()));
}
BENCHMARK(BM_WalkChecked)->Unit(benchmark::kMicrosecond);

void BM_WalkUnchecked(benchmark::State& state)
{
    const gx::test::GxBody& body = uiBody();
    // Filled by position: attributes, nodes, strings. All three are plain offsets, so a swapped
    // pair would still compile.
    const RawTree tree{reinterpret_cast<const unsigned char*>(body.bytes.data()), body.attributeOffset,
                       body.nodeOffset, body.stringOffset};
    // The root is the first record of the node section.
    for (auto _ : state)
        benchmark::DoNotOptimize(tree.walk(tree.body + tree.nodes));
}
BENCHMARK(BM_WalkUnchecked)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
