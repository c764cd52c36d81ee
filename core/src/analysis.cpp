#include "fennel/analysis.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <nlohmann/json.hpp>
#include <utility>

#include "fennel/page_estimates.h"
#include "fennel/printing.h"
#include "fennel/text.h"

namespace fennel {

namespace {

using Json = nlohmann::ordered_json;

bool is_dash(char32_t c) {
  return c == U'-' || c == U'\u2013' || c == U'\u2014';
}

char ascii_upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Matches `word` at `pos` without regard to ASCII case and moves past it.
bool take_word(std::string_view s, std::size_t& pos, std::string_view word) {
  if (s.size() - pos < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (ascii_upper(s[pos + i]) != word[i]) return false;
  }
  pos += word.size();
  return true;
}

bool take_char(std::string_view s, std::size_t& pos, char c) {
  if (pos < s.size() && s[pos] == c) {
    ++pos;
    return true;
  }
  return false;
}

bool take_int_or_ext(std::string_view s, std::size_t& pos) {
  std::size_t at = pos;
  if (!take_word(s, at, "INT") && !take_word(s, at, "EXT")) return false;
  take_char(s, at, '.');
  pos = at;
  return true;
}

// Length of white space starting at `pos`.
std::size_t space_run(std::string_view s, std::size_t pos) {
  std::size_t at = pos;
  while (at < s.size()) {
    std::size_t next = at;
    if (!is_unicode_space(next_code_point(s, next))) break;
    at = next;
  }
  return at - pos;
}

// The end of a heading prefix that white space follows (the white space not included), or 0. The
// joined forms are tried first so that INT./EXT. is not read as INT. followed by a location
// "/EXT.".
std::size_t prefix_end(std::string_view heading) {
  const auto followed_by_space = [&](std::size_t pos) {
    return pos > 0 && space_run(heading, pos) > 0 ? pos : 0;
  };
  std::size_t pos = 0;
  if (take_int_or_ext(heading, pos) && take_char(heading, pos, '/') &&
      take_int_or_ext(heading, pos)) {
    if (std::size_t end = followed_by_space(pos)) return end;
  }
  pos = 0;
  if (take_word(heading, pos, "I/E")) {
    if (std::size_t end = followed_by_space(pos)) return end;
  }
  for (std::string_view word : {"INT", "EXT", "EST"}) {
    pos = 0;
    if (!take_word(heading, pos, word)) continue;
    take_char(heading, pos, '.');
    if (std::size_t end = followed_by_space(pos)) return end;
  }
  return 0;
}

// The text without a trailing " - NIGHT": white space, the last dash of the text, white
// space, and whatever follows.
std::string_view without_time(std::string_view text) {
  std::size_t dash = std::string_view::npos;
  std::size_t after = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t start = pos;
    if (is_dash(next_code_point(text, pos))) {
      dash = start;
      after = pos;
    }
  }
  if (dash == std::string_view::npos || space_run(text, after) == 0) return text;
  const std::string_view before = text.substr(0, dash);
  const std::string_view kept = trim_end(before);
  if (kept.size() == before.size()) return text;
  return kept;
}

// Ties in the lists a writer reads are broken alphabetically: letters compared without
// case first, so "anna" sits beside "Anna" rather than after every capital.
bool name_before(const std::string& a, const std::string& b) {
  const std::string la = to_lower(a);
  const std::string lb = to_lower(b);
  if (la != lb) return la < lb;
  return a < b;
}

// JavaScript writes a whole number without a fraction (1, not 1.0).
Json number(double value) {
  if (value == std::trunc(value)) return static_cast<long long>(value);
  return value;
}

double share_of(int part, int whole) {
  return whole > 0 ? static_cast<double>(part) / whole : 0;
}

}  // namespace

int word_count(std::string_view text) {
  const std::string_view trimmed = trim(text);
  int words = 0;
  bool in_word = false;
  for (std::size_t pos = 0; pos < trimmed.size();) {
    const bool space = is_unicode_space(next_code_point(trimmed, pos));
    if (!space && !in_word) ++words;
    in_word = !space;
  }
  return words;
}

std::string cue_base_name(std::string_view cue) {
  const std::string_view trimmed = trim(cue);
  if (!trimmed.empty() && trimmed.back() == ')') {
    const std::size_t open = trimmed.rfind('(');
    if (open != std::string_view::npos && trimmed.find(')', open) == trimmed.size() - 1) {
      return std::string(trim(trimmed.substr(0, open)));
    }
  }
  return std::string(trimmed);
}

std::string location_of(std::string_view heading) {
  const std::string_view trimmed = trim(heading);
  const std::size_t prefix = prefix_end(trimmed);
  std::string_view rest = trimmed.substr(prefix + (prefix > 0 ? space_run(trimmed, prefix) : 0));
  rest = trim(without_time(rest));
  return std::string(rest.empty() ? trimmed : rest);
}

