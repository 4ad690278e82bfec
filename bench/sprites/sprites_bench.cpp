// N sprites of one 32×32 texture on a 1,024 × 768 headless surface, each moved every frame by a scheduled Lua
// function through the gx module and drawn by the director; beside them the floor, a hand-written GL ES 2 loop
// that uploads the same N quads and draws them in one call. Each frame ends with glFinish, so both sides pay for
// their pixels; the gx rows give their frame time as a ratio to the floor's.

#include "gx/base/scheduler.h"
#include "gx/base/script_engine_manager.h"
#include "gx/director/director.h"
#include "gx/events/event_dispatcher.h"
#include "gx/events/event_listener_custom.h"
#include "gx/platform/gl_view.h"
#include "gx/platform/gl_view_impl.h"
#include "gx/platform/linux/gx_eagl_view_linux.h"
#include "gx/renderer/gl_state_cache.h"
#include "gx/renderer/image.h"
#include "gx/renderer/renderer.h"
#include "gx/scripting/lua-bindings/handwritten/lua_module_register.h"
#include "gx/scripting/lua/lua_engine.h"
#include "gx/scripting/lua/lua_stack.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <lua.hpp>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// Measures how long the engine takes to move and draw many sprites, and sets that against the
// least GL work that gives the same picture. main registers the rows, each row starts a fresh
// scene through the Lua function in kScript, and BM_Sprites alternates Floor::frame with the
// director's main loop. One Screen, built on first use, holds the surface, the Lua engine and the
// event listeners that stamp the phases of the latest engine frame. Both sides share one GL
// context, so the engine's state cache must be invalidated after Floor touches it and before the
// engine draws. Averages gather in s_sides, which printSummary reads after the last row.
constexpr int kWidth = 1024;
constexpr int kHeight = 768;
// kScript spells this value out as 32, and the surface's size as 1024 and 768, so a change to any
// of the three constants has to be made in the Lua text too.
constexpr int kSide = 32;
constexpr int kWarmFrames = 3;

// Where sprite i (from 1, as Lua counts) stands at frame f: both sides use this walk.
struct Walk
{
    // The four functions depend on the index alone, so neither side stores or exchanges positions.
    // Starts lie inside the surface, and steps are 1 to 5 pixels in x and 1 to 3 in y. kScript
    // repeats the same formulas, and both copies must agree for the two sides to draw the same
    // quads.
    static double x0(int i) { return (i * 37) % kWidth; }
    static double y0(int i) { return (i * 53) % kHeight; }
    static double vx(int i) { return 1 + i % 5; }
    static double vy(int i) { return 1 + i % 3; }
};

// The scene a script author writes: sprites from one image, moved by one scheduled function.
const char* const kScript = R"(
sprites_bench = {}
function sprites_bench.start(n, file)
    local director = gx.Director:getInstance()
    local scene = gx.Scene:create()
    local texture = director:getTextureCache():addImage(file)
    assert(texture and texture:getPixelsWide() == 32, "the sprite image did not load")
    local sprites, x0, y0, vx, vy = {}, {}, {}, {}, {}
    for i = 1, n do
        local sprite = gx.Sprite:createWithTexture(texture)
        scene:addChild(sprite)
        sprites[i] = sprite
        x0[i], y0[i] = (i * 37) % 1024, (i * 53) % 768
        vx[i], vy[i] = 1 + i % 5, 1 + i % 3
    end
    local frame = 0
    scene:scheduleUpdateWithPriorityLua(function(dt)
        frame = frame + 1
        for i = 1, n do
            sprites[i]:setPosition((x0[i] + frame * vx[i]) % 1024, (y0[i] + frame * vy[i]) % 768)
        end
    end, 0)
    if director:getRunningScene() then
        director:replaceScene(scene)
    else
        director:runWithScene(scene)
    end
end
)";

