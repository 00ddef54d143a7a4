// The words of a board's page: the one board-name rule (the first line
// without the spaces around it), " BBS" after it, HTML text that is never
// markup, and the page's texts built from all thirteen lines and the handle.
#include "bundle/board_text.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>

namespace {

TEST(BoardText, TheNameIsTheFirstLineWithoutTheSpacesAroundIt) {
  struct Case {
    std::string_view line, name;
  };
  for (const Case& c : {Case{"GLiMMeRVauLT", "GLiMMeRVauLT"}, Case{"  TiDE PooL ", "TiDE PooL"}, Case{"A  B", "A  B"},
                        Case{"   ", ""}, Case{"", ""}, Case{" x", "x"}}) {
    EXPECT_EQ(content::board_name(c.line), c.name) << '"' << c.line << '"';
    EXPECT_EQ(content::board_title(c.line), std::string(c.name) + " BBS") << '"' << c.line << '"';
  }
}

TEST(BoardText, HtmlTextWritesTheFourMarkupCharactersAsEntities) {
  EXPECT_EQ(content::html_text("</title>\"&<b>'x"), "&lt;/title&gt;&quot;&amp;&lt;b&gt;'x");
  EXPECT_EQ(content::html_text("&amp;"), "&amp;amp;");  // an entity's text stays text
  EXPECT_EQ(content::html_text(""), "");
}

using Lines = std::array<std::string_view, 13>;

TEST(BoardText, PageTextFromTheLinesTrimmedAndTheHandle) {
  const Lines lines = {"  TiDE PooL ", "SySoP: KeLP",  "  56k V.90", "",          "   ",
                       "ANSi ArT",     "DooRZ",        "No RaTioZ",  "No LaMeRZ", "OPeN 24/7",
                       "\"  ReeF  \"", "207-555-0163", "a<b&c"};
  const content::BoardPageText text = content::board_page_text(lines, "TiDE/iNK");
  EXPECT_EQ(text.name, "TiDE PooL");
  EXPECT_EQ(text.title, "TiDE PooL BBS");
  EXPECT_EQ(text.og_title, "TiDE PooL BBS");
  const std::string told =
      "SySoP: KeLP, 56k V.90, ANSi ArT, DooRZ, No RaTioZ, No LaMeRZ, OPeN 24/7, &quot;  ReeF  &quot;, 207-555-0163, "
      "a&lt;b&amp;c";
  EXPECT_EQ(text.og_description, told);
  EXPECT_EQ(text.description, "TiDE PooL BBS: " + told);
  EXPECT_EQ(text.label, "The TiDE PooL BBS advertisement show");
  EXPECT_EQ(text.about,
            "<p>TiDE PooL</p><p>SySoP: KeLP</p><p>56k V.90</p><p>ANSi ArT</p><p>DooRZ</p><p>No RaTioZ</p>"
            "<p>No LaMeRZ</p><p>OPeN 24/7</p><p>&quot;  ReeF  &quot;</p><p>207-555-0163</p><p>a&lt;b&amp;c</p>"
            "<p>Coded By TiDE/iNK</p>");
}

TEST(BoardText, ANameOfMarkupIsTextEverywhereAndNoLinesLeaveTheNameAlone) {
  Lines lines{};
  lines[0] = "</title>\"&<b>";
  const content::BoardPageText text = content::board_page_text(lines, "A<B>/\"&Z");
  EXPECT_EQ(text.name, "</title>\"&<b>");  // plain: the page's script sets it as text
  EXPECT_EQ(text.title, "&lt;/title&gt;&quot;&amp;&lt;b&gt; BBS");
  EXPECT_EQ(text.description, text.title);
  EXPECT_EQ(text.og_description, "");
  EXPECT_EQ(text.label, "The " + text.title + " advertisement show");
  EXPECT_EQ(text.about, "<p>&lt;/title&gt;&quot;&amp;&lt;b&gt;</p><p>Coded By A&lt;B&gt;/&quot;&amp;Z</p>");
}

}  // namespace
