#pragma once
// studio::WidgetReaderProtocol: the contract of the 1.x UI roads (JSON options and binary studio data).

#include <rapidjson/fwd.h>

namespace gx::ui {
class Widget;
}

namespace studio {

class BinaryDocument;
struct BinaryNode;

/** A widget reader found by name ("ButtonReader") in the object factory applies one record's options. */
class WidgetReaderProtocol
{
public:
    virtual ~WidgetReaderProtocol() = default;

    /** Applies a 1.x JSON options object to the widget. */
    virtual void setPropsFromJsonDictionary(gx::ui::Widget* widget, const rapidjson::Value& options) = 0;
    /** Applies the options node of a binary studio tree to the widget. */
    virtual void setPropsFromBinary(gx::ui::Widget* widget, BinaryDocument* loader, const BinaryNode* options) = 0;
};

} // namespace studio
