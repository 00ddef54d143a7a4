/*
 * Reads key scripts, loads and stores captures, and reports where two captures differ. A script
 * file is read whole and parsed line by line, and the first bad line ends the parse with an
 * exception that gives its number. Two loaded captures go through differences() for a text report,
 * while differing_frames() works on the frames.txt texts alone and pairs each differing line with
 * the frames that show its pictures. Two such pictures can then be drawn into one PNG. The
 * functions share no state, and the writing ones report failure through their result.
 */
#include "golden_files.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>

#include "media/media.h"
#include "support/test_files.h"

namespace golden {

namespace fs = std::filesystem;

namespace {

using test_files::lines_of;
using test_files::write_file;

// Splits at blanks, tabs and carriage returns, so a line ending in CR LF gives the same words as
// one ending in LF. No word is ever empty; a blank line gives no words.
std::vector<std::string> words_of(std::string_view line) {
  std::vector<std::string> words;
  std::size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t' || line[at] == '\r')) ++at;
    const std::size_t start = at;
    while (at < line.size() && line[at] != ' ' && line[at] != '\t' && line[at] != '\r') ++at;
    if (at > start) words.emplace_back(line.substr(start, at - start));
  }
  return words;
}

[[noreturn]] void refuse(std::size_t line, const std::string& why) {
  throw std::invalid_argument("key scripts, line " + std::to_string(line) + ": " + why);
}

// The hash of a frames.txt line ("N HASH"): its second word.
std::string hash_of(const std::string& line) {
  // Any other number of words gives an empty hash, which differing_frames() does not look up.
  const auto words = words_of(line);
  return words.size() == 2 ? words[1] : "";
}

}  // namespace

std::vector<Script> parse_scripts(std::string_view text) {
  std::vector<Script> scripts;
  std::set<std::string> names;
  std::size_t number = 0;
  while (!text.empty()) {
    // Without a final newline find() gives npos, and the minimum makes the rest of the text the
    // last line.
    const std::size_t end = std::min(text.find('\n'), text.size());
    const std::string_view line = text.substr(0, end);
    // Skips the newline too, but never more than is left, which remove_prefix() does not allow:
    // for a last line "ab" it removes min(3, 2) = 2.
    text.remove_prefix(std::min(end + 1, text.size()));
    // Counted before blank and comment lines are skipped, so a message gives the line's number in
    // the whole text.
    ++number;
    const auto words = words_of(line);
    if (words.empty() || words[0][0] == '#') continue;
    if (words.size() < 2) refuse(number, "\"" + std::string(line) + "\" is not NAME SECONDS KEY...");
    Script script;
    script.name = words[0];
    if (!std::all_of(script.name.begin(), script.name.end(), [](char c) { return c >= 'a' && c <= 'z'; })) {
      refuse(number, "the name \"" + script.name + "\" is not lower-case letters");
    }
    const std::string& seconds = words[1];
    const auto [end_of_number, error] =
        std::from_chars(seconds.data(), seconds.data() + seconds.size(), script.seconds);
    // The number must fill the whole word, so "2.5s" is refused. Written as !(x > 0), the test
    // also refuses NaN, which x <= 0 would let through.
    if (error != std::errc() || end_of_number != seconds.data() + seconds.size() || !(script.seconds > 0)) {
      refuse(number, "the time limit \"" + seconds + "\" is not a number of seconds above 0");
    }
    if (!names.insert(script.name).second) refuse(number, "the name \"" + script.name + "\" comes twice");
    // Keys are optional: with just two words the range is empty. They are kept as text and not
    // checked here.
    script.keys.assign(words.begin() + 2, words.end());
    scripts.push_back(std::move(script));
  }
  return scripts;
}

std::vector<Script> read_scripts(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::invalid_argument("cannot read the key scripts " + file.string());
  std::ostringstream s;
  s << in.rdbuf();
  return parse_scripts(s.str());
}

Capture read_capture(const fs::path& folder) {
  Capture c;
  // Fills only the inherited recording part; the status has a file of its own and is read
  // separately.
  static_cast<host::Recording&>(c) = host::read_recording(folder.string());
  c.status = host::read_whole_file((folder / "status.txt").string());
  return c;
}

bool write_capture(const fs::path& folder, const Capture& c) {
  std::error_code error;
  fs::create_directories(folder, error);
  bool ok = !error;
  // The write stands before "&& ok", so every file is still tried after one has failed; the other
  // order would skip the rest.
  ok = write_file(folder / "trace.jsonl", c.trace) && ok;
  ok = write_file(folder / "console.txt", c.console) && ok;
  ok = write_file(folder / "frames.txt", c.frames) && ok;
  ok = write_file(folder / "sound.txt", c.sound) && ok;
  ok = write_file(folder / "status.txt", c.status) && ok;
  return ok;
}

