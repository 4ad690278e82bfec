// BinaryDocument: stored and compressed bodies give one tree, the type and key rules, the "null" text rule, and damaged
// files that fail the read or read as empty nodes without touching memory outside the body.
#include "gx/studio/format/binary_document.h"

#include "gx/studio/format/internal/binary_children.h"
#include "tests/studio/gx_data_writer.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace gx {
namespace {

using studio::BinaryDocument;
using studio::BinaryNode;
using test::encodeGxBody;
using test::GxBody;
using test::gxFile;

// The seven JSON kinds appear both as keyed members and as elements of "list", because the key
// rules differ between the two. Tests find members by name but list elements by index (elements[4]
// is true), and one test spells out the whole walk, so a change here has to be carried through to
// them.
const char* const kTree = R"({"name": "root", "count": 3, "ratio": 0.5, "on": true, "off": false, "nothing": null,
    "label": "null", "amount": 5, "child": {"k": "v"}, "list": [{"a": 1}, [2, 3], "s", 7, true, false, null]})";

// A std::string carries the binary file, so the length has to come from size(): the bytes may
// contain NULs. The buffer only has to live until the call returns.
bool read(BinaryDocument& loader, const std::string& file)
{
    return loader.readGxBinBuff(reinterpret_cast<const unsigned char*>(file.data()), file.size());
}

// name:type=value{children}, depth first.
std::string walk(const BinaryDocument& loader, const BinaryNode* node)
{
    // The texts are copied into one string, so two trees from different loaders can be compared
    // without comparing node addresses. A number member count of 3 gives "count:6=3".
    std::string out = std::string(node->getName(&loader)) + ":" + std::to_string(node->getType(&loader)) + "=" +
                      node->getValueText(&loader);
    // Leaves get no braces, so an empty container and a scalar are told apart by the type number
    // alone.
    if (node->getChildNum() == 0)
        return out;
    out += "{";
    const BinaryNode* children = node->getChildArray(&loader);
    for (int i = 0; i < node->getChildNum(); ++i)
        out += (i ? "," : "") + walk(loader, &children[i]);
    return out + "}";
}

// Returns the first direct child with the given name; it does not search deeper.
const BinaryNode* child(const BinaryDocument& loader, const BinaryNode* node, const std::string& name)
{
    for (int i = 0; i < node->getChildNum(); ++i)
        if (name == node->getChildArray(&loader)[i].getName(&loader))
            return &node->getChildArray(&loader)[i];
    // The failure is recorded without stopping the test, and the parent is returned instead of
    // null so that callers can dereference the result at once.
    ADD_FAILURE() << "no child " << name;
    return node;
}

// Where a node of a loaded tree sits in the encoded body.
size_t recordOf(const BinaryDocument& loader, const GxBody& body, const BinaryNode* node)
{
    // The casts make the difference count bytes, not nodes. Records are 16 bytes and the root is
    // the first, so a node two records after it sits at nodeOffset + 32. The node must belong to
    // this loader, and the loader must have read this body, or the subtraction means nothing.
    return body.nodeOffset + static_cast<size_t>(reinterpret_cast<const char*>(node) -
                                                 reinterpret_cast<const char*>(loader.getRootNode()));
}

TEST(BinaryDocument, StoredAndCompressedBodiesGiveTheSameTree)
{
    const GxBody body = encodeGxBody(kTree);
    BinaryDocument stored, compressed;
    {
        // The loader copies what it needs: the file bytes may go once the read returns.
        auto file = std::make_unique<std::string>(gxFile(body, false));
        ASSERT_TRUE(read(stored, *file));
        *file = gxFile(body, true);
        // Shows that the second file really is smaller, so that the comparison below does not set
        // two stored bodies side by side.
        ASSERT_LT(file->size(), gxFile(body, false).size());
        ASSERT_TRUE(read(compressed, *file));
    }
    // The file string has been overwritten and freed by now, so a loader still pointing into it
    // would be reading dead memory here.
    const std::string tree = walk(stored, stored.getRootNode());
    EXPECT_EQ(tree, walk(compressed, compressed.getRootNode()));
    EXPECT_EQ(tree, ":3={name:5=root,count:6=3,ratio:6=0.5,on:2=1,off:1=0,nothing:0=,label:5=,amount:6=5,"
                    "child:3={k:5=v},list:4={:3={a:6=1},:4={:6=2,:6=3},:5=s,:6=7,:2=1,:1=0,:0=}}");

    // A loaded loader keeps its tree whatever it is given next.
    EXPECT_TRUE(read(stored, gxFile(encodeGxBody(R"({"other": 1})"), false)));
    // The second read returned true although its file was not loaded: on a loader that holds a
    // tree, success does not mean that the tree came from the latest buffer.
    EXPECT_EQ(walk(stored, stored.getRootNode()), tree);
}

