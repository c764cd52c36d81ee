// Writing a Final Draft file: a small document Final Draft opens, with what it has no
// place for kept in fennel's own attributes.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <utility>
#include <vector>

#include "fdx_names.h"
#include "fennel/fdx.h"
#include "fennel/printing.h"
#include "fennel/revisions.h"
#include "fennel/text.h"
#include "xml_text.h"

namespace fennel {

namespace {

using namespace fdx_names;

std::string_view paragraph_type(ElementType type) {
  switch (type) {
    case ElementType::SceneHeading:
      return "Scene Heading";
    case ElementType::Action:
      return "Action";
    case ElementType::Character:
      return "Character";
    case ElementType::Parenthetical:
      return "Parenthetical";
    case ElementType::Dialogue:
      return "Dialogue";
    case ElementType::Transition:
      return "Transition";
    case ElementType::Lyric:
      return "Singing";
  }
  return "Action";
}

std::string_view style_name(std::uint8_t style) {
  static constexpr std::string_view kNames[] = {
      "",          "Italic",           "Bold",           "Bold+Italic",
      "Underline", "Italic+Underline", "Bold+Underline", "Bold+Italic+Underline",
  };
  return kNames[style & kStyleMask];
}

// `revision`: the RevisionID each run carries, when the script has revision sets.
void open_run(std::string& out, std::optional<int> revision) {
  out += "<Text";
  if (revision) {
    out += " RevisionID=\"";
    out += std::to_string(*revision);
    out += '"';
  }
}

// One Text run per stretch of one style.
void append_runs(std::string& out, std::string_view text, const std::vector<std::uint8_t>& styles,
                 std::optional<int> revision) {
  if (styles.size() != text.size()) {
    open_run(out, revision);
    out += '>';
    append_xml_escaped(out, text);
    out += "</Text>";
    return;
  }
  for (std::size_t i = 0; i < text.size();) {
    std::size_t end = i;
    while (end < text.size() && styles[end] == styles[i]) ++end;
    const std::string_view style = style_name(styles[i]);
    open_run(out, revision);
    if (!style.empty()) {
      out += " Style=\"";
      out += style;
      out += '"';
    }
    out += '>';
    append_xml_escaped(out, text.substr(i, end - i));
    out += "</Text>";
    i = end;
  }
}

struct ParagraphForm {
  std::string_view alignment;
  bool new_page = false;
  std::optional<std::string> number;  // a heading's written scene number
  // The title page field a line belongs to, so that the file reads back into the same
  // fields; Final Draft itself keeps its title page as free lines.
  std::string_view field;
  std::optional<int> revision;  // RevisionID of the runs, when the script has sets
  std::optional<int> deleted_before;
};

void append_paragraph(std::string& out, std::size_t indent, std::string_view type,
                      const ParagraphForm& form, std::string_view text,
                      const std::vector<std::uint8_t>& styles = {}) {
  out.append(indent, ' ');
  out += "<Paragraph Type=\"";
  out += type;
  out += '"';
  if (!form.alignment.empty()) {
    out += " Alignment=\"";
    out += form.alignment;
    out += '"';
  }
  if (form.number) {
    out += " Number=\"";
    append_xml_escaped(out, *form.number);
    out += '"';
  }
  if (form.new_page) out += " StartsNewPage=\"Yes\"";
  if (!form.field.empty()) {
    out += ' ';
    out += kFieldAttribute;
    out += "=\"";
    append_xml_escaped(out, form.field);
    out += '"';
  }
  if (form.deleted_before) {
    out += ' ';
    out += kDeletedAttribute;
    out += "=\"" + std::to_string(*form.deleted_before) + '"';
  }
  out += ">\n";
  out.append(indent + 2, ' ');
  if (text.empty()) {
    open_run(out, form.revision);
    out += "></Text>";
  } else {
    append_runs(out, text, styles, form.revision);
  }
  out += "\n";
  out.append(indent, ' ');
  out += "</Paragraph>\n";
}

// A title page line as Final Draft shows it: its marks turned into styles.
void append_title_paragraph(std::string& out, std::string_view alignment, std::string_view field,
                            std::string_view line) {
  Printer printer({false, false});
  PrintedElement printed =
      printer.next(Element{ElementType::Dialogue, std::string(line), {}, false, {}});
  if (!is_printed(printed.role)) return;
  append_paragraph(out, 4, "General", {alignment, false, std::nullopt, field}, printed.text,
                   printed.styles);
}

// Each line of a value is a paragraph of its own, so a two-line title or a three-line
// address keeps its lines.
void append_title_value(std::string& out, std::string_view alignment, std::string_view field,
                        const std::optional<std::string>& value) {
  if (!value || is_blank(*value)) return;
  for (std::string_view line : split_value_lines(*value)) {
    append_title_paragraph(out, alignment, field, line);
  }
}

void append_title_page(std::string& out, std::string_view title,
                       const std::optional<TitlePage>& page) {
  const bool has_title = !is_blank(title);
  if (!has_title && title_page_is_empty(page)) return;
  const std::size_t start = out.size();
  out += "  <TitlePage>\n    <Content>\n";
  const std::size_t empty_size = out.size();
  if (has_title) append_title_value(out, "Center", kTitleField, std::string(title));
  if (page) {
    for (const TitlePageField& f : kTitlePageFields) {
      const bool centred = f.member == &TitlePage::credit || f.member == &TitlePage::author ||
                           f.member == &TitlePage::source;
      append_title_value(out, centred ? "Center" : "Left", f.label, (*page).*f.member);
    }
    for (const TitlePageEntry& entry : page->more) {
      append_title_value(out, "Left", entry.key, entry.value);
    }
  }
  if (out.size() == empty_size) {
    out.resize(start);
    return;
  }
  out += "    </Content>\n  </TitlePage>\n";
}

// "#8eb8e5" as Final Draft writes colours, sixteen bits a channel: "#8E8EB8B8E5E5".
std::string fdx_color(std::string_view color) {
  std::string out = "#";
  for (std::size_t i = 1; i + 1 < color.size() && i < 7; i += 2) {
    for (int twice = 0; twice < 2; ++twice) {
      out += static_cast<char>(std::toupper(static_cast<unsigned char>(color[i])));
      out += static_cast<char>(std::toupper(static_cast<unsigned char>(color[i + 1])));
    }
  }
  return out.size() == 13 ? out : "#FFFFFFFFFFFF";
}

void append_attribute(std::string& out, std::string_view name, std::string_view value) {
  out += ' ';
  out += name;
  out += "=\"";
  append_xml_escaped(out, value);
  out += '"';
}

void append_revisions(std::string& out, const Revisions& revisions) {
  const int active = revisions.current.value_or(revisions.sets.back().id);
  out += "  <Revisions ActiveSet=\"" + std::to_string(active) + "\" Location=\"7.75\"";
  out += revisions.current ? " RevisionMode=\"Yes\"" : " RevisionMode=\"No\"";
  if (revisions.deleted_at_end) {
    out += " FennelDeletedAtEnd=\"" + std::to_string(*revisions.deleted_at_end) + '"';
  }
  out += ">\n";
  for (const RevisionSet& set : revisions.sets) {
    const std::string color = fdx_color(set.color);
    out += "    <Revision";
    append_attribute(out, "ID", std::to_string(set.id));
    append_attribute(out, "Name", set.name);
    append_attribute(out, "Color", color);
    append_attribute(out, "PageColor", color);
    append_attribute(out, "Mark", "*");
    if (!set.date.empty()) append_attribute(out, kDateAttribute, set.date);
    out += "/>\n";
  }
  out += "  </Revisions>\n";
}

std::string write_document(const ElementList& elements, std::string_view title,
                           const std::optional<TitlePage>& title_page, const Script* script) {
  const bool revised = script != nullptr && script->revisions && !script->revisions->sets.empty();
  // The paragraph each element was written as, for the locked pages.
  std::vector<std::size_t> paragraph_of;
  std::size_t paragraphs = 0;
  const bool locked_pages = script != nullptr && script->locked_pages;
  if (locked_pages) paragraph_of.reserve(elements.size());
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\" ?>\n"
      "<FinalDraft DocumentType=\"Script\" Template=\"No\" Version=\"5\">\n"
      "  <Content>\n";
  // A paragraph's markup is about seventy bytes; reserving spares a long script the
  // copies of a growing string.
  std::size_t size = out.size() + 64;
  for (const Element& element : elements) size += element.text.size() + 72;
  out.reserve(size);
  std::vector<std::optional<DualSide>> pairing = dual_pairing(elements);
  bool block_open = false;
  auto close_block = [&] {
    out += "      </DualDialogue>\n      <Text></Text>\n    </Paragraph>\n";
    block_open = false;
  };
  // The marks of the text turn into Final Draft's own forms: emphasis into styled runs, a
  // centred line into a centred paragraph, a page break into the next paragraph's new
  // page. What the page does not print (notes, the boneyard, sections, synopses) is left
  // out, as a writer who cut it means.
  Printer printer({false, false});
  bool new_page = false;
  for (std::size_t i = 0; i < elements.size(); ++i) {
    if (locked_pages) paragraph_of.push_back(paragraphs);
    PrintedElement printed = printer.next(elements[i]);
    if (printed.role == MarkRole::PageBreak) new_page = true;
    if (!is_printed(printed.role)) continue;
    ++paragraphs;
    bool paired = i < pairing.size() && pairing[i].has_value();
    // Each pair has a block of its own: the reader marks only the second cue of a
    // block, so a pair that followed another in the same block would come back single.
    bool starts_pair =
        paired && *pairing[i] == DualSide::Left && (i == 0 || pairing[i - 1] != DualSide::Left);
    if (block_open && (!paired || starts_pair)) close_block();
    if (paired && !block_open) {
      out += std::exchange(new_page, false)
                 ? "    <Paragraph Type=\"General\" StartsNewPage=\"Yes\">\n      <DualDialogue>\n"
                 : "    <Paragraph Type=\"General\">\n      <DualDialogue>\n";
      block_open = true;
    }
    if (elements[i].type == ElementType::Parenthetical) {
      printed.text = "(" + printed.text + ")";
      if (!printed.styles.empty()) {
        printed.styles.insert(printed.styles.begin(), 0);
        printed.styles.push_back(0);
      }
    }
    ParagraphForm form{printed.role == MarkRole::Centred ? "Center" : "",
                       std::exchange(new_page, false), elements[i].number};
    if (revised) {
      form.revision = elements[i].revision.value_or(0);
      form.deleted_before = elements[i].deleted_before;
    }
    append_paragraph(out, block_open ? 8 : 4, paragraph_type(elements[i].type), form, printed.text,
                     printed.styles);
  }
  if (block_open) close_block();
  out += "  </Content>\n";
  append_title_page(out, title, title_page);
  if (revised) append_revisions(out, *script->revisions);
  if (script != nullptr && script->scene_numbers_locked) {
    out += "  <SceneNumbers Locked=\"Yes\"/>\n";
  }
  if (locked_pages) {
    out += "  <LockedPages>\n";
    for (const LockedPage& page : *script->locked_pages) {
      std::size_t at = page.at;
      // By id first: positions go stale as the script is edited.
      if (page.id) {
        const auto found = std::find_if(elements.begin(), elements.end(),
                                        [&](const Element& e) { return e.id == page.id; });
        if (found != elements.end()) at = static_cast<std::size_t>(found - elements.begin());
      }
      if (at >= elements.size()) continue;
      out += "    <LockedPage";
      append_attribute(out, "Number", page.number);
      append_attribute(out, "Paragraph", std::to_string(paragraph_of[at]));
      if (page.line > 0) append_attribute(out, "Line", std::to_string(page.line));
      out += "/>\n";
    }
    out += "  </LockedPages>\n";
  }
  out += "</FinalDraft>\n";
  return out;
}

}  // namespace

std::string write_fdx(const ElementList& elements, std::string_view title,
                      const std::optional<TitlePage>& title_page) {
  return write_document(elements, title, title_page, nullptr);
}

std::string write_fdx(const Script& script) {
  ElementList numbered;
  return write_document(printed_script_elements(script, numbered), script.title, script.title_page,
                        &script);
}

}  // namespace fennel
