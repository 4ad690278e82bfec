#pragma once
// Test-only engine classes behind the Lua module "probe", whose descriptions give one entry of every binding shape.

#include "gx/base/map.h"
#include "gx/base/math/vec2.h"
#include "gx/base/ref.h"
#include "gx/base/vector.h"

#include <map>
#include <string>

namespace gx::test {

/** "k=v;" per pair, in key order. */
inline std::string joinPairs(const std::map<std::string, std::string>& pairs)
{
    std::string out;
    for (const auto& [key, value] : pairs)
        out += key + "=" + value + ";";
    return out;
}

/** probe.Shape: each method says which engine overload ran, with what. */
class Shape : public Ref
{
public:
    static Shape* create(int value)
    {
        auto* shape = new Shape();
        shape->value = value;
        shape->autorelease();
        return shape;
    }
    static Shape* createUnlisted();
    static int& resets()
    {
        static int count = 0;
        return count;
    }

    std::string single(int a, const std::string& b) const { return "single " + std::to_string(a) + " " + b; }
    std::string defaults(int a, bool flag) const { return "defaults " + std::to_string(a) + (flag ? " on" : " off"); }
    std::string pick(int a) const { return "pick int " + std::to_string(a); }
    std::string pick(const std::string& s) const { return "pick string " + s; }
    std::string pick(int a, int b) const { return "pick int int " + std::to_string(a + b); }
    std::string pick(bool, int b) const { return "pick bool int " + std::to_string(b); }
    std::string both(const Vec2& a, const Vec2& b) const { return "both " + std::to_string(a.x + b.x); }
    static std::string choose(int a) { return "choose int " + std::to_string(a); }
    static std::string choose(const std::string& s) { return "choose string " + s; }
    static void reset() { ++resets(); }
    void touch() { ++touches; }
    void adopt(Shape* other) { adopted = other->value; }
    void finish() { finished = true; }
    std::string loadEverythingFromFile(const std::string& file) const { return "loaded " + file; }
    void clearWithCleanup(bool cleanup) { cleared = cleanup ? "cleanup" : "kept"; }
    void clear() { cleared = "plain"; }
    const Vector<Shape*>& family() const { return members; }
    const Map<std::string, Shape*>& byName() const { return named; }

    int value = 0;
    int touches = 0;
    int adopted = 0;
    bool finished = false;
    std::string cleared;
    Vector<Shape*> members;
    Map<std::string, Shape*> named;
};

/** probe.Counter: its constructor takes arguments, the last with a default. */
class Counter : public Shape
{
public:
    explicit Counter(int start, const std::string& label = "") : m_label(label) { value = start; }
    static Counter* create(int start)
    {
        auto* counter = new Counter(start);
        counter->autorelease();
        return counter;
    }
    std::string describe() const { return "counter " + std::to_string(value) + " " + m_label; }

private:
    std::string m_label;
};

/** No Lua class: arrives as the class its entry declares, and lists leave it out. */
class Unlisted : public Shape
{
};

inline Shape* Shape::createUnlisted()
{
    auto* shape = new Unlisted();
    shape->autorelease();
    return shape;
}

/** probe.Extra: a class of a second module in the same Lua table. */
class Extra : public Shape
{
public:
    std::string kind() const { return "extra"; }
};

/** probe.Plain: not reference-counted, so Lua owns what its constructor makes. */
struct Plain
{
    Plain() { ++live(); }
    ~Plain() { --live(); }
    Plain(const Plain&) = delete;
    Plain& operator=(const Plain&) = delete;
    static int& live()
    {
        static int count = 0;
        return count;
    }
    /** One that nobody hands to Lua's collector. */
    static Plain* shared()
    {
        static Plain plain;
        return &plain;
    }
    int value() const { return 7; }
    int valueAt(const Vec2&) const { return value(); }
    /** The other's value, -1 without one. */
    static int valueOf(const Plain* other, const Vec2&) { return other ? other->value() : -1; }
};

/** probe.Echo: statics that hand a converted argument straight back. */
struct Echo
{
};

} // namespace gx::test
