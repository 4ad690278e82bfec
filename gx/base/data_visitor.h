#pragma once
// gx::DataVisitor: the visitor that boxed objects accept, one operation per boxed class.

namespace gx {

class __Bool;
class __Integer;
class __Float;
class __Double;
class __String;
class __Array;
class __Dictionary;

/** Visits boxed objects; each acceptVisitor calls the operation for its own class. Unneeded ones do nothing. */
class DataVisitor
{
public:
    virtual ~DataVisitor();

    /** Called by a boolean box. */
    virtual void visit(const __Bool* /*value*/) {}
    /** Called by an integer box. */
    virtual void visit(const __Integer* /*value*/) {}
    /** No boxed object calls this one: no float box is ever made. */
    virtual void visit(const __Float* /*value*/) {}
    /** Called by a double box. */
    virtual void visit(const __Double* /*value*/) {}
    /** Called by a string. */
    virtual void visit(const __String* /*value*/) {}
    /** Called by an array. */
    virtual void visit(const __Array* /*value*/) {}
    /** Called by a dictionary. */
    virtual void visit(const __Dictionary* /*value*/) {}
};

} // namespace gx
