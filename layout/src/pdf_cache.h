// What an engine keeps of the last PDF it wrote, so that the next export of a script
// changed in a few places redraws and recompresses only the pages that changed, and
// subsets a font again only when its glyphs did. Internal to the PDF writer.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "fennel/engine.h"

namespace fennel {

// One glyph a page drew, and the first code point it stood for there.
struct DrawnGlyph {
  std::uint32_t gid = 0;
  std::optional<char32_t> cp;
};
using PageGlyphs = std::array<std::vector<DrawnGlyph>, kFontCount>;

// A page's content stream depends on the page's height, whether it is compressed, and
// each line's left edge, baseline and words; nothing else of the page is drawn. The
// words are the shaper's own (immutable) objects, compared by identity: holding them
// here keeps a freed word's address from being taken by another.
struct DrawnPage {
  struct DrawnLine {
    double x = 0;
    double baseline = 0;
    std::vector<std::shared_ptr<const Word>> words;
  };
  double height = 0;
  bool compress = true;
  std::vector<DrawnLine> lines;
};

struct detail::PdfCache {
  struct Entry {
    DrawnPage page;
    std::string stream;  // as written into the file
    bool compressed = false;
    PageGlyphs glyphs;
    std::uint64_t used = 0;
  };
  struct Subset {
    std::vector<std::uint32_t> glyphs;
    std::string program;
  };

  // Keyed by the hash of the drawn page.
  std::unordered_multimap<std::uint64_t, Entry> pages;
  std::array<std::optional<Subset>, kFontCount> subsets;
  std::uint64_t generation = 0;

  // The entry that draws `page` exactly as it would be drawn now, marked as used by
  // this PDF; null when there is none.
  Entry* find(std::uint64_t hash, const Page& page, double height, bool compress);
  // Entries the PDF just finished did not use are dropped, so the cache holds one
  // script's pages however long the session.
  void sweep();
  void clear();
};

std::uint64_t drawn_page_hash(const Page& page, double height, bool compress);
DrawnPage drawn_page(const Page& page, double height, bool compress);

}  // namespace fennel
