/*
 * Checks the benchmark's script generator. The default script must land within fixed ranges of
 * element count and page estimate, carry a non-empty title page, hold over a hundred dialogue
 * elements in each of Tamil, Malayalam and English, and contain more than ten right-hand
 * dual-dialogue cues. Generation must also give the same text for the same seed and different text
 * for another seed. Its Fountain text must read back with every element's type and text in order.
 */
#include "generate.h"

#include <gtest/gtest.h>

#include "fennel/fountain.h"
#include "fennel/page_estimates.h"

namespace fennel {
namespace {

TEST(Generate, ReferenceScriptHasTheAdvertisedShape) {
  Script script = generate_script();
  EXPECT_GE(script.elements.size(), 2400u);
  EXPECT_LE(script.elements.size(), 2700u);
  EXPECT_GE(page_estimate(script.elements), 110);
  EXPECT_LE(page_estimate(script.elements), 130);
  ASSERT_TRUE(script.title_page);
  EXPECT_FALSE(title_page_is_empty(script.title_page));

  int tamil = 0;
  int malayalam = 0;
  int english = 0;
  for (const Element& element : script.elements) {
    if (element.type != ElementType::Dialogue) continue;
    // Each comparison adds 1 or 0, so each language counts its dialogue elements.
    tamil += element.lang == "ta";
    malayalam += element.lang == "ml";
    english += element.lang == "en";
  }
  EXPECT_GT(tamil, 100);
  EXPECT_GT(malayalam, 100);
  EXPECT_GT(english, 100);

  int paired_cues = 0;
  std::vector<std::optional<DualSide>> pairing = dual_pairing(script.elements);
  for (std::size_t i = 0; i < pairing.size(); ++i) {
    // Only character cues on the right side of a pairing count, so the dialogue lines of a pair
    // and its left cue add nothing.
    paired_cues +=
        pairing[i] == DualSide::Right && script.elements[i].type == ElementType::Character;
  }
  EXPECT_GT(paired_cues, 10);
}

TEST(Generate, SameSeedSameScriptAndItReadsBack) {
  std::string text = generate_fountain();
  EXPECT_EQ(generate_fountain(), text);
  ScriptShape other;
  other.seed = 7;
  // A different seed must change the text, which shows the seed reaches the output.
  EXPECT_NE(generate_fountain(other), text);

  // Every element survives the trip through Fountain with its type: the generator
  // produces nothing that Fountain cannot carry.
  Script script = generate_script();
  FountainFile file = read_fountain_file(text);
  EXPECT_EQ(file.title, script.title);
  // ASSERT stops the test here on a count mismatch, so the loop never indexes past the shorter
  // list.
  ASSERT_EQ(file.elements.size(), script.elements.size());
  for (std::size_t i = 0; i < file.elements.size(); ++i) {
    EXPECT_EQ(file.elements[i].type, script.elements[i].type) << i;
    EXPECT_EQ(file.elements[i].text, script.elements[i].text) << i;
  }
}

}  // namespace
}  // namespace fennel
