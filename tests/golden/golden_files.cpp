#include "golden_files.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>

#include "media/media.h"
#include "support/test_files.h"

namespace golden {

namespace fs = std::filesystem;

namespace {

// How many distinct pictures before a differing frame are kept for its
// expected half: enough for a show a few pictures late.
constexpr std::size_t kRecentPictures = 32;

using test_files::lines_of;
using test_files::read_file;
using test_files::write_file;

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
  const auto words = words_of(line);
  return words.size() == 2 ? words[1] : "";
}

}  // namespace

std::vector<Script> parse_scripts(std::string_view text) {
  std::vector<Script> scripts;
  std::set<std::string> names;
  std::size_t number = 0;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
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
    const auto [end_of_number, error] = std::from_chars(seconds.data(), seconds.data() + seconds.size(), script.seconds);
    if (error != std::errc() || end_of_number != seconds.data() + seconds.size() || !(script.seconds > 0)) {
      refuse(number, "the time limit \"" + seconds + "\" is not a number of seconds above 0");
    }
    if (!names.insert(script.name).second) refuse(number, "the name \"" + script.name + "\" comes twice");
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
  c.trace = read_file(folder / "trace.jsonl");
  c.console = read_file(folder / "console.txt");
  c.frames = read_file(folder / "frames.txt");
  c.sound = read_file(folder / "sound.txt");
  c.status = read_file(folder / "status.txt");
  return c;
}

bool write_capture(const fs::path& folder, const Capture& c) {
  std::error_code error;
  fs::create_directories(folder, error);
  bool ok = !error;
  ok = write_file(folder / "trace.jsonl", c.trace) && ok;
  ok = write_file(folder / "console.txt", c.console) && ok;
  ok = write_file(folder / "frames.txt", c.frames) && ok;
  ok = write_file(folder / "sound.txt", c.sound) && ok;
  ok = write_file(folder / "status.txt", c.status) && ok;
  return ok;
}

std::string first_difference(const std::string& expected, const std::string& actual, const std::string& what) {
  if (expected == actual) return "";
  const auto e = lines_of(expected), a = lines_of(actual);
  for (std::size_t i = 0; i < std::max(e.size(), a.size()); ++i) {
    const std::string el = i < e.size() ? e[i] : "(no line)";
    const std::string al = i < a.size() ? a[i] : "(no line)";
    if (el != al) {
      return what + " first differs at line " + std::to_string(i + 1) + ":\n  expected " + el + "\n  actual   " + al;
    }
  }
  return what + " differs (line ends)";
}

std::string differences(const Capture& expected, const Capture& actual) {
  const std::string each[] = {
      first_difference(expected.status, actual.status, "the exit status"),
      first_difference(expected.frames, actual.frames, "frames.txt (frame number, picture hash)"),
      first_difference(expected.trace, actual.trace, "trace.jsonl"),
      first_difference(expected.console, actual.console, "console.txt"),
      first_difference(expected.sound, actual.sound, "sound.txt (audio.wav's samples and hash)"),
  };
  std::string report;
  for (const std::string& d : each) {
    if (!d.empty()) report += d + "\n";
  }
  return report;
}

FrameWatch::FrameWatch(const std::string& expected_frames, std::size_t most)
    : expected_(lines_of(expected_frames)), most_(most) {}

const FrameWatch::Shown* FrameWatch::recent_picture(const std::string& hash) const {
  for (const Shown& shown : recent_) {
    if (shown.hash == hash) return &shown;
  }
  return nullptr;
}

void FrameWatch::take_recent(Pair& p) const {
  if (p.expected_hash.empty()) return;
  if (const Shown* earlier = recent_picture(p.expected_hash)) {
    p.expected = earlier->picture;
    p.expected_at = earlier->frame;
  }
}

void FrameWatch::add_pair(std::string actual_line, const pc::RgbImage* picture) {
  Pair p;
  p.line = line_ + 1;
  p.actual_line = std::move(actual_line);
  if (picture) p.actual = *picture;
  if (line_ < expected_.size()) {
    p.expected_line = expected_[line_];
    p.expected_hash = hash_of(p.expected_line);
  } else {
    p.expected_line = "(no line)";
  }
  pairs_.push_back(std::move(p));
}

void FrameWatch::see(std::uint64_t frame, const std::string& hash, const pc::RgbImage& picture) {
  // A picture the pairs found so far are waiting for, at a later frame.
  for (Pair& p : pairs_) {
    if (!p.expected && !p.expected_hash.empty() && p.expected_hash == hash) {
      p.expected = picture;
      p.expected_at = frame;
    }
  }
  const std::string line = std::to_string(frame) + " " + hash;
  if (pairs_.size() < most_ && (line_ >= expected_.size() || expected_[line_] != line)) {
    add_pair(line, &picture);
    take_recent(pairs_.back());
  }
  if (!recent_picture(hash)) {
    recent_.push_back(Shown{hash, frame, picture});
    if (recent_.size() > kRecentPictures) recent_.pop_front();
  }
  ++line_;
}

std::vector<FrameWatch::Pair> FrameWatch::finish() {
  // The expected file goes on beyond the run's last frame.
  while (pairs_.size() < most_ && line_ < expected_.size()) {
    add_pair("(no line)", nullptr);
    take_recent(pairs_.back());
    ++line_;
  }
  return std::move(pairs_);
}

bool write_side_by_side(const std::string& path, const pc::RgbImage* expected, const pc::RgbImage* actual,
                        std::string* error) {
  if (!expected && !actual) {
    if (error) *error = "neither picture to draw";
    return false;
  }
  const pc::RgbImage& some = expected ? *expected : *actual;
  const int left_w = expected ? expected->width : some.width;
  const int right_w = actual ? actual->width : some.width;
  const int width = left_w + kGap + right_w;
  const int height = std::max(expected ? expected->height : 0, actual ? actual->height : some.height);
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3, kGrey);
  auto place = [&](const pc::RgbImage& picture, int x0) {
    for (int y = 0; y < picture.height; ++y) {
      std::copy_n(picture.rgb.begin() + static_cast<std::ptrdiff_t>(y) * picture.width * 3, picture.width * 3,
                  rgb.begin() + (static_cast<std::ptrdiff_t>(y) * width + x0) * 3);
    }
  };
  if (expected) place(*expected, 0);
  if (actual) place(*actual, left_w + kGap);
  return media::write_rgb_png(path, width, height, rgb.data(), error);
}

}  // namespace golden
