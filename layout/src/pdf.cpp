#include "fennel/pdf.h"

#include <zlib.h>

#include <cstdint>
#include <cstdio>

#include "pdf_content.h"
#include "pdf_fonts.h"
#include "pdf_syntax.h"

namespace fennel {
namespace {

// Page contents are repetitive operator text that even the fastest level shrinks to a
// quarter; the higher levels save little more and cost several times the time.
constexpr int kCompressionLevel = Z_BEST_SPEED;

// The file grows in one buffer; each object's offset is taken as it is started, so the
// cross-reference table needs no second pass.
class PdfFile {
 public:
  explicit PdfFile(std::size_t expected_size) {
    bytes_.reserve(expected_size);
    // The second line's high bytes tell tools the file is binary.
    bytes_ += "%PDF-1.7\n%\xC3\xA2\xC3\xA3\xC3\x8F\xC3\x93\n";
  }

  void object(std::string_view dict) { object(dict, std::nullopt); }

  void object(std::string_view dict, std::optional<std::string_view> stream) {
    offsets_.push_back(bytes_.size());
    bytes_ += std::to_string(offsets_.size());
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

  std::string finish() && {
    std::size_t xref = bytes_.size();
    std::string count = std::to_string(offsets_.size() + 1);
    bytes_ += "xref\n0 ";
    bytes_ += count;
    bytes_ += "\n0000000000 65535 f \n";
    for (std::size_t offset : offsets_) {
      char entry[21];
      std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
      bytes_.append(entry, 20);
    }
    bytes_ += "trailer\n<< /Size ";
    bytes_ += count;
    bytes_ += " /Root 1 0 R /Info 3 0 R >>\nstartxref\n";
    bytes_ += std::to_string(xref);
    bytes_ += "\n%%EOF\n";
    return std::move(bytes_);
  }

 private:
  std::string bytes_;
  std::vector<std::size_t> offsets_;
};

// One compressor for every page of a file: setting one up costs a quarter of a megabyte
// of tables, more than compressing a page of text does. A reset stream compresses exactly
// as a fresh one would.
class Deflater {
 public:
  Deflater() { ready_ = deflateInit(&stream_, kCompressionLevel) == Z_OK; }
  ~Deflater() {
    if (ready_) deflateEnd(&stream_);
  }
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;

  // The zlib stream of `text`, or nothing when the compressor could not get memory.
  std::optional<std::string> deflate(const std::string& text) {
    if (!ready_ || deflateReset(&stream_) != Z_OK) return std::nullopt;
    auto bound = deflateBound(&stream_, static_cast<uLong>(text.size()));
    if (buffer_.size() < bound) buffer_.resize(bound);
    stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream_.avail_in = static_cast<uInt>(text.size());
    stream_.next_out = buffer_.data();
    stream_.avail_out = static_cast<uInt>(buffer_.size());
    if (::deflate(&stream_, Z_FINISH) != Z_STREAM_END) return std::nullopt;
    return std::string(reinterpret_cast<const char*>(buffer_.data()), stream_.total_out);
  }

