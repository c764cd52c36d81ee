// Plain text (".txt"): the script set with spaces on the 61-column character grid, so
// it reads like a typed screenplay in any monospaced view. There is no reader; a ".txt"
// file that is opened is read as Fountain.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "fennel/model.h"

namespace fennel {

// Lines joined by line feeds, ending with one; no line has trailing white space.
std::string write_plain_text(const ElementList& elements, std::string_view title,
                             const std::optional<TitlePage>& title_page, bool scene_numbers);

}  // namespace fennel
