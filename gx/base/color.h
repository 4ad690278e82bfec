#pragma once
// The colour types with their named constants, the blend-function record, and the process-wide empty text.

#include <cstdint>
#include <string>

namespace gx {

struct Color4B;
struct Color4F;

/** An opaque colour of three bytes; black by default. */
struct Color3B
{
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;

    constexpr Color3B() = default;
    constexpr Color3B(uint8_t rr, uint8_t gg, uint8_t bb) : r(rr), g(gg), b(bb) {}
    /** Drops the alpha. */
    explicit Color3B(const Color4B& color);
    /** Each float × 255, truncated; the low 8 bits are kept. */
    explicit Color3B(const Color4F& color);

    constexpr bool operator==(const Color3B& o) const { return r == o.r && g == o.g && b == o.b; }
    constexpr bool operator!=(const Color3B& o) const { return !(*this == o); }

    static const Color3B WHITE;
    static const Color3B YELLOW;
    static const Color3B GREEN;
    static const Color3B BLUE;
    static const Color3B RED;
    static const Color3B MAGENTA;
    static const Color3B BLACK;
    static const Color3B ORANGE;
    static const Color3B GRAY;
};

/** A colour with alpha of four bytes; all zero by default. */
struct Color4B
{
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    uint8_t a = 0;

    constexpr Color4B() = default;
    constexpr Color4B(uint8_t rr, uint8_t gg, uint8_t bb, uint8_t aa) : r(rr), g(gg), b(bb), a(aa) {}
    constexpr Color4B(const Color3B& color, uint8_t aa) : r(color.r), g(color.g), b(color.b), a(aa) {}
    /** Each float × 255, truncated; the low 8 bits are kept. */
    explicit Color4B(const Color4F& color);

    constexpr bool operator==(const Color4B& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
    constexpr bool operator!=(const Color4B& o) const { return !(*this == o); }
    /** Compares with the float colour converted to bytes. */
    bool operator==(const Color4F& o) const;
    bool operator!=(const Color4F& o) const { return !(*this == o); }

    static const Color4B WHITE;
    static const Color4B YELLOW;
    static const Color4B GREEN;
    static const Color4B BLUE;
    static const Color4B RED;
    static const Color4B MAGENTA;
    static const Color4B BLACK;
    static const Color4B ORANGE;
    static const Color4B GRAY;
};

/** A colour with alpha of four floats from 0 to 1; all zero by default. */
struct Color4F
{
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;

    constexpr Color4F() = default;
    constexpr Color4F(float rr, float gg, float bb, float aa) : r(rr), g(gg), b(bb), a(aa) {}
    /** Each byte ÷ 255. */
    explicit constexpr Color4F(const Color4B& color)
        : r(color.r / 255.0f), g(color.g / 255.0f), b(color.b / 255.0f), a(color.a / 255.0f)
    {
    }

    constexpr bool operator==(const Color4F& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
    constexpr bool operator!=(const Color4F& o) const { return !(*this == o); }
    /** Compares each float exactly with the byte ÷ 255. */
    constexpr bool operator==(const Color4B& o) const { return *this == Color4F(o); }
    constexpr bool operator!=(const Color4B& o) const { return !(*this == o); }

    static const Color4F WHITE;
    static const Color4F YELLOW;
    static const Color4F GREEN;
    static const Color4F BLUE;
    static const Color4F RED;
    static const Color4F MAGENTA;
    static const Color4F BLACK;
    static const Color4F ORANGE;
    static const Color4F GRAY;
};

namespace detail {
// GL blend factors, spelled out so that this header stays free of GL headers.
inline constexpr uint32_t kGlZero = 0;
inline constexpr uint32_t kGlOne = 1;
inline constexpr uint32_t kGlSrcAlpha = 0x0302;
inline constexpr uint32_t kGlOneMinusSrcAlpha = 0x0303;
} // namespace detail

/** A GL blend function: source and destination factors (GL enumerations). */
struct BlendFunc
{
    uint32_t src = detail::kGlOne;
    uint32_t dst = detail::kGlZero;

    constexpr BlendFunc() = default;
    constexpr BlendFunc(uint32_t source, uint32_t destination) : src(source), dst(destination) {}

