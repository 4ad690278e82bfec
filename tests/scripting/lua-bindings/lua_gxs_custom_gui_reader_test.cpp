// Widget classes defined by scripts through gxs.CustomGUIReader: an older UI file naming the class gets the
// script's widget with the common properties and hands its "customProperty" to the script as compact JSON; create
// results that are no widget, a name defined twice, refused calls, and custom properties too deep to write out. The
// binary form of a file hands the script the same properties as its JSON form.
#include "gx/studio/loader/gui_reader.h"
#include "tests/files/file_test_support.h"
#include "tests/studio/gx_data_writer.h"
#include "tests/scripting/lua-bindings/lua_binding_test.h"
#include "tests/support/base/log_capture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace gx {
namespace {

class LuaGxsCustomGUIReaderTest : public test::LuaBindingTest
{
protected:
    void SetUp() override
    {
        LuaBindingTest::SetUp();
        run("dir = '" + m_folder.path() + "' props = {} " +
            // Loads a file and answers its root's children as "class name tag" lines.
            "function load(file) local reader = gxs.GUIReader:getInstance() local root "
            "if file:find('%.gsb$') then root = reader:widgetFromBinaryFile(dir .. file) "
            "else root = reader:widgetFromJsonFile(dir .. file) end "
            "local out = {} for _, c in ipairs(root:getChildren()) do "
            "out[#out + 1] = tolua.type(c) .. ' ' .. c:getName() .. ' ' .. c:getTag() end "
            "return table.concat(out, ',') end "
            "function record(class, widget, json) props[#props + 1] = class .. ' ' .. tolua.type(widget) .. ' ' .. "
            "widget:getName() .. ' ' .. json end");
    }

    void TearDown() override
    {
        run("props = nil load = nil record = nil r = nil collectgarbage()");
        LuaBindingTest::TearDown();
    }

    // A file whose root panel holds one widget of each class, named after it; options (JSON members) go to all.
    void writeUi(const std::string& file, const std::vector<std::string>& classes, const std::string& options = "")
    {
        std::string children;
        for (const std::string& name : classes)
            children += std::string(children.empty() ? "" : ",") + R"({"classname": ")" + name +
                        R"(", "options": {"name": ")" + name + "\"" + (options.empty() ? "" : ", " + options) + "}}";
        const std::string json = R"({"version": "1.6.0.0", "widgetTree": {"classname": "Panel", )"
                                 R"("options": {"name": "root"}, "children": [)" +
                                 children + "]}}";
        std::ofstream(m_folder.at(file)) << json;
        // The same tree as binary studio data beside it.
        const std::string binaryFile = file.substr(0, file.rfind('.')) + ".gsb";
        std::ofstream(m_folder.at(binaryFile), std::ios::binary) << test::gxFile(test::encodeGxBody(json), false);
    }