double threadCpuSeconds()
{
    // This clock advances only while the calling thread runs. Time spent blocked on the GPU, or
    // used by a driver's own threads, is not in it, so CPU figures can be far below wall figures.
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

double wallSeconds()
{
    // The steady clock's zero point is arbitrary, so only differences between two calls mean
    // anything.
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A soft disc, premultiplied: the image of every sprite on both sides.
std::vector<unsigned char> discPixels()
{
    std::vector<unsigned char> pixels(kSide * kSide * 4);
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            // Distances are taken from pixel centres, hence the 0.5, which keeps the disc
            // symmetric about the middle of an even-sized image.
            const double dx = x + 0.5 - kSide / 2.0;
            const double dy = y + 0.5 - kSide / 2.0;
            const double d = std::sqrt(dx * dx + dy * dy) / (kSide / 2.0);
            // Alpha falls with the square of the distance and is 0 from the rim outwards. For x =
            // 15, y = 15, dx and dy are -0.5, d * d is about 0.002, and alpha is 254.
            const auto a = static_cast<unsigned char>(d >= 1.0 ? 0 : 255 * (1.0 - d * d));
            unsigned char* p = &pixels[(y * kSide + x) * 4];
            // Red grows with x and green with y, each multiplied by alpha. With x = 15 and alpha
            // 254, 15 * 255 / 32 is 119 and 254 * 119 / 255 is 118. No colour exceeds its alpha,
            // as the GL_ONE blend in Floor::frame expects.
            p[0] = static_cast<unsigned char>(a * (x * 255 / kSide) / 255);
            p[1] = static_cast<unsigned char>(a * (y * 255 / kSide) / 255);
            p[2] = a;
            p[3] = a;
        }
    }
    return pixels;
}

struct Figures
{
    // While frames run, the time fields hold sums of milliseconds. BM_Sprites divides them in
    // place into means afterwards, while BM_SpritesGxOnly divides only as it writes its counters.
    // The floor has no phases, so its update, visit and render fields stay 0.
    double wallMs = 0;
    double cpuMs = 0;
    double fps = 0;
    double draws = 0;
    double updateCpuMs = 0;
    // The main thread's CPU time from the end of the update to the renderer's start (the scene's visit), and in the
    // renderer (batching and the driver's draws).
    double visitCpuMs = 0;
    double renderCpuMs = 0;
};

struct Sides
{
    Figures floor;
    Figures gx;
};

// Keyed by sprite count, so the summary prints in ascending order. The library may call a
// benchmark several times while it settles on an iteration count; each completed call replaces the
// entry, and the last one is what gets printed.
std::map<int, Sides> s_sides;

// The client's road to a headless view: a 1,024 × 768 main screen, the platform view over it, the GL view taking
// it over; then the Lua engine with every gx module and the scene script.
class Screen
{
public:
    static Screen& get()
    {
        // Built once, on the first row that asks for it, and kept until the process exits. All
        // rows therefore share one surface, one Lua state and one set of listeners.
        static Screen screen;
        return screen;
    }

    bool valid() const { return m_valid; }
    const std::string& imageFile() const { return m_imageFile; }
    const std::vector<unsigned char>& pixels() const { return m_pixels; }
    // Call this only once m_engine is set: it stays null when construction stops early, which is
    // why the rows test valid() first.
    lua_State* lua() const { return m_engine->getLuaStack()->getLuaState(); }

