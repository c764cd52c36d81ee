/*
 * Checks whether a page about to be drawn matches one kept from the last PDF. drawn_page_hash
 * folds the height, the compress flag and each line's x, baseline, word count and word addresses
 * into an FNV-1a hash; find scans the entries under that hash and confirms each with draws_as,
 * since unequal pages can share a hash. A matched entry is stamped with the current generation,
 * and sweep drops whatever the finished PDF left unstamped.
 */
#include "pdf_cache.h"

#include <cstring>

namespace fennel {
namespace {

class Hash {
 public:
  void mix(std::uint64_t value) {
    for (int shift = 0; shift < 64; shift += 8) {
      hash_ ^= (value >> shift) & 0xFF;
      hash_ *= 0x100000001b3u;  // FNV-1a
    }
  }
  // Hashed by bit pattern, so 0.0 and -0.0 hash apart though they compare equal; that costs a
  // miss, never a wrong match.
  void mix(double value) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    mix(bits);
  }
  std::uint64_t value() const { return hash_; }

 private:
  std::uint64_t hash_ = 0xcbf29ce484222325u;
};

bool draws_as(const DrawnPage& drawn, const Page& page, double height, bool compress) {
  if (drawn.height != height || drawn.compress != compress ||
      drawn.lines.size() != page.lines.size()) {
    return false;
  }
  for (std::size_t i = 0; i < page.lines.size(); ++i) {
    const DrawnPage::DrawnLine& was = drawn.lines[i];
    const Line& line = page.lines[i];
    // Comparing vectors of shared_ptr compares addresses, the same word identity the hash mixes
    // in.
    if (was.x != line.x || was.baseline != line.baseline || was.words != line.words) return false;
  }
  return true;
}

}  // namespace

std::uint64_t drawn_page_hash(const Page& page, double height, bool compress) {
  Hash hash;
  hash.mix(height);
  hash.mix(static_cast<std::uint64_t>(compress));
  for (const Line& line : page.lines) {
    hash.mix(line.x);
    hash.mix(line.baseline);
    hash.mix(static_cast<std::uint64_t>(line.words.size()));
    for (const auto& word : line.words) {
      hash.mix(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(word.get())));
    }
  }
  return hash.value();
}

DrawnPage drawn_page(const Page& page, double height, bool compress) {
  DrawnPage drawn{height, compress, {}};
  drawn.lines.reserve(page.lines.size());
  for (const Line& line : page.lines) drawn.lines.push_back({line.x, line.baseline, line.words});
  return drawn;
}

detail::PdfCache::Entry* detail::PdfCache::find(std::uint64_t hash, const Page& page, double height,
                                                bool compress) {
  // Colliding pages sit under one key, so every entry in the range is checked.
  auto [begin, end] = pages.equal_range(hash);
  for (auto it = begin; it != end; ++it) {
    // A page drawn twice in one file (two alike) takes the same entry twice.
    if (draws_as(it->second.page, page, height, compress)) {
      it->second.used = generation;
      return &it->second;
    }
  }
  return nullptr;
}

void detail::PdfCache::sweep() {
  std::erase_if(pages, [this](const auto& item) { return item.second.used != generation; });
}

void detail::PdfCache::clear() {
  pages.clear();
  for (auto& subset : subsets) subset.reset();
}

}  // namespace fennel
