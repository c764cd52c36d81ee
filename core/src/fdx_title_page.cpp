#include "fdx_title_page.h"

#include <optional>
#include <string_view>

#include "fdx_names.h"
#include "fennel/model.h"
#include "fennel/text.h"

namespace fennel {

namespace {

using fdx_names::kTitleField;

// The "no match" result of match_words and the "not found" index; as the largest size_t it cannot
// equal a real position.
constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// ---------------------------------------------------------------------------
// Title page guess. Patterns are matched on code points, case-insensitively for ASCII
// letters, with word boundaries between ASCII word characters and everything else.

bool is_word(char32_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}
bool is_digit(char32_t c) {
  return c >= '0' && c <= '9';
}
char32_t lower(char32_t c) {
  return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
}

// True where a word character meets a non-word character or an end of the string; in "ab cd" that
// holds at 0, 2, 3 and 5.
bool boundary(const std::u32string& s, std::size_t pos) {
  bool before = pos > 0 && is_word(s[pos - 1]);
  bool after = pos < s.size() && is_word(s[pos]);
  return before != after;
}

// End of `words` matched at `pos`; a space in `words` matches any run of white space.
std::size_t match_words(const std::u32string& s, std::size_t pos, std::string_view words) {
  for (char w : words) {
    if (w == ' ') {
      // A space in the pattern needs at least one white space character and then takes all that
      // follow, so "based on" matches "Based \t on".
      if (pos >= s.size() || !is_unicode_space(s[pos])) return kNone;
      while (pos < s.size() && is_unicode_space(s[pos])) ++pos;
    } else {
      // Only the text side is lowered, so the patterns are written in lower-case ASCII.
      if (pos >= s.size() || lower(s[pos]) != static_cast<char32_t>(w)) return kNone;
      ++pos;
    }
  }
  return pos;
}

// Both ends must be boundaries: "story" is found in "a story." but not in "storyline".
bool contains_word(const std::u32string& s, std::string_view words) {
  for (std::size_t pos = 0; pos < s.size(); ++pos) {
    if (!boundary(s, pos)) continue;
    std::size_t end = match_words(s, pos, words);
    if (end != kNone && boundary(s, end)) return true;
  }
  return false;
}

// No boundary check here, so "(c)" is found even inside "Text(c)2024".
bool contains(const std::u32string& s, std::string_view text) {
  for (std::size_t pos = 0; pos < s.size(); ++pos) {
    if (match_words(s, pos, text) != kNone) return true;
  }
  return false;
}

std::size_t skip_space(const std::u32string& s, std::size_t pos) {
  while (pos < s.size() && is_unicode_space(s[pos])) ++pos;
  return pos;
}

struct ByLine {
  std::string credit;
  std::optional<std::string> name;
};

// Matches an optional credit word such as "screenplay" and then "by" as a whole word. "Written by
// Jane Doe" gives the credit "Written by" and the name "Jane Doe"; "Written by" alone gives the
// whole line as credit and no name.
std::optional<ByLine> match_by_line(std::string_view line) {
  static constexpr std::string_view kLeads[] = {"written",  "screenplay", "screen story", "story",
                                                "teleplay", "created",    "adapted"};
  std::u32string s = decode_utf8(line);
  std::size_t start = skip_space(s, 0);
  std::vector<std::size_t> candidates;
  for (std::string_view lead : kLeads) {
    std::size_t end = match_words(s, start, lead);
    // The lead must be followed by white space, so "storyboard by" is not read as "story".
    if (end == kNone || end >= s.size() || !is_unicode_space(s[end])) continue;
    candidates.push_back(skip_space(s, end));
  }
  // The bare start is tried last, so a line that opens with "By" also matches.
  candidates.push_back(start);
  for (std::size_t at : candidates) {
    std::size_t end = match_words(s, at, "by");
    // "by" must not run on into a word character, so "Bylines" is rejected.
    if (end == kNone || (end < s.size() && is_word(s[end]))) continue;
    std::size_t name_start = skip_space(s, end);
    std::string name(trim(encode_utf8(std::u32string_view(s).substr(name_start))));
    if (name.empty()) return ByLine{std::string(trim(line)), std::nullopt};
    return ByLine{std::string(trim(encode_utf8(std::u32string_view(s).substr(0, name_start)))),
                  std::move(name)};
  }
  return std::nullopt;
}

bool is_source_line(const std::u32string& s) {
  return contains_word(s, "based on") || contains_word(s, "adapted from");
}

bool is_copyright_line(const std::u32string& s) {
  if (s.find(U'\u00A9') != std::u32string::npos || contains(s, "(c)")) return true;
  std::size_t start = skip_space(s, 0);
  std::size_t end = match_words(s, start, "copyright");
  if (end != kNone && boundary(s, end)) return true;
  return contains_word(s, "all rights reserved");
}

std::size_t digit_run(const std::u32string& s, std::size_t pos) {
  std::size_t end = pos;
  while (end < s.size() && is_digit(s[end])) ++end;
  return end - pos;
}

bool is_date_separator(char32_t c) {
  return c == '/' || c == '.' || c == '-';
}

// A date line names a draft or revision, holds a lone four-digit 19xx or 20xx year, or has digit
// runs of 1–2, 1–2 and 2–4 joined by / . or -: "3.14.2024" passes, "1/2/3" does not.
bool is_date_line(const std::u32string& s) {
  if (contains_word(s, "draft") || contains_word(s, "revision") || contains_word(s, "revised")) {
    return true;
  }
  for (std::size_t pos = 0; pos < s.size(); ++pos) {
    // A run is only considered from its first digit, and not after a letter, so "A12/3/45" is not
    // a date.
    if (!is_digit(s[pos]) || (pos > 0 && is_word(s[pos - 1]))) continue;
    std::size_t run = digit_run(s, pos);
    std::size_t after = pos + run;
    bool word_ends = after >= s.size() || !is_word(s[after]);
    // Indexing pos + 1 stays in range because the run is four digits long.
    if (run == 4 && word_ends && s[pos] == '1' && s[pos + 1] == '9') return true;
    if (run == 4 && word_ends && s[pos] == '2' && s[pos + 1] == '0') return true;
    if (run > 2 || after >= s.size() || !is_date_separator(s[after])) continue;
    std::size_t second = after + 1;
    std::size_t run2 = digit_run(s, second);
    if (run2 < 1 || run2 > 2) continue;
    std::size_t sep2 = second + run2;
    if (sep2 >= s.size() || !is_date_separator(s[sep2])) continue;
    std::size_t run3 = digit_run(s, sep2 + 1);
    std::size_t end = sep2 + 1 + run3;
    if (run3 >= 2 && run3 <= 4 && (end >= s.size() || !is_word(s[end]))) return true;
  }
  return false;
}

// A phone number: a digit, at least seven digits, spaces, parentheses, dots or hyphens,
// and a final digit. Within each run of such characters only its outermost digits matter.
bool has_phone_number(const std::u32string& s) {
  auto in_class = [](char32_t c) {
    return is_digit(c) || is_unicode_space(c) || c == '(' || c == ')' || c == '.' || c == '-';
  };
  std::size_t pos = 0;
  while (pos < s.size()) {
    if (!in_class(s[pos])) {
      ++pos;
      continue;
    }
    std::size_t first = kNone;
    std::size_t last = kNone;
    for (; pos < s.size() && in_class(s[pos]); ++pos) {
      if (!is_digit(s[pos])) continue;
      if (first == kNone) first = pos;
      last = pos;
    }
    // Nine or more positions from the first digit to the last: "(555) 123-4567" has its first
    // digit at 1 and its last at 13, a gap of 12.
    if (first != kNone && last - first >= 8) return true;
  }
  return false;
}

bool is_contact_line(const std::u32string& s) {
  return s.find(U'@') != std::u32string::npos || contains(s, "www.") || contains(s, "http:") ||
         contains(s, "https:") || has_phone_number(s) || contains_word(s, "phone") ||
         contains_word(s, "email") || contains_word(s, "agent");
}

// The first line sets the field and each later one is appended after the separator; draft dates
// are joined with ", " and the rest with line feeds.
void add_line(std::optional<std::string>& field, std::string_view line,
              std::string_view separator = "\n") {
  if (field) {
    *field += separator;
    *field += line;
  } else {
    field = std::string(line);
  }
}

// A title page whose every line names its field, as fennel writes it: read into the same
// fields.
void read_named_fields(const std::vector<TitleLine>& lines, FdxFile& file) {
  std::optional<std::string> title;
  TitlePage page;
  const std::string* previous = nullptr;
  for (const TitleLine& line : lines) {
    // Compares with the previous line's field, whatever kind it was, so only adjacent lines of one
    // unknown label are merged.
    const bool same = previous && *previous == line.field;
    previous = &line.field;
    if (line.field == kTitleField) {
      add_line(title, line.text);
      continue;
    }
    const TitlePageField* known = nullptr;
    // If two entries share a label, the later one wins.
    for (const TitlePageField& f : kTitlePageFields) {
      if (f.label == line.field) known = &f;
    }
    if (known) {
      add_line(page.*(known->member), line.text);
    } else if (same && !page.more.empty()) {
      page.more.back().value += '\n';
      page.more.back().value += line.text;
    } else {
      page.more.push_back({line.field, line.text});
    }
  }
  file.title = std::move(title);
  TitlePage cleaned = clean_title_page(page);
  if (!title_page_is_empty(cleaned)) file.title_page = std::move(cleaned);
}

void guess_title_page(const std::vector<TitleLine>& lines, FdxFile& file) {
  if (lines.empty()) return;
  file.title = lines.front().text;
  TitlePage page;

  // The centred block is the lines after the title up to the first line that is not centred;
  // everything from there on is the tail.
  std::size_t tail_start = 1;
  while (tail_start < lines.size() && lines[tail_start].centred) ++tail_start;
  std::vector<std::string_view> centred;
  for (std::size_t i = 1; i < tail_start; ++i) centred.push_back(lines[i].text);

  std::size_t by_index = kNone;
  std::optional<ByLine> by_line;
  for (std::size_t i = 0; i < centred.size() && !by_line; ++i) {
    by_line = match_by_line(centred[i]);
    if (by_line) by_index = i;
  }
  // Centred lines before the by-line become notes. The author comes from the by-line or else from
  // the next centred line, and the centred lines after that become the source.
  if (by_line) {
    for (std::size_t i = 0; i < by_index; ++i) add_line(page.notes, centred[i]);
    page.credit = by_line->credit;
    std::size_t next = by_index + 1;
    if (by_line->name) {
      page.author = *by_line->name;
    } else if (next < centred.size()) {
      page.author = std::string(centred[next++]);
    }
    for (; next < centred.size(); ++next) add_line(page.source, centred[next]);
  } else if (centred.size() == 1) {
    (is_source_line(decode_utf8(centred[0])) ? page.source : page.author) = std::string(centred[0]);
  } else if (centred.size() >= 2) {
    page.credit = std::string(centred[0]);
    page.author = std::string(centred[1]);
    for (std::size_t i = 2; i < centred.size(); ++i) add_line(page.source, centred[i]);
  }

  bool awaiting_author = false;
  for (std::size_t i = tail_start; i < lines.size(); ++i) {
    const std::string& line = lines[i].text;
    // A tail by-line without a name leaves the author to the next tail line, unless an author is
    // already set.
    if (awaiting_author && !page.author) {
      page.author = line;
      awaiting_author = false;
      continue;
    }
    // Tail lines are only tried as by-lines while no credit has been found.
    if (!page.credit) {
      if (auto tail_by = match_by_line(line)) {
        page.credit = tail_by->credit;
        if (tail_by->name) {
          page.author = *tail_by->name;
        } else {
          awaiting_author = true;
        }
        continue;
      }
    }
    std::u32string s = decode_utf8(line);
    // The order of the tests decides ties: "Based on the novel, 2019" is a source rather than a
    // date. A date line must also be at most 40 UTF-16 units long.
    if (is_source_line(s)) {
      add_line(page.source, line);
    } else if (is_copyright_line(s)) {
      add_line(page.copyright, line);
    } else if (utf16_length(line) <= 40 && is_date_line(s)) {
      add_line(page.draft_date, line, ", ");
    } else if (is_contact_line(s)) {
      add_line(page.contact, line);
    } else {
      add_line(page.notes, line);
    }
  }

  TitlePage cleaned = clean_title_page(page);
  if (!title_page_is_empty(cleaned)) file.title_page = std::move(cleaned);
}

}  // namespace

void read_title_lines(const std::vector<TitleLine>& lines, FdxFile& file) {
  bool every_field_named = true;
  for (const TitleLine& line : lines)
    every_field_named = every_field_named && !is_blank(line.field);
  // The named path needs a non-blank field on every line. An empty list goes to guess_title_page,
  // which leaves the file untouched.
  if (!lines.empty() && every_field_named) {
    read_named_fields(lines, file);
  } else {
    guess_title_page(lines, file);
  }
}

}  // namespace fennel
