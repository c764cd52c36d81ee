/*
 * Splits element text into words for spell checking and filters them. tokens groups letters, marks
 * and digits into runs of one script and records their UTF-16 offsets. spelling_words tags each
 * run with a dictionary code and drops scene-heading prefixes, words with digits and scripts
 * without a dictionary. spelling_exemptions and script_words gather word lists. words_to_check
 * drops any word whose folded form, or possessive stem, is in the exemption list it is given.
 */
#include "fennel/spelling.h"

#include <utf8proc.h>

#include <algorithm>
#include <unordered_set>
#include <utility>

#include "fennel/analysis.h"
#include "fennel/text.h"
#include "json_value.h"

namespace fennel {
namespace {

enum class Writing { Latin, Devanagari, Tamil, Telugu, Kannada, Malayalam, Other };

// Code points below 0x0250 count as Latin, digits included; tokens records the script only for
// letters, so a digit never sets a word's script.
Writing script_of(char32_t c) {
  if (c < 0x0250 || (c >= 0x1e00 && c <= 0x1eff)) return Writing::Latin;
  if (c >= 0x0900 && c <= 0x097f) return Writing::Devanagari;
  if (c >= 0x0b80 && c <= 0x0bff) return Writing::Tamil;
  if (c >= 0x0c00 && c <= 0x0c7f) return Writing::Telugu;
  if (c >= 0x0c80 && c <= 0x0cff) return Writing::Kannada;
  if (c >= 0x0d00 && c <= 0x0d7f) return Writing::Malayalam;
  return Writing::Other;
}

// Each language here has a script of its own, so the script a word is written in names the
// element's language when they agree, and the word's own language when they do not.
std::string_view dictionary_of(Writing script, std::string_view english) {
  // Latin words take the English code passed in; any other script yields an empty view, which
  // spelling_words reads as no dictionary.
  switch (script) {
    case Writing::Latin:
      return english;
    case Writing::Devanagari:
      return "hi";
    case Writing::Tamil:
      return "ta";
    case Writing::Telugu:
      return "te";
    case Writing::Kannada:
      return "kn";
    case Writing::Malayalam:
      return "ml";
    case Writing::Other:
      break;
  }
  return {};
}

enum class CharKind { Letter, Mark, Digit, Joiner, Apostrophe, Other };

// Joiners and both apostrophes are tested before the category lookup, since their categories would
// otherwise fall to the default branch and make them Other.
CharKind kind_of(char32_t c) {
  if (c == 0x200c || c == 0x200d) return CharKind::Joiner;
  if (c == '\'' || c == 0x2019) return CharKind::Apostrophe;
  switch (utf8proc_category(static_cast<utf8proc_int32_t>(c))) {
    case UTF8PROC_CATEGORY_LU:
    case UTF8PROC_CATEGORY_LL:
    case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_LO:
      return CharKind::Letter;
    case UTF8PROC_CATEGORY_MN:
    case UTF8PROC_CATEGORY_MC:
    case UTF8PROC_CATEGORY_ME:
      return CharKind::Mark;
    case UTF8PROC_CATEGORY_ND:
    case UTF8PROC_CATEGORY_NL:
    case UTF8PROC_CATEGORY_NO:
      return CharKind::Digit;
    default:
      return CharKind::Other;
  }
}

// from and to are UTF-16 offsets into the element text, with to one past the end; script stays
// Other until a letter joins, and digits is set once any digit does.
struct Token {
  std::size_t from = 0;  // UTF-16
  std::size_t to = 0;
  std::string text;
  Writing script = Writing::Other;
  bool digits = false;
};

// Runs of letters and marks in one script; a joiner or an apostrophe between two letters
// stays inside, and digits join the run so that "2nd" is one token.
std::vector<Token> tokens(std::string_view text) {
  std::vector<Token> out;
  Token word;
  bool open = false;
  std::size_t pos = 0;
  std::size_t unit = 0;
  std::size_t pending_apostrophe = 0;  // bytes of an apostrophe held until a letter follows
  std::size_t apostrophe_start = 0;
  // Pushes the open word and resets all per-word state, discarding a held apostrophe, so the
  // trailing one in "dogs'" never enters the token.
  auto finish = [&] {
    if (open) out.push_back(std::move(word));
    word = Token{};
    open = false;
    pending_apostrophe = 0;
  };
  while (pos < text.size()) {
    const std::size_t start = pos;
    const char32_t c = next_code_point(text, pos);
    const std::size_t units = c > 0xffff ? 2 : 1;
    const CharKind kind = kind_of(c);
    if (kind == CharKind::Letter || kind == CharKind::Mark || kind == CharKind::Digit) {
      const Writing script = script_of(c);
      // Marks and digits always join an open word; a letter joins only if it matches the word's
      // script or the word has no letter yet, which keeps "2nd" whole but splits a Latin letter
      // off a Devanagari run.
      const bool joins =
          kind != CharKind::Letter || word.script == script || word.script == Writing::Other;
      if (open && !joins) finish();
      if (!open) {
        open = true;
        word.from = unit;
        word.script = Writing::Other;
      }
      if (kind == CharKind::Letter) word.script = script;
      // A held apostrophe is written only when another word character follows, so "don't" keeps it
      // and to covers it.
      if (pending_apostrophe > 0) {
        word.text.append(text.substr(apostrophe_start, pending_apostrophe));
        pending_apostrophe = 0;
      }
      word.text.append(text.substr(start, pos - start));
      word.digits |= kind == CharKind::Digit;
      word.to = unit + units;
    } else if (kind == CharKind::Joiner && open) {
      word.text.append(text.substr(start, pos - start));
      word.to = unit + units;
    } else if (kind == CharKind::Apostrophe && open && pending_apostrophe == 0) {
      apostrophe_start = start;
      pending_apostrophe = pos - start;
    } else {
      finish();
    }
    unit += units;
  }
  finish();
  return out;
}

// Upper-casing first makes "int" and "INT" match alike; "I" and "E" are the two words tokens
// yields for "I/E".
bool is_heading_prefix(std::string_view word) {
  const std::string upper = to_upper(word);
  return upper == "INT" || upper == "EXT" || upper == "EST" || upper == "I" || upper == "E";
}

// Lower-cases, then replaces each three-byte kRightQuote match with an ASCII apostrophe and skips
// its other two bytes, so both apostrophe forms give one key.
std::string folded(std::string_view word) {
  const std::string lower = to_lower(word);
  constexpr std::string_view kRightQuote = "\xe2\x80\x99";
  std::string out;
  out.reserve(lower.size());
  for (std::size_t i = 0; i < lower.size(); ++i) {
    if (std::string_view(lower).substr(i, 3) == kRightQuote) {
      out += '\'';
      i += 2;
    } else {
      out += lower[i];
    }
  }
  return out;
}

void add_words(std::vector<std::string>& out, std::string_view text) {
  for (Token& token : tokens(text)) out.push_back(folded(token.text));
}

}  // namespace

std::string_view english_dictionary(std::string_view variant) {
  return variant == "en_GB" ? "en_GB" : "en_US";
}

std::vector<SpellingWord> spelling_words(const Element& element, std::string_view english) {
  std::vector<SpellingWord> out;
  // in_prefix holds only across the leading prefix tokens of a scene heading: for "INT. I ROAD"
  // both "INT" and "I" are skipped, and any "I" after "ROAD" is checked.
  bool in_prefix = element.type == ElementType::SceneHeading;
  for (Token& token : tokens(element.text)) {
    if (in_prefix && is_heading_prefix(token.text)) continue;
    in_prefix = false;
    const std::string_view dictionary = dictionary_of(token.script, english_dictionary(english));
    // in_prefix is cleared before this skip, so a digit word such as "2ND" still ends the heading
    // prefix.
    if (token.digits || dictionary.empty()) continue;
    out.push_back(
        SpellingWord{token.from, token.to, std::move(token.text), std::string(dictionary)});
  }
  return out;
}

std::vector<std::string> spelling_exemptions(const ElementList& elements, std::string_view title,
                                             const std::optional<TitlePage>& title_page) {
  std::vector<std::string> out;
  for (const Element& element : elements) {
    if (element.type == ElementType::Character) add_words(out, cue_base_name(element.text));
    if (element.type == ElementType::SceneHeading) add_words(out, location_of(element.text));
  }
  add_words(out, title);
  if (title_page) {
    for (const TitlePageField& field : kTitlePageFields) {
      // Each kTitlePageFields entry reaches an optional string member through a pointer to member;
      // fields without a value add nothing.
      if (const std::optional<std::string>& value = (*title_page).*field.member) {
        add_words(out, *value);
      }
    }
    for (const TitlePageEntry& entry : title_page->more) add_words(out, entry.value);
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

// Unparsable or non-array values and non-string items are skipped; words from several matching
// fields are concatenated unfolded and may repeat.
std::vector<std::string> script_words(const Script& script) {
  std::vector<std::string> out;
  for (const ExtraField& field : script.extra) {
    if (field.key != kScriptWordsKey) continue;
    const std::optional<json::Value> value = json::parse(field.json);
    if (!value || !value->is_array()) continue;
    for (const json::Value& word : *value) {
      if (word.is_string()) out.push_back(word.get<std::string>());
    }
  }
  return out;
}

std::vector<CheckedWord> words_to_check(const ElementList& elements,
                                        const std::vector<std::string>& exempt,
                                        std::string_view english) {
  std::unordered_set<std::string> never;
  for (const std::string& word : exempt) never.insert(folded(word));
  auto is_exempt = [&never](const std::string& word) {
    std::string key = folded(word);
    if (never.count(key) > 0) return true;
    // A possessive is exempt when its stem is, so "anna's" matches "anna"; the size check stops a
    // bare "'s" from shrinking to an empty key.
    if (key.size() > 2 && key.compare(key.size() - 2, 2, "'s") == 0) {
      return never.count(key.substr(0, key.size() - 2)) > 0;
    }
    return false;
  };
  std::vector<CheckedWord> out;
  for (std::size_t i = 0; i < elements.size(); ++i) {
    // Character elements are never checked; each kept word records its element index i.
    if (elements[i].type == ElementType::Character) continue;
    for (SpellingWord& word : spelling_words(elements[i], english)) {
      if (!is_exempt(word.text)) out.push_back(CheckedWord{i, std::move(word)});
    }
  }
  return out;
}

}  // namespace fennel