    test::TempDir m_folder;
};

TEST_F(LuaGxsCustomGUIReaderTest, ScriptClassesBuildWidgetsFromOlderUiFiles)
{
    writeUi("gauge.json", {"Gauge"},
            R"("tag": 7, "customProperty": "{ \"speed\" : 3,\n  \"tags\" : [ \"a\", \"b\" ], \"on\": {\"x\": true} }")");
    writeUi("dial.json", {"Dial"});
    run("r = gxs.CustomGUIReader:create('Gauge', function() return gxui.ImageView:create() end, record) "
        "gxs.CustomGUIReader:create('Dial', function() return gxui.Widget:create() end, record)");
    expectRows({
        {"return tolua.type(r) .. ' ' .. r:getReferenceCount()", "gxs.CustomGUIReader 1"},
        // The script's widget with the common properties; the property function runs after them.
        {"return load('gauge.json')", "gxui.ImageView Gauge 7"},
        {"return props[1]", R"(Gauge gxui.ImageView Gauge {"speed":3,"tags":["a","b"],"on":{"x":true}})"},
        // Without a custom property the function gets JSON null.
        {"return load('dial.json') .. ' / ' .. props[2]", "gxui.Widget Dial 0 / Dial gxui.Widget Dial null"},
    });
}

TEST_F(LuaGxsCustomGUIReaderTest, BinaryFilesHandTheScriptTheSamePropertiesAsJson)
{
    writeUi("gauge.json", {"Gauge"},
            R"("tag": 7, "customProperty": "{ \"speed\" : 3,\n  \"tags\" : [ \"a\", \"b\" ], \"on\": {\"x\": true} }")");
    // Tags are given: a binary file without one gives -1, a JSON file 0.
    writeUi("dial.json", {"Dial"}, R"("tag": 2)");
    writeUi("broken.json", {"Gauge"}, R"("tag": 3, "customProperty": "{\"speed\": ")");
    run("gxs.CustomGUIReader:create('Gauge', function() return gxui.ImageView:create() end, record) "
        "gxs.CustomGUIReader:create('Dial', function() return gxui.Widget:create() end, record)");
    const struct
    {
        const char* file;
        const char* widgets;
        const char* properties;
        const char* logged;
    } rows[] = {
        {"gauge", "gxui.ImageView Gauge 7", R"(Gauge gxui.ImageView Gauge {"speed":3,"tags":["a","b"],"on":{"x":true}})",
         nullptr},
        // Without a custom property the function gets JSON null.
        {"dial", "gxui.Widget Dial 2", "Dial gxui.Widget Dial null", nullptr},
        {"broken", "gxui.ImageView Gauge 3", "Gauge gxui.ImageView Gauge null",
         "customProperty of class \"Gauge\" is not JSON"},
    };
    for (const auto& row : rows) {
        for (const char* form : {".json", ".gsb"}) {
            const std::string file = std::string(row.file) + form;
            SCOPED_TRACE(file);
            run("props = {}");
            test::LogCapture log;
            EXPECT_EQ(outcome("return load('" + file + "')"), row.widgets);
            EXPECT_EQ(outcome("return table.concat(props, ',')"), row.properties);
            if (row.logged) {
                EXPECT_NE(log.text().find(row.logged), std::string::npos) << log.text();
            }
        }
    }
}

TEST_F(LuaGxsCustomGUIReaderTest, CreateResultsThatAreNoWidgetLeaveTheWidgetOut)
{
    // Each class's create function body and what the log says it gave; the file's other widget still loads.
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"return", "gave nil, not a widget"},
        {"return 5", "gave number, not a widget"},
        {"return gx.Node:create()", "gave a userdata that is no live widget"},
        // Userdata that hold no engine object at all.
        {"return gx.PolygonInfo:new()", "gave a userdata that is no live widget"},
        {"return io.stdout", "gave a userdata that is no live widget"},
        {"error('broken create')", "gave nothing, not a widget"},
    };
    run("gxs.CustomGUIReader:create('Fine', function() return gxui.Widget:create() end, record)");
    for (size_t i = 0; i < rows.size(); ++i) {
        const std::string name = "Bad" + std::to_string(i);
        writeUi(name + ".json", {name, "Fine"});
        run("gxs.CustomGUIReader:create('" + name + "', function() " + rows[i].first + " end, record)");
        test::LogCapture log;
        EXPECT_EQ(outcome("return load('" + name + ".json')"), "gxui.Widget Fine 0") << rows[i].first;
        EXPECT_NE(log.text().find("CustomGUIReader: the create function of \"" + name + "\" " + rows[i].second),
                  std::string::npos)
            << rows[i].first << "\n" << log.text();
    }
    EXPECT_EQ(outcome("return #props"), std::to_string(rows.size()));
}

TEST_F(LuaGxsCustomGUIReaderTest, ANameDefinedTwiceKeepsTheFirstCreateAndTheLastProperties)
{
    writeUi("twice.json", {"Twice"}, R"("customProperty": "[1, 2]")");
    run("gxs.CustomGUIReader:create('Twice', function() return gxui.Text:create() end, "
        "function() props[#props + 1] = 'first' end) "
        "gxs.CustomGUIReader:create('Twice', function() return gxui.Button:create() end, record)");
    expectRows({
        {"return load('twice.json')", "gxui.Text Twice 0"},
        {"return table.concat(props, ',')", "Twice gxui.Text Twice [1,2]"},
    });
}

TEST_F(LuaGxsCustomGUIReaderTest, RefusedCalls)
{
    run("r = gxs.CustomGUIReader:create('Refused', print, print)");
    expectRows({
        {"return gxs.CustomGUIReader:create('Other', print)",
         "gxs.CustomGUIReader:create has wrong number of arguments: 2, was expecting 3"},
        {"return gxs.CustomGUIReader:create('Other', print, print, print)",
         "gxs.CustomGUIReader:create has wrong number of arguments: 4, was expecting 3"},
        {"return gxs.CustomGUIReader:create('Other', print, 5)",
         "error in function 'lua_gx_CustomGUIReader_create'.\n     argument #4 is 'number'; '[not function]' "
         "expected.\n"},
        {"return gxs.CustomGUIReader:create({}, print, print)",
         "error in function 'lua_gx_CustomGUIReader_create'.\n     argument #2 is 'table'; 'string' expected.\n"},
        {"return r:create('Other', print, print)",
         "error in function 'lua_gx_CustomGUIReader_create'.\n     argument #1 is an instance of "
         "'gxs.CustomGUIReader'; call this static function on the class 'gxs.CustomGUIReader', not on an instance.\n"},
        {"return gxs.CustomGUIReader.create(gx.Ref, 'Other', print, print)",
         "error in function 'lua_gx_CustomGUIReader_create'.\n     argument #1 is 'class gx.Ref'; "
         "'gxs.CustomGUIReader' expected.\n"},
    });
}

TEST_F(LuaGxsCustomGUIReaderTest, PropertiesNestedTooDeepAreLeftOut)
{
    // Written out again, a million levels would take a million nested calls.
    const int levels = 1000000;
    writeUi("deep.json", {"Deep"},
            "\"customProperty\": \"" + std::string(levels, '[') + std::string(levels, ']') + "\"");
    writeUi("broken.json", {"Deep"}, R"("customProperty": "{\"a\": ")");
    run("gxs.CustomGUIReader:create('Deep', function() return gxui.Widget:create() end, record)");
    test::LogCapture log;
    expectRows({
        {"return load('deep.json') .. ' / ' .. props[1]", "gxui.Widget Deep 0 / Deep gxui.Widget Deep null"},
        {"return load('broken.json') .. ' / ' .. props[2]", "gxui.Widget Deep 0 / Deep gxui.Widget Deep null"},
    });
    EXPECT_NE(log.text().find("customProperty of class \"Deep\" nests deeper than 256 levels"), std::string::npos)
        << log.text();
    EXPECT_NE(log.text().find("customProperty of class \"Deep\" is not JSON"), std::string::npos) << log.text();
}

} // namespace
} // namespace gx
