// Reading a record from a parsed value, shared by the library record and the project file.
#pragma once

#include <optional>

#include "fennel/record.h"
#include "json_value.h"

namespace fennel {

std::optional<StoredRecord> record_from(const json::Value& value);

// The known keys of a record in their order, up to and including `pad`.
json::Value record_value(std::string_view id, const Script& script,
                         std::optional<std::string_view> created, std::string_view modified,
                         std::optional<std::string_view> app);

}  // namespace fennel