Analysis analyze(const ElementList& elements) {
  Analysis result;
  std::map<std::string, std::size_t> speaker_at;
  std::map<std::string, std::size_t> location_at;
  constexpr std::size_t kNobody = static_cast<std::size_t>(-1);
  std::size_t speaker = kNobody;
  std::vector<std::size_t> scene_starts;
  // Only what the page prints counts: a scene cut into the boneyard has no speakers.
  Printer printer;

  for (std::size_t i = 0; i < elements.size(); ++i) {
    const Element& element = elements[i];
    if (!is_printed(printer.role_of(element))) continue;
    const int words = word_count(element.text);
    if (element.type == ElementType::SceneHeading) {
      SceneStats scene;
      scene.n = static_cast<int>(result.scenes.size()) + 1;
      scene.heading = std::string(trim(element.text));
      result.scenes.push_back(std::move(scene));
      scene_starts.push_back(i);
    } else if (!result.scenes.empty()) {
      result.scenes.back().elements += 1;
      result.scenes.back().words += words;
    }

    switch (element.type) {
      case ElementType::Character: {
        std::string name = cue_base_name(element.text);
        if (name.empty()) {
          speaker = kNobody;
          break;
        }
        auto [it, added] = speaker_at.try_emplace(name, result.speakers.size());
        if (added) result.speakers.push_back({std::move(name), 0, 0, 0});
        speaker = it->second;
        break;
      }
      case ElementType::Dialogue:
      case ElementType::Lyric: {
        result.dialogue_words += words;
        auto language =
            std::find_if(result.languages.begin(), result.languages.end(),
                         [&](const LanguageStats& l) { return l.lang == element.lang; });
        if (language == result.languages.end()) {
          result.languages.push_back({element.lang, 0, 0});
          language = result.languages.end() - 1;
        }
        language->words += words;
        if (speaker != kNobody) {
          result.speakers[speaker].lines += 1;
          result.speakers[speaker].words += words;
        }
        break;
      }
      case ElementType::Action:
        result.action_words += words;
        break;
      default:
        break;
    }
  }

  for (std::size_t s = 0; s < result.scenes.size(); ++s) {
    const auto first = elements.begin() + static_cast<std::ptrdiff_t>(scene_starts[s]);
    const auto last = s + 1 < scene_starts.size()
                          ? elements.begin() + static_cast<std::ptrdiff_t>(scene_starts[s + 1])
                          : elements.end();
    result.scenes[s].est_minutes = page_estimate(ElementList(first, last));

    std::string name = location_of(result.scenes[s].heading);
    auto [it, added] = location_at.try_emplace(name, result.locations.size());
    if (added) result.locations.push_back({std::move(name), 0});
    result.locations[it->second].scenes += 1;
  }

  for (SpeakerStats& s : result.speakers) s.share = share_of(s.words, result.dialogue_words);
  for (LanguageStats& l : result.languages) l.share = share_of(l.words, result.dialogue_words);

  std::stable_sort(result.speakers.begin(), result.speakers.end(),
                   [](const SpeakerStats& a, const SpeakerStats& b) {
                     if (a.lines != b.lines) return a.lines > b.lines;
                     return name_before(a.name, b.name);
                   });
  std::stable_sort(result.locations.begin(), result.locations.end(),
                   [](const LocationStats& a, const LocationStats& b) {
                     if (a.scenes != b.scenes) return a.scenes > b.scenes;
                     return name_before(a.name, b.name);
                   });
  std::stable_sort(
      result.languages.begin(), result.languages.end(),
      [](const LanguageStats& a, const LanguageStats& b) { return a.words > b.words; });
  return result;
}

std::string eighths_text(int eighths) {
  const int whole = eighths / 8;
  const int rest = eighths % 8;
  if (rest == 0) return std::to_string(whole);
  const std::string fraction = std::to_string(rest) + "/8";
  return whole == 0 ? fraction : std::to_string(whole) + " " + fraction;
}

std::string_view language_name(const std::optional<std::string>& lang) {
  if (!lang) return "Unset";
  for (const auto& [code, name] : kLanguageNames) {
    if (*lang == code) return name;
  }
  return *lang;
}

std::string analysis_json(const Analysis& analysis) {
  Json speakers = Json::array();
  for (const SpeakerStats& s : analysis.speakers) {
    speakers.push_back(
        {{"name", s.name}, {"lines", s.lines}, {"words", s.words}, {"share", number(s.share)}});
  }
  Json scenes = Json::array();
  for (const SceneStats& s : analysis.scenes) {
    Json scene = {{"n", s.n},
                  {"heading", s.heading},
                  {"elements", s.elements},
                  {"words", s.words},
                  {"estMinutes", s.est_minutes}};
    if (s.eighths) scene["eighths"] = *s.eighths;
    scenes.push_back(std::move(scene));
  }
  Json locations = Json::array();
  for (const LocationStats& l : analysis.locations) {
    locations.push_back({{"name", l.name}, {"scenes", l.scenes}});
  }
  Json languages = Json::array();
  for (const LanguageStats& l : analysis.languages) {
    languages.push_back({{"lang", l.lang ? Json(*l.lang) : Json(nullptr)},
                         {"words", l.words},
                         {"share", number(l.share)}});
  }
  const Json out = {
      {"speakers", std::move(speakers)},      {"scenes", std::move(scenes)},
      {"locations", std::move(locations)},    {"dialogueWords", analysis.dialogue_words},
      {"actionWords", analysis.action_words}, {"languages", std::move(languages)}};
  return out.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace fennel