    /** CPU seconds the last frame spent between the director's before- and after-update events. */
    double lastUpdateSeconds() const { return m_updateEnd - m_updateStart; }
    /** CPU seconds of the last frame from the update's end to the renderer's start. */
    double lastVisitSeconds() const { return m_renderStart - m_updateEnd; }
    /** CPU seconds of the last frame in the renderer. */
    double lastRenderSeconds() const { return m_renderEnd - m_renderStart; }

private:
    Screen()
    {
        gx::GLContextAttrs attrs;
        attrs.redBits = attrs.greenBits = attrs.blueBits = attrs.alphaBits = 8;
        attrs.depthBits = 24;
        attrs.stencilBits = 8;
        // The attributes are set and converted before the view is created, because the view is
        // given the pixel and depth formats that GLViewImpl reports.
        gx::GLView::setGLContextAttrs(attrs);
        gx::GLViewImpl::convertAttrs();
        gx::GXMainScreen::set(gx::Size(kWidth, kHeight), 1.0f);
        auto view = gx::GXEAGLView::viewWithFrame(gx::GXMainScreen::getBounds(), gx::GLViewImpl::getPixelFormat(),
                                                  gx::GLViewImpl::getDepthFormat(), false, nullptr, false, 0);
        // Each early return in this constructor leaves m_valid false, which is how a machine that
        // can't run the benchmark is reported to the rows.
        if (!view)
            return;
        gx::GLViewImpl* glView = gx::GLViewImpl::createWithEAGLView(view.release());
        gx::Director* director = gx::Director::getInstance();
        director->setOpenGLView(glView);
        director->setDisplayStats(false);

        m_pixels = discPixels();
        // The process id keeps two runs at the same time apart, and lets the destructor remove the
        // whole folder without touching another run's image.
        const auto folder = std::filesystem::temp_directory_path() / ("gx_sprites_bench_" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        // Set as soon as the folder exists and before the image is saved: a non-empty path is the
        // destructor's sign that there is a folder to remove, even when saving fails.
        m_imageFile = (folder / "disc.png").string();
        gx::Image* image = new gx::Image();
        image->initWithRawData(m_pixels.data(), static_cast<int64_t>(m_pixels.size()), kSide, kSide, 8, true);
        const bool saved = image->saveToFile(m_imageFile, false);
        image->release();
        if (!saved)
            return;

        gx::registerLuaModules();
        m_engine = gx::LuaEngine::getInstance();
        gx::ScriptEngineManager::getInstance()->setScriptEngine(m_engine);
        // This only defines sprites_bench.start; no scene is made until startScene calls it. On
        // failure Lua leaves the message on top of the stack, where index -1 reads it.
        if (luaL_dostring(lua(), kScript) != 0) {
            std::fprintf(stderr, "sprites bench: %s\n", lua_tostring(lua(), -1));
            return;
        }
        // The listeners capture this and stay registered, which works because the one Screen is a
        // static that outlives every row.
        gx::EventDispatcher* events = director->getEventDispatcher();
        events->addCustomEventListener("director_before_update", [this](gx::EventCustom*) {
            m_updateStart = threadCpuSeconds();
        });
        events->addCustomEventListener("director_after_update", [this](gx::EventCustom*) {
            m_updateEnd = threadCpuSeconds();
        });
        // The scene's own render comes first; the director renders once more for what it draws on top.
        events->addCustomEventListener("renderer_before_render", [this](gx::EventCustom*) {
            // A start older than the update's end belongs to the previous frame, so only the first
            // render of a frame is stamped. With the update ending at 2.010, a start of 1.995 is
            // replaced by 2.014; a second render at 2.020 finds 2.014 and leaves it. The
            // renderer's time thus covers both renders.
            if (m_renderStart < m_updateEnd)
                m_renderStart = threadCpuSeconds();
        });
        events->addCustomEventListener("director_after_visit", [this](gx::EventCustom*) {
            m_renderEnd = threadCpuSeconds();
        });
        // Set last, so true means that the surface, the image, the script and the listeners are
        // all in place.
        m_valid = true;
    }

    ~Screen()
    {
        if (!m_imageFile.empty())
            std::filesystem::remove_all(std::filesystem::path(m_imageFile).parent_path());
    }

    bool m_valid = false;
    gx::LuaEngine* m_engine = nullptr;
    std::string m_imageFile;
    std::vector<unsigned char> m_pixels;
    // The four stamps are thread CPU seconds, overwritten on each engine frame. Read the
    // differences right after mainLoop, before another frame replaces them.
    double m_updateStart = 0;
    double m_updateEnd = 0;
    double m_renderStart = 0;
    double m_renderEnd = 0;
};

// ---- The floor: the same quads, uploaded and drawn in one call by hand.

struct QuadVertex
{
    // The members pack into 24 bytes: position at 0, colour at 12, texture coordinates at 16. The
    // attribute pointers in Floor::frame take their stride and offsets from this struct.
    GLfloat x, y, z;
    GLubyte r, g, b, a;
    GLfloat u, v;
};

const char* const kVertexShader = R"(
attribute vec4 a_position;
attribute vec4 a_color;
attribute vec2 a_texCoord;
uniform mat4 u_projection;
varying vec4 v_color;
varying vec2 v_texCoord;
void main()
{
    gl_Position = u_projection * a_position;
    v_color = a_color;
    v_texCoord = a_texCoord;
}
)";

// GL ES 2 gives fragment shaders no default float precision, so the precision line is required.
// Texture and vertex colour are both premultiplied, and so is their product.
const char* const kFragmentShader = R"(
precision mediump float;
varying vec4 v_color;
varying vec2 v_texCoord;
uniform sampler2D u_texture;
void main()
{
    gl_FragColor = v_color * texture2D(u_texture, v_texCoord);
}
)";

