/*
 * Builds the benchmark script from a seeded splitmix64 generator: generate_script writes a fixed
 * title page, a FADE IN: transition, one scene per ScriptShape::scenes and a closing FADE OUT.,
 * and generate_fountain serialises that through write_fountain_file. Each scene draws its heading,
 * action, cast and speeches from the constant tables through one Random. Every choice therefore
 * depends on the order of the calls as well as on the seed, and adding, removing or reordering any
 * draw changes every element after it. Dialogue is either built from Tamil or Malayalam word lists
 * or picked whole from English lines, according to a language code.
 */
#include "generate.h"

#include <array>
#include <cstddef>
#include <span>
#include <string_view>
#include <utility>

#include "fennel/fountain.h"

namespace fennel {

namespace {

// splitmix64: small, fast and the same on every platform, unlike the standard
// distributions, whose output is implementation-defined.
class Random {
 public:
  // The state starts as the seed itself, so two generators built from the same seed give the same
  // sequence.
  explicit Random(std::uint64_t seed) : state_(seed) {}

  // Advances the state by a fixed odd step and then mixes it with xor-shifts and multiplies. Each
  // output depends only on how many draws came before it, so no draw can be skipped or moved
  // without changing all the later ones.
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Inclusive at both ends and needs high >= low. For example, between(5, 12) reduces next()
  // modulo 8 and adds 5, which yields 5 through 12.
  int between(int low, int high) {  // inclusive
    return low + static_cast<int>(next() % static_cast<std::uint64_t>(high - low + 1));
  }
  // True when a draw from 1..100 is at most percent: chance(30) holds about 30 times in 100,
  // chance(100) always holds and chance(0) never does.
  bool chance(int percent) { return between(1, 100) <= percent; }
  // Indexes by next() modulo the size, so the span must not be empty. T is deduced from a span
  // argument, which is why callers wrap a std::array in an explicit std::span<const
  // std::string_view>.
  template <typename T>
  const T& pick(std::span<const T> items) {
    return items[next() % items.size()];
  }

