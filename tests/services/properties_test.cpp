/*
 * Writes small texts to a file, parses them through the public factory and compares the resulting
 * trees of namespaces. The dump helper turns a tree into one line by walking the cursors stored in
 * each Properties object, so it rewinds them first. Expected strings show what is left after
 * parsing, inheritance and variable lookup, with "<null>" for a reference that finds no variable.
 * Further tests cover the typed getters, the static parsers, the cursors, copies and broken input.
 * Several rows pin down surprising behaviour of the format, so a changed result there means that
 * existing files would read differently.
 */
#include "gx/services/properties.h"

#include "gx/files/file_utils.h"
#include "gx/files/linux/file_utils_linux.h"
#include "gx/base/math/mat4.h"
#include "gx/base/math/quaternion.h"
#include "gx/base/math/vec2.h"
#include "gx/base/math/vec3.h"
#include "gx/base/math/vec4.h"
#include "tests/files/file_test_support.h"
#include "tests/support/base/game_folder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace gx {
namespace {

using test::TempDir;

// One line per namespace: "name:id(key=value;...)", children nested in braces, read through the public cursors.
std::string dump(Properties* space)
{
    // Recurses depth first, properties before children. The text "a {\nx = 1\n}" becomes
    // ":(){a:(x=1;)}", the root having neither name nor id.
    std::string out = std::string(space->getNamespace()) + ":" + space->getId() + "(";
    // The cursors belong to the object and keep their place between calls, so a walk that began
    // without this could miss entries.
    space->rewind();
    while (const char* name = space->getNextProperty()) {
        const char* value = space->getString();
        out += std::string(name) + "=" + (value != nullptr ? value : "<null>") + ";";
    }
    out += ")";
    // The recursion moves only the child's cursors, so this loop keeps its own place.
    while (Properties* child = space->getNextNamespace())
        out += "{" + dump(child) + "}";
    return out;
}

// Fixture files live in a fresh resource root; the file singleton is rebuilt around each test.
class PropertiesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_dir.path().empty());
        test::openGameFolder(m_dir.path());
    }
    void TearDown() override
    {
        test::closeGameFolder();
    }

    // Writes the text as "p.properties" and parses it with the id path appended to the URL.
    std::unique_ptr<Properties> parse(const std::string& text, const std::string& idPath = "")
    {
        // Every call overwrites the same file. Trees parsed earlier are unaffected, as their
        // content is already in memory.
        m_dir.write("p.properties", text);
        // The factory hands over a raw pointer that the caller must delete, or null when there is
        // nothing to return.
        return std::unique_ptr<Properties>(Properties::createNonRefCounted("p.properties" + idPath));
    }

    std::string dumpOf(const std::string& text, const std::string& idPath = "")
    {
        std::unique_ptr<Properties> root = parse(text, idPath);
        return root ? dump(root.get()) : "<null>";
    }

    // A member, so the folder outlives TearDown, which closes the game folder that was opened on
    // it.
    TempDir m_dir;
};

