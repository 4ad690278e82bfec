// The boxed objects' file loaders: declared with their classes in the ground library, defined here because they
// read through the file layer.

#include "gx/files/file_utils.h"
#include "gx/base/boxed_array.h"
#include "gx/base/boxed_string.h"
#include "gx/base/value.h"

namespace gx {

__Array* __Array::createWithContentsOfFile(const std::string& filename)
{
    const ValueVector values = FileUtils::getInstance()->getValueVectorFromFile(filename);
    __Array* array = createWithCapacity(int64_t(values.size()));
    if (array == nullptr)
        return nullptr;
    // Nested vectors and maps have no text: they become empty strings.
    for (const Value& value : values) {
        if (__String* text = __String::create(value.asString()))
            array->addObject(text);
    }
    return array;
}

__String* __String::createWithContentsOfFile(const std::string& filename)
{
    return create(FileUtils::getInstance()->getStringFromFile(filename));
}

} // namespace gx
