#pragma once
// The parsed JSON document a manifest keeps; only the update folder's sources include this.

#include <rapidjson/document.h>

namespace gx::update::detail {

/** Wraps the JSON parser's document so the public headers need not name it. */
struct ManifestDocument
{
    rapidjson::Document json;
};

} // namespace gx::update::detail
