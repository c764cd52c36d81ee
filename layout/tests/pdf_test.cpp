/*
 * Tests the PDF writer at three levels: its number and string helpers, its ToUnicode map and
 * message text, and whole files that ParsedPdf reads back through their own trailer and
 * cross-reference table, so every object lookup also checks a byte offset. PdfTest builds one
 * engine for the whole suite in SetUpTestSuite and deletes it in TearDownTestSuite, and its tests
 * share it through pdf() and gids(). The file-level tests check object numbering, font subsets and
 * descriptors, content operators, paper sizes, the page callback and repeatable output. The last
 * test checks that an engine reusing its earlier work still writes what a fresh engine writes.
 */
#include "fennel/pdf.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <regex>
#include <string>
#include <tuple>
#include <vector>

#include "fennel/engine.h"
#include "pdf_content.h"
#include "pdf_fonts.h"
#include "pdf_syntax.h"

namespace fennel {
namespace {

// Reads a file the writer made through its own cross-reference table, so every lookup
// also checks that the offsets are right.
class ParsedPdf {
 public:
  // Checks the 19-byte header, then takes /Size and the startxref offset from a trailer that must
  // end the file; with no trailer, offsets_ stays empty and count() is 0.
  explicit ParsedPdf(std::string bytes) : bytes_(std::move(bytes)) {
    EXPECT_EQ(bytes_.substr(0, 19), "%PDF-1.7\n%\xC3\xA2\xC3\xA3\xC3\x8F\xC3\x93\n");
    std::smatch m;
    static const std::regex trailer(
        "trailer\n<< /Size (\\d+) /Root 1 0 R /Info 3 0 R >>\nstartxref\n(\\d+)\n%%EOF\n$");
    if (!std::regex_search(bytes_, m, trailer)) {
      ADD_FAILURE() << "no trailer";
      return;
    }
    std::size_t size = std::stoul(m[1]);
    std::size_t xref = std::stoul(m[2]);
    // The table must begin with one subsection from object 0 covering /Size entries, and the first
    // is the free entry for object 0.
    std::string head = "xref\n0 " + std::to_string(size) + "\n0000000000 65535 f \n";
    EXPECT_EQ(bytes_.compare(xref, head.size(), head), 0);
    for (std::size_t n = 1; n < size; ++n) {
      // Each cross-reference entry is exactly 20 bytes, so object n's entry lies 20 * (n - 1)
      // bytes after the head.
      std::string entry = bytes_.substr(xref + head.size() + 20 * (n - 1), 20);
      EXPECT_EQ(entry.substr(10), " 00000 n \n");
      std::size_t offset = std::stoul(entry.substr(0, 10));
      std::string header = std::to_string(n) + " 0 obj\n";
      // The recorded offset must land on "n 0 obj" for the right n; a wrong offset fails here.
      EXPECT_EQ(bytes_.compare(offset, header.size(), header), 0) << "object " << n;
      // Stores the offset just past the object header, so dict() starts right on the dictionary.
      offsets_.push_back(offset + header.size());
    }
  }

  int count() const { return static_cast<int>(offsets_.size()); }
  // Object n's dictionary is the rest of its first line, since the writer puts each dictionary on
  // one line; n counts from 1.
  std::string dict(int n) const {
    std::size_t start = offsets_.at(static_cast<std::size_t>(n - 1));
    return bytes_.substr(start, bytes_.find('\n', start) - start);
  }
  // Returns the raw bytes between "stream" and "endstream", using the dictionary's /Length, and
  // checks that the keywords sit exactly at both ends; returns empty when the object has no
  // /Length.
  std::string stream(int n) const {
    std::string d = dict(n);
    std::smatch m;
    static const std::regex length("/Length (\\d+)");
    if (!std::regex_search(d, m, length)) return {};
    std::size_t start = offsets_.at(static_cast<std::size_t>(n - 1)) + d.size() + 1;
    EXPECT_EQ(bytes_.compare(start, 7, "stream\n"), 0);
    std::size_t length_value = std::stoul(m[1]);
    EXPECT_EQ(bytes_.compare(start + 7 + length_value, 18, "\nendstream\nendobj\n"), 0);
    return bytes_.substr(start + 7, length_value);
  }
  // The content text of every page, in page order, inflated when stored compressed.
  std::vector<std::string> contents() const {
    std::vector<std::string> out;
    for (int n = 1; n <= count(); ++n) {
      std::string d = dict(n);
      if (d.starts_with("<< /Type /Page ")) {
        // stoi stops at the space after the number, so this reads just the object number of the
        // page's contents.
        int content = std::stoi(d.substr(d.find("/Contents ") + 10));
        std::string s = stream(content);
        if (dict(content).find("/FlateDecode") != std::string::npos) s = inflate(s);
        out.push_back(s);
      }
    }
    return out;
  }