// An unpatched file is loaded first, only to learn where the records lie. The encoded body is then
// patched at those places and read by new loaders. The probe stays alive throughout, since the
// node pointers lead into its tree.
TEST(BinaryDocument, TypesNamesAndTheNullTextFollowTheRecords)
{
    GxBody body = encodeGxBody(kTree);
    BinaryDocument probe;
    ASSERT_TRUE(read(probe, gxFile(body, false)));
    const BinaryNode* root = probe.getRootNode();
    const BinaryNode* list = child(probe, root, "list");
    const BinaryNode* elements = list->getChildArray(&probe);
    const auto at = [&](const BinaryNode* node) { return recordOf(probe, body, node); };
    // Each patch swaps one pool offset for that of a text already in the body. No bytes are added
    // or moved, so the positions worked out from the probe stay right after every patch.
    const uint32_t text0 = body.strings.at("0"), text1 = body.strings.at("1"), textNull = body.strings.at("null");
    const uint32_t textRoot = body.strings.at("root"), textRatio = body.strings.at("ratio");

    // Booleans: the value text decides whatever the letter or type byte says.
    body.putU32(at(child(probe, root, "on")) + 8, text0);
    body.putU32(at(child(probe, root, "off")) + 8, text1);
    body.putU32(at(&elements[4]) + 8, text0);
    // A number stored as "null" keeps its text; a string does not.
    body.putU32(at(child(probe, root, "amount")) + 8, textNull);
    // Keys: an element object with a value text, the root's description name, a scalar element's key at 12, and an
    // element array's value text.
    body.putU32(at(&elements[0]) + 8, textRatio);
    // The object table starts the body, and the name offset sits 4 bytes into its first entry.
    // This gives the root a name, which the plain file leaves empty.
    body.putU32(0 + 4, textRoot);
    body.putU32(at(&elements[2]) + 12, textRoot);
    body.putU32(at(&elements[1]) + 8, textRatio);

    for (bool compressed : {false, true}) {
        BinaryDocument loader;
        ASSERT_TRUE(read(loader, gxFile(body, compressed)));
        const BinaryNode* r = loader.getRootNode();
        const BinaryNode* l = child(loader, r, "list");
        const BinaryNode* e = l->getChildArray(&loader);
        // For element containers the key and the value come from the same text, hence "ratio" in
        // both columns. Scalar elements take their key from offset 12 instead, which leaves the
        // value text at 8 free to differ, as in "root" with "s".
        const struct
        {
            const char* what;
            const BinaryNode* node;
            int type;
            const char* name;
            const char* value;
        } rows[] = {
            {"root: object, description name", r, 3, "root", ""},
            {"P letter with 0", child(loader, r, "on"), 1, "on", "0"},
            {"O letter with 1", child(loader, r, "off"), 2, "off", "1"},
            {"string null", child(loader, r, "label"), 5, "label", ""},
            {"number null", child(loader, r, "amount"), 6, "amount", "null"},
            {"JSON null", child(loader, r, "nothing"), 0, "nothing", ""},
            {"element object with text", &e[0], 3, "ratio", "ratio"},
            {"element array", &e[1], 4, "ratio", "ratio"},
            {"element string, key at 12", &e[2], 5, "root", "s"},
            {"element number", &e[3], 6, "", "7"},
            {"element true with 0", &e[4], 1, "", "0"},
            {"element false", &e[5], 1, "", "0"},
            {"element null", &e[6], 0, "", ""},
        };
        for (const auto& row : rows) {
            // Twice: the null rule holds on every read.
            for (int pass = 0; pass < 2; ++pass) {
                EXPECT_EQ(row.node->getType(&loader), row.type) << row.what;
                EXPECT_STREQ(row.node->getName(&loader), row.name) << row.what;
                EXPECT_STREQ(row.node->getValueText(&loader), row.value) << row.what;
            }
        }
        // A scalar element's count byte is its type, not a count.
        EXPECT_EQ(e[2].getChildNum(), 0);
        // Offset 12 holds a key for this element, so it must not be followed as a child offset.
        EXPECT_EQ(e[2].getChildArray(&loader), nullptr);
        // Nodes of another loader, or no loader, read as empty.
        EXPECT_EQ(r->getType(&probe), 0);
        EXPECT_STREQ(r->getName(nullptr), "");
        EXPECT_EQ(r->getChildArray(&probe), nullptr);
    }
}

