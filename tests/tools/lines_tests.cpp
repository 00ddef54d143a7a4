// The advertisement line and handle sources: what the build accepts, what it
// refuses, and the C++ it writes for the show.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/lines.h"

namespace {

// Feeds source text to the parsers for the advertisement lines and the handle, and searches the
// C++ that lines_to_cpp returns. The helper builds an accepted source: a comment, a blank line,
// eleven numbered entries, the twelfth and a fixed thirteenth. Tests swap the twelfth or append
// text, so that one thing at a time departs from a valid source.
std::string thirteen(const std::string& twelfth = "555-0142 abc", const std::string& extra = "") {
  std::string text = "# notes\n\n";
  for (int i = 1; i <= 11; ++i) text += "\"  line " + std::to_string(i) + "\"\n";
  return text + "\"" + twelfth + "\"\n\"555-0199 xyz\"\n" + extra;
}

TEST(AdLinesSource, KeepsLeadingSpacesAndQuotesInside) {
  std::vector<std::string> lines;
  std::string error;
  // The inner quotes count towards the 12 characters that this entry must have, and the generated
  // C++ has to escape them or its literal would end early.
  ASSERT_TRUE(content::parse_ad_lines(thirteen("say \"hi\" 123"), lines, error)) << error;
  ASSERT_EQ(lines.size(), 13u);
  EXPECT_EQ(lines[0], "  line 1");
  EXPECT_EQ(lines[11], "say \"hi\" 123");
  const std::string cpp = content::lines_to_cpp(lines, "NyTe.SFX");
  EXPECT_NE(cpp.find("pc::String255(\"say \\\"hi\\\" 123\")"), std::string::npos) << cpp;
  EXPECT_NE(cpp.find("HandleHead[5] = \"NyTe\""), std::string::npos);
  EXPECT_NE(cpp.find("HandleSeparator = '.'"), std::string::npos);
  EXPECT_NE(cpp.find("HandleTail[4] = \"SFX\""), std::string::npos);
}

TEST(AdLinesSource, RefusesWhatTheTableCannotHold) {
  // The entries with the tab and the character above 126 are 12 characters long, so their length
  // cannot be what gets them refused.
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"fourteen entries", thirteen("555-0142 abc", "\"one more\"\n")},
      {"twelve entries",
       "\"a\"\n\"b\"\n\"c\"\n\"d\"\n\"e\"\n\"f\"\n\"g\"\n\"h\"\n\"i\"\n\"j\"\n\"k\"\n\"555-0142 abc\"\n"},
      {"a dial-up line of 11 characters", thirteen("555-0142 ab")},
      {"a dial-up line of 13 characters", thirteen("555-0142 abcd")},
      {"an entry without quotes", thirteen("555-0142 abc", "oops\n")},
      {"a tab in an entry", thirteen("555-0142\tabc")},
      {"a character above 126", thirteen("555-0142 ab\xE9")},
  };
  for (const auto& c : cases) {
    std::vector<std::string> lines;
    std::string error;
    EXPECT_FALSE(content::parse_ad_lines(c.text, lines, error)) << c.name;
  }
}

TEST(HandleSource, TakesEightPrintableCharacters) {
  std::string handle, error;
  EXPECT_TRUE(content::parse_handle("# who\nAbCd.EfG\n", handle, error));
  EXPECT_EQ(handle, "AbCd.EfG");
  // Seven characters, nine, none, and eight with a control character among them. The last is split
  // because a hex escape would also swallow the E and f after it.
  for (const char* bad : {"AbCd.Ef\n", "AbCd.EfGh\n", "# only a comment\n",
                          "AbCd\x01"
                          "EfG\n"})
    EXPECT_FALSE(content::parse_handle(bad, handle, error)) << bad;
}

}  // namespace