  static std::string inflate(const std::string& packed) {
    // zlib needs a buffer of a known size, so it gets a generous guess; output that does not fit
    // fails the Z_OK check, and resize trims the buffer to what was written.
    std::string out(packed.size() * 20 + 1024, '\0');
    uLongf size = out.size();
    EXPECT_EQ(uncompress(reinterpret_cast<Bytef*>(out.data()), &size,
                         reinterpret_cast<const Bytef*>(packed.data()), packed.size()),
              Z_OK);
    out.resize(size);
    return out;
  }

 private:
  std::string bytes_;
  std::vector<std::size_t> offsets_;
};

class PdfTest : public testing::Test {
 protected:
  // One engine loaded from the font folder serves the whole suite; release() hands over the raw
  // pointer, which TearDownTestSuite deletes.
  static void SetUpTestSuite() {
    auto created = create_engine(font_folder_loader(FENNEL_FONT_DIR));
    ASSERT_TRUE(created) << created.error();
    engine_ = created->release();
  }
  static void TearDownTestSuite() {
    delete engine_;
    engine_ = nullptr;
  }

  static Element el(ElementType type, std::string text) { return Element{type, std::move(text)}; }
  static std::string pdf(const ElementList& elements, PdfOptions options = {}) {
    return make_pdf(*engine_, elements, options);
  }
  // The glyph ids of a word in hex, as they stand inside a glyph string.
  static std::string gids(std::string_view text) {
    std::string out;
    for (const Glyph& g : engine_->shaper().word(text)->glyphs) {
      char hex[16];
      std::snprintf(hex, sizeof hex, "%04x", static_cast<unsigned>(g.gid));
      out += hex;
    }
    return out;
  }

