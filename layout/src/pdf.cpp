#include "fennel/pdf.h"

#include <libdeflate.h>

#include <charconv>
#include <cstdint>

#include "pdf_cache.h"
#include "pdf_content.h"
#include "pdf_fonts.h"
#include "pdf_syntax.h"

namespace fennel {
namespace {

// Page contents are repetitive operator text that even the fastest level shrinks to a
// quarter; the higher levels save little more and cost several times the time.
constexpr int kCompressionLevel = 1;

void append_int(std::string& out, std::size_t value) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
}

// The file grows in one buffer. Objects are numbered when they are reserved and may be
// written in any order; each one's offset is taken as it is started, so the
// cross-reference table needs no second pass.
class PdfFile {
 public:
  PdfFile() {
    // The second line's high bytes tell tools the file is binary.
    bytes_ += "%PDF-1.7\n%\xC3\xA2\xC3\xA3\xC3\x8F\xC3\x93\n";
  }

  int reserve() {
    offsets_.push_back(kUnwritten);
    return static_cast<int>(offsets_.size());
  }

  void object(int number, std::string_view dict) { object(number, dict, std::nullopt); }

  void object(int number, std::string_view dict, std::optional<std::string_view> stream) {
    offsets_[static_cast<std::size_t>(number - 1)] = bytes_.size();
    append_int(bytes_, static_cast<std::size_t>(number));
    bytes_ += " 0 obj\n";
    bytes_ += dict;
    bytes_ += '\n';
    if (stream) {
      bytes_ += "stream\n";
      bytes_ += *stream;
      bytes_ += "\nendstream\n";
    }
    bytes_ += "endobj\n";
  }

  // Every reserved object has been written by now.
  std::string finish() && {
    std::size_t xref = bytes_.size();
    std::string count = std::to_string(offsets_.size() + 1);
    bytes_ += "xref\n0 ";
    bytes_ += count;
    bytes_ += "\n0000000000 65535 f \n";
    // Each entry is exactly 20 bytes: ten digits with leading zeros, then " 00000 n \n".
    for (std::size_t offset : offsets_) {
      char entry[20] = {'0', '0', '0', '0', '0', '0', '0', '0', '0', '0',
                        ' ', '0', '0', '0', '0', '0', ' ', 'n', ' ', '\n'};
      for (int digit = 9; digit >= 0 && offset > 0; --digit, offset /= 10) {
        entry[digit] = static_cast<char>('0' + offset % 10);
      }
      bytes_.append(entry, sizeof entry);
    }
    bytes_ += "trailer\n<< /Size ";
    bytes_ += count;
    bytes_ += " /Root 1 0 R /Info 3 0 R >>\nstartxref\n";
    bytes_ += std::to_string(xref);
    bytes_ += "\n%%EOF\n";
    return std::move(bytes_);
  }

 private:
  static constexpr std::size_t kUnwritten = 0;
  std::string bytes_;
  std::vector<std::size_t> offsets_;
};

// One compressor for every page of a file: setting one up costs several hundred
// kilobytes of tables, more than compressing a page of text does.
class Deflater {
 public:
  Deflater() : compressor_(libdeflate_alloc_compressor(kCompressionLevel)) {}
  ~Deflater() { libdeflate_free_compressor(compressor_); }
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;

  // The zlib stream of `text`, valid until the next call; nothing when the compressor could
  // not get memory.
  std::optional<std::string_view> deflate(std::string_view text) {
    if (compressor_ == nullptr) return std::nullopt;
    const std::size_t bound = libdeflate_zlib_compress_bound(compressor_, text.size());
    if (buffer_.size() < bound) buffer_.resize(bound);
    const std::size_t size = libdeflate_zlib_compress(compressor_, text.data(), text.size(),
                                                      buffer_.data(), buffer_.size());
    if (size == 0) return std::nullopt;
    return std::string_view(buffer_.data(), size);
  }