GLuint compile(GLenum type, const char* source)
{
    const GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    return shader;
}

// Owns a program, a texture and two buffers, so the GL context must be current from construction
// to destruction. Buffer 0 takes the vertices of each frame; buffer 1 holds the indices, which are
// filled once because the corner order never changes.
class Floor
{
public:
    explicit Floor(int n, const std::vector<unsigned char>& pixels) : m_count(n), m_vertices(static_cast<size_t>(n) * 4)
    {
        m_program = glCreateProgram();
        const GLuint vs = compile(GL_VERTEX_SHADER, kVertexShader);
        const GLuint fs = compile(GL_FRAGMENT_SHADER, kFragmentShader);
        glAttachShader(m_program, vs);
        glAttachShader(m_program, fs);
        // Bound locations take effect at linking, so these calls must come before glLinkProgram.
        // Floor::frame relies on the numbers 0, 1 and 2.
        glBindAttribLocation(m_program, 0, "a_position");
        glBindAttribLocation(m_program, 1, "a_color");
        glBindAttribLocation(m_program, 2, "a_texCoord");
        glLinkProgram(m_program);
        // GL only marks an attached shader for deletion, so the program keeps working and the
        // shaders go when it is deleted.
        glDeleteShader(vs);
        glDeleteShader(fs);

        glGenTextures(1, &m_texture);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, m_texture);
        // The texture has one level only. GL's default minifying filter expects mipmaps, and
        // without this line the texture would count as incomplete and sample as black.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kSide, kSide, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());