  static Engine* engine_;
};
Engine* PdfTest::engine_ = nullptr;

// pdf_number rounds to three decimals and drops trailing zeros: 599.609375 becomes 599.609,
// -0.0004 becomes 0 with no sign, and 0.1 + 0.2 becomes 0.3.
TEST(PdfSyntaxTest, ComputedNumbers) {
  struct Case {
    double value;
    const char* text;
  } cases[] = {
      {12, "12"},
      {599.609375, "599.609"},
      {747.36328125, "747.363"},
      {-12.5, "-12.5"},
      {0.1 + 0.2, "0.3"},
      {-0.0004, "0"},
      {0.0015, "0.002"},
      {-0.0015, "-0.002"},
      {1000.1, "1000.1"},
      {-341.796875, "-341.797"},
      {7.1953125, "7.195"},
      {0, "0"},
  };
  for (const Case& c : cases) EXPECT_EQ(pdf_number(c.value), c.text) << c.value;
}

TEST(PdfSyntaxTest, HexStrings) {
  std::string glyph;
  // Each glyph gets its own hex string, while extend_pdf_glyphs adds to the last one instead of
  // opening another.
  append_pdf_glyph(glyph, 0x2a);
  append_pdf_glyph(glyph, 0xbeef);
  EXPECT_EQ(glyph, "<002a><beef>");
  extend_pdf_glyphs(glyph, 0x31);
  EXPECT_EQ(glyph, "<002a><beef0031>");
  // Text strings are UTF-16BE after the FEFF byte-order mark, so é is 00E9.
  EXPECT_EQ(pdf_text_string("R\xC3\xA9"), "<FEFF005200E9>");
  // Above the basic plane a code point takes a surrogate pair.
  EXPECT_EQ(pdf_text_string("\xF0\x9F\x98\x80"), "<FEFFD83DDE00>");
  EXPECT_EQ(pdf_text_string(""), "<FEFF>");
}

TEST(PdfSyntaxTest, TextExtractionMapGroupsOfAHundred) {
  GlyphUsage usage;
  // Records ids 150 down to 1 as 'A' + gid % 26: gid 1 maps to B (0042), gid 7 to H (0048), gid
  // 100 to W (0057) and gid 101 to X (0058).
  for (std::uint32_t gid = 150; gid > 0; --gid) usage.record(gid, U'A' + gid % 26);
  usage.record(7, U'z');  // the first code point seen stays
  usage.record(500, {});  // drawn, but stands for no single character
  usage.record(501, U'\U0001F600');
  std::string map = to_unicode_map(usage);
  EXPECT_TRUE(map.starts_with("/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"));
  EXPECT_TRUE(map.ends_with("endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend"));
  // The entries come out sorted by id even though they were recorded from 150 down, in blocks of
  // at most 100: ids 1 to 100, then 101 to 150 plus 501, which makes 51.
  EXPECT_NE(map.find("endcodespacerange\n100 beginbfchar\n<0001> <0042>\n"), std::string::npos);
  EXPECT_NE(map.find("<0064> <0057>\nendbfchar\n51 beginbfchar\n<0065> <0058>\n"),
            std::string::npos);
  EXPECT_NE(map.find("<0007> <0048>\n"), std::string::npos);
  // Glyph 500 (01f4) has no code point, so it gets no entry.
  EXPECT_EQ(map.find("<01f4>"), std::string::npos);
  EXPECT_NE(map.find("<01f5> <D83DDE00>\nendbfchar\nendcmap"), std::string::npos);

  std::string empty = to_unicode_map(GlyphUsage{});
  // With nothing recorded, no bfchar block appears at all.
  EXPECT_NE(empty.find("endcodespacerange\nendcmap\n"), std::string::npos);
}

TEST(PdfMessageTest, MissingScripts) {
  EXPECT_EQ(missing_scripts_message({}), "");
  EXPECT_EQ(missing_scripts_message({"Devanagari"}),
            "Saved. Devanagari text is in the PDF as empty boxes \u2014 the engine does not "
            "carry a font for it yet.");
  // Several script names are joined with "and"; an empty list gives no message.
  EXPECT_EQ(missing_scripts_message({"Devanagari", "Kannada", "Telugu"}),
            "Saved. Devanagari and Kannada and Telugu text is in the PDF as empty boxes \u2014 "
            "the engine does not carry a font for it yet.");
}

TEST_F(PdfTest, FontDescriptorMetricsOfTheCarriedFonts) {
  struct Case {
    FontKey key;
    FontMetrics metrics;
  } cases[] = {
      {FontKey::Latin, {{-371, -257, 1568, 892}, 781, -342, 580}},
      // Debian's build of Noto Sans Malayalam reaches lower (yMin -383) than other builds.
      {FontKey::Malayalam, {{-808, -383, 2333, 864}, 864, -383, 714}},
      {FontKey::Tamil, {{-586, -321, 2188, 870}, 870, -370, 714}},
  };
  for (const Case& c : cases) {
    // The expected values are the bounding box, ascent, descent and cap height in font units.
    EXPECT_EQ(font_metrics(engine_->shaper().font(c.key)), c.metrics) << font_pdf_name(c.key);
  }
}

TEST_F(PdfTest, EnglishScriptWithATitle) {
  ElementList script = {el(ElementType::SceneHeading, "int. kitchen - day"),
                        el(ElementType::Action, "Anna pours tea."),
                        el(ElementType::Character, "anna"), el(ElementType::Dialogue, "Sit.")};
  ParsedPdf file(pdf(script, {.title = "R\xC3\xA9"}));
  // The resources every page shares (4), the title page (5, 6), the script page (7, 8),
  // then the one font (9 to 13), written once every page has been drawn.
  ASSERT_EQ(file.count(), 13);
  EXPECT_EQ(file.dict(1), "<< /Type /Catalog /Pages 2 0 R >>");
  EXPECT_EQ(file.dict(2), "<< /Type /Pages /Count 2 /Kids [5 0 R 7 0 R] >>");
  EXPECT_EQ(file.dict(3), "<< /Producer (fennel) /Title <FEFF005200E9> >>");
  EXPECT_EQ(file.dict(4), "<< /Font << /F0 9 0 R >> >>");
  // A subset: the six-letter tag, "+", then the font's name.
  std::smatch tag;
  const std::string type0 = file.dict(9);
  // The six-letter tag is taken from the file so the later checks can include it.
  ASSERT_TRUE(std::regex_search(type0, tag, std::regex("/BaseFont /([A-Z]{6})\\+")))
      << file.dict(9);
  const std::string name = tag[1].str() + "+CourierPrime";
  EXPECT_EQ(file.dict(9),
            "<< /Type /Font /Subtype /Type0 /BaseFont /" + name +
                " /Encoding /Identity-H /DescendantFonts [10 0 R] /ToUnicode 13 0 R >>");
  // Every glyph of the font has the same width in /W, 599.609, as the monospaced face shows.
  EXPECT_TRUE(std::regex_match(
      file.dict(10),
      std::regex("<< /Type /Font /Subtype /CIDFontType2 /BaseFont /" + tag[1].str() +
                 "\\+CourierPrime /CIDSystemInfo "
                 "<< /Registry \\(Adobe\\) /Ordering \\(Identity\\) /Supplement 0 >> "
                 "/FontDescriptor 11 0 R /DW 1000 /W \\[(\\d+ \\[599.609\\] ?)+\\] "
                 "/CIDToGIDMap /Identity >>")))
      << file.dict(10);
  // Flags 4 is Symbolic alone, and ItalicAngle 0 marks the upright face.
  EXPECT_EQ(file.dict(11), "<< /Type /FontDescriptor /FontName /" + name +
                               " /Flags 4 /FontBBox [-371 -257 1568 892] /ItalicAngle 0 /Ascent "
                               "781 /Descent -342 /CapHeight 580 /StemV 80 /FontFile2 12 0 R >>");
  // The font program is the subset of the glyphs drawn, not the whole file.
  const Font& latin = engine_->shaper().font(FontKey::Latin);
  std::vector<std::uint32_t> drawn;
  // These are the title page's words, the script's words as printed (the heading and cue in
  // capitals) and the space, which together are the glyphs drawn.
  for (std::string_view text :
       {"R\xC3\x89", "INT.", "KITCHEN", "-", "DAY", "Anna", "pours", "tea.", "ANNA", "Sit.", " "}) {
    for (const Glyph& g : engine_->shaper().word(text)->glyphs) drawn.push_back(g.gid);
  }
  // subset() is given the sorted, distinct set of glyph ids.
  std::sort(drawn.begin(), drawn.end());
  drawn.erase(std::unique(drawn.begin(), drawn.end()), drawn.end());
  const std::string subset = latin.subset(drawn);
  EXPECT_EQ(file.dict(12), "<< /Length " + std::to_string(subset.size()) + " /Length1 " +
                               std::to_string(subset.size()) + " >>");
  EXPECT_EQ(file.stream(12), subset);
  EXPECT_LT(subset.size(), latin.bytes().size() / 4);
  EXPECT_NE(file.stream(13).find("beginbfchar"), std::string::npos);
  EXPECT_EQ(file.dict(5),
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources 4 0 R /Contents 6 0 "
            "R >>");
  EXPECT_TRUE(file.dict(6).ends_with(" /Filter /FlateDecode >>"));

  // Latin text at its nominal advances needs no corrections inside the glyph arrays.
  for (const std::string& content : file.contents()) {
    // A number straight after a hex string would be a spacing correction inside a TJ array.
    EXPECT_FALSE(std::regex_search(content, std::regex(">-?[0-9]"))) << content;
  }
  // The heading's first line: baseline 80.63671875 below the top.
  EXPECT_NE(file.contents()[1].find("BT\n/F0 12 Tf\n1 0 0 1 108 711.363 Tm\n[<" + gids("INT.") +
                                    gids(" ") + gids("KITCHEN")),
            std::string::npos);
}

TEST_F(PdfTest, DocumentInformationAndEmptyDocuments) {
  // Without a title there is no /Title; with no glyph drawn anywhere there are no fonts.
  ParsedPdf empty(pdf({}));
  EXPECT_EQ(empty.dict(3), "<< /Producer (fennel) >>");
  ASSERT_EQ(empty.count(), 6);
  EXPECT_EQ(empty.dict(4), "<< /Font <<  >> >>");
  EXPECT_EQ(empty.dict(5),
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources 4 0 R /Contents 6 0 "
            "R >>");
  ASSERT_EQ(empty.contents().size(), 1u);
  EXPECT_EQ(empty.contents()[0], "BT\n\nET");
}

TEST_F(PdfTest, PageNumberOfPageTwo) {
  ElementList script;
  // Forty actions overflow the first page, so a page 2 exists.
  for (int i = 0; i < 40; ++i) script.push_back(el(ElementType::Action, "Rain."));
  ParsedPdf file(pdf(script, {.compress = false}));
  auto contents = file.contents();
  ASSERT_GE(contents.size(), 2u);
  // The page number "2." is drawn at baseline 747.363, which is 792 - 44.63671875, that is a line
  // at y 36 plus the 8.63671875 offset to its baseline.
  EXPECT_NE(contents[1].find("/F0 12 Tf\n1 0 0 1 525.609 747.363 Tm\n[<" + gids("2.") + ">] TJ"),
            std::string::npos);
  // Page 1 has no number drawn at that height.
  EXPECT_EQ(contents[0].find(" 747.363 Tm"), std::string::npos);
}

// The progress line hears every script page once, in order, and never the title page.
TEST_F(PdfTest, EachScriptPageIsToldAsItIsLaidOut) {
  ElementList script;
  for (int i = 0; i < 40; ++i) script.push_back(el(ElementType::Action, "Rain."));
  std::vector<int> told;
  PdfOptions options{.title = "Monsoon", .compress = false};
  options.on_page = [&told](int page) { told.push_back(page); };
  ParsedPdf file(pdf(script, options));
  // There are three content streams, but the callback hears only 1 and 2, since the title page is
  // not counted.
  ASSERT_EQ(file.contents().size(), 3u);  // the title page and two script pages
  EXPECT_EQ(told, (std::vector<int>{1, 2}));
}

TEST_F(PdfTest, A4PagesAreA4FromTheTitlePageOn) {
  ElementList script;
  // Fifty-five actions fill three Letter script pages but only two on A4.
  for (int i = 0; i < 55; ++i) script.push_back(el(ElementType::Action, "Rain."));
  const PdfOptions letter{.title = "Monsoon", .compress = false};
  PdfOptions a4 = letter;
  a4.paper = Paper::A4;
  for (const auto& [options, box, baseline_y, pages] :
       {std::tuple{letter, "[0 0 612 792]", "711.363", 4},
        std::tuple{a4, "[0 0 595.28 841.89]", "761.253", 3}}) {
    SCOPED_TRACE(box);
    ParsedPdf file(pdf(script, options));
    int page_objects = 0;
    for (int n = 1; n <= file.count(); ++n) {
      const std::string d = file.dict(n);
      if (!d.starts_with("<< /Type /Page ")) continue;
      ++page_objects;
      EXPECT_NE(d.find(std::string("/MediaBox ") + box + " "), std::string::npos) << d;
    }
    // A title page and the script, which A4's extra depth holds on fewer pages.
    EXPECT_EQ(page_objects, pages);
    // The first line is as far below the top edge on either paper.
    EXPECT_NE(file.contents().at(1).find(std::string("1 0 0 1 108 ") + baseline_y + " Tm"),
              std::string::npos);
  }
}

TEST_F(PdfTest, UncompressedContentStreams) {
  ElementList script = {el(ElementType::Action, "One."), el(ElementType::Action, "Two.")};
  std::string packed = pdf(script);
  std::string plain = pdf(script, {.compress = false});
  ParsedPdf a(packed), b(plain);
  // Once inflated, the compressed file's page contents are the same text as the plain file's.
  EXPECT_EQ(a.contents(), b.contents());
  for (int n = 1; n <= b.count(); ++n) {
    std::string d = b.dict(n);
    EXPECT_EQ(d.find("/Filter"), std::string::npos);
    // The last object is a stream, and without compression its dictionary holds /Length alone.
    if (n == b.count()) {
      EXPECT_EQ(d, "<< /Length " + std::to_string(b.stream(n).size()) + " >>");
    }
  }
}

TEST_F(PdfTest, LatinAndTamilOnlyNameTheirFontsByKey) {
  ElementList script = {el(ElementType::Character, "anna"),
                        el(ElementType::Dialogue,
                           "\xE0\xAE\xB5\xE0\xAE\xA3\xE0\xAE\x95\xE0\xAF\x8D"
                           "\xE0\xAE\x95\xE0\xAE\xAE\xE0\xAF\x8D, Ravi")};
  ParsedPdf file(pdf(script));
  // Sixteen objects: four shared ones, one page and its contents, then five for each of the two
  // fonts.
  ASSERT_EQ(file.count(), 4 + 2 + 5 * 2);
  EXPECT_TRUE(std::regex_search(
      file.dict(12),
      std::regex("^<< /Type /Font /Subtype /Type0 /BaseFont /[A-Z]{6}\\+NotoSansTamil ")))
      << file.dict(12);
  // The resource name comes from the font's key, F0 for Latin and F2 for Tamil, not from the order
  // in which the fonts were used.
  EXPECT_EQ(file.dict(4), "<< /Font << /F0 7 0 R /F2 12 0 R >> >>");
  // The Tamil word is wrapped in its replacement text; the comma after it is Courier.
  std::string content = file.contents()[0];
  // Tamil is set at 11 points, and the marked span carries the replacement text, which includes
  // the trailing comma.
  EXPECT_NE(content.find("/Span <</ActualText <FEFF0BB50BA30B950BCD0B950BAE0BCD002C>>> BDC\n/F2 "
                         "11 Tf\n"),
            std::string::npos)
      << content;
}

TEST_F(PdfTest, SubsetTagsFollowTheGlyphsDrawn) {
  // Object 7 is the first font's Type0 dictionary in a file with no title; the helper returns ""
  // when no tag is found.
  const auto tag_of = [](const std::string& bytes) {
    std::smatch match;
    const std::string dict = ParsedPdf(bytes).dict(7);
    return std::regex_search(dict, match, std::regex("/BaseFont /([A-Z]{6})\\+")) ? match[1].str()
                                                                                  : std::string();
  };
  const std::string rain = pdf({el(ElementType::Action, "Rain.")});
  // The same script written twice gives byte-identical files.
  EXPECT_EQ(pdf({el(ElementType::Action, "Rain.")}), rain);
  EXPECT_FALSE(tag_of(rain).empty());
  // The same glyphs in another order share the subset; other glyphs make another.
  EXPECT_EQ(tag_of(pdf({el(ElementType::Action, "niaR.")})), tag_of(rain));
  EXPECT_NE(tag_of(pdf({el(ElementType::Action, "Snow.")})), tag_of(rain));
}

TEST_F(PdfTest, DrawsGlyphsByOperator) {
  const Font& tamil = engine_->shaper().font(FontKey::Tamil);
  auto space = engine_->shaper().word(" ");
  auto latin = engine_->shaper().word("A");
  std::uint32_t ka = engine_->shaper().word("\xE0\xAE\x95")->glyphs.at(0).gid;
  // The nominal advance in points at 11-point Tamil is advance * 11 / upem.
  double ka_nominal = tamil.advance(ka) * 11.0 / tamil.upem();
  auto word = std::make_shared<Word>(Word{"\xE0\xAE\x95\xE0\xAE\x95\xE0\xAE\x95"});
  word->fonts = {FontKey::Tamil};
  // Shaped narrower than nominal, then offset, then plain.
  word->glyphs = {{FontKey::Tamil, ka, ka_nominal - 0.11, 0, 0, U'\u0B95'},
                  {FontKey::Tamil, ka, 0, 0.5, -1, {}},
                  {FontKey::Tamil, ka, ka_nominal, 0, 0, {}}};
  Page page;
  page.lines.push_back(Line{});  // an empty line contributes an empty line of text
  Line line;
  line.x = 100;
  line.baseline = 92;
  line.words = {latin, word};
  page.lines.push_back(line);

  FontUsage usage;
  // The line's baseline 92 becomes y 700 on the 792-point Letter page.
  std::string content = page_content(page, paper_geometry(Paper::Letter).page.height,
                                     engine_->shaper(), space->glyphs.at(0), usage);
  std::string k;
  append_pdf_glyph(k, ka);
  // The pen is at 100 plus two 7.1953125 Latin advances (A and the space) plus the first ka's
  // shaped advance; the zero-advance second glyph leaves it unmoved for the third.
  double pen = 100 + 2 * 7.1953125 + ka_nominal - 0.11;
  EXPECT_EQ(content, "BT\n\n/F0 12 Tf\n1 0 0 1 100 700 Tm\n[<" + gids("A") + gids(" ") +
                         ">] TJ\n/Span <</ActualText <FEFF0B950B950B95>>> BDC\n/F2 11 Tf\n[" + k +
                         "10] TJ\n1 0 0 1 " + pdf_number(pen + 0.5) + " 699 Tm\n" + k +
                         " Tj\n1 0 0 1 " + pdf_number(pen) + " 700 Tm\n[" + k + "] TJ\nEMC\nET");
  // Usage is indexed by font key, and the first code point recorded for ka is the one kept, since
  // the later glyphs have none.
  EXPECT_EQ(usage[2].glyphs(), std::vector<std::uint32_t>{ka});
  EXPECT_EQ(usage[2].code_point(ka), U'\u0B95');
  // Font slot 1 draws nothing, so its usage stays empty.
  EXPECT_TRUE(usage[1].empty());
}

// An engine that wrote a file before reuses what did not change; the next file must still
// be the one an engine that never wrote one makes, whatever changed in between.
TEST(PdfAgainTest, AFileAfterAnotherIsTheFileAFreshEngineWrites) {
  // Each call builds a separate engine, so the reference file is never shaped by earlier writes.
  auto make_engine = [] {
    auto created = create_engine(font_folder_loader(FENNEL_FONT_DIR));
    EXPECT_TRUE(created) << created.error();
    return std::move(*created);
  };
  ElementList script;
  for (int scene = 0; scene < 12; ++scene) {
    script.push_back({ElementType::SceneHeading, "INT. TEA STALL - NIGHT"});
    script.push_back({ElementType::Action, "Steam rises off the glasses. Rain drums on the tin."});
    script.push_back({ElementType::Character, "AMMINI"});
    script.push_back({ElementType::Dialogue, "One more glass, and then we close for the night."});
  }
  // remember asks the engine to keep its work for the next file.
  const PdfOptions options{
      .title = "Monsoon", .title_page = TitlePage{.credit = "by"}, .remember = true};
  using Change = void (*)(ElementList&, PdfOptions&);
  const std::tuple<const char*, Change> changes[] = {
      {"letters typed at the end", [](ElementList& s, PdfOptions&) { s.back().text += "aaa"; }},
      {"a paragraph before every page",
       [](ElementList& s, PdfOptions&) {
         s.insert(s.begin(), {ElementType::Action, "Thunder, far off."});
       }},
      {"a word in the middle",
       [](ElementList& s, PdfOptions&) {
         // Index 21 is 5 * 4 + 1, the action of the sixth scene.
         s[21].text = "Steam rises off the kettles. Rain drums on the tin.";
       }},
      {"glyphs no page drew before",
       [](ElementList& s, PdfOptions&) { s.back().text += " \u00E9t\u00E9 \u0D2E\u0D34"; }},
      {"a script whose font is loaded when needed",
       [](ElementList& s, PdfOptions&) {
         s.back().text += " \u0928\u092E\u0938\u094D\u0924\u0947";
       }},
      {"uncompressed", [](ElementList&, PdfOptions& o) { o.compress = false; }},
      {"scene numbers", [](ElementList&, PdfOptions& o) { o.numbers = true; }},
      {"A4", [](ElementList&, PdfOptions& o) { o.paper = Paper::A4; }},
      {"the title", [](ElementList&, PdfOptions& o) { o.title = "Monsoon Night"; }},
      {"nothing", [](ElementList&, PdfOptions&) {}},
  };
  for (const auto& [what, change] : changes) {
    SCOPED_TRACE(what);
    auto engine = make_engine();
    const std::string first = make_pdf(*engine, script, options);
    ElementList changed_script = script;
    PdfOptions changed_options = options;
    change(changed_script, changed_options);
    const std::string again = make_pdf(*engine, changed_script, changed_options);
    // Only the "nothing" change may give the same bytes as before.
    EXPECT_EQ(again == first, std::string_view(what) == "nothing");
    // The file written after another must equal the one a fresh engine writes from the same
    // changed input.
    EXPECT_EQ(again, make_pdf(*make_engine(), changed_script, changed_options));
    // And back: the pages of the first file are no longer all the engine keeps.
    EXPECT_EQ(make_pdf(*engine, script, options), first);
  }
}

}  // namespace
}  // namespace fennel