std::string differences(const Capture& expected, const Capture& actual) {
  const std::string each[] = {
      host::first_difference(expected.status, actual.status, "the exit status"),
      host::first_difference(expected.frames, actual.frames, "frames.txt (frame number, picture hash)"),
      host::first_difference(expected.trace, actual.trace, "trace.jsonl"),
      host::first_difference(expected.console, actual.console, "console.txt"),
      host::first_difference(expected.sound, actual.sound, "sound.txt (audio.wav's samples and hash)"),
  };
  std::string report;
  for (const std::string& d : each) {
    // Equal files add nothing, so an empty report means equal captures; golden_compare takes its
    // exit code from that.
    if (!d.empty()) report += d + "\n";
  }
  return report;
}

std::vector<DifferingFrame> differing_frames(const std::string& expected_frames, const std::string& actual_frames,
                                             std::size_t most) {
  const auto expected = lines_of(expected_frames), actual = lines_of(actual_frames);
  // The first frame of the run that shows each picture.
  std::map<std::string, std::uint64_t> first_shown;
  for (const std::string& line : actual) {
    const auto words = words_of(line);
    // emplace() keeps an entry that is already there, so the lowest line wins: "4 aa" then "5 aa"
    // leaves aa at 4.
    if (words.size() == 2) first_shown.emplace(words[1], std::stoull(words[0]));
  }
  auto number_of = [](const std::string& line) -> std::optional<std::uint64_t> {
    const auto words = words_of(line);
    // Checked for digits first because std::stoull throws on a word without a number and would
    // accept "12x" as 12.
    if (words.size() != 2 || words[0].find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    return std::stoull(words[0]);
  };
  std::vector<DifferingFrame> found;
  // Lines are compared by position up to the longer text, so a run that ends early differs at
  // every line it lacks, until `most` are found.
  for (std::size_t i = 0; i < std::max(expected.size(), actual.size()) && found.size() < most; ++i) {
    const std::string e = i < expected.size() ? expected[i] : "(no line)";
    const std::string a = i < actual.size() ? actual[i] : "(no line)";
    if (e == a) continue;
    DifferingFrame d;
    d.line = i + 1;
    d.expected_line = e;
    d.actual_line = a;
    if (i < expected.size()) {
      d.expected_hash = hash_of(e);
      d.expected_number = number_of(e);
      // With "7 bb" expected and a run of "7 aa", "8 bb", the expected number is 7, the expected
      // frame 8 and the actual frame 7.
      if (const auto at = first_shown.find(d.expected_hash); !d.expected_hash.empty() && at != first_shown.end()) {
        d.expected_frame = at->second;
      }
    }
    if (i < actual.size()) d.actual_frame = number_of(a);
    found.push_back(std::move(d));
  }
  return found;
}

bool write_side_by_side(const std::string& path, const pc::RgbImage* expected, const pc::RgbImage* actual,
                        std::string* error) {
  if (!expected && !actual) {
    if (error) *error = "neither picture to draw";
    return false;
  }
  // Whichever picture is there; it lends its size to a missing half.
  const pc::RgbImage& some = expected ? *expected : *actual;
  const int left_w = expected ? expected->width : some.width;
  const int right_w = actual ? actual->width : some.width;
  const int width = left_w + kGap + right_w;
  const int height = std::max(expected ? expected->height : 0, actual ? actual->height : some.height);
  // Everything starts grey, so the gap, a missing half and the space under a shorter picture need
  // no drawing. The cast comes first so that the product is computed in size_t, not int.
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3, kGrey);
  auto place = [&](const pc::RgbImage& picture, int x0) {
    for (int y = 0; y < picture.height; ++y) {
      // Copies one row at three bytes a pixel. Source and target have different row widths: with
      // two pictures 320 wide the target is 648, and row 1 of the right one starts at (648 + 328)
      // * 3 = 2928.
      std::copy_n(picture.rgb.begin() + static_cast<std::ptrdiff_t>(y) * picture.width * 3, picture.width * 3,
                  rgb.begin() + (static_cast<std::ptrdiff_t>(y) * width + x0) * 3);
    }
  };
  if (expected) place(*expected, 0);
  if (actual) place(*actual, left_w + kGap);
  return media::write_rgb_png(path, width, height, rgb.data(), error);
}

}  // namespace golden
