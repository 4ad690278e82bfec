#pragma once
// gx::__Bool, gx::__Integer, gx::__Float and gx::__Double: plain values boxed in reference-counted objects.

#include "gx/base/clonable.h"
#include "gx/base/ref.h"

#include <cstdint>

namespace gx {

class DataVisitor;

/** A boolean in a Ref; created autoreleased. */
class __Bool : public Ref, public Clonable
{
public:
    /** A new box holding the value. */
    static __Bool* create(bool value);
    /** The boxed value. */
    bool getValue() const { return m_value; }
    /** Calls the visitor's boolean operation. */
    virtual void acceptVisitor(DataVisitor& visitor);
    /** A new autoreleased box with the same value. */
    __Bool* clone() const override;

private:
    explicit __Bool(bool value) : m_value(value) {}
    bool m_value;
};

/** A signed 32-bit integer in a Ref; created autoreleased. */
class __Integer : public Ref, public Clonable
{
public:
    /** A new box holding the value. */
    static __Integer* create(int32_t value);
    /** The boxed value. */
    int32_t getValue() const { return m_value; }
    /** Calls the visitor's integer operation. */
    virtual void acceptVisitor(DataVisitor& visitor);
    /** A new autoreleased box with the same value. */
    __Integer* clone() const override;

private:
    explicit __Integer(int32_t value) : m_value(value) {}
    int32_t m_value;
};

/** A float in a Ref. Only a type to recognise: nothing creates one, so it stays abstract. */
class __Float : public Ref, public Clonable
{
public:
    /** The boxed value. */
    float getValue() const { return m_value; }

protected:
    explicit __Float(float value) : m_value(value) {}

private:
    float m_value;
};

/** A double in a Ref; created autoreleased. */
class __Double : public Ref, public Clonable
{
public:
    /** A new box holding the value. */
    static __Double* create(double value);
    /** The boxed value. */
    double getValue() const { return m_value; }
    /** Calls the visitor's double operation. */
    virtual void acceptVisitor(DataVisitor& visitor);
    /** A new autoreleased box with the same value. */
    __Double* clone() const override;

private:
    explicit __Double(double value) : m_value(value) {}
    double m_value;
};

} // namespace gx