 private:
  libdeflate_compressor* compressor_;
  std::vector<char> buffer_;
};

std::string font_resources(const std::vector<std::pair<FontKey, int>>& fonts) {
  std::string out = "<< /Font << ";
  for (std::size_t i = 0; i < fonts.size(); ++i) {
    if (i > 0) out += ' ';
    out += "/F";
    out += std::to_string(static_cast<int>(fonts[i].first));
    out += ' ';
    out += pdf_ref(fonts[i].second);
  }
  out += " >> >>";
  return out;
}

// The six capital letters PDF puts before a subset font's name. The same glyphs of the
// same font always get the same tag, so the file stays a function of the script.
std::string subset_tag(const Font& font, const std::vector<std::uint32_t>& glyphs) {
  std::uint64_t hash = 0xcbf29ce484222325u;  // FNV-1a
  auto mix = [&hash](std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) {
      hash ^= (value >> shift) & 0xFF;
      hash *= 0x100000001b3u;
    }
  };
  mix(static_cast<std::uint32_t>(font.key()));
  for (std::uint32_t gid : glyphs) mix(gid);
  std::string tag(6, 'A');
  for (char& letter : tag) {
    letter = static_cast<char>('A' + hash % 26);
    hash /= 26;
  }
  return tag;
}

// The font's program cut down to `glyphs`; empty when the subsetter failed. The last
// one made for each font is kept, as most exports draw the same glyphs as the one before.
std::string subset_program(const Font& font, const std::vector<std::uint32_t>& glyphs,
                           detail::PdfCache* cache) {
  if (cache == nullptr) return font.subset(glyphs);
  std::optional<detail::PdfCache::Subset>& kept =
      cache->subsets[static_cast<std::size_t>(font.key())];
  if (!kept || kept->glyphs != glyphs) kept = detail::PdfCache::Subset{glyphs, font.subset(glyphs)};
  return kept->program;
}

// Writes the font's five objects, numbered from `m`.
void write_font(PdfFile& file, const Font& font, const GlyphUsage& usage, int m,
                detail::PdfCache* cache) {
  const std::vector<std::uint32_t> glyphs = usage.glyphs();
  std::string program = subset_program(font, glyphs, cache);
  std::string name(font_pdf_name(font.key()));
  // Should the subsetter fail, the whole font still draws the page.
  if (program.empty()) {
    program = font.bytes();
  } else {
    name = subset_tag(font, glyphs) + "+" + name;
  }
  file.object(m, "<< /Type /Font /Subtype /Type0 /BaseFont /" + name +
                     " /Encoding /Identity-H /DescendantFonts [" + pdf_ref(m + 1) +
                     "] /ToUnicode " + pdf_ref(m + 4) + " >>");
  file.object(m + 1,
              "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /" + name +
                  " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>"
                  " /FontDescriptor " +
                  pdf_ref(m + 2) + " /DW 1000 /W " + glyph_widths(font, usage) +
                  " /CIDToGIDMap /Identity >>");
  FontMetrics metrics = font_metrics(font);
  // An italic face says so (flag 64), so a viewer that substitutes fonts picks a leaning one.
  std::string italic_angle;
  append_pdf_number(italic_angle, metrics.italic_angle);
  const char* flags =
      metrics.italic_angle != 0 ? " /Flags 68 /FontBBox [" : " /Flags 4 /FontBBox [";
  file.object(m + 2, "<< /Type /FontDescriptor /FontName /" + name + flags +
                         std::to_string(metrics.bbox[0]) + ' ' + std::to_string(metrics.bbox[1]) +
                         ' ' + std::to_string(metrics.bbox[2]) + ' ' +
                         std::to_string(metrics.bbox[3]) + "] /ItalicAngle " + italic_angle +
                         " /Ascent " + std::to_string(metrics.ascent) + " /Descent " +
                         std::to_string(metrics.descent) + " /CapHeight " +
                         std::to_string(metrics.cap_height) + " /StemV 80 /FontFile2 " +
                         pdf_ref(m + 3) + " >>");
  std::string length = std::to_string(program.size());
  file.object(m + 3, "<< /Length " + length + " /Length1 " + length + " >>", program);
  std::string map = to_unicode_map(usage);
  file.object(m + 4, "<< /Length " + std::to_string(map.size()) + " >>", map);
}

