// Parsing the screen markup, encoding it in the crunched format, and checking
// an encoded block the way the show's decoder will read it.
#include "content/screen.h"

#include <array>
#include <sstream>

namespace content {

namespace {

// Code page 437 from 80h to FFh.
constexpr std::array<char32_t, 128> kHighHalf = {
    U'Ç', U'ü', U'é', U'â', U'ä', U'à', U'å', U'ç', U'ê', U'ë', U'è', U'ï', U'î', U'ì', U'Ä', U'Å',
    U'É', U'æ', U'Æ', U'ô', U'ö', U'ò', U'û', U'ù', U'ÿ', U'Ö', U'Ü', U'¢', U'£', U'¥', U'₧', U'ƒ',
    U'á', U'í', U'ó', U'ú', U'ñ', U'Ñ', U'ª', U'º', U'¿', U'⌐', U'¬', U'½', U'¼', U'¡', U'«', U'»',
    U'░', U'▒', U'▓', U'│', U'┤', U'╡', U'╢', U'╖', U'╕', U'╣', U'║', U'╗', U'╝', U'╜', U'╛', U'┐',
    U'└', U'┴', U'┬', U'├', U'─', U'┼', U'╞', U'╟', U'╚', U'╔', U'╩', U'╦', U'╠', U'═', U'╬', U'╧',
    U'╨', U'╤', U'╥', U'╙', U'╘', U'╒', U'╓', U'╫', U'╪', U'┘', U'┌', U'█', U'▄', U'▌', U'▐', U'▀',
    U'α', U'ß', U'Γ', U'π', U'Σ', U'σ', U'µ', U'τ', U'Φ', U'Θ', U'Ω', U'δ', U'∞', U'φ', U'ε', U'∩',
    U'≡', U'±', U'≥', U'≤', U'⌠', U'⌡', U'÷', U'≈', U'°', U'∙', U'·', U'√', U'ⁿ', U'²', U'■', U'\u00A0',
};

// A run's length is stored in one byte as count - 1, so 256 is the most it can hold, as FFh.
constexpr unsigned kLongestRun = 256;

// Decodes one UTF-8 sequence at text[i], advancing i; U+FFFD when malformed.
char32_t next_code_point(const std::string& text, std::size_t& i) {
  // The caller must pass i < text.size(), since the lead byte is read unchecked. The cast keeps
  // bytes from 80h up positive, as the comparisons below need.
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i++);
  if (lead < 0x80) return lead;
  int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
  if (extra < 0) return U'\uFFFD';
  // The mask leaves the lead byte's payload: 1Fh, 0Fh or 07h for one, two or three following
  // bytes. E2 96 88 gives 2, then 96h, then 2588h, the full block.
  char32_t value = lead & (0x3F >> extra);
  for (int k = 0; k < extra; ++k) {
    // The byte that breaks the sequence is not consumed, so the next call reads it as a lead byte.
    if (i >= text.size() || (byte(i) & 0xC0) != 0x80) return U'\uFFFD';
    value = (value << 6) | (byte(i++) & 0x3F);
  }
  return value;
}

// Two digits at most, so the sum cannot overflow. value may be changed even when the result is
// false.
bool parse_number(const std::string& s, int low, int high, int& value) {
  if (s.empty() || s.size() > 2) return false;
  value = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return value >= low && value <= high;
}

// Reads a colour tag's inside ("F", "F,B" or ",B") into the attribute.
bool apply_colour_tag(const std::string& tag, std::uint8_t& attribute) {
  const auto comma = tag.find(',');
  const std::string fg = tag.substr(0, comma);
  const std::string bg = comma == std::string::npos ? std::string() : tag.substr(comma + 1);
  int value = 0;
  if (!fg.empty()) {
    if (!parse_number(fg, 0, 15, value)) return false;
    // The background and blink bits stay: 17h with {14} becomes 1Eh.
    attribute = static_cast<std::uint8_t>((attribute & 0xF0) | value);
  }
  if (comma != std::string::npos) {
    if (!parse_number(bg, 0, 7, value)) return false;
    // The mask 8Fh keeps blink and the foreground just set, so {14,1} turns 07h into 0Eh and then
    // 1Eh.
    attribute = static_cast<std::uint8_t>((attribute & 0x8F) | (value << 4));
  }
  // An empty tag {} sets nothing and is refused. A comma with no number after it has already
  // failed above.
  return !fg.empty() || comma != std::string::npos;
}

// Brings the decoder's colour state to wanted with a code for each part that differs: 0-15 for the
// foreground, 16-23 for the background, and a toggle for blink. From 00h to 1Eh that is 14, then
// 17. attribute mirrors the decoder's state, so it must be updated with the codes written.
void append_codes_for(std::uint8_t wanted, std::uint8_t& attribute, std::vector<std::uint8_t>& out) {
  if ((wanted & 0x0F) != (attribute & 0x0F)) out.push_back(wanted & 0x0F);
  if ((wanted & 0x70) != (attribute & 0x70)) out.push_back(static_cast<std::uint8_t>(16 + ((wanted >> 4) & 7)));
  if ((wanted & 0x80) != (attribute & 0x80)) out.push_back(kBlinkToggleCode);
  attribute = wanted;
}

}  // namespace

