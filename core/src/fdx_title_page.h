// Reading a Final Draft file's title page: the fields of one fennel wrote, or a guess at
// the fields of one another program wrote from where its lines stand and what they say.
#pragma once

#include <string>
#include <vector>

#include "fennel/fdx.h"

namespace fennel {

struct TitleLine {
  std::string text;
  bool centred = false;
  std::string field;  // the field fennel wrote the line for; empty in other files
};

// Sets the title and title page of `file` from the title page's lines, in order.
void read_title_lines(const std::vector<TitleLine>& lines, FdxFile& file);

}  // namespace fennel