TEST(BinaryDocument, DamagedFilesFailTheReadOrReadAsEmpty)
{
    const GxBody good = encodeGxBody(kTree);
    BinaryDocument probe;
    ASSERT_TRUE(read(probe, gxFile(good, false)));
    const size_t rootRecord = good.nodeOffset;
    const size_t labelRecord = recordOf(probe, good, child(probe, probe.getRootNode(), "label"));
    const size_t listRecord = recordOf(probe, good, child(probe, probe.getRootNode(), "list"));
    const BinaryNode* object = child(probe, probe.getRootNode(), "child");
    // Child offsets count bytes from the start of the node table, not of the body, so nodeOffset
    // is taken off again.
    const auto objectChildren = static_cast<uint32_t>(recordOf(probe, good, object->getChildArray(&probe)) - good.nodeOffset);
    // Every row damages its own copy of the good body, so no damage carries over from one row to
    // the next.
    const auto patched = [&](const std::function<void(GxBody&)>& change, bool compressed = false) {
        GxBody body = good;
        change(body);
        return gxFile(body, compressed);
    };
    // Overwrites one header field of a stored file, low byte first: 5 becomes 05 00 00 00. With
    // offset 68 set this way, the plain body bytes are taken for a zlib stream.
    const auto header = [&](size_t at, uint32_t value) {
        std::string file = gxFile(good, false);
        for (int i = 0; i < 4; ++i)
            file[at + i] = static_cast<char>(value >> (8 * i));
        return file;
    };
    const std::string stored = gxFile(good, false), compressed = gxFile(good, true);

    // The last header field starts at 84 and takes 4 bytes, so the header is 88 long and 87 falls
    // one short. Child offset 17 * 16 + 4 is 276, four bytes into the record that starts at 272.
    // Child offset 0 is the root itself, which would make the tree a cycle; sharing another
    // object's children would give a node two parents.
    const struct
    {
        const char* what;
        std::string file;
    } failing[] = {
        {"shorter than the header", stored.substr(0, 87)},
        {"empty", ""},
        {"stored body cut short", stored.substr(0, stored.size() - 1)},
        {"compressed size past the end", compressed.substr(0, compressed.size() - 3)},
        {"inflates short of the stated size", gxFile(good, true, good.bytes.size() + 10)},
        {"inflates past the stated size", gxFile(good, true, good.bytes.size() - 10)},
        {"damaged zlib stream", header(68, 5)},
        {"body size 0", gxFile(good, false, 0)},
        {"body size 0xFFFFFFFF", gxFile(good, true, 0xFFFFFFFFu)},
        {"attribute table past the body", header(76, uint32_t(good.bytes.size() + 1))},
        {"node table past the body", header(80, uint32_t(good.bytes.size() + 1))},
        {"string pool past the body", header(84, uint32_t(good.bytes.size() + 1))},
        {"node table with no whole record", header(80, uint32_t(good.bytes.size() - 8))},
        {"children past the node table", patched([&](GxBody& b) { b.bytes[rootRecord + 4] = char(255); })},
        {"child offset past the node table", patched([&](GxBody& b) { b.putU32(listRecord + 12, 1u << 30); })},
        {"child offset inside a record", patched([&](GxBody& b) { b.putU32(listRecord + 12, 17 * 16 + 4); })},
        {"children before their parent", patched([&](GxBody& b) { b.putU32(listRecord + 12, 0); })},
        {"a node shared by two parents", patched([&](GxBody& b) { b.putU32(listRecord + 12, objectChildren); })},
        {"object index past its table", patched([&](GxBody& b) { b.putI16(labelRecord, 1000); }, true)},
        {"attribute index past its table", patched([&](GxBody& b) { b.putI16(labelRecord + 2, 1000); })},
        {"attribute offset past its table", patched([&](GxBody& b) { b.putU32(8, 1u << 31); })},
    };
    for (const auto& row : failing) {
        // A loader that already holds a tree keeps it, so each row needs a new one for the null
        // root to say something about this read.
        BinaryDocument loader;
        EXPECT_FALSE(read(loader, row.file)) << row.what;
        EXPECT_EQ(loader.getRootNode(), nullptr) << row.what;
    }
    // 100 is more than the 88 header bytes, so the length alone does not rule this call out; the
    // null pointer has to.
    EXPECT_FALSE(BinaryDocument().readGxBinBuff(nullptr, 100));

    // Texts that leave the pool read as empty; the rest of the tree stays readable.
    const struct
    {
        const char* what;
        std::function<void(GxBody&)> change;
    } emptyTexts[] = {
        {"value offset past the pool", [&](GxBody& b) { b.putU32(labelRecord + 8, 1u << 30); }},
        {"no NUL before the end",
         [&](GxBody& b) {
             b.bytes.back() = 'x';
             // The offset points at the very last byte, just turned into 'x', so a search for the
             // terminator meets the end of the body first.
             b.putU32(labelRecord + 8, static_cast<uint32_t>(b.bytes.size() - 1 - b.stringOffset));
         }},
    };
    for (const auto& row : emptyTexts) {
        BinaryDocument loader;
        ASSERT_TRUE(read(loader, patched(row.change))) << row.what;
        const BinaryNode* label = child(loader, loader.getRootNode(), "label");
        EXPECT_STREQ(label->getValueText(&loader), "") << row.what;
        EXPECT_STREQ(child(loader, loader.getRootNode(), "name")->getValueText(&loader), "root") << row.what;
    }
}

