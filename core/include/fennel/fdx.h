// Final Draft XML (".fdx"): the writer produces a small document Final Draft opens;
// the reader tokenises whatever it is given itself (it is not a validating parser),
// so damaged or foreign files still yield what can be recovered.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "fennel/model.h"

namespace fennel {

struct FdxFile {
  std::optional<std::string> title;     // absent when the file has no title page
  std::optional<TitlePage> title_page;  // cleaned; absent when empty
  ElementList elements;                 // languages unset, no ids
};

std::string write_fdx(const ElementList& elements, std::string_view title,
                      const std::optional<TitlePage>& title_page);

FdxFile read_fdx(std::string_view text);

}  // namespace fennel