 private:
  z_stream stream_{};
  bool ready_ = false;
  std::vector<Bytef> buffer_;
};

struct Content {
  std::string bytes;
  bool compressed = false;
};

std::string font_resources(const std::vector<FontKey>& used, int first_font_object) {
  std::string out = "<< /Font << ";
  int object = first_font_object;
  for (std::size_t i = 0; i < used.size(); ++i, object += 5) {
    if (i > 0) out += ' ';
    out += "/F";
    out += std::to_string(static_cast<int>(used[i]));
    out += ' ';
    out += pdf_ref(object);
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

void write_font(PdfFile& file, const Font& font, const GlyphUsage& usage, int m) {
  const std::vector<std::uint32_t> glyphs = usage.glyphs();
  std::string program = font.subset(glyphs);
  std::string name(font_pdf_name(font.key()));
  // Should the subsetter fail, the whole font still draws the page.
  if (program.empty()) {
    program = font.bytes();
  } else {
    name = subset_tag(font, glyphs) + "+" + name;
  }
  file.object("<< /Type /Font /Subtype /Type0 /BaseFont /" + name +
              " /Encoding /Identity-H /DescendantFonts [" + pdf_ref(m + 1) + "] /ToUnicode " +
              pdf_ref(m + 4) + " >>");
  file.object("<< /Type /Font /Subtype /CIDFontType2 /BaseFont /" + name +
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
  file.object("<< /Type /FontDescriptor /FontName /" + name + flags +
              std::to_string(metrics.bbox[0]) + ' ' + std::to_string(metrics.bbox[1]) + ' ' +
              std::to_string(metrics.bbox[2]) + ' ' + std::to_string(metrics.bbox[3]) +
              "] /ItalicAngle " + italic_angle + " /Ascent " + std::to_string(metrics.ascent) +
              " /Descent " + std::to_string(metrics.descent) + " /CapHeight " +
              std::to_string(metrics.cap_height) + " /StemV 80 /FontFile2 " + pdf_ref(m + 3) +
              " >>");
  std::string length = std::to_string(program.size());
  file.object("<< /Length " + length + " /Length1 " + length + " >>", program);
  std::string map = to_unicode_map(usage);
  file.object("<< /Length " + std::to_string(map.size()) + " >>", map);
}

}  // namespace

std::string write_pdf(std::vector<Page> pages, Shaper& shaper, std::string_view title,
                      bool compress, Paper paper) {
  const PageSize size = paper_geometry(paper).page;
  auto space_word = shaper.word(" ");
  // A font without a space glyph still separates words, with its missing-glyph box.
  const Glyph space = space_word->glyphs.empty() ? Glyph{FontKey::Latin, 0, shaper.space()}
                                                 : space_word->glyphs.front();

  // Font objects list the glyphs drawn, so every page is drawn before anything is written.
  FontUsage usage;
  std::optional<Deflater> deflater;
  if (compress) deflater.emplace();
  std::vector<Content> contents;
  contents.reserve(pages.size());
  std::size_t expected_size = 4096 + pages.size() * 256;
  for (Page& page : pages) {
    Content content{page_content(page, size.height, shaper, space, usage)};
    // Drawn, a page's lines are no longer needed: a long script never holds them and its
    // page contents at once.
    std::vector<Line>().swap(page.lines);
    if (deflater) {
      // Without memory for the compressor the page is still written, uncompressed.
      if (auto packed = deflater->deflate(content.bytes)) content = {std::move(*packed), true};
    }
    expected_size += content.bytes.size();
    contents.push_back(std::move(content));
  }
  std::vector<FontKey> used;
  for (FontKey key : kFontKeys) {
    if (!usage[static_cast<std::size_t>(key)].empty()) {
      used.push_back(key);
      // A subset is a small part of the file.
      expected_size += shaper.font(key).bytes().size() / 4 + 4096;
    }
  }

  const int font_count = static_cast<int>(used.size());
  const int first_page = 4 + 5 * font_count;
  PdfFile file(expected_size);
  file.object("<< /Type /Catalog /Pages 2 0 R >>");
  std::string kids;
  for (std::size_t j = 0; j < pages.size(); ++j) {
    if (j > 0) kids += ' ';
    kids += pdf_ref(first_page + 2 * static_cast<int>(j));
  }
  file.object("<< /Type /Pages /Count " + std::to_string(pages.size()) + " /Kids [" + kids +
              "] >>");
  file.object(title.empty() ? "<< /Producer (fennel) >>"
                            : "<< /Producer (fennel) /Title " + pdf_text_string(title) + " >>");
  for (int k = 0; k < font_count; ++k) {
    FontKey key = used[static_cast<std::size_t>(k)];
    write_font(file, shaper.font(key), usage[static_cast<std::size_t>(key)], 4 + 5 * k);
  }
  std::string resources = font_resources(used, 4);
  const std::string media_box =
      "[0 0 " + pdf_number(size.width) + ' ' + pdf_number(size.height) + ']';
  for (std::size_t j = 0; j < pages.size(); ++j) {
    int object = first_page + 2 * static_cast<int>(j);
    file.object("<< /Type /Page /Parent 2 0 R /MediaBox " + media_box + " /Resources " + resources +
                " /Contents " + pdf_ref(object + 1) + " >>");
    const Content& content = contents[j];
    std::string length = std::to_string(content.bytes.size());
    file.object(content.compressed ? "<< /Length " + length + " /Filter /FlateDecode >>"
                                   : "<< /Length " + length + " >>",
                content.bytes);
  }
  return std::move(file).finish();
}

std::string make_pdf(Engine& engine, const ElementList& elements, const PdfOptions& options) {
  LayoutResult result = engine.layout(elements, LayoutOptions{options.numbers, options.paper});
  std::vector<Page> pages;
  pages.reserve(result.pages.size() + 1);
  if (auto title_page = engine.title_page(options.title, options.title_page, options.paper)) {
    pages.push_back(std::move(*title_page));
  }
  for (Page& page : result.pages) pages.push_back(std::move(page));
  return write_pdf(std::move(pages), engine.shaper(), options.title, options.compress,
                   options.paper);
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