        // More than 16,384 quads need 32-bit indices; without them each quad is sent as two triangles.
        const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
        m_wideIndices = extensions && std::strstr(extensions, "GL_OES_element_index_uint");
        glGenBuffers(2, m_buffers);
        if (m_wideIndices) {
            std::vector<GLuint> indices(static_cast<size_t>(n) * 6);
            for (GLuint q = 0; q < static_cast<GLuint>(n); ++q) {
                const GLuint v = q * 4;
                // Corners arrive as top left, bottom left, top right, bottom right. Quad 1 starts
                // at vertex 4 and gives the triangles 4, 5, 6 and 7, 6, 5, which share the
                // diagonal from bottom left to top right.
                const GLuint quad[6] = {v, v + 1, v + 2, v + 3, v + 2, v + 1};
                std::copy(quad, quad + 6, &indices[q * 6]);
            }
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_buffers[1]);
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(GLuint)),
                         indices.data(), GL_STATIC_DRAW);
            // While an element buffer is bound, GL reads the index argument of a draw as an offset
            // into it, so none is left bound for later draws that pass a pointer.
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        } else {
            // Without indices the two shared corners are written twice, which raises a quad from 4
            // vertices (96 bytes) to 6 (144 bytes).
            m_vertices.resize(static_cast<size_t>(n) * 6);
        }
    }

    ~Floor()
    {
        glDeleteBuffers(2, m_buffers);
        glDeleteTextures(1, &m_texture);
        glDeleteProgram(m_program);
        // The engine's cache of bound objects no longer matches what GL holds.
        gx::GL::invalidateStateCache();
    }

    void frame()
    {
        ++m_frame;
        const float half = kSide / 2.0f;
        QuadVertex* out = m_vertices.data();
        for (int i = 1; i <= m_count; ++i) {
            // The centre wraps, not the edge, so a sprite can hang partly off the surface. For
            // sprite 7 at frame 300, x is 259 + 300 * 3 = 1159, wrapped to 135, and y is 371 + 300
            // * 2 = 971, wrapped to 203. Nothing is negative, so fmod agrees with Lua's %
            // operator.
            const float x = static_cast<float>(std::fmod(Walk::x0(i) + m_frame * Walk::vx(i), kWidth));
            const float y = static_cast<float>(std::fmod(Walk::y0(i) + m_frame * Walk::vy(i), kHeight));
            // The image's first row is uploaded at v = 0, so the bottom corners take v = 1 to keep
            // the image upright while y grows upwards.
            const QuadVertex bl{x - half, y - half, 0, 255, 255, 255, 255, 0, 1};
            const QuadVertex br{x + half, y - half, 0, 255, 255, 255, 255, 1, 1};
            const QuadVertex tl{x - half, y + half, 0, 255, 255, 255, 255, 0, 0};
            const QuadVertex tr{x + half, y + half, 0, 255, 255, 255, 255, 1, 0};
            // The order written here must match the index pattern built in the constructor; the
            // unindexed branch spells out that same pattern.
            if (m_wideIndices) {
                *out++ = tl, *out++ = bl, *out++ = tr, *out++ = br;
            } else {
                *out++ = tl, *out++ = bl, *out++ = tr, *out++ = br, *out++ = tr, *out++ = bl;
            }
        }

        // The engine draws between two calls and leaves its own state behind, so everything this
        // draw depends on is set again each frame.
        glViewport(0, 0, kWidth, kHeight);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // All quads lie at z = 0, so overlaps are settled by drawing order; a less-than depth test
        // would reject the later quad wherever two overlap.
        glDisable(GL_DEPTH_TEST);
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glUseProgram(m_program);
        // Column by column, this maps x to 2x / 1024 - 1 and y to 2y / 768 - 1, with the origin at
        // the bottom left. The point (512, 192) lands at (0, -0.5).
        const GLfloat projection[16] = {2.0f / kWidth, 0, 0, 0, 0, 2.0f / kHeight, 0, 0, 0, 0, -1, 0, -1, -1, 0, 1};
        glUniformMatrix4fv(glGetUniformLocation(m_program, "u_projection"), 1, GL_FALSE, projection);
        glUniform1i(glGetUniformLocation(m_program, "u_texture"), 0);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, m_texture);

        glBindBuffer(GL_ARRAY_BUFFER, m_buffers[0]);
        // Respecifying the whole store each frame lets the driver hand out fresh memory instead of
        // waiting for a draw that still reads the old contents.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_vertices.size() * sizeof(QuadVertex)),
                     m_vertices.data(), GL_STREAM_DRAW);
        glEnableVertexAttribArray(0);
        glEnableVertexAttribArray(1);
        glEnableVertexAttribArray(2);
        // With a buffer bound to GL_ARRAY_BUFFER, the pointers are byte offsets into it, so the
        // vertex buffer must stay bound through these three calls. Only x, y and z are supplied;
        // GL fills in w as 1, which the projection's translation needs.
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(QuadVertex), nullptr);
        // GL_TRUE scales the bytes to the range 0 to 1, so 255 reaches the shader as 1.0 and
        // leaves the texture's colour unchanged.
        glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(QuadVertex),
                              reinterpret_cast<void*>(offsetof(QuadVertex, r)));
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(QuadVertex),
                              reinterpret_cast<void*>(offsetof(QuadVertex, u)));
        if (m_wideIndices) {
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_buffers[1]);
            glDrawElements(GL_TRIANGLES, m_count * 6, GL_UNSIGNED_INT, nullptr);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        } else {
            glDrawArrays(GL_TRIANGLES, 0, m_count * 6);
        }
        glDisableVertexAttribArray(0);
        glDisableVertexAttribArray(1);
        glDisableVertexAttribArray(2);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glFinish();
    }

private:
    int m_count;
    int m_frame = 0;
    bool m_wideIndices = false;
    std::vector<QuadVertex> m_vertices;
    GLuint m_program = 0;
    GLuint m_texture = 0;
    GLuint m_buffers[2] = {0, 0};
};

// Runs the scene script for state.range(0) sprites; false (the row skipped) when it fails.
bool startScene(benchmark::State& state, Screen& screen)
{
    lua_State* L = screen.lua();
    lua_getglobal(L, "sprites_bench");
    lua_getfield(L, -1, "start");
    lua_pushinteger(L, static_cast<lua_Integer>(state.range(0)));
    lua_pushstring(L, screen.imageFile().c_str());
    // The call consumes the function and its two arguments and returns nothing; on failure it
    // leaves one error message instead.
    const bool started = lua_pcall(L, 2, 0, 0) == 0;
    if (!started)
        state.SkipWithError(lua_tostring(L, -1));
    // Clears the sprites_bench table and any error message, so repeated calls don't grow the
    // stack. It comes after SkipWithError because the message belongs to Lua and may be collected
    // once it is off the stack.
    lua_settop(L, 0);
    return started;
}