 private:
  std::uint64_t state_;
};

// A cue and the language code its speeches default to. add_speech also tags the cue element itself
// with this code.
struct Speaker {
  std::string_view cue;
  std::string_view lang;  // the language they mostly speak
};

// add_scene picks from this table by next() modulo its size and needs at least three distinct
// entries to fill its cast.
constexpr std::array<Speaker, 8> kSpeakers = {{
    {"RAVI", "ta"},
    {"MEENA", "ta"},
    {"JOSEPH", "ml"},
    {"ANNA", "ml"},
    {"INSPECTOR RAO", "en"},
    {"DR. KURIAN", "en"},
    {"\u0B9A\u0BC6\u0BB2\u0BCD\u0BB5\u0BBF", "ta"},        // Selvi
    {"\u0D05\u0D2E\u0D4D\u0D2E\u0D3F\u0D23\u0D3F", "ml"},  // Ammini
}};

// One place is picked per scene heading.
constexpr std::array<std::string_view, 12> kPlaces = {
    "TEA STALL",         "BUS STAND",       "RAVI'S HOUSE - KITCHEN",
    "POLICE STATION",    "CARDAMOM ESTATE", "BOUNDARY WALL",
    "HOSPITAL CORRIDOR", "CHURCH STEPS",    "MARKET ROAD",
    "JOSEPH'S JEEP",     "RIVER BANK",      "ANNA'S CLASSROOM",
};
constexpr std::array<std::string_view, 5> kTimes = {"DAY", "NIGHT", "CONTINUOUS", "LATER",
                                                    "MORNING"};
// A closing transition from this table follows about 35 scenes in 100.
constexpr std::array<std::string_view, 4> kTransitions = {
    "CUT TO:", "DISSOLVE TO:", "SMASH CUT TO:", "MATCH CUT TO:"};

// action_paragraph joins two to four of these sentences, and repeats are allowed.
constexpr std::array<std::string_view, 24> kActions = {
    "Rain hammers the tin roof.",
    "A kettle whistles on the kerosene stove and nobody moves to take it off.",
    "Steam curls up past a calendar from 1998 that no one has turned.",
    "Ravi wipes the counter with a rag that makes it dirtier.",
    "A bus groans up the hill, its horn playing three notes of a film song.",
    "Meena counts coins into a steel tumbler, lips moving.",
    "Joseph leans on the jeep, sunglasses pushed up into grey hair.",
    "Anna stands in the doorway with a stack of exercise books held to her chest.",
    "The Inspector flips a notebook open and licks the tip of his pencil.",
    "A dog sleeps in the exact centre of the road.",
    "Somewhere a radio plays the news in two languages at once.",
    "The power cuts out. Candles appear as if they had been waiting.",
    "Tea pickers file past along the ridge, baskets on their backs.",
    "Dr. Kurian reads an X-ray against the window light.",
    "Water drips from the gutter into a bucket that is already full.",
    "A boy on a bicycle delivers newspapers without slowing down.",
    "Ravi looks at the photograph on the wall for a long moment.",
    "The church bell rings six. Then, after a pause, a seventh time.",
    "Meena laughs, surprising herself.",
    "Joseph pockets the letter without reading it.",
    "Mist rolls down from the estate and swallows the road.",
    "Anna writes a single word on the blackboard and underlines it twice.",
    "The jeep's engine coughs, catches, and dies.",
    "Nobody says anything. The rain says it for them.",
};

// Whole English speeches. line_in picks from these for any code other than ta and ml, and
// generate_script cycles through them in order when english_only is set.
constexpr std::array<std::string_view, 20> kEnglishLines = {
    "You said you would be here by six.",
    "I was here by six. You were not.",
    "The estate is not for sale. It never was.",
    "Then why is there a man from Kottayam measuring the boundary wall?",
    "Drink your tea before it gets cold.",
    "Everything in this town gets cold eventually.",
    "I have a question, and you will answer it honestly this time.",
    "Honestly is an expensive word, Inspector.",
    "The bus is late again.",
    "The bus is always late. That is how you know it is the right bus.",
    "Where were you on the night of the fourth?",
    "Here. Where else would I be?",
    "She left a letter. Nobody has opened it.",
    "Some letters are better read late.",
    "You should rest. Doctor's orders.",
    "Doctors give orders. Patients give excuses.",
    "How much for two teas?",
    "For you, nothing. For him, double.",
    "We can talk about this tomorrow.",
    "Tomorrow is a word people use when they mean never.",
};

// sentence() strings these words together for ta dialogue and for ta lyrics.
constexpr std::array<std::string_view, 24> kTamilWords = {
    "\u0BA8\u0BBE\u0BA9\u0BCD",                                // naan
    "\u0BA8\u0BC0",                                            // nee
    "\u0BB5\u0BC0\u0B9F\u0BC1",                                // veedu
    "\u0BAA\u0BCB\u0B95\u0BB2\u0BBE\u0BAE\u0BCD",              // pogalaam
    "\u0B87\u0BA9\u0BCD\u0BA9\u0BC8\u0B95\u0BCD\u0B95\u0BC1",  // innaikku
    "\u0BAE\u0BB4\u0BC8",                                      // mazhai
    "\u0B9F\u0BC0",                                            // tea
    "\u0B9A\u0BB0\u0BBF",                                      // sari
    "\u0B8E\u0BA9\u0BCD\u0BA9",                                // enna
    "\u0B9A\u0BCA\u0BB2\u0BCD\u0BB2\u0BC1",                    // sollu
    "\u0B85\u0BAE\u0BCD\u0BAE\u0BBE",                          // amma
    "\u0BB5\u0BC7\u0BB2\u0BC8",                                // velai
    "\u0BA8\u0BBE\u0BB3\u0BC8\u0B95\u0BCD\u0B95\u0BC1",        // naalaikku
    "\u0B95\u0BBE\u0BA4\u0BCD\u0BA4\u0BBF\u0BB0\u0BC1\u0B95\u0BCD\u0B95\u0BC7\u0BA9\u0BCD",
    "\u0BA4\u0BC6\u0BB0\u0BBF\u0BAF\u0BC1\u0BAE\u0BCD",  // theriyum
    "\u0B87\u0BB2\u0BCD\u0BB2\u0BC8",                    // illai
    "\u0BB0\u0BCA\u0BAE\u0BCD\u0BAA",                    // romba
    "\u0BA8\u0BB2\u0BCD\u0BB2\u0BBE",                    // nalla
    "\u0B87\u0BB0\u0BC1\u0B95\u0BCD\u0B95\u0BC1",        // irukku
    "\u0BAA\u0BC7\u0B9A\u0BA3\u0BC1\u0BAE\u0BCD",        // pesanum
    "\u0B95\u0B9F\u0BBF\u0BA4\u0BAE\u0BCD",              // kaditham
    "\u0BAA\u0BB8\u0BCD",                                // bus
    "\u0B8E\u0BAA\u0BCD\u0BAA\u0BCB",                    // eppo
    "\u0BB5\u0BBE",                                      // vaa
};

// sentence() strings these words together for ml dialogue and for ml lyrics.
constexpr std::array<std::string_view, 24> kMalayalamWords = {
    "\u0D1E\u0D3E\u0D7B",              // njaan
    "\u0D28\u0D40",                    // nee
    "\u0D35\u0D40\u0D1F\u0D4D",        // veedu
    "\u0D2A\u0D4B\u0D15\u0D3E\u0D02",  // pokaam
    "\u0D07\u0D28\u0D4D\u0D28\u0D4D",  // innu
    "\u0D2E\u0D34",                    // mazha
    "\u0D1A\u0D3E\u0D2F",              // chaaya
    "\u0D36\u0D30\u0D3F",              // shari
    "\u0D0E\u0D28\u0D4D\u0D24\u0D3E",  // enthaa
    "\u0D2A\u0D31\u0D2F\u0D4D",        // parayu
    "\u0D05\u0D2E\u0D4D\u0D2E",        // amma
    "\u0D1C\u0D4B\u0D32\u0D3F",        // joli
    "\u0D28\u0D3E\u0D33\u0D46",        // naale
    "\u0D15\u0D3E\u0D24\u0D4D\u0D24\u0D3F\u0D30\u0D3F\u0D15\u0D4D\u0D15\u0D3E\u0D02",
    "\u0D05\u0D31\u0D3F\u0D2F\u0D3E\u0D02",        // ariyaam
    "\u0D07\u0D32\u0D4D\u0D32",                    // illa
    "\u0D35\u0D33\u0D30\u0D46",                    // valare
    "\u0D28\u0D28\u0D4D\u0D28\u0D3E\u0D2F\u0D3F",  // nannaayi
    "\u0D09\u0D23\u0D4D\u0D1F\u0D4D",              // undu
    "\u0D38\u0D02\u0D38\u0D3E\u0D30\u0D3F\u0D15\u0D4D\u0D15\u0D23\u0D02",
    "\u0D15\u0D24\u0D4D\u0D24\u0D4D",              // kathu
    "\u0D2C\u0D38\u0D4D",                          // bus
    "\u0D0E\u0D2A\u0D4D\u0D2A\u0D4B\u0D34\u0D3E",  // eppozhaa
    "\u0D35\u0D3E",                                // vaa
};

// Parentheticals are always tagged en, whatever language the speaker uses.
constexpr std::array<std::string_view, 10> kParentheticals = {
    "beat",     "not looking up", "softly",        "in Tamil",       "in Malayalam",
    "to Meena", "laughing",       "then, quietly", "into the phone", "off his look",
};

// Sets only type, text and language. Every other field keeps Element's default, so a caller that
// needs dual must set it on the result.
Element make(ElementType type, std::string text, std::string_view lang) {
  Element element;
  element.type = type;
  element.text = std::move(text);
  element.lang = std::string(lang);
  return element;
}

// Joins five to twelve words, drawn with repeats, using single spaces. It ends in a question mark
// about 30 times in 100 and otherwise in a full stop. Seven words, for example, give six spaces
// and one final mark.
std::string sentence(Random& random, std::span<const std::string_view> words) {
  std::string text;
  int count = random.between(5, 12);
  for (int i = 0; i < count; ++i) {
    if (i > 0) text += ' ';
    text += random.pick(words);
  }
  text += random.chance(30) ? "?" : ".";
  return text;
}

// Builds one to three sentences for ta or ml. Any other code, en included, gets one to three whole
// lines from kEnglishLines, so the same line can appear twice in one speech.
std::string line_in(Random& random, std::string_view lang) {
  std::string text;
  int sentences = random.between(1, 3);
  for (int i = 0; i < sentences; ++i) {
    if (i > 0) text += ' ';
    if (lang == "ta") {
      text += sentence(random, kTamilWords);
    } else if (lang == "ml") {
      text += sentence(random, kMalayalamWords);
    } else {
      text += random.pick(std::span<const std::string_view>(kEnglishLines));
    }
  }
  return text;
}

// Joins two to four action sentences with single spaces and has no language of its own, so callers
// tag the result en.
std::string action_paragraph(Random& random) {
  std::string text;
  int sentences = random.between(2, 4);
  for (int i = 0; i < sentences; ++i) {
    if (i > 0) text += ' ';
    text += random.pick(std::span<const std::string_view>(kActions));
  }
  return text;
}

// Appends a cue followed by one speech part, or by two parts in about 20 calls in 100. Each part's
// language is drawn afresh: en about 20 times in 100, otherwise the speaker's own. The second part
// always gets a parenthetical, while the first gets one about 25 times in 100; because of the
// short-circuit, that chance is drawn only for the first part. Only the cue carries the dual flag.
void add_speech(Random& random, ElementList& out, const Speaker& speaker, bool dual) {
  Element cue = make(ElementType::Character, std::string(speaker.cue), speaker.lang);
  cue.dual = dual;
  out.push_back(std::move(cue));
  int parts = random.chance(20) ? 2 : 1;
  for (int part = 0; part < parts; ++part) {
    std::string_view lang = random.chance(20) ? std::string_view("en") : speaker.lang;
    if (part > 0 || random.chance(25)) {
      out.push_back(
          make(ElementType::Parenthetical,
               std::string(random.pick(std::span<const std::string_view>(kParentheticals))), "en"));
    }
    out.push_back(make(ElementType::Dialogue, line_in(random, lang), lang));
  }
}

// Appends one scene in this order: heading, opening action, the speeches, then possibly lyrics and
// possibly a transition. number is the 1-based scene number and only decides INT. or EXT., so
// scenes 3, 6, 9 and so on are exterior.
void add_scene(Random& random, ElementList& out, int number) {
  std::string heading = number % 3 == 0 ? "EXT. " : "INT. ";
  heading += random.pick(std::span<const std::string_view>(kPlaces));
  heading += " \u2014 ";
  heading += random.pick(std::span<const std::string_view>(kTimes));
  out.push_back(make(ElementType::SceneHeading, std::move(heading), "en"));
  out.push_back(make(ElementType::Action, action_paragraph(random), "en"));

  // Two or three people per scene, trading lines.
  std::array<const Speaker*, 3> cast{};
  // Fills all three slots with distinct speakers, drawing again whenever a speaker is already in
  // the cast. The number of draws varies, which shifts every later value. The loop ends only
  // because kSpeakers holds at least three entries.
  for (std::size_t filled = 0; filled < cast.size();) {
    const Speaker* member = &kSpeakers[random.next() % kSpeakers.size()];
    bool taken = false;
    for (std::size_t k = 0; k < filled; ++k) taken = taken || cast[k] == member;
    if (!taken) cast[filled++] = member;
  }
  // Four to nine turns, rotating through the cast in slot order.
  int exchanges = random.between(4, 9);
  for (int i = 0; i < exchanges; ++i) {
    const Speaker& speaker = *cast[static_cast<std::size_t>(i) % cast.size()];
    add_speech(random, out, speaker, false);
    // About 8 turns in 100 add a dual speech by the next cast member, and ++i counts that speech
    // as a turn. If slot 0 speaks at i = 0 and slot 1 answers as the dual, the loop resumes at i =
    // 2 with slot 2. A dual on the last turn makes one speech more than exchanges.
    if (random.chance(8)) {
      // Both talk at once: the next speech is the right-hand column of a pair.
      add_speech(random, out, *cast[(static_cast<std::size_t>(i) + 1) % cast.size()], true);
      ++i;
    }
    // An action paragraph can follow any turn; when the turn had a dual speech, the paragraph
    // comes after it.
    if (random.chance(25)) out.push_back(make(ElementType::Action, action_paragraph(random), "en"));
  }
  // About 5 scenes in 100 get two to four lyric lines, all in one language chosen evenly between
  // ta and ml.
  if (random.chance(5)) {
    std::string_view lang = random.chance(50) ? "ta" : "ml";
    for (int i = random.between(2, 4); i > 0; --i) {
      out.push_back(
          make(ElementType::Lyric,
               sentence(random, lang == "ta" ? std::span(kTamilWords) : std::span(kMalayalamWords)),
               lang));
    }
  }
  if (random.chance(35)) {
    out.push_back(make(ElementType::Transition,
                       std::string(random.pick(std::span<const std::string_view>(kTransitions))),
                       "en"));
  }
}

}  // namespace

// The title page fields are fixed, so only the elements depend on shape. Scenes are numbered from
// 1, so add_scene's EXT. rule first applies at scene 3.
Script generate_script(const ScriptShape& shape) {
  Random random(shape.seed);
  Script script;
  script.title = "The Tea Stall at Kumily";
  TitlePage page;
  page.credit = "Written by";
  page.author = "Jo Writer";
  page.source = "Based on the short story\n\"Chaya\" by Ann Mathew";
  page.draft_date = "Second draft, 9 August 2026";
  page.contact = "jo@example.com\n+91 98470 12345";
  script.title_page = std::move(page);
  script.elements.push_back(make(ElementType::Transition, "FADE IN:", "en"));
  for (int scene = 1; scene <= shape.scenes; ++scene) add_scene(random, script.elements, scene);
  script.elements.push_back(make(ElementType::Transition, "FADE OUT.", "en"));
  // Runs after generation, so the random draws and the element count are exactly those of the
  // mixed script. Every element not tagged en takes the next kEnglishLines entry in order,
  // wrapping after the last, and is retagged en. This includes the cues of ta and ml speakers.
  if (shape.english_only) {
    std::size_t next = 0;
    for (Element& element : script.elements) {
      if (element.lang == "en") continue;
      element.text = kEnglishLines[next++ % kEnglishLines.size()];
      element.lang = "en";
    }
  }
  return script;
}

// Serialises the same Script that generate_script builds for this shape, so for a given seed the
// two always agree.
std::string generate_fountain(const ScriptShape& shape) {
  Script script = generate_script(shape);
  return write_fountain_file(script.elements, script.title, script.title_page, false);
}

}  // namespace fennel
