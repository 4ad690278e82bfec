// The configuration store: engine keys, values, file merging, the loaded event and the GPU facts read from Mesa.
#include "gx/director/configuration.h"

#include "gx/events/event_custom.h"
#include "gx/events/event_dispatcher.h"
#include "gx/renderer/gl.h"
#include "tests/files/file_test_support.h"
#include "tests/support/base/requirements.h"
#include "tests/support/director_test_support.h"
#include "tests/support/headless_gl.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace gx::test {
namespace {

const char* const kEngineKeys[] = {"gx.version", "gx.compiled_with_profiler", "gx.compiled_with_gl_state_cache",
                                   "gx.build_type"};
// Ordered as directional, point, spot, the same order as the lights array in the file test, whose
// rows refer to these keys by index.
const char* const kLightKeys[] = {"gx.3d.max_dir_light_in_shader", "gx.3d.max_point_light_in_shader",
                                  "gx.3d.max_spot_light_in_shader"};

// A fresh singleton for each test, whatever earlier tests left behind.
class ConfigurationTest : public ::testing::Test
{
protected:
    void SetUp() override { Configuration::destroyInstance(); }
    void TearDown() override { Configuration::destroyInstance(); }
};

bool hasKey(Configuration* configuration, const std::string& key)
{
    // A NONE default can only come back when the key is absent or stores NONE; none of ours does.
    return configuration->getValue(key).getType() != Value::Type::NONE;
}

TEST_F(ConfigurationTest, FreshInstanceHoldsTheEngineKeysAndNoGpuFacts)
{
    Configuration* configuration = Configuration::getInstance();
    ASSERT_NE(configuration, nullptr);
    EXPECT_EQ(configuration, Configuration::getInstance());
    // Two calls to getInstance leave the count at 1, so callers borrow the pointer and must not
    // release it.
    EXPECT_EQ(configuration->getReferenceCount(), 1u);

    EXPECT_EQ(configuration->getValue("gx.version"), Value("gx-3.17"));
    EXPECT_EQ(configuration->getValue("gx.compiled_with_profiler"), Value(false));
    EXPECT_EQ(configuration->getValue("gx.compiled_with_gl_state_cache"), Value(true));
    EXPECT_EQ(configuration->getValue("gx.build_type"), Value("RELEASE"));
    // The GL keys appear only once gatherGPUInfo has run.
    EXPECT_FALSE(hasKey(configuration, "gl.vendor"));
    for (const char* key : kEngineKeys)
        EXPECT_NE(configuration->getInfo().find(key), std::string::npos) << key;

    EXPECT_EQ(configuration->getMaxTextureSize(), 0);
    EXPECT_EQ(configuration->getMaxTextureUnits(), 0);
    EXPECT_EQ(configuration->getMaxModelviewStackDepth(), 0);
    EXPECT_FALSE(configuration->supportsNPOT());
    EXPECT_FALSE(configuration->supportsPVRTC());
    EXPECT_FALSE(configuration->supportsShareableVAO());
    // Unlike the three flags above, this one is already true before any GPU facts are gathered.
    EXPECT_TRUE(configuration->supportsMapBuffer());
    EXPECT_EQ(configuration->getMaxSupportDirLightInShader(), 1);
    EXPECT_EQ(configuration->getMaxSupportPointLightInShader(), 1);
    EXPECT_EQ(configuration->getMaxSupportSpotLightInShader(), 1);
    EXPECT_FALSE(configuration->checkForGLExtension(""));

    // A new instance after destroyInstance starts over with the engine keys alone.
    configuration->setValue("gx.fps", Value(30));
    // The old pointer must not be used after this call, which is why the instance is fetched
    // again.
    Configuration::destroyInstance();
    Configuration* fresh = Configuration::getInstance();
    EXPECT_FALSE(hasKey(fresh, "gx.fps"));
    EXPECT_EQ(fresh->getValue("gx.version"), Value("gx-3.17"));
}

TEST_F(ConfigurationTest, GetValueCopiesStoredOrDefaultAndNeverStores)
{
    Configuration* configuration = Configuration::getInstance();

    // The default is a temporary: the result must outlive it.
    const Value missing = configuration->getValue("gx.fps", Value(std::string(64, 'x')));
    // Sixty-four characters exceed the inline buffer of the common std::string implementations, so
    // a result still tied to the dead temporary would point at freed memory.
    EXPECT_EQ(missing, Value(std::string(64, 'x')));
    // Asking with a default must not insert that default under the key.
    EXPECT_FALSE(hasKey(configuration, "gx.fps"));

    configuration->setValue("gx.fps", Value(30));
    // A second setValue replaces the first, so 24 is read back and the default of 60 is ignored.
    configuration->setValue("gx.fps", Value(24));
    EXPECT_EQ(configuration->getValue("gx.fps", Value(60)), Value(24));

    // The copy is detached from the dictionary.
    Value copy = configuration->getValue("gx.fps");
    copy = 5;
    EXPECT_EQ(configuration->getValue("gx.fps"), Value(24));
}

// ---- Configuration files

std::string plist(const std::string& body)
{
    // The body becomes the content of the root dictionary, so it must consist of keys each
    // followed by a value. Rows build it by joining metadata() and data(), or by hand where one of
    // these sections is to be malformed.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\"><dict>" +
           body + "</dict></plist>\n";
}

std::string metadata(const std::string& format)
{
    // The format is passed as a complete XML element and not as a bare number, so the caller also
    // chooses its type.
    return "<key>metadata</key><dict><key>format</key>" + format + "</dict>";
}

std::string data(const std::string& entries)
{
    // Entries are inserted as they are, key element then value element; an empty text gives a
    // valid but empty dictionary, which still counts as data.
    return "<key>data</key><dict>" + entries + "</dict>";
}

// Loading goes through the director's dispatcher, so the director (over a headless context) is live.
class ConfigurationFile : public DirectorTest
{
protected:
    void SetUp() override
    {
        // Runs before the director is set up, so the director never meets a configuration left by
        // an earlier test.
        Configuration::destroyInstance();
        DirectorTest::SetUp();
        // A return inside the base SetUp leaves only that function, so this override has to check
        // for itself before it touches m_director.
        if (gx::test::setUpStopped())
            return;
        // The counts below depend on delivery, so the dispatcher is switched on explicitly before
        // the listener is added.
        m_director->getEventDispatcher()->setEnabled(true);
        m_director->getEventDispatcher()->addCustomEventListener("config_file_loaded", [this](EventCustom* event) {
            ++m_loadedEvents;
            m_lastEvent = event;
        });
    }
    void TearDown() override
    {
        // Taken down in the reverse order of SetUp: the director goes first, while the
        // configuration still exists.
        DirectorTest::TearDown();
        Configuration::destroyInstance();
    }