// Writes a PDF a page at a time: each page is drawn, compressed and written as it comes,
// then forgotten. The fonts list the glyphs drawn, so they and the resources every page
// shares are written last. With a cache, a page drawn exactly as one of the last file's
// takes that page's stream and glyphs instead of being drawn and compressed again.
class PdfWriter {
 public:
  PdfWriter(Shaper& shaper, std::string_view title, bool compress, Paper paper,
            detail::PdfCache* cache = nullptr)
      : shaper_(shaper), size_(paper_geometry(paper).page), compress_(compress), cache_(cache) {
    if (cache_ != nullptr) ++cache_->generation;
    auto space_word = shaper.word(" ");
    // A font without a space glyph still separates words, with its missing-glyph box.
    space_ = space_word->glyphs.empty() ? Glyph{FontKey::Latin, 0, shaper.space()}
                                        : space_word->glyphs.front();
    if (compress) deflater_.emplace();
    const int catalog = file_.reserve();
    pages_ = file_.reserve();
    const int info = file_.reserve();
    resources_ = file_.reserve();
    file_.object(catalog, "<< /Type /Catalog /Pages " + pdf_ref(pages_) + " >>");
    parent_and_box_ = pdf_ref(pages_) + " /MediaBox [0 0 " + pdf_number(size_.width) + ' ' +
                      pdf_number(size_.height) + "] /Resources " + pdf_ref(resources_) +
                      " /Contents ";
    file_.object(info, title.empty()
                           ? "<< /Producer (fennel) >>"
                           : "<< /Producer (fennel) /Title " + pdf_text_string(title) + " >>");
  }

  void add_page(const Page& page) {
    if (cache_ == nullptr) {
      draw(page, usage_);
      write_page(stream_, compressed_);
      return;
    }
    const std::uint64_t hash = drawn_page_hash(page, size_.height, compress_);
    if (const detail::PdfCache::Entry* kept = cache_->find(hash, page, size_.height, compress_)) {
      record(kept->glyphs);
      write_page(kept->stream, kept->compressed);
      return;
    }
    // The page's glyphs are gathered apart, to be kept with its stream.
    FontUsage page_usage;
    draw(page, page_usage);
    detail::PdfCache::Entry entry{drawn_page(page, size_.height, compress_),
                                  std::string(stream_),
                                  compressed_,
                                  {},
                                  cache_->generation};
    for (std::size_t font = 0; font < kFontCount; ++font) {
      for (std::uint32_t gid : page_usage[font].glyphs()) {
        entry.glyphs[font].push_back({gid, page_usage[font].code_point(gid)});
      }
    }
    record(entry.glyphs);
    write_page(stream_, compressed_);
    // A page the compressor had no memory for is not kept: the next file may compress it.
    if (compressed_ == compress_) cache_->pages.emplace(hash, std::move(entry));
  }

  std::string finish() && {
    std::vector<std::pair<FontKey, int>> fonts;
    for (FontKey key : kFontKeys) {
      const GlyphUsage& usage = usage_[static_cast<std::size_t>(key)];
      if (usage.empty()) continue;
      const int first = file_.reserve();
      for (int more = 1; more < 5; ++more) file_.reserve();
      write_font(file_, shaper_.font(key), usage, first, cache_);
      fonts.emplace_back(key, first);
    }
    file_.object(resources_, font_resources(fonts));
    file_.object(pages_, "<< /Type /Pages /Count " + std::to_string(page_count_) + " /Kids [" +
                             kids_ + "] >>");
    if (cache_ != nullptr) cache_->sweep();
    return std::move(file_).finish();
  }

 private:
  // Draws the page into `content_`, recording its glyphs in `usage`, and sets `stream_` to
  // what the file holds of it.
  void draw(const Page& page, FontUsage& usage) {
    // The page's text and its compressed form reuse the buffers of the pages before.
    content_.clear();
    append_page_content(page, size_.height, shaper_, space_, usage, content_);
    stream_ = content_;
    compressed_ = false;
    // Without memory for the compressor the page is still written, uncompressed.
    if (deflater_) {
      if (auto packed = deflater_->deflate(content_)) {
        stream_ = *packed;
        compressed_ = true;
      }
    }
  }