TEST(BinaryDocument, NestingDeeperThanTheLimitFailsTheRead)
{
    // Level 2 gives {"a":{"a":1}}: the root object counts as the first level, and the innermost
    // value is a scalar.
    const auto nested = [](int levels) {
        std::string json;
        for (int i = 0; i < levels; ++i)
            json += R"({"a":)";
        json += "1";
        json += std::string(levels, '}');
        return json;
    };
    BinaryDocument deep, ok;
    // The limit is inclusive: kMaxDepth nested objects still load, and one more fails the whole
    // read instead of cutting the tree short.
    EXPECT_FALSE(read(deep, gxFile(encodeGxBody(nested(BinaryDocument::kMaxDepth + 1)), true)));
    EXPECT_TRUE(read(ok, gxFile(encodeGxBody(nested(BinaryDocument::kMaxDepth)), true)));
}

// The "null" rule compared five bytes whatever the text's length: a shorter text ending the body was read past it.
TEST(Regression, Issue160_TextsEndingTheBodyAreReadWithinIt)
{
    const GxBody good = encodeGxBody(kTree);
    BinaryDocument probe;
    ASSERT_TRUE(read(probe, gxFile(good, false)));
    const size_t labelRecord = recordOf(probe, good, child(probe, probe.getRootNode(), "label"));
    // Only the exact text "null" reads as empty: neither a prefix such as "nul" nor the longer
    // "nulls" may match.
    const struct
    {
        const char* text;
        const char* read;
    } rows[] = {{"n", "n"}, {"nu", "nu"}, {"nul", "nul"}, {"null", ""}, {"nulls", "nulls"}, {"", ""}};
    for (const auto& row : rows) {
        GxBody body = good;
        // The offset must be taken before the text is appended: the old end of the body is where
        // the new text starts. For "n" just two bytes follow, the letter and its NUL, and then the
        // body ends.
        body.putU32(labelRecord + 8, static_cast<uint32_t>(body.bytes.size() - body.stringOffset));
        body.bytes += row.text;
        body.bytes += '\0';
        for (bool compressed : {false, true}) {
            BinaryDocument loader;
            ASSERT_TRUE(read(loader, gxFile(body, compressed))) << row.text;
            EXPECT_STREQ(child(loader, loader.getRootNode(), "label")->getValueText(&loader), row.read) << row.text;
        }
    }
}

// Readers walk children through BinaryChildren: no position they compute reaches outside the node table.
TEST(Regression, Issue160_ChildPositionsPastTheLastReadAsAnEmptyRecord)
{
    BinaryDocument loader;
    ASSERT_TRUE(read(loader, gxFile(encodeGxBody(kTree), false)));
    const BinaryNode* root = loader.getRootNode();
    const studio::detail::BinaryChildren children(*root, loader);
    ASSERT_EQ(children.size(), root->getChildNum());
    EXPECT_STREQ(children[0].getName(&loader), "name");
    // The root has 10 children, so 10 is the first position past them. At 16 bytes a record, 1 <<
    // 30 would be 2^34 bytes away, which wraps to 0 in 32-bit arithmetic and would land on the
    // first child.
    for (const int position : {-1, children.size(), children.size() + 1, 1 << 30}) {
        EXPECT_EQ(children.at(position), nullptr) << position;
        // Where at() gives null, the index operator gives a reference to an empty record, so
        // readers can use the result without a check.
        const BinaryNode& past = children[position];
        EXPECT_EQ(past.getType(&loader), 0) << position;
        EXPECT_STREQ(past.getName(&loader), "") << position;
        EXPECT_STREQ(past.getValueText(&loader), "") << position;
        EXPECT_EQ(past.getChildNum(), 0) << position;
        EXPECT_EQ(past.getChildArray(&loader), nullptr) << position;
    }
    // A missing node or loader gives an empty range, so a loop over it simply does not run.
    EXPECT_EQ(studio::detail::BinaryChildren::of(nullptr, &loader).size(), 0);
    EXPECT_EQ(studio::detail::BinaryChildren::of(root, nullptr).size(), 0);
}

} // namespace
} // namespace gx