    constexpr bool operator==(const BlendFunc& o) const { return src == o.src && dst == o.dst; }
    constexpr bool operator!=(const BlendFunc& o) const { return !(*this == o); }

    /** GL_ONE, GL_ZERO: the source replaces the destination. */
    static const BlendFunc DISABLE;
    /** GL_ONE, GL_ONE_MINUS_SRC_ALPHA: for colours already multiplied by their alpha. */
    static const BlendFunc ALPHA_PREMULTIPLIED;
    /** GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA: for straight-alpha colours. */
    static const BlendFunc ALPHA_NON_PREMULTIPLIED;
    /** GL_SRC_ALPHA, GL_ONE: adds the source onto the destination. */
    static const BlendFunc ADDITIVE;
};

// The constants are constant-initialised: ready before any code runs, whatever the order of start-up.
inline constexpr Color3B Color3B::WHITE{255, 255, 255};
inline constexpr Color3B Color3B::YELLOW{255, 255, 0};
inline constexpr Color3B Color3B::GREEN{0, 255, 0};
inline constexpr Color3B Color3B::BLUE{0, 0, 255};
inline constexpr Color3B Color3B::RED{255, 0, 0};
inline constexpr Color3B Color3B::MAGENTA{255, 0, 255};
inline constexpr Color3B Color3B::BLACK{0, 0, 0};
inline constexpr Color3B Color3B::ORANGE{255, 127, 0};
inline constexpr Color3B Color3B::GRAY{166, 166, 166};

inline constexpr Color4B Color4B::WHITE{255, 255, 255, 255};
inline constexpr Color4B Color4B::YELLOW{255, 255, 0, 255};
inline constexpr Color4B Color4B::GREEN{0, 255, 0, 255};
inline constexpr Color4B Color4B::BLUE{0, 0, 255, 255};
inline constexpr Color4B Color4B::RED{255, 0, 0, 255};
inline constexpr Color4B Color4B::MAGENTA{255, 0, 255, 255};
inline constexpr Color4B Color4B::BLACK{0, 0, 0, 255};
inline constexpr Color4B Color4B::ORANGE{255, 127, 0, 255};
inline constexpr Color4B Color4B::GRAY{166, 166, 166, 255};

inline constexpr Color4F Color4F::WHITE{1.0f, 1.0f, 1.0f, 1.0f};
inline constexpr Color4F Color4F::YELLOW{1.0f, 1.0f, 0.0f, 1.0f};
inline constexpr Color4F Color4F::GREEN{0.0f, 1.0f, 0.0f, 1.0f};
inline constexpr Color4F Color4F::BLUE{0.0f, 0.0f, 1.0f, 1.0f};
inline constexpr Color4F Color4F::RED{1.0f, 0.0f, 0.0f, 1.0f};
inline constexpr Color4F Color4F::MAGENTA{1.0f, 0.0f, 1.0f, 1.0f};
inline constexpr Color4F Color4F::BLACK{0.0f, 0.0f, 0.0f, 1.0f};
inline constexpr Color4F Color4F::ORANGE{1.0f, 0.5f, 0.0f, 1.0f};
inline constexpr Color4F Color4F::GRAY{0.65f, 0.65f, 0.65f, 1.0f};

inline constexpr BlendFunc BlendFunc::DISABLE{detail::kGlOne, detail::kGlZero};
inline constexpr BlendFunc BlendFunc::ALPHA_PREMULTIPLIED{detail::kGlOne, detail::kGlOneMinusSrcAlpha};
inline constexpr BlendFunc BlendFunc::ALPHA_NON_PREMULTIPLIED{detail::kGlSrcAlpha, detail::kGlOneMinusSrcAlpha};
inline constexpr BlendFunc BlendFunc::ADDITIVE{detail::kGlSrcAlpha, detail::kGlOne};

/**
 * The process-wide empty text, for functions that return a const reference and have nothing to return.
 * std::string cannot be constant-initialised before C++20. As an inline variable it is constructed before every
 * object defined after this header in any file, so start-up code that names it finds it ready.
 */
inline const std::string STD_STRING_EMPTY;

} // namespace gx