    // Restarted for each table row, so it counts the events of a single load.
    int m_loadedEvents = 0;
    EventCustom* m_lastEvent = nullptr;
};

// Each row seeds a new Configuration, loads one file and compares keys, light limits and event
// count. A file is merged only if it parses, its metadata is a dictionary with format 1 and its
// data is a dictionary. Otherwise nothing changes: no keys, no light defaults and no event.
TEST_F(ConfigurationFile, MergesOnlyValidFilesAndKeepsExistingKeys)
{
    struct Case
    {
        const char* name;
        std::optional<std::string> file; // nothing: the file does not exist
        std::vector<std::pair<std::string, Value>> before;
        // Key and expected value after loading; NONE means absent.
        std::vector<std::pair<std::string, Value>> after;
        // Compared with the getters, separately from the stored keys, because the two can differ
        // in type: a spot limit given as the string "2" stays a string under its key while the
        // getter returns 2.
        int lights[3]; // dir, point, spot
        bool loaded;
    };
    // A default Value has type NONE, which is also what getValue returns for a key that was never
    // stored.
    const Value absent;
    // Light limits are clamped to the range 0 to 64. In the out-of-range row -3 becomes 0 and
    // 100000 becomes 64, in the getter and under the key; the spot limit is not in the file and
    // keeps its default of 1. A limit set before loading wins like any existing key, so the 3 set
    // by hand reaches the getter as well.
    const Case cases[] = {
        {"format 1 adds its keys and writes the light defaults back",
         plist(metadata("<integer>1</integer>") + data("<key>gx.fps</key><integer>30</integer>")),
         {},
         {{"gx.fps", Value(30)}, {kLightKeys[0], Value(1)}, {kLightKeys[1], Value(1)}, {kLightKeys[2], Value(1)}},
         {1, 1, 1},
         true},
        {"format 2 changes nothing",
         plist(metadata("<integer>2</integer>") + data("<key>gx.fps</key><integer>30</integer>")),
         {},
         {{"gx.fps", absent}, {kLightKeys[1], absent}},
         {1, 1, 1},
         false},
        {"engine keys and values set before win over the file",
         plist(metadata("<integer>1</integer>") +
               data("<key>gx.version</key><string>other</string><key>gx.display_fps</key><false/>"
                    "<key>gx.gl.projection</key><string>2d</string>")),
         {{"gx.display_fps", Value(true)}},
         {{"gx.version", Value("gx-3.17")}, {"gx.display_fps", Value(true)}, {"gx.gl.projection", Value("2d")}},
         {1, 1, 1},
         true},
        {"light limits in the file set the fields",
         plist(metadata("<integer>1</integer>") +
               data("<key>gx.3d.max_point_light_in_shader</key><integer>4</integer>"
                    "<key>gx.3d.max_spot_light_in_shader</key><string>2</string>")),
         {},
         {{kLightKeys[0], Value(1)}, {kLightKeys[1], Value(4)}, {kLightKeys[2], Value("2")}},
         {1, 4, 2},
         true},
        {"a light limit set before loading is read too",
         plist(metadata("<integer>1</integer>") + data("")),
         {{kLightKeys[0], Value(3)}},
         {{kLightKeys[0], Value(3)}},
         {3, 1, 1},
         true},
        {"light limits out of range are clamped, field and key alike",
         plist(metadata("<integer>1</integer>") +
               data("<key>gx.3d.max_dir_light_in_shader</key><integer>-3</integer>"
                    "<key>gx.3d.max_point_light_in_shader</key><integer>100000</integer>")),
         {},
         {{kLightKeys[0], Value(0)}, {kLightKeys[1], Value(64)}},
         {0, 64, 1},
         true},
        {"metadata that is not a dictionary", plist("<key>metadata</key><integer>1</integer>" + data("<key>a</key><true/>")),
         {}, {{"a", absent}}, {1, 1, 1}, false},
        {"metadata without format", plist("<key>metadata</key><dict/>" + data("<key>a</key><true/>")),
         {}, {{"a", absent}}, {1, 1, 1}, false},
        {"data that is not a dictionary",
         plist(metadata("<integer>1</integer>") + "<key>data</key><array><string>a</string></array>"),
         {}, {{"a", absent}, {kLightKeys[0], absent}}, {1, 1, 1}, false},
        {"no data", plist(metadata("<integer>1</integer>")), {}, {{kLightKeys[0], absent}}, {1, 1, 1}, false},
        {"not a property list", std::string("gx.fps = 30\n"), {}, {{"gx.fps", absent}}, {1, 1, 1}, false},
        {"missing file", std::nullopt, {}, {{kLightKeys[0], absent}}, {1, 1, 1}, false},
    };

    TempDir dir;
    // The file paths below are built from this directory, so the test stops here if it could not
    // be created.
    ASSERT_FALSE(dir.path().empty());
    // Gives each row its own file name. The last row therefore asks for config_11.plist, which no
    // earlier row has written.
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Existing keys win over the file, so values left by the previous row would hide what this
        // one loads.
        Configuration::destroyInstance();
        Configuration* configuration = Configuration::getInstance();
        for (const auto& [key, value] : c.before)
            configuration->setValue(key, value);
        const std::string file = dir.at("config_" + std::to_string(index++) + ".plist");
        // loadConfigFile gets the full path, while dir.write takes a name inside the directory, so
        // the directory part is cut off. A row without file content writes nothing.
        if (c.file)
            dir.write(file.substr(dir.path().size()), *c.file);
        // Reset right before the load, so that nothing from the previous row or the seeding is
        // counted.
        m_loadedEvents = 0;
        m_lastEvent = nullptr;

        configuration->loadConfigFile(file);

        for (const auto& [key, value] : c.after)
            EXPECT_EQ(configuration->getValue(key), value) << key;
        EXPECT_EQ(configuration->getMaxSupportDirLightInShader(), c.lights[0]);
        EXPECT_EQ(configuration->getMaxSupportPointLightInShader(), c.lights[1]);
        EXPECT_EQ(configuration->getMaxSupportSpotLightInShader(), c.lights[2]);
        // The event has to arrive before loadConfigFile returns, since no frame is run in between.
        EXPECT_EQ(m_loadedEvents, c.loaded ? 1 : 0);
        // Stays null for a rejected file, so the name is compared only when an event arrived.
        if (m_lastEvent) {
            EXPECT_EQ(m_lastEvent->getEventName(), "config_file_loaded");
        }
    }
}

