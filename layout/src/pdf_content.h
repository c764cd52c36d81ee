// Page content streams: the drawing text of laid-out lines, and the record of which
// glyphs each font drew (the font objects are written from it afterwards).
// Internal to the PDF writer.
#pragma once

#include <string>
#include <vector>

#include "fennel/engine.h"
#include "fennel/shaper.h"
#include "glyph_usage.h"

namespace fennel {

// Draws every line of a page into its content text ("BT", the lines, "ET"), recording the
// glyphs used. `space` is the glyph drawn between words; the page's height turns the
// layout's downward y into the PDF's upward one.
std::string page_content(const Page& page, double page_height, const Shaper& shaper,
                         const Glyph& space, FontUsage& usage);
// The same, appended to `out`.
void append_page_content(const Page& page, double page_height, const Shaper& shaper,
                         const Glyph& space, FontUsage& usage, std::string& out);

}  // namespace fennel