// One frame of each side in turn, so both meet the same load from the rest of the machine.
void BM_Sprites(benchmark::State& state)
{
    Screen& screen = Screen::get();
    if (!screen.valid()) {
        state.SkipWithError("no GL ES 2 surface or no Lua scene on this machine");
        return;
    }
    if (!startScene(state, screen))
        return;
    const int n = static_cast<int>(state.range(0));

    gx::Director* director = gx::Director::getInstance();
    // Made anew on each call, so its frame counter starts at 0. Its constructor also binds GL
    // objects behind the engine's back; the invalidation inside the frames lambda covers that
    // before the engine draws.
    Floor floor(n, screen.pixels());
    Sides sides;
    auto frames = [&](Sides* into) {
        double wall = wallSeconds();
        double cpu = threadCpuSeconds();
        floor.frame();
        // The engine's cache of bound objects no longer matches what GL holds.
        gx::GL::invalidateStateCache();
        // One pair of stamps closes the floor's share and opens the engine's, so no time falls
        // between them. The cache invalidation just before counts towards the floor.
        double now = wallSeconds();
        double cpuNow = threadCpuSeconds();
        into->floor.wallMs += (now - wall) * 1e3;
        into->floor.cpuMs += (cpuNow - cpu) * 1e3;
        wall = now;
        cpu = cpuNow;
        director->mainLoop();
        glFinish();
        into->gx.wallMs += (wallSeconds() - wall) * 1e3;
        into->gx.cpuMs += (threadCpuSeconds() - cpu) * 1e3;
        // Read straight after mainLoop, while the stamps still describe the frame just run.
        into->gx.updateCpuMs += screen.lastUpdateSeconds() * 1e3;
        into->gx.visitCpuMs += screen.lastVisitSeconds() * 1e3;
        into->gx.renderCpuMs += screen.lastRenderSeconds() * 1e3;
    };
    // Warm-up frames run the same code as the timed ones, but their sums go to a Sides that is
    // thrown away, which keeps a new scene's first frames out of the means.
    Sides warm;
    for (int i = 0; i < kWarmFrames; ++i)
        frames(&warm);
    // The library times both sides together, so the row's own time is floor plus engine; the
    // counters below give them separately.
    for (auto _ : state)
        frames(&sides);

    const double count = static_cast<double>(state.iterations());
    for (Figures* figures : {&sides.floor, &sides.gx}) {
        figures->wallMs /= count;
        figures->cpuMs /= count;
        figures->updateCpuMs /= count;
        figures->visitCpuMs /= count;
        figures->renderCpuMs /= count;
        // Derived from the mean wall time, not averaged per frame: a mean of 4 ms gives 250.
        figures->fps = 1e3 / figures->wallMs;
    }
    sides.floor.draws = 1;
    const gx::Renderer* renderer = director->getRenderer();
    sides.gx.draws = static_cast<double>(renderer->getDrawnBatches());
    // Every sprite stays on the screen: a frame that drew fewer was not the frame measured.
    if (renderer->getDrawnVertices() != static_cast<size_t>(n) * 6) {
        state.SkipWithError(("gx drew " + std::to_string(renderer->getDrawnVertices() / 6) + " of " +
                             std::to_string(n) + " sprites")
                                .c_str());
        return;
    }
    state.counters["fps"] = sides.gx.fps;
    state.counters["cpu_ms"] = sides.gx.cpuMs;
    state.counters["wall_ms"] = sides.gx.wallMs;
    state.counters["update_cpu_ms"] = sides.gx.updateCpuMs;
    state.counters["visit_cpu_ms"] = sides.gx.visitCpuMs;
    state.counters["render_cpu_ms"] = sides.gx.renderCpuMs;
    state.counters["draws"] = sides.gx.draws;
    state.counters["floor_ms"] = sides.floor.wallMs;
    state.counters["floor_cpu"] = sides.floor.cpuMs;
    // Above 1 the engine is slower than the floor: 6 ms against 2 ms gives 3.
    state.counters["ratio"] = sides.gx.wallMs / sides.floor.wallMs;
    state.counters["cpu_ratio"] = sides.gx.cpuMs / sides.floor.cpuMs;
    s_sides[n] = sides;
}

// Starts the scene of state.range(0) sprites and runs it past its first frames; false when the row was skipped.
bool startWarmScene(benchmark::State& state, Screen& screen)
{
    if (!screen.valid() || !startScene(state, screen))
        return false;
    // The script only hands its scene to the director, so the main loop has to run before
    // BM_SpritesUpdateOnly can drive the scheduler by hand.
    for (int i = 0; i < kWarmFrames; ++i)
        gx::Director::getInstance()->mainLoop();
    return true;
}