// ---- GPU facts

struct GpuKey
{
    const char* key;
    Value::Type type;
};
// Facts that gatherGPUInfo must record whatever the driver supports. A missing key reads back as
// NONE, so comparing types also proves presence, even where the value is 0 or false.
const GpuKey kGpuKeys[] = {
    {"gl.vendor", Value::Type::STRING},
    {"gl.renderer", Value::Type::STRING},
    {"gl.version", Value::Type::STRING},
    {"gl.max_texture_size", Value::Type::INTEGER},
    {"gl.max_texture_units", Value::Type::INTEGER},
    {"gl.max_samples_allowed", Value::Type::INTEGER},
    {"gl.supports_ETC1", Value::Type::BOOLEAN},
    {"gl.supports_S3TC", Value::Type::BOOLEAN},
    {"gl.supports_ATITC", Value::Type::BOOLEAN},
    {"gl.supports_PVRTC", Value::Type::BOOLEAN},
    {"gl.supports_NPOT", Value::Type::BOOLEAN},
    {"gl.supports_BGRA8888", Value::Type::BOOLEAN},
    {"gl.supports_discard_framebuffer", Value::Type::BOOLEAN},
    {"gl.supports_vertex_array_object", Value::Type::BOOLEAN},
    {"gl.supports_OES_map_buffer", Value::Type::BOOLEAN},
    {"gl.supports_OES_depth24", Value::Type::BOOLEAN},
    {"gl.supports_OES_packed_depth_stencil", Value::Type::BOOLEAN},
    {"gl.supports_OES_compressed_paletted_texture", Value::Type::BOOLEAN},
};

