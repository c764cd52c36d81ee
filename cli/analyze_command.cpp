/*
 * Produces `fennel analyze`'s report or its JSON. run_analyze reads the script as it would be laid
 * out, takes the elements as they print, analyzes them and fills each scene's length in eighths
 * from a real layout of those same elements. print_report turns each section of the Analysis into
 * Columns of ready-made strings. print_table sizes every column to its widest cell, measured in
 * grapheme clusters, and aligns it left or right. A revisions table follows the text report only
 * when the script has revision sets.
 */
#include "analyze_command.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

#include "convert.h"
#include "fennel/analysis.h"
#include "fennel/engine.h"
#include "fennel/json_shapes.h"
#include "fennel/revisions.h"
#include "fennel/text.h"
#include "layout_command.h"

namespace fennel::cli {

namespace {

// A column of the report: its title, its cells, and which side they line up on.
struct Column {
  std::string title;
  bool right = false;
  // print_table takes its row count from the first column and indexes every other column by it, so
  // all columns of one table need as many cells as the first.
  std::vector<std::string> cells;
};

// What a terminal shows as one character; close enough for Indic names to line up.
std::size_t width_of(std::string_view text) {
  return grapheme_clusters(text).size();
}

void pad_to(std::ostream& out, std::string_view text, std::size_t width, bool right) {
  // The min keeps the subtraction from wrapping when the text is wider than `width`; a width of 0
  // prints the text bare.
  const std::string spaces(width - std::min(width, width_of(text)), ' ');
  if (right)
    out << spaces << text;
  else
    out << text << spaces;
}

void print_table(std::ostream& out, const std::vector<Column>& columns) {
  std::vector<std::size_t> widths;
  for (const Column& c : columns) {
    std::size_t w = width_of(c.title);
    for (const std::string& cell : c.cells) w = std::max(w, width_of(cell));
    widths.push_back(w);
  }
  const std::size_t rows = columns.empty() ? 0 : columns.front().cells.size();
  // Row 0 is the header, so the loop runs to `rows` inclusive and cells are read at r - 1.
  for (std::size_t r = 0; r <= rows; ++r) {
    std::string line;
    for (std::size_t c = 0; c < columns.size(); ++c) {
      const std::string& text = r == 0 ? columns[c].title : columns[c].cells[r - 1];
      // The last column is not padded on the right, so no line ends in spaces.
      const bool last = c + 1 == columns.size();
      if (c > 0) out << "  ";
      // A right-aligned last column is still padded on its left so its numbers line up.
      pad_to(out, text, last && !columns[c].right ? 0 : widths[c], columns[c].right);
    }
    out << "\n";
  }
}

std::string percent(double share) {
  // Rounds half up: a share of 0.125 gives 12.5 + 0.5 = 13, printed as "13%".
  return std::to_string(static_cast<long long>(std::floor(share * 100 + 0.5))) + "%";
}

std::string section(std::string_view title) {
  return std::string(title) + "\n";
}

void print_report(std::ostream& out, const Analysis& a) {
  out << section("Who speaks");
  if (a.speakers.empty()) {
    out << "No dialogue yet.\n";
  } else {
    // Aggregate initialization sets the title and then `right`, so only the count columns align
    // right.
    Column name{"Name"}, lines{"Lines", true}, words{"Words", true}, share{"Share", true};
    for (const SpeakerStats& s : a.speakers) {
      name.cells.push_back(s.name);
      lines.cells.push_back(std::to_string(s.lines));
      words.cells.push_back(std::to_string(s.words));
      share.cells.push_back(percent(s.share));
    }
    print_table(out, {name, lines, words, share});
  }

  out << "\n" << section("Dialogue by language");
  if (a.languages.empty()) {
    out << "No dialogue yet.\n";
  } else {
    Column lang{"Language"}, words{"Words", true}, share{"Share", true};
    for (const LanguageStats& l : a.languages) {
      lang.cells.push_back(std::string(language_name(l.lang)));
      words.cells.push_back(std::to_string(l.words));
      share.cells.push_back(percent(l.share));
    }
    print_table(out, {lang, words, share});
  }

  out << "\n" << section("Balance");
  const int sum = a.dialogue_words + a.action_words;
  const auto balance_share = [&](int words) {
    // With no words of either kind the share would divide by zero, so a dash is shown instead.
    return sum == 0 ? std::string("—") : percent(static_cast<double>(words) / sum);
  };
  // The balance table always has its two rows, even when both counts are zero.
  print_table(out,
              {{"", false, {"Dialogue", "Action"}},
               {"Words", true, {std::to_string(a.dialogue_words), std::to_string(a.action_words)}},
               {"Share", true, {balance_share(a.dialogue_words), balance_share(a.action_words)}}});

  out << "\n" << section("Locations");
  if (a.locations.empty()) {
    out << "No scenes yet.\n";
  } else {
    Column name{"Location"}, scenes{"Scenes", true};
    for (const LocationStats& l : a.locations) {
      name.cells.push_back(l.name);
      scenes.cells.push_back(std::to_string(l.scenes));
    }
    print_table(out, {name, scenes});
  }

  out << "\n" << section("Scenes");
  if (a.scenes.empty()) {
    out << "No scenes yet.\n";
    // Returning early here skips the scene table, the last section of the report.
    return;
  }
  Column n{"#", true}, elements{"Elements", true}, words{"Words", true}, minutes{"Est.", true},
      pages{"Pages", true}, heading{"Heading"};
  for (const SceneStats& s : a.scenes) {
    n.cells.push_back(std::to_string(s.n));
    elements.cells.push_back(std::to_string(s.elements));
    words.cells.push_back(std::to_string(s.words));
    minutes.cells.push_back("≈" + std::to_string(s.est_minutes) + "m");
    // A scene that got no eighths from the layout prints an empty cell rather than a length.
    pages.cells.push_back(s.eighths ? eighths_text(*s.eighths) : "");
    heading.cells.push_back(s.heading.empty() ? "untitled scene" : s.heading);
  }
  print_table(out, {n, elements, words, minutes, pages, heading});
}

void print_revisions(std::ostream& out, const Script& script) {
  const std::vector<std::size_t> counts = marks_per_set(script);
  out << "\n" << section("Revisions");
  Column name{"Set"}, date{"Date"}, marked{"Marked", true};
  for (std::size_t i = 0; i < counts.size(); ++i) {
    // counts[i] is read beside sets[i], so the two lists are taken to match index for index; the
    // caller reaches here only when `revisions` is set and has sets.
    const RevisionSet& set = script.revisions->sets[i];
    const bool current = script.revisions->current == set.id;
    name.cells.push_back(set.name + (current ? " (current)" : ""));
    date.cells.push_back(set.date);
    marked.cells.push_back(std::to_string(counts[i]));
  }
  print_table(out, {name, date, marked});
}

}  // namespace

int run_analyze(const AnalyzeOptions& options, std::ostream& out, std::ostream& err) {
  std::optional<LayoutInput> read = read_for_layout(options.input, err);
  if (!read) return kExitFailure;
  // Scenes are counted as they print: with the numbers locked, new scenes by their letters.
  ElementList numbered;
  // `numbered` must outlive every use of `elements`, since the returned reference may point into
  // it.
  const ElementList& elements = printed_script_elements(read->input.script, numbered);
  Analysis analysis = analyze(elements);
  const std::vector<int> eighths = scene_eighths(elements, read->engine->layout(elements));
  // Both bounds are checked so that a different number of scenes in the layout than in the
  // analysis cannot index past either list.
  for (std::size_t s = 0; s < analysis.scenes.size() && s < eighths.size(); ++s) {
    analysis.scenes[s].eighths = eighths[s];
  }
  const Script& script = read->input.script;
  const bool revised = script.revisions && !script.revisions->sets.empty();
  if (options.json) {
    // The JSON always carries the revision counts; the text report adds its revisions table only
    // when `revised`.
    out << with_revision_counts(analysis_json(analysis), script) << "\n";
  } else {
    print_report(out, analysis);
    if (revised) print_revisions(out, script);
  }
  return kExitOk;
}

}  // namespace fennel::cli