// Control characters, 127 and U+FFFD get -1, which is how the parser comes to refuse tabs and
// malformed UTF-8.
int cp437_from_unicode(char32_t code_point) {
  if (code_point >= 32 && code_point < 127) return static_cast<int>(code_point);
  for (std::size_t i = 0; i < kHighHalf.size(); ++i)
    if (kHighHalf[i] == code_point) return static_cast<int>(0x80 + i);
  return -1;
}

bool parse_screen_source(const std::string& text, ScreenRows& rows, std::string& error) {
  rows.clear();
  std::istringstream in(text);
  std::string line;
  int line_number = 0;
  bool in_rows = false;
  // Declared outside the loop because colours carry on from row to row.
  std::uint8_t attribute = 7;
  while (std::getline(in, line)) {
    ++line_number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!in_rows) {
      // The first "---" ends the notes. A later one is drawn as an ordinary row.
      in_rows = line == "---";
      continue;
    }
    const auto fail = [&](const std::string& why) {
      error = "line " + std::to_string(line_number) + ": " + why;
      return false;
    };
    bool centre = line.rfind("{c}", 0) == 0;
    std::size_t i = centre ? 3 : 0;
    std::vector<Cell> row;
    while (i < line.size()) {
      // Must come before the tag test, which would take the second brace as part of a tag.
      if (line[i] == '{' && i + 1 < line.size() && line[i + 1] == '{') {
        row.push_back({'{', attribute});
        i += 2;
        continue;
      }
      if (line[i] == '{') {
        const auto close = line.find('}', i);
        if (close == std::string::npos) return fail("unclosed colour tag");
        if (!apply_colour_tag(line.substr(i + 1, close - i - 1), attribute))
          return fail("bad colour tag {" + line.substr(i + 1, close - i - 1) + "}");
        i = close + 1;
        continue;
      }
      const char32_t code_point = next_code_point(line, i);
      const int character = cp437_from_unicode(code_point);
      if (character < 0) return fail("a character that code page 437 does not have");
      row.push_back({static_cast<std::uint8_t>(character), attribute});
    }
    while (!row.empty() && row.back().character == ' ') row.pop_back();
    // Trailing spaces are already gone. Dropping the leading ones too centres just the visible
    // part: 11 cells in 80 columns get (80 - 11) / 2 = 34 spaces before them. A row of full width
    // or more gets none, which also keeps the unsigned subtraction from wrapping.
    if (centre) {
      std::size_t lead = 0;
      while (lead < row.size() && row[lead].character == ' ') ++lead;
      row.erase(row.begin(), row.begin() + static_cast<std::ptrdiff_t>(lead));
      const std::size_t pad = row.size() < kScreenColumns ? (kScreenColumns - row.size()) / 2 : 0;
      // The padding takes the first cell's attribute, so no colour code is needed between it and
      // the text.
      row.insert(row.begin(), pad, Cell{' ', row.empty() ? attribute : row.front().attribute});
    }
    if (row.size() > static_cast<std::size_t>(kMaxRowCells))
      return fail("row of " + std::to_string(row.size()) + " cells, wider than " + std::to_string(kMaxRowCells));
    rows.push_back(std::move(row));
    if (rows.size() > static_cast<std::size_t>(kScreenRows)) return fail("more than 50 rows");
  }
  // A source with the divider but no rows after it is accepted, and leaves rows empty.
  if (!in_rows) {
    error = "no \"---\" line before the rows";
    return false;
  }
  return true;
}

std::vector<std::uint8_t> encode_screen(const ScreenRows& rows) {
  std::vector<std::uint8_t> out;
  // Encoding assumes the decoder starts at attribute 0, so a first cell of attribute 7 is preceded
  // by code 7. The value is not reset between rows.
  std::uint8_t attribute = 0;
  for (const auto& row : rows) {
    std::size_t i = 0;
    while (i < row.size()) {
      // Cells are equal only when character and attribute both match, so one set of colour codes
      // serves the whole run.
      std::size_t same = 1;
      while (i + same < row.size() && row[i + same] == row[i]) ++same;
      const Cell cell = row[i];
      append_codes_for(cell.attribute, attribute, out);
      std::size_t left = same;
      while (left > 0) {
        const unsigned count = left > kLongestRun ? kLongestRun : static_cast<unsigned>(left);
        // A space run takes two bytes and so pays from three cells; a character run takes three
        // and pays from four. Characters below 32 use the run form even for one cell, because as
        // literals they would be read as codes. A run of 300 is split into 256 and 44.
        if (cell.character == ' ' && count >= 3) {
          out.push_back(kSpaceRunCode);
          out.push_back(static_cast<std::uint8_t>(count - 1));
        } else if (cell.character < 32 || count >= 4) {
          out.push_back(kCharacterRunCode);
          out.push_back(static_cast<std::uint8_t>(count - 1));
          out.push_back(cell.character);
        } else {
          out.insert(out.end(), count, cell.character);
        }
        left -= count;
      }
      i += same;
    }
    out.push_back(kLineCode);
  }
  for (std::size_t r = rows.size(); r < static_cast<std::size_t>(kScreenRows); ++r) out.push_back(kLineCode);
  return out;
}

}  // namespace content