std::vector<std::string> extensionNames(const std::string& text)
{
    std::vector<std::string> names;
    std::istringstream in(text);
    // Extraction skips runs of whitespace, so a trailing space in the driver's list adds no empty
    // name.
    for (std::string name; in >> name;)
        names.push_back(name);
    return names;
}

TEST_F(ConfigurationTest, GathersGpuFactsFromMesa)
{
    // The context has to exist before the GL calls below and stays alive until the test returns.
    HeadlessGL gl(16, 16);
    GX_REQUIRE_GL(gl.isValid());

    // The max-samples query (0x8D57) is refused by a strict ES 2.0 context and accepted by an ES 3 one.
    while (glGetError() != GL_NO_ERROR) {
    }
    // Starts at 0 because a refused query leaves the variable unwritten. Old errors were drained
    // above, so the glGetError that follows speaks for this query alone.
    GLint samples = 0;
    glGetIntegerv(0x8D57, &samples);
    const GLint expectedSamples = glGetError() == GL_NO_ERROR ? samples : 0;

    Configuration* configuration = Configuration::getInstance();
    // An error left by earlier code must not be taken for the query's refusal.
    glEnable(0xFFFF);
    // The invalid glEnable leaves GL_INVALID_ENUM pending. If gathering did not drain it before
    // its own max-samples query, an accepted query would look refused and the stored value would
    // be 0 instead of the driver's number.
    configuration->gatherGPUInfo();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "no GL error is left behind";

    for (const GpuKey& key : kGpuKeys)
        EXPECT_EQ(configuration->getValue(key.key).getType(), key.type) << key.key;
    EXPECT_FALSE(configuration->getValue("gl.vendor").asString().empty());
    EXPECT_FALSE(configuration->getValue("gl.version").asString().empty());
    EXPECT_GT(configuration->getMaxTextureSize(), 0);
    // The same fact is kept under a key and behind a getter, and the two must agree.
    EXPECT_EQ(configuration->getValue("gl.max_texture_size"), Value(configuration->getMaxTextureSize()));
    // OpenGL ES 2.0 requires at least eight texture image units.
    EXPECT_GE(configuration->getMaxTextureUnits(), 8);
    EXPECT_EQ(configuration->getValue("gl.max_samples_allowed"), Value(expectedSamples));
    EXPECT_TRUE(configuration->supportsNPOT());
    EXPECT_EQ(configuration->getValue("gl.supports_NPOT"), Value(true));

    // ETC1 and S3TC are recorded but never reported as supported.
    EXPECT_FALSE(configuration->supportsETC());
    EXPECT_FALSE(configuration->supportsS3TC());
    // The key records whether the driver lists the extension, so it is compared with the extension
    // check; supportsETC stays false either way and would be the wrong reference.
    EXPECT_EQ(configuration->getValue("gl.supports_ETC1"),
              Value(configuration->checkForGLExtension("GL_OES_compressed_ETC1_RGB8_texture")));
    EXPECT_EQ(configuration->getValue("gl.supports_OES_depth24"), Value(configuration->supportsOESDepth24()));
    EXPECT_EQ(configuration->getValue("gl.supports_vertex_array_object"),
              Value(configuration->supportsShareableVAO()));

    // A second gathering overwrites with the same facts.
    const std::string before = configuration->getInfo();
    configuration->gatherGPUInfo();
    // getInfo is compared as a whole text, so an added, lost or changed entry would show.
    EXPECT_EQ(configuration->getInfo(), before);
}

