#include "fennel/revisions.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace fennel {

const RevisionColor& revision_color(std::size_t index) {
  return kRevisionColors[index % kRevisionColorCount];
}

std::string revision_set_name(std::size_t index) {
  static constexpr std::string_view kRounds[] = {"", "Double ", "Triple ", "Quadruple ",
                                                 "Quintuple "};
  const std::size_t round = index / kRevisionColorCount;
  std::string name;
  if (round < std::size(kRounds)) {
    name = kRounds[round];
  } else {
    name = std::to_string(round + 1) + "x ";
  }
  name += revision_color(index).name;
  return name;
}

namespace {

// Each element as a small number, equal exactly when type, text and dual mark are equal.
std::pair<std::vector<int>, std::vector<int>> interned(const ElementList& before,
                                                       const ElementList& after) {
  std::unordered_map<std::string, int> ids;
  const auto id_of = [&ids](const Element& element) {
    std::string key;
    key.reserve(element.text.size() + 2);
    key += static_cast<char>('0' + static_cast<int>(element.type));
    key += element.dual ? '1' : '0';
    key += element.text;
    return ids.try_emplace(std::move(key), static_cast<int>(ids.size())).first->second;
  };
  std::vector<int> a, b;
  a.reserve(before.size());
  b.reserve(after.size());
  for (const Element& element : before) a.push_back(id_of(element));
  for (const Element& element : after) b.push_back(id_of(element));
  return {std::move(a), std::move(b)};
}

using Span = std::pair<std::size_t, std::size_t>;  // [first, last)

// Lengths of the longest common subsequence of a[as] with every prefix of b[bs], or with every
// suffix when `backward`: entry k is for b's first k elements (backward: its elements from k on).
std::vector<int> lcs_row(const std::vector<int>& a, Span as, const std::vector<int>& b, Span bs,
                         bool backward) {
  const std::size_t n = bs.second - bs.first;
  std::vector<int> previous(n + 1, 0), current(n + 1, 0);
  const std::size_t m = as.second - as.first;
  for (std::size_t step = 0; step < m; ++step) {
    const int x = backward ? a[as.second - 1 - step] : a[as.first + step];
    for (std::size_t k = 1; k <= n; ++k) {
      const int y = backward ? b[bs.second - k] : b[bs.first + k - 1];
      current[k] = x == y ? previous[k - 1] + 1 : std::max(previous[k], current[k - 1]);
    }
    std::swap(previous, current);
  }
  if (backward) std::reverse(previous.begin(), previous.end());
  return previous;
}

// Hirschberg's divide and conquer: the pairs of a common subsequence of greatest length, in
// order, in space linear in the shorter draft's length.
void common_pairs(const std::vector<int>& a, Span as, const std::vector<int>& b, Span bs,
                  std::vector<Span>& pairs) {
  if (as.first == as.second || bs.first == bs.second) return;
  if (as.second - as.first == 1) {
    for (std::size_t j = bs.first; j < bs.second; ++j) {
      if (b[j] == a[as.first]) {
        pairs.emplace_back(as.first, j);
        return;
      }
    }
    return;
  }
  const std::size_t middle = as.first + (as.second - as.first) / 2;
  const std::vector<int> front = lcs_row(a, {as.first, middle}, b, bs, false);
  const std::vector<int> back = lcs_row(a, {middle, as.second}, b, bs, true);
  std::size_t split = 0;
  int best = -1;
  for (std::size_t k = 0; k < front.size(); ++k) {
    if (front[k] + back[k] > best) {
      best = front[k] + back[k];
      split = k;
    }
  }
  common_pairs(a, {as.first, middle}, b, {bs.first, bs.first + split}, pairs);
  common_pairs(a, {middle, as.second}, b, {bs.first + split, bs.second}, pairs);
}

}  // namespace

