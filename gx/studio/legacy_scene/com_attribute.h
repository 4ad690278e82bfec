#pragma once
// studio::ComAttribute: typed key/value attributes set by code over those of a JSON attribute file.

#include "gx/base/object_factory.h"
#include "gx/base/value.h"
#include "gx/scene/component.h"

#include <memory>
#include <string>

namespace studio {

/**
 * A getter answers from the values set by code first, then from the parsed file's member of that name (read as
 * the asked type, 0/false/"" where the member is of another kind), then with the caller's default.
 */
class ComAttribute : public gx::Component
{
public:
    static gx::ObjectFactory::TInfo __Type;
    static constexpr const char* kComponentName = "GXComAttribute";

    /** A new autoreleased component named "GXComAttribute", or null. */
    static ComAttribute* create();
    /** create(), for the object factory. */
    static gx::Ref* createInstance();

    ~ComAttribute() override;

    bool init() override;
    /** Reads a component entry (a ComponentSerialData) and parses its file; false when either fails. */
    bool serialize(void* record) override;

    void setInt(const std::string& key, int value);
    void setFloat(const std::string& key, float value);
    void setBool(const std::string& key, bool value);
    void setString(const std::string& key, const std::string& value);
    int getInt(const std::string& key, int defaultValue = 0) const;
    float getFloat(const std::string& key, float defaultValue = 0.0f) const;
    bool getBool(const std::string& key, bool defaultValue = false) const;
    std::string getString(const std::string& key, const std::string& defaultValue = "") const;

    /** Reads the file (its name used as given) as JSON; false, keeping the document read before, when it fails. */
    bool parse(const std::string& fileName);

protected:
    ComAttribute();

private:
    struct Document;

    gx::ValueMap m_dictionary;
    std::unique_ptr<Document> m_document;
};

} // namespace studio
