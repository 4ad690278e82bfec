#pragma once
// gx::test::GLCallRecorder: counts and lists the GL calls the engine makes, and injects glGetError results and
// buffer-mapping failures. Only executables that link gx_test_gl_recorder have it.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <initializer_list>
#include <string>
#include <type_traits>
#include <vector>

namespace gx::test {

/**
 * While one exists, the interposed GL functions (see gl_call_recorder.cpp for the list) record each call as
 * "glName(arg, …)" with integer arguments in decimal (pointers as offsets), then forward it to the driver.
 */
class GLCallRecorder
{
public:
    GLCallRecorder();
    ~GLCallRecorder();

    /** Every recorded call since construction or clear, in order. */
    const std::vector<std::string>& calls() const { return m_calls; }
    /** The recorded calls to the named functions only, in order. */
    std::vector<std::string> callsTo(std::initializer_list<const char*> names) const;
    /** How many times the function was called. */
    size_t count(const char* name) const;
    /** The strings of each glShaderSource call, in order. */
    const std::vector<std::vector<std::string>>& shaderSources() const { return m_shaderSources; }
    /** The pixel bytes of each glTexImage2D call, in order (rows packed, unpack alignment ignored). */
    const std::vector<std::vector<unsigned char>>& texImages() const { return m_texImages; }
    /** Forgets the recorded calls, shader sources and pixels. */
    void clear()
    {
        m_calls.clear();
        m_shaderSources.clear();
        m_texImages.clear();
    }

    /** The next glGetError calls answer these codes, in order, before the driver's own. */
    void injectErrors(std::initializer_list<uint32_t> errors);
    /** The next glMapBufferOES or glMapBufferRangeEXT answers null without mapping, leaving GL_OUT_OF_MEMORY to
     *  glGetError. */
    void failNextMapBuffer() { m_failNextMap = true; }

    // Used by the interposed functions.
    static GLCallRecorder* active();
    void record(std::string call) { m_calls.push_back(std::move(call)); }
    void recordShaderSource(std::vector<std::string> strings) { m_shaderSources.push_back(std::move(strings)); }
    void recordTexImage(std::vector<unsigned char> pixels) { m_texImages.push_back(std::move(pixels)); }
    bool takeInjectedError(uint32_t& error);
    bool takeMapFailure();

private:
    GLCallRecorder(const GLCallRecorder&) = delete;
    GLCallRecorder& operator=(const GLCallRecorder&) = delete;

    std::vector<std::string> m_calls;
    std::vector<std::vector<std::string>> m_shaderSources;
    std::vector<std::vector<unsigned char>> m_texImages;
    std::deque<uint32_t> m_errors;
    bool m_failNextMap = false;
};

namespace detail {
/** Integers in decimal, floats as printf's %g (0.5, 1e+06). */
template <typename T>
std::string glArgument(T value)
{
    if constexpr (std::is_floating_point_v<T>) {
        char text[32];
        std::snprintf(text, sizeof(text), "%g", static_cast<double>(value));
        return text;
    } else {
        return std::to_string(static_cast<long long>(value));
    }
}
} // namespace detail

/** A call as the recorder writes it: gl("glBindTexture", GL_TEXTURE_2D, 7) gives "glBindTexture(3553, 7)",
 *  gl("glUniform1f", 3, 0.5f) gives "glUniform1f(3, 0.5)". */
template <typename... Args>
std::string gl(const char* name, Args... args)
{
    std::string text = std::string(name) + "(";
    const char* separator = "";
    ((text += separator, text += detail::glArgument(args), separator = ", "), ...);
    return text + ")";
}

} // namespace gx::test