TEST_F(ConfigurationTest, ChecksExtensionsAsPlainSubstrings)
{
    HeadlessGL gl(16, 16);
    GX_REQUIRE_GL(gl.isValid());
    const GLubyte* raw = glGetString(GL_EXTENSIONS);
    ASSERT_NE(raw, nullptr);
    // Copies the driver's text into a string owned by the test; GL returns unsigned bytes, hence
    // the cast.
    const std::string text(reinterpret_cast<const char*>(raw));
    const std::vector<std::string> names = extensionNames(text);
    ASSERT_FALSE(names.empty());
    const std::string& first = names.front();

    Configuration* configuration = Configuration::getInstance();
    // The context is current and the driver lists this name, yet the answer is false: the check
    // reads the text stored by gatherGPUInfo and does not ask the driver.
    EXPECT_FALSE(configuration->checkForGLExtension(first)) << "nothing is known before gathering";
    configuration->gatherGPUInfo();

    struct Case
    {
        std::string search;
        bool expected;
    };
    // The expected value of the third row is computed from the driver's own text, so the row holds
    // on any driver. One that lists GL_OES_depth24 gives true, because the shorter search text is
    // contained in it.
    const Case cases[] = {
        {first, true},
        {first.substr(0, first.size() - 1), true}, // a prefix of a longer name matches too
        {"GL_OES_depth", text.find("GL_OES_depth") != std::string::npos},
        {"GL_GX_no_such_extension", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(configuration->checkForGLExtension(c.search), c.expected) << c.search;
}

TEST_F(ConfigurationTest, NullGlStringsBecomeEmptyTexts)
{
    // Without a current context every GL string query returns null.
    if (glGetString(GL_VENDOR) != nullptr)
        GTEST_SKIP() << "a GL context is current";
    Configuration* configuration = Configuration::getInstance();
    // Gathering must turn null into an empty text itself, since building a std::string from a null
    // pointer is undefined behaviour.
    configuration->gatherGPUInfo();
    for (const char* key : {"gl.vendor", "gl.renderer", "gl.version"})
        EXPECT_EQ(configuration->getValue(key), Value("")) << key;
    EXPECT_FALSE(configuration->checkForGLExtension(""));
    // False on a new instance and true after gathering even without a context, so this flag does
    // not depend on an answer from GL.
    EXPECT_TRUE(configuration->supportsNPOT());
}

} // namespace
} // namespace gx::test
