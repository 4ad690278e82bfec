/*
 * Creates the boolean, integer and double boxes, passes them to visitors by their own type, and
 * clones them through the same create() path, so a clone is autoreleased like any new box.
 */
#include "gx/base/boxed_number.h"

#include "gx/base/data_visitor.h"

#include <new>

namespace gx {

namespace {

template <class Box>
Box* autoreleased(Box* box)
{
    // A failed nothrow allocation arrives here as null and is returned unchanged, so create() and
    // clone() can both return null.
    if (box != nullptr)
        box->autorelease();
    return box;
}

} // namespace

__Bool* __Bool::create(bool value)
{
    return autoreleased(new (std::nothrow) __Bool(value));
}

void __Bool::acceptVisitor(DataVisitor& visitor)
{
    visitor.visit(this);
}

__Bool* __Bool::clone() const
{
    return create(m_value);
}

__Integer* __Integer::create(int32_t value)
{
    return autoreleased(new (std::nothrow) __Integer(value));
}

void __Integer::acceptVisitor(DataVisitor& visitor)
{
    visitor.visit(this);
}

__Integer* __Integer::clone() const
{
    return create(m_value);
}

__Double* __Double::create(double value)
{
    return autoreleased(new (std::nothrow) __Double(value));
}

void __Double::acceptVisitor(DataVisitor& visitor)
{
    visitor.visit(this);
}

__Double* __Double::clone() const
{
    return create(m_value);
}

} // namespace gx
