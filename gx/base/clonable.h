#pragma once
// gx::Clonable: the interface through which boxed objects copy themselves.

namespace gx {

/** An object that can make a new object of its own class with the same contents. */
class Clonable
{
public:
    /** A new autoreleased copy, seen as its Clonable base; null when none could be made. */
    virtual Clonable* clone() const = 0;
    virtual ~Clonable() = default;
};

} // namespace gx
