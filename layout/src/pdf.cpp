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
    bytes_ += std::to_string(number);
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
  static constexpr std::size_t kUnwritten = 0;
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

// Writes the font's five objects, numbered from `m`.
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
// shares are written last.
class PdfWriter {
 public:
  PdfWriter(Shaper& shaper, std::string_view title, bool compress, Paper paper)
      : shaper_(shaper), size_(paper_geometry(paper).page) {
    auto space_word = shaper.word(" ");
    // A font without a space glyph still separates words, with its missing-glyph box.
    space_ = space_word->glyphs.empty() ? Glyph{FontKey::Latin, 0, shaper.space()}
                                        : space_word->glyphs.front();
    if (compress) deflater_.emplace();
    media_box_ = "[0 0 " + pdf_number(size_.width) + ' ' + pdf_number(size_.height) + ']';
    const int catalog = file_.reserve();
    pages_ = file_.reserve();
    const int info = file_.reserve();
    resources_ = file_.reserve();
    file_.object(catalog, "<< /Type /Catalog /Pages " + pdf_ref(pages_) + " >>");
    file_.object(info, title.empty()
                           ? "<< /Producer (fennel) >>"
                           : "<< /Producer (fennel) /Title " + pdf_text_string(title) + " >>");
  }

  void add_page(const Page& page) {
    std::string content = page_content(page, size_.height, shaper_, space_, usage_);
    bool compressed = false;
    // Without memory for the compressor the page is still written, uncompressed.
    if (deflater_) {
      if (auto packed = deflater_->deflate(content)) {
        content = std::move(*packed);
        compressed = true;
      }
    }
    const int object = file_.reserve();
    const int contents = file_.reserve();
    if (!kids_.empty()) kids_ += ' ';
    kids_ += pdf_ref(object);
    ++page_count_;
    file_.object(object, "<< /Type /Page /Parent " + pdf_ref(pages_) + " /MediaBox " + media_box_ +
                             " /Resources " + pdf_ref(resources_) + " /Contents " +
                             pdf_ref(contents) + " >>");
    const std::string length = std::to_string(content.size());
    file_.object(contents,
                 compressed ? "<< /Length " + length + " /Filter /FlateDecode >>"
                            : "<< /Length " + length + " >>",
                 content);
  }

  std::string finish() && {
    std::vector<std::pair<FontKey, int>> fonts;
    for (FontKey key : kFontKeys) {
      const GlyphUsage& usage = usage_[static_cast<std::size_t>(key)];
      if (usage.empty()) continue;
      const int first = file_.reserve();
      for (int more = 1; more < 5; ++more) file_.reserve();
      write_font(file_, shaper_.font(key), usage, first);
      fonts.emplace_back(key, first);
    }
    file_.object(resources_, font_resources(fonts));
    file_.object(pages_, "<< /Type /Pages /Count " + std::to_string(page_count_) + " /Kids [" +
                             kids_ + "] >>");
    return std::move(file_).finish();
  }

 private:
  Shaper& shaper_;
  PageSize size_;
  Glyph space_;
  std::optional<Deflater> deflater_;
  std::string media_box_;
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
  PdfWriter writer(engine.shaper(), options.title, options.compress, options.paper);
  if (auto title_page = engine.title_page(options.title, options.title_page, options.paper)) {
    writer.add_page(*title_page);
  }
  engine.layout_pages(elements, LayoutOptions{options.numbers, options.paper},
                      [&writer](Page page) { writer.add_page(page); });
  return std::move(writer).finish();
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