// The scripts' part alone: the scheduler runs the update function, nothing is drawn. Time is per frame.
void BM_SpritesUpdateOnly(benchmark::State& state)
{
    Screen& screen = Screen::get();
    if (!startWarmScene(state, screen))
        return;
    gx::Director* director = gx::Director::getInstance();
    // The script ignores the time step and counts calls, so each update moves every sprite by one
    // whole step whatever value is passed.
    for (auto _ : state)
        director->getScheduler()->update(1.0f / 60.0f);
    // The rate is sprites per second, and inverting it gives seconds per sprite. 100 iterations of
    // 10,000 sprites in 0.2 s are 5 million a second, or 200 ns each.
    state.counters["per_sprite_ns"] =
        benchmark::Counter(static_cast<double>(state.range(0)) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// gx's frames alone, for a profiler: the main thread's CPU time per frame and its parts (update, visit, renderer).
void BM_SpritesGxOnly(benchmark::State& state)
{
    Screen& screen = Screen::get();
    if (!startWarmScene(state, screen))
        return;
    gx::Director* director = gx::Director::getInstance();
    Figures figures;
    for (auto _ : state) {
        const double cpu = threadCpuSeconds();
        director->mainLoop();
        glFinish();
        // This spans the whole main loop and glFinish, so it is more than the three parts
        // together: work before the update and after the director's visit belongs to none of them.
        figures.cpuMs += (threadCpuSeconds() - cpu) * 1e3;
        figures.updateCpuMs += screen.lastUpdateSeconds() * 1e3;
        figures.visitCpuMs += screen.lastVisitSeconds() * 1e3;
        figures.renderCpuMs += screen.lastRenderSeconds() * 1e3;
    }
    const double count = static_cast<double>(state.iterations());
    state.counters["cpu_ms"] = figures.cpuMs / count;
    state.counters["update_cpu_ms"] = figures.updateCpuMs / count;
    state.counters["visit_cpu_ms"] = figures.visitCpuMs / count;
    state.counters["render_cpu_ms"] = figures.renderCpuMs / count;
}

void registerRows()
{
    // Waiting for the GPU uses no CPU time on this thread, so UseRealTime makes the library choose
    // its iteration count by wall time. At 50,000 sprites there are 200,000 corners, beyond what
    // 16-bit indices reach.
    for (int n : {1000, 10000, 50000})
        benchmark::RegisterBenchmark("BM_Sprites", BM_Sprites)->Arg(n)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("BM_SpritesUpdateOnly", BM_SpritesUpdateOnly)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_SpritesGxOnly", BM_SpritesGxOnly)->Arg(10000)->Unit(benchmark::kMillisecond);
}

void printSummary()
{
    // Empty when a filter left out BM_Sprites or when each of its rows was skipped; then no bare
    // heading is printed.
    if (s_sides.empty())
        return;
    std::printf("\n%8s %8s %10s %10s %8s %10s %10s %10s %10s %10s %8s %10s\n", "sprites", "fps", "wall ms", "cpu ms",
                "draws", "update cpu", "visit cpu", "render cpu", "floor ms", "floor cpu", "ratio", "cpu ratio");
    for (const auto& [n, sides] : s_sides) {
        // Inside this loop gx names the figures and hides the namespace.
        const Figures& gx = sides.gx;
        const Figures& base = sides.floor;
        std::printf("%8d %8.1f %10.2f %10.2f %8.0f %10.2f %10.2f %10.2f %10.2f %10.2f %8.2f %10.2f\n", n, gx.fps,
                    gx.wallMs, gx.cpuMs, gx.draws, gx.updateCpuMs, gx.visitCpuMs, gx.renderCpuMs, base.wallMs,
                    base.cpuMs, base.wallMs > 0 ? gx.wallMs / base.wallMs : 0.0,
                    base.cpuMs > 0 ? gx.cpuMs / base.cpuMs : 0.0);
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Rows must be registered before RunSpecifiedBenchmarks looks for them. The summary needs a
    // main of its own, since it can print only after the rows have filled s_sides.
    registerRows();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    printSummary();
    benchmark::Shutdown();
    return 0;
}