  // A glyph's first code point in the file is its first on the first page that gives one,
  // so adding each page's glyphs in page order records what drawing them in order does.
  void record(const PageGlyphs& glyphs) {
    for (std::size_t font = 0; font < kFontCount; ++font) {
      for (const DrawnGlyph& glyph : glyphs[font]) usage_[font].record(glyph.gid, glyph.cp);
    }
  }

  void write_page(std::string_view stream, bool compressed) {
    const int object = file_.reserve();
    const int contents = file_.reserve();
    if (!kids_.empty()) kids_ += ' ';
    kids_ += pdf_ref(object);
    ++page_count_;
    dict_.assign("<< /Type /Page /Parent ");
    dict_ += parent_and_box_;
    append_int(dict_, static_cast<std::size_t>(contents));
    dict_ += " 0 R >>";
    file_.object(object, dict_);
    dict_.assign("<< /Length ");
    append_int(dict_, stream.size());
    dict_ += compressed ? " /Filter /FlateDecode >>" : " >>";
    file_.object(contents, dict_, stream);
  }

  Shaper& shaper_;
  PageSize size_;
  bool compress_;
  detail::PdfCache* cache_;
  // The last page drawn as the file holds it: a view of `content_` or of the compressor's
  // buffer.
  std::string_view stream_;
  bool compressed_ = false;
  Glyph space_;
  std::optional<Deflater> deflater_;
  // What every page's dictionary says between "/Parent " and its contents' number.
  std::string parent_and_box_;
  std::string content_;
  std::string dict_;
  PdfFile file_;
  int pages_ = 0;
  int resources_ = 0;
  FontUsage usage_;
  std::string kids_;
  std::size_t page_count_ = 0;
};

}  // namespace

std::string write_pdf(const std::vector<Page>& pages, Shaper& shaper, std::string_view title,
                      bool compress, Paper paper) {
  PdfWriter writer(shaper, title, compress, paper);
  for (const Page& page : pages) writer.add_page(page);
  return std::move(writer).finish();
}

std::string make_pdf(Engine& engine, const ElementList& elements, const PdfOptions& options) {
  PdfWriter writer(engine.shaper(), options.title, options.compress, options.paper,
                   options.remember ? engine.pdf_cache_.get() : nullptr);
  if (auto title_page = engine.title_page(options.title, options.title_page, options.paper)) {
    writer.add_page(*title_page);
  }
  int laid_out = 0;
  engine.layout_pages(
      elements, LayoutOptions{options.numbers, options.paper, options.marks, options.locked_pages},
      [&writer, &options, &laid_out](Page page) {
        writer.add_page(page);
        if (options.on_page) options.on_page(++laid_out);
      });
  return std::move(writer).finish();
}

PdfOptions script_pdf_options(const Script& script, PdfOptions options, RevisionChoice choice) {
  options.title = script.title;
  options.title_page = script.title_page;
  const LayoutOptions layout =
      script_layout_options(script, LayoutOptions{options.numbers, options.paper}, choice);
  options.numbers = layout.numbers;
  options.marks = layout.marks;
  options.locked_pages = layout.locked_pages;
  if (script.revisions) {
    // The title page lists every reissue, oldest first.
    TitlePage page = options.title_page.value_or(TitlePage{});
    for (const RevisionSet& set : script.revisions->sets) {
      page.more.push_back({"Revision " + std::to_string(set.id), revision_header(set)});
    }
    options.title_page = std::move(page);
  }
  return options;
}

std::string missing_scripts_message(const std::vector<std::string>& scripts) {
  if (scripts.empty()) return {};
  std::string out = "Saved. ";
  for (std::size_t i = 0; i < scripts.size(); ++i) {
    if (i > 0) out += " and ";
    out += scripts[i];
  }
  out += " text is in the PDF as empty boxes \u2014 the engine does not carry a font for it yet.";
  return out;
}

}  // namespace fennel
