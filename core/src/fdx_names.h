// The attributes fennel adds to a Final Draft file, which its reader reads back.
#pragma once

#include <string_view>

namespace fennel::fdx_names {

// The paragraph attribute naming the title page field of a line fennel wrote.
constexpr std::string_view kFieldAttribute = "FennelField";
constexpr std::string_view kTitleField = "Title";
// What Final Draft's own file has no place for: where deleted elements were, a set's date.
constexpr std::string_view kDeletedAttribute = "FennelDeletedBefore";
constexpr std::string_view kDateAttribute = "FennelDate";

}  // namespace fennel::fdx_names