DraftChanges changes_between(const ElementList& before, const ElementList& after) {
  const auto [a, b] = interned(before, after);
  std::vector<Span> pairs;
  // Drafts share most of their elements: the common ends are matched without the search.
  std::size_t head = 0;
  while (head < a.size() && head < b.size() && a[head] == b[head]) {
    pairs.emplace_back(head, head);
    ++head;
  }
  std::size_t tail = 0;
  while (tail < a.size() - head && tail < b.size() - head &&
         a[a.size() - 1 - tail] == b[b.size() - 1 - tail]) {
    ++tail;
  }
  common_pairs(a, {head, a.size() - tail}, b, {head, b.size() - tail}, pairs);
  for (std::size_t k = tail; k > 0; --k) pairs.emplace_back(a.size() - k, b.size() - k);

  DraftChanges changes;
  changes.changed.assign(b.size(), true);
  // A sentinel pair past both ends closes the last gap.
  pairs.emplace_back(a.size(), b.size());
  std::size_t old_next = 0, new_next = 0;
  for (const auto& [i, j] : pairs) {
    const bool removed = i > old_next;
    const bool added = j > new_next;
    if (removed && !added) changes.deleted_before.push_back(j);
    if (j < b.size()) changes.changed[j] = false;
    old_next = i + 1;
    new_next = j + 1;
  }
  return changes;
}

namespace {

bool is_letter(char c) {
  return c >= 'A' && c <= 'Z';
}
bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// Letters counted A = 1 … Z = 26, AA = 27: every count has one spelling.
std::size_t letters_value(std::string_view letters) {
  std::size_t value = 0;
  for (const char c : letters) value = value * 26 + static_cast<std::size_t>(c - 'A' + 1);
  return value;
}
std::string letters_of(std::size_t value) {
  std::string letters;
  while (value > 0) {
    --value;
    letters.insert(letters.begin(), static_cast<char>('A' + value % 26));
    value /= 26;
  }
  return letters;
}

// The k-th (from 1) number after a kept one: its trailing letters stepped on, else its leading
// letters ("A1" → "B1"), else a letter added ("12" → "12A").
std::string number_after(const std::string& kept, std::size_t k) {
  std::size_t prefix = 0;
  while (prefix < kept.size() && is_letter(kept[prefix])) ++prefix;
  std::size_t digits = prefix;
  while (digits < kept.size() && is_digit(kept[digits])) ++digits;
  std::size_t suffix = digits;
  while (suffix < kept.size() && is_letter(kept[suffix])) ++suffix;
  const bool plain = digits > prefix && suffix == kept.size();
  if (plain && suffix > digits) {
    return kept.substr(0, digits) +
           letters_of(letters_value(std::string_view(kept).substr(digits)) + k);
  }
  if (plain && prefix > 0) {
    return letters_of(letters_value(std::string_view(kept).substr(0, prefix)) + k) +
           kept.substr(prefix);
  }
  return kept + letters_of(k);
}

}  // namespace

std::vector<std::string> locked_scene_numbers(
    const std::vector<std::optional<std::string>>& locked) {
  std::vector<std::string> numbers(locked.size());
  std::unordered_set<std::string> used;
  for (const auto& number : locked) {
    if (number) used.insert(*number);
  }
  const auto first_kept = std::find_if(locked.begin(), locked.end(),
                                       [](const auto& number) { return number.has_value(); });
  if (first_kept == locked.end()) {
    // Nothing kept: the scenes count from 1.
    for (std::size_t i = 0; i < locked.size(); ++i) numbers[i] = std::to_string(i + 1);
    return numbers;
  }
  // New scenes before the first kept one letter in front of it, the last nearest it:
  // A1, B1, then 1.
  const std::size_t leading = static_cast<std::size_t>(first_kept - locked.begin());
  std::size_t step = 0;
  for (std::size_t i = 0; i < leading; ++i) {
    std::string candidate;
    do candidate = letters_of(++step) + **first_kept;
    while (used.contains(candidate));
    used.insert(candidate);
    numbers[i] = std::move(candidate);
  }
  const std::string* kept = nullptr;
  for (std::size_t i = leading; i < locked.size(); ++i) {
    if (locked[i]) {
      kept = &*locked[i];
      numbers[i] = *kept;
      step = 0;
      continue;
    }
    std::string candidate;
    do candidate = number_after(*kept, ++step);
    while (used.contains(candidate));
    used.insert(candidate);
    numbers[i] = std::move(candidate);
  }
  return numbers;
}

}  // namespace fennel