TEST_F(PropertiesTest, ParsesTheTextFormat)
{
    struct Case {
        const char* what;
        std::string text;
        std::string tree;
    };
    // Long enough to need two chunks. The first takes 2047 characters, "k = " and 2043 letters.
    // The remaining 957 letters are read as a new line, so they become the name of a property with
    // an empty value.
    const std::string longValue(3000, 'a');
    const Case cases[] = {
        {"three levels", "material m1 {\ntechnique t {\npass p {\n}\n}\n}\n",
         ":(){material:m1(){technique:t(){pass:p()}}}"},
        {"empty one-line namespace, then the next line", "name {}\nx = 1\n", ":(x=1;){name:}()}"},
        {"colon without a parent id", "material : base {\nx = 1\n}\n", ":(){material:base(x=1;)}"},
        {"brace on the next line", "base b1\n{\nx = 1\n}\ny = 2\n", ":(y=2;){base:b1(x=1;)}"},
        {"brace on the next line with more text", "base b1\n  {  x = 1\n}\n", ":(){base:b1(x=1;)}"},
        {"line and block comments", "// a = 0\nx = 1\n/* note */\ny = 2\n*/\nz = 3\n", ":(x=1;z=3;)"},
        {"block comment closed by a line's end", "/*\ny = 2\nsome text */  \nz = 3\n", ":(z=3;)"},
        {"unterminated block comment", "x = 1\n/*\ny = 2\n", ":(x=1;)"},
        {"final line without line feed", "a {\n}\nkey value", ":(key=value;){a:()}"},
        {"bare property without value", "flag\nother = 1\n", ":(flag=;other=1;)"},
        {"bare property with colon", "key : value\n", ":(key=value;)"},
        {"values keep further equals signs", "url = a=b\n==k=v\nempty =  \n", ":(url=a=b;k=v;empty=;)"},
        {"carriage returns", "a b {\r\nx = 1\r\n}\r\nk v\r\n", ":(k=v;){a:b(x=1;)}"},
        {"names may repeat", "x = 1\nx = 2\n", ":(x=1;x=2;)"},
        {"closing text after the brace is ignored", "a {\nx = 1\n} trailing words\ny = 2\n", ":(y=2;){a:(x=1;)}"},
        {"top-level brace ends the file", "x = 1\n}\ny = 2\n", ":(x=1;)"},
        {"line of only equals signs ends the namespace", "a {\nx = 1\n==\ny = 2\n}\nz = 3\n", ":(y=2;){a:(x=1;)}"},
        {"nothing after the equals sign ends the namespace", "a {\nx =\ny = 2\n}\nz = 3\n", ":(y=2;){a:()}"},
        {"long lines are read in chunks", "k = " + longValue + "\n",
         ":(k=" + longValue.substr(0, 2043) + ";" + longValue.substr(2043) + "=;)"},
        {"empty file", "", ":()"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.tree, dumpOf(c.text)) << c.what;

    // Lookups and replacements take the first of repeated names.
    std::unique_ptr<Properties> root = parse("x = 1\nx = 2\n");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(1, root->getInt("x"));
    // Replaces only the first x and keeps its position; the second stays as it was.
    EXPECT_TRUE(root->setString("x", "3"));
    EXPECT_EQ(":(x=3;x=2;)", dump(root.get()));
}

TEST_F(PropertiesTest, FindsNamespacesByIdPath)
{
    // The variable is defined at the top and used two levels down, so a namespace taken out by its
    // path loses sight of it.
    const std::string text = "${outer} = 7\n"
                             "material m1 {\n"
                             "  technique a {\n  }\n"
                             "  technique b {\n    pass c {\n      x = ${outer}\n    }\n  }\n"
                             "}\n";
    struct Case {
        std::string url;
        std::string tree;
    };
    // Each part of the path is matched against ids exactly one level down. "#b" fails because b
    // lies inside m1, and the empty part in "#m1//c" matches nothing. A "#" with no path after it
    // gives the whole tree.
    const Case cases[] = {
        {"", ":(){material:m1(){technique:a()}{technique:b(){pass:c(x=7;)}}}"},
        {"#", ":(){material:m1(){technique:a()}{technique:b(){pass:c(x=7;)}}}"},
        {"#m1/b/c", "pass:c(x=<null>;)"},
        {"#m1/b", "technique:b(){pass:c(x=<null>;)}"},
        {"#m1/x", "<null>"},
        {"#b", "<null>"},
        {"#m1//c", "<null>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.tree, dumpOf(text, c.url)) << c.url;

    // A namespace taken out by its path has no parent and no longer sees the variables around it.
    std::unique_ptr<Properties> pass = parse(text, "#m1/b/c");
    ASSERT_NE(pass, nullptr);
    EXPECT_EQ(0, pass->getInt("x"));
    EXPECT_EQ(nullptr, pass->getVariable("outer"));

    EXPECT_EQ(nullptr, Properties::createNonRefCounted(""));
    // A missing file yields an empty tree and not null. Only with an id path is the result null,
    // because there is no namespace to find.
    std::unique_ptr<Properties> missing(Properties::createNonRefCounted("absent.properties"));
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(":()", dump(missing.get()));
    EXPECT_EQ(nullptr, Properties::createNonRefCounted("absent.properties#a"));
}

TEST_F(PropertiesTest, ResolvesVariablesOutermostFirst)
{
    // The child's "${v} = 6" does not hide the root's value but replaces it, since setting changes
    // the outermost holder. References are resolved when read, so count gives 6 although it stands
    // before the child.
    std::unique_ptr<Properties> root = parse("speed = 2\n"
                                             "${v} = 5\n"
                                             "count = ${v}\n"
                                             "inline = a${v}\n"
                                             "lost = ${nothing}\n"
                                             "a child {\n"
                                             "  ${v} = 6\n"
                                             "  ${own} = 9\n"
                                             "  y = ${own}\n"
                                             "}\n");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(2, root->getInt("speed"));
    EXPECT_EQ(6, root->getInt("count"));
    // A value is resolved only if it is a reference as a whole. With other text around it, it is
    // returned as written.
    EXPECT_STREQ("a${v}", root->getString("inline"));
    // A reference without a variable behind it counts as no value, so the default is used.
    EXPECT_STREQ("dflt", root->getString("lost", "dflt"));
    // A reference may also be passed as the name, which reads the variable directly.
    EXPECT_STREQ("6", root->getString("${v}"));

    Properties* child = root->getNamespace("child");
    ASSERT_NE(child, nullptr);
    EXPECT_STREQ("6", child->getVariable("v"));
    EXPECT_EQ(9, child->getInt("y"));
    // Lookup goes from a namespace outwards, so the root does not see what only its child defines.
    EXPECT_EQ(nullptr, root->getVariable("own"));
    EXPECT_STREQ("d", child->getVariable(nullptr, "d"));

    // Setting replaces the outermost holder, else adds to this namespace.
    child->setVariable("v", "8");
    EXPECT_STREQ("8", root->getVariable("v"));
    // A null value is stored as an empty string: the variable then exists, in the child alone.
    child->setVariable("fresh", nullptr);
    EXPECT_STREQ("", child->getVariable("fresh"));
    EXPECT_EQ(nullptr, root->getVariable("fresh"));

    // Variable names are cut to 255 characters, where they are set and where they are referred to.
    const std::string longName(300, 'n');
    // The definition has 300 letters and the reference 301, but both are cut to the same 255 and
    // so still meet.
    std::unique_ptr<Properties> cut = parse("${" + longName + "} = 4\nv = ${" + longName + "x}\n");
    ASSERT_NE(cut, nullptr);
    EXPECT_STREQ("4", cut->getVariable(longName.substr(0, 255).c_str()));
    EXPECT_EQ(4, cut->getInt("v"));
}

TEST_F(PropertiesTest, AppliesInheritance)
{
    struct Case {
        const char* what;
        std::string text;
        std::string tree;
    };
    // Inherited properties come first and a derived value takes the place of the parent's, so d
    // with x = 2 from a parent with x = 1 and y = 3 reads "x=2;y=3;". Declaration order does not
    // matter: z, y and x are declared in reverse, and z still collects n from x and m from y.
    // Members of a cycle inherit nothing from each other, but a namespace outside it still
    // inherits from the member it names.
    const Case cases[] = {
        {"derived values win, the rest is inherited", "base p1 {\nx = 1\ny = 3\n}\nderived d : p1 {\nx = 2\n}\n",
         ":(){base:p1(x=1;y=3;)}{derived:d(x=2;y=3;)}"},
        {"parent declared after the derived namespace", "derived d : p1 {\nz = 4\n}\nbase p1 {\nx = 1\n}\n",
         ":(){derived:d(x=1;z=4;)}{base:p1(x=1;)}"},
        {"children merge by name and id",
         "base p {\npass a {\nk = 1\n}\n}\nd e : p {\npass a {\nj = 2\n}\npass b {\n}\n}\n",
         ":(){base:p(){pass:a(k=1;)}}{d:e(){pass:a(k=1;j=2;)}{pass:b()}}"},
        {"chains resolve from the top", "c z : y {\n}\nb y : x {\nm = 2\n}\na x {\nn = 1\n}\n",
         ":(){c:z(n=1;m=2;)}{b:y(n=1;m=2;)}{a:x(n=1;)}"},
        {"inheritance inside a namespace", "outer o {\nbase p {\nx = 1\n}\nd q : p {\n}\n}\n",
         ":(){outer:o(){base:p(x=1;)}{d:q(x=1;)}}"},
        {"unknown parent ignored", "a d : nowhere {\nx = 1\n}\n", ":(){a:d(x=1;)}"},
        {"self-inheritance ignored", "a d : d {\nx = 1\n}\n", ":(){a:d(x=1;)}"},
        {"cycle ignored", "a x : y {\np = 1\n}\na y : x {\nq = 2\n}\n", ":(){a:x(p=1;)}{a:y(q=2;)}"},
        {"cycle further up still lets the outer one inherit", "a x : y {\np = 1\n}\na y : x {\nq = 2\n}\nc z : x {\n}\n",
         ":(){a:x(p=1;)}{a:y(q=2;)}{c:z(p=1;)}"},
        {"parent inside the derived namespace ignored", "a d : p {\nb p {\nk = 1\n}\n}\n", ":(){a:d(){b:p(k=1;)}}"},
        {"parent enclosing the derived namespace ignored", "a p {\nx = 1\nb q : p {\n}\n}\nc r : q {\n}\n",
         ":(){a:p(x=1;){b:q()}}{c:r()}"},
        {"derived namespace keeps reading its own variables", "a p {\nx = 1\n}\nb d : p {\n${w} = 7\ny = ${w}\n}\n",
         ":(){a:p(x=1;)}{b:d(x=1;y=7;)}"},
        {"copied children keep their own variables", "a p {\nc k {\n${w} = 3\ny = ${w}\n}\n}\nb d : p {\n}\n",
         ":(){a:p(){c:k(y=3;)}}{b:d(){c:k(y=3;)}}"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.tree, dumpOf(c.text)) << c.what;
}

// The chain r -> q -> s -> p -> b, where q lies inside p: re-resolving p would replace q while the frames resolving
// q still hold it. Under AddressSanitizer a use after free shows here.
TEST_F(PropertiesTest, InheritanceNeverFreesANamespaceStillInUse)
{
    // The values show that every link was followed: y = 1 passes from b to p, s, q and x, and z =
    // 2 joins at s. So x must have both.
    std::unique_ptr<Properties> root = parse("base b {\ny = 1\n}\n"
                                             "a p : b {\nc q : s {\n}\n}\n"
                                             "a s : p {\nz = 2\n}\n"
                                             "r x : q {\n}\n");
    ASSERT_NE(root, nullptr);
    Properties* x = root->getNamespace("x");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(1, x->getInt("y"));
    EXPECT_EQ(2, x->getInt("z"));
    Properties* s = root->getNamespace("s");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(1, s->getInt("y"));
}

TEST_F(PropertiesTest, ReportsValueTypesAndTypedValues)
{
    // The type is judged from the whole text, while getInt and getFloat read the number at the
    // front and ignore the rest. Thus "42abc" is a STRING and still gives 42, and "1,2" gives 1. A
    // number must begin with a digit after an optional minus, so "12." is one and ".5" is not.
    struct Case {
        std::string value;
        Properties::ValueType type;
        int asInt;
        float asFloat;
        bool asBool;
    };
    using T = Properties::ValueType;
    const std::string sixteen = "1,0,0,0,0,1,0,0,0,0,1,0,5,6,7,1";
    const Case cases[] = {
        {"1,2", T::VECTOR2, 1, 1.0f, false},
        {"1,2,3", T::VECTOR3, 1, 1.0f, false},
        {"1,2,3,4", T::VECTOR4, 1, 1.0f, false},
        {"1,2,3,4,5", T::STRING, 1, 1.0f, false},
        {sixteen, T::MATRIX, 1, 1.0f, false},
        {"-12.5", T::NUMBER, -12, -12.5f, false},
        {"42", T::NUMBER, 42, 42.0f, false},
        {"12.", T::NUMBER, 12, 12.0f, false},
        {"1.2.3", T::STRING, 1, 1.2f, false},
        {".5", T::STRING, 0, 0.5f, false},
        {"-", T::STRING, 0, 0.0f, false},
        {"42abc", T::STRING, 42, 42.0f, false},
        {"true", T::STRING, 0, 0.0f, true},
        {"True", T::STRING, 0, 0.0f, false},
        {"", T::STRING, 0, 0.0f, false},
    };
    // The names come from the row index, and the matrix and vector checks further down rely on
    // them: k1 has three numbers, k3 five and k4 sixteen. New rows belong at the end of the table.
    std::string text;
    for (size_t i = 0; i < std::size(cases); ++i)
        text += "k" + std::to_string(i) + " = " + cases[i].value + "\n";
    text += "big = 9000000000\n";
    std::unique_ptr<Properties> root = parse(text);
    ASSERT_NE(root, nullptr);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const std::string name = "k" + std::to_string(i);
        const Case& c = cases[i];
        EXPECT_EQ(c.type, root->getType(name.c_str())) << c.value;
        EXPECT_EQ(c.asInt, root->getInt(name.c_str())) << c.value;
        EXPECT_FLOAT_EQ(c.asFloat, root->getFloat(name.c_str())) << c.value;
        // The default of true is there to be ignored: a property that exists and is not exactly
        // "true" gives false, and only an absent one gives the default.
        EXPECT_EQ(c.asBool, root->getBool(name.c_str(), true)) << c.value;
    }
    EXPECT_EQ(T::NONE, root->getType("absent"));
    EXPECT_TRUE(root->getBool("absent", true));
    EXPECT_EQ(0, root->getInt("absent"));
    // The value does not fit into 32 bits, so it would be damaged by a detour through int.
    EXPECT_EQ(9000000000L, root->getLong("big"));

    Mat4 matrix;
    // Spoils the matrix, so the comparison below can tell a reset to the identity from an output
    // that was left alone.
    matrix.m[0] = 9.0f;
    EXPECT_FALSE(root->getMat4("k4x", &matrix));
    EXPECT_EQ(0, std::memcmp(Mat4::IDENTITY.m, matrix.m, sizeof(matrix.m)));
    ASSERT_TRUE(root->getMat4("k4", &matrix));
    // The numbers fill the array in the order of the text, so the last four, 5,6,7,1, land in
    // elements 12 to 15.
    EXPECT_EQ(5.0f, matrix.m[12]);
    EXPECT_EQ(7.0f, matrix.m[14]);
    EXPECT_FALSE(root->getMat4("k3", &matrix)) << "five numbers";
    EXPECT_EQ(0, std::memcmp(Mat4::IDENTITY.m, matrix.m, sizeof(matrix.m)));

    Vec3 v3(9.0f, 9.0f, 9.0f);
    EXPECT_TRUE(root->getVec3("k1", &v3));
    EXPECT_EQ(3.0f, v3.z);
    EXPECT_FALSE(root->getVec3("absent", &v3));
    // A failed read sets the vector to zero and does not keep the 3 numbers from the read before.
    EXPECT_EQ(0.0f, v3.x);
}

TEST_F(PropertiesTest, FifteenNumbersAreNoMatrix)
{
    std::unique_ptr<Properties> root = parse("m = 1,2,3,4,5,6,7,8,9,10,11,12,13,14,15\n");
    ASSERT_NE(root, nullptr);
    Mat4 matrix;
    // The identity has 1 here. One number too few must reset the whole matrix, not leave this
    // value or a part of the fifteen behind.
    matrix.m[5] = 3.0f;
    EXPECT_FALSE(root->getMat4("m", &matrix));
    EXPECT_EQ(0, std::memcmp(Mat4::IDENTITY.m, matrix.m, sizeof(matrix.m)));
    EXPECT_EQ(Properties::ValueType::STRING, root->getType("m"));
}

TEST(Properties, ParsesVectorsColoursAndRotations)
{
    struct Case {
        const char* text;
        int components;   // 2, 3 or 4 for vectors; 30 / 40 for colours; 5 for an axis and angle
        bool ok;
        float expected[4];
    };
    // The hex pair 80 is 128 of 255, so it is slightly more than one half.
    const float k80 = 128.0f / 255.0f;
    // A turn of 90 degrees about z has the quaternion (0, 0, sin 45, cos 45), and both of these
    // are the square root of one half. The row with axis 0,0,2 expects the same result, so the
    // axis is normalised.
    const float half = std::sqrt(0.5f);
    // A colour needs the leading '#' and exactly six digits for a Vec3 or eight for a Vec4. Failed
    // rows expect zeros, or for a rotation the identity 0,0,0,1.
    const Case cases[] = {
        {"1.5,2", 2, true, {1.5f, 2.0f}},
        {"1", 2, false, {0, 0}},
        {nullptr, 2, false, {0, 0}},
        {"1,2,3", 3, true, {1, 2, 3}},
        {"1,2", 3, false, {0, 0, 0}},
        {"1,2,3,4", 4, true, {1, 2, 3, 4}},
        {"a,b,c,d", 4, false, {0, 0, 0, 0}},
        {"#ff8000", 30, true, {1.0f, k80, 0.0f}},
        {"#ff800080", 30, false, {0, 0, 0}},
        {"ff8000", 30, false, {0, 0, 0}},
        {"#ff800080", 40, true, {1.0f, k80, 0.0f, k80}},
        {"#ff8000", 40, false, {0, 0, 0, 0}},
        {"0,0,1,90", 5, true, {0.0f, 0.0f, half, half}},
        {"0,0,2,90", 5, true, {0.0f, 0.0f, half, half}},
        {"1,2", 5, false, {0, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        // Neither this value nor the -1 in the outputs below is ever expected, so a parser that
        // fails without writing its output is noticed.
        float got[4] = {-1, -1, -1, -1};
        bool ok = false;
        int count = 0;
        switch (c.components) {
        case 2: {
            Vec2 v(-1, -1);
            ok = Properties::parseVec2(c.text, &v);
            got[0] = v.x, got[1] = v.y, count = 2;
            break;
        }
        case 3: {
            Vec3 v(-1, -1, -1);
            ok = Properties::parseVec3(c.text, &v);
            got[0] = v.x, got[1] = v.y, got[2] = v.z, count = 3;
            break;
        }
        case 4: {
            Vec4 v(-1, -1, -1, -1);
            ok = Properties::parseVec4(c.text, &v);
            got[0] = v.x, got[1] = v.y, got[2] = v.z, got[3] = v.w, count = 4;
            break;
        }
        case 30: {
            Vec3 v(-1, -1, -1);
            ok = Properties::parseColor(c.text, &v);
            got[0] = v.x, got[1] = v.y, got[2] = v.z, count = 3;
            break;
        }
        case 40: {
            Vec4 v(-1, -1, -1, -1);
            ok = Properties::parseColor(c.text, &v);
            got[0] = v.x, got[1] = v.y, got[2] = v.z, got[3] = v.w, count = 4;
            break;
        }
        default: {
            Quaternion q(-1, -1, -1, -1);
            ok = Properties::parseAxisAngle(c.text, &q);
            got[0] = q.x, got[1] = q.y, got[2] = q.z, got[3] = q.w, count = 4;
            break;
        }
        }
        const std::string label = c.text != nullptr ? c.text : "<null>";
        EXPECT_EQ(c.ok, ok) << label;
        // Compares only the components this kind of value has; the others in the table are just
        // zero-filled.
        for (int i = 0; i < count; ++i)
            EXPECT_NEAR(c.expected[i], got[i], 1e-5f) << label << " component " << i;
    }
    // A null output only reports the result.
    EXPECT_TRUE(Properties::parseVec2("1,2", nullptr));
    // parseColor is overloaded on the output type, and the cast chooses the Vec4 version, which a
    // bare nullptr would leave ambiguous.
    EXPECT_FALSE(Properties::parseColor("#12", static_cast<Vec4*>(nullptr)));
}

TEST_F(PropertiesTest, CursorsWalkAndStartOver)
{
    std::unique_ptr<Properties> root = parse("a = 1\nb = 2\nx one {\n}\ny two {\n}\n");
    ASSERT_NE(root, nullptr);

    // A null name means the property under the cursor, and before the first getNextProperty there
    // is none.
    EXPECT_FALSE(root->setString(nullptr, "v")) << "no current property yet";
    EXPECT_STREQ("a", root->getNextProperty());
    EXPECT_TRUE(root->setString(nullptr, "10"));
    // Appends c at the end without moving the cursor: getString() still answers for a, and the
    // walk reaches c after b.
    EXPECT_TRUE(root->setString("c", "3"));
    EXPECT_STREQ("10", root->getString());
    EXPECT_STREQ("b", root->getNextProperty());
    EXPECT_STREQ("c", root->getNextProperty());
    EXPECT_EQ(nullptr, root->getNextProperty());
    // Once the end was reported no property is current. The next call starts again at the first
    // one.
    EXPECT_EQ(nullptr, root->getString());
    EXPECT_STREQ("a", root->getNextProperty());

    EXPECT_STREQ("one", root->getNextNamespace()->getId());
    EXPECT_STREQ("two", root->getNextNamespace()->getId());
    EXPECT_EQ(nullptr, root->getNextNamespace());
    EXPECT_STREQ("one", root->getNextNamespace()->getId());
    // Resets both cursors, the one for properties and the one for namespaces.
    root->rewind();
    EXPECT_STREQ("one", root->getNextNamespace()->getId());
    EXPECT_STREQ("a", root->getNextProperty());

    EXPECT_TRUE(root->setString("a", "first"));
    EXPECT_STREQ("first", root->getString("a"));
    EXPECT_TRUE(root->exists("c"));
    // Looks at property names only; "one" is the id of a namespace.
    EXPECT_FALSE(root->exists("one"));
    EXPECT_FALSE(root->exists(nullptr));
    EXPECT_TRUE(root->setString("b", nullptr));
    EXPECT_STREQ("", root->getString("b"));
    // The same namespace is found twice, by its id "two" and, with the second argument true, by
    // its name "y".
    EXPECT_EQ(root->getNamespace("two", false, false), root->getNamespace("y", true, false));
    EXPECT_EQ(nullptr, root->getNamespace(nullptr));
}

TEST_F(PropertiesTest, FindsPathsThroughTheFileLayer)
{
    m_dir.write("textures/wood.png", "png");
    std::unique_ptr<Properties> root = parse("tex = textures/wood.png\nmissing = textures/none.png\n");
    ASSERT_NE(root, nullptr);
    // Filled beforehand because getPath leaves its output alone on failure, unlike the vector and
    // matrix getters, which reset theirs.
    std::string path = "unchanged";
    EXPECT_TRUE(root->getPath("tex", &path));
    EXPECT_EQ("textures/wood.png", path);
    path = "unchanged";
    EXPECT_FALSE(root->getPath("missing", &path));
    EXPECT_FALSE(root->getPath("absent", &path));
    EXPECT_EQ("unchanged", path);
}

TEST_F(PropertiesTest, CopiesAreIndependentTrees)
{
    std::unique_ptr<Properties> root = parse("${v} = 1\na n {\nx = ${v}\nb m {\ny = 2\n}\n}\n");
    ASSERT_NE(root, nullptr);
    // The caller owns the copy, which has no parent.
    std::unique_ptr<Properties> copy(root->getNamespace("n")->deepCopy());
    ASSERT_NE(copy, nullptr);
    // The original is destroyed before the copy is read, so anything the two still shared would be
    // used after it was freed.
    root.reset();
    // The variable v was held by the root and not by n, so it is not part of the copy and x no
    // longer resolves.
    EXPECT_EQ("a:n(x=<null>;){b:m(y=2;)}", dump(copy.get()));
    EXPECT_EQ(nullptr, copy->getNamespace("m")->getVariable("v"));
}

// Hostile or broken files end in a well-formed tree and never in a crash.
TEST_F(PropertiesTest, SurvivesBrokenFiles)
{
    // Thousands of namespaces, each opened inside the one before and none closed. The parser must
    // stop descending at some depth of its own; the test only requires it to lie between 8 and
    // 5000.
    std::string deep;
    for (int i = 0; i < 5000; ++i)
        deep += "a n" + std::to_string(i) + " {\n";
    std::unique_ptr<Properties> root = parse(deep);
    ASSERT_NE(root, nullptr);
    int depth = 0;
    for (Properties* space = root.get(); space->getNextNamespace() != nullptr; ++depth) {
        // The loop condition has already moved the cursor to the first child. Without the rewind
        // the next call would return the child after it, or null.
        space->rewind();
        space = space->getNextNamespace();
    }
    EXPECT_GT(depth, 8);
    EXPECT_LT(depth, 5000);

    std::string chain;
    // Each namespace inherits from the next one, n0 from n1 up to n199 from n200, and the last
    // line closes the ring back to n0. Following 201 links and finding the cycle must end without
    // exhausting the stack.
    for (int i = 0; i < 200; ++i)
        chain += "a n" + std::to_string(i) + " : n" + std::to_string(i + 1) + " {\nk" + std::to_string(i) + " = 1\n}\n";
    chain += "a n200 : n0 {\n}\n";
    EXPECT_NE(parse(chain), nullptr);

    // A fixed seed makes the same text in every run, so a failure can be repeated.
    std::mt19937 random(7);
    std::string noise;
    // The written \0 is part of the alphabet. Taking 1 off sizeof removes only the terminator that
    // the compiler adds, so zero bytes do occur in the noise.
    const char alphabet[] = "ab {}:=$/*#\n\r\t \0";
    for (int i = 0; i < 20000; ++i)
        noise += alphabet[random() % (sizeof(alphabet) - 1)];
    EXPECT_NE(parse(noise), nullptr);
}

} // namespace
} // namespace gx
