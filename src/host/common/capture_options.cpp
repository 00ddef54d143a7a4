// The command line of the hosts on virtual time (host/common/capture_options.h).
#include "host/common/capture_options.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "platform/keyboard.h"

namespace host {
namespace {

// A decimal number of seconds: digits with an optional fraction, nothing else.
bool parse_seconds(const std::string& text, pc::MachineTime& out) {
  // The text is used only if it passes whole: out is written at the end, so a refused text leaves
  // the caller's value as it was.
  if (text.empty() || text.size() > 32) return false;
  bool digits = false, dot = false;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      digits = true;
    } else if (c == '.' && !dot) {
      dot = true;
    } else {
      return false;
    }
  }
  // A lone "." has passed the loop with no digit and is refused here, while "5." and ".5" both go
  // through.
  if (!digits) return false;
  double s = std::strtod(text.c_str(), nullptr);
  // A day of machine time is far beyond any show; it keeps the nanoseconds
  // well inside 64 bits.
  if (!std::isfinite(s) || s > 86400.0) return false;
  out = pc::from_seconds(s);
  return true;
}

bool parse_count(const std::string& text, std::uint64_t& out) {
  // Twelve digits give at most 999,999,999,999, so the multiplication by ten below cannot overflow
  // 64 bits. Signs and blanks are refused in the loop.
  if (text.empty() || text.size() > 12) return false;
  std::uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<std::uint64_t>(c - '0');
  }
  out = v;
  return true;
}

}  // namespace

// Also quoted at the end of every parse error, so it has to stay a single line without a newline.
std::string capture_usage(const CaptureProgram& program) {
  return std::string("usage: ") + program.name + " --out DIR [--key T[:NAME]]... [--seconds S]" +
         (program.pictures ? " [--frames A-B]... [--every K] [--video FILE]" : "");
}

std::string capture_help(const CaptureProgram& program) {
  struct Line {
    const char* option;
    const char* meaning;
    bool picture;  // only where the program writes pictures
  };
  // Printed in this order. An option added here must also be accepted in parse_capture_options and
  // named in capture_usage, as nothing ties the three together.
  static constexpr Line kLines[] = {
      {"--out DIR", "write the record into DIR: trace.jsonl, audio.wav, console.txt", false},
      {"--key T[:NAME]",
       "type a key at machine time T seconds; NAME is space (the default), enter, esc, a letter or digit, up, "
       "down, left, right, f1 to f12 or ctrl-break; repeatable",
       false},
      {"--seconds S", "stop after S seconds of machine time if the show is still running (default 600)", false},
      {"--frames A-B", "write the frames A to B as PNG pictures in DIR/frames; repeatable", true},
      {"--every K", "write every K-th frame as well", true},
      {"--video FILE",
       "also encode the show, picture and sound, to FILE with ffmpeg from PATH; the extension picks the "
       "container (.mp4, .mkv, .webm, .mov)",
       true},
      {"-h, --help", "print this help and exit", false},
  };
  // Words filled into lines of at most 79 columns, the first after lead,
  // the others after indent.
  auto fill = [](std::string lead, const std::string& words, std::size_t indent) {
    std::string out, line = std::move(lead);
    std::size_t from = 0;
    while (from < words.size()) {
      std::size_t to = words.find(' ', from);
      if (to == std::string::npos) to = words.size();
      const std::string word = words.substr(from, to - from);
      // A line no longer than indent holds no word yet, so the first word is neither wrapped nor
      // given a space, even when it is too long to fit. With indent 20 and a line of 75 columns, a
      // word of 3 fits exactly (75 + 1 + 3 = 79) and one of 4 starts a new line.
      if (line.size() > indent && line.size() + 1 + word.size() > 79) {
        out += line + "\n";
        line.assign(indent, ' ');
      } else if (line.size() > indent) {
        line += ' ';
      }
      line += word;
      from = to + 1;
    }
    return out + line + "\n";
  };
  constexpr std::size_t kIndent = 20;
  std::string text = capture_usage(program) + "\n\nRuns the show headless on virtual time and records it.\n\n";
  for (const Line& line : kLines) {
    if (line.picture && !program.pictures) continue;
    std::string option = std::string("  ") + line.option;
    // Pads the option to the column where the meanings start: "  --out DIR" has 11 characters and
    // grows to 20. A name too long for the column would still get two blanks after it.
    option.resize(std::max(option.size() + 2, kIndent), ' ');
    text += fill(option, line.meaning, kIndent);
  }
  text += "\n" + fill("Exit status:",
                      "the show's own (0 at its end, a run-time error number, 255 after a Ctrl-Break); 124 when "
                      "--seconds ran out first; 2 for a usage error (or --video without ffmpeg); 1 when an output "
                      "file cannot be written; 130 and 143 when stopped by SIGINT or SIGTERM.",
                      0);
  return text;
}

// Clears the codes before looking at the name, so an unknown name leaves them zero. The time in
// key.at is not touched, which lets the caller set it first.
bool parse_key_name(const std::string& name, TimedKey& key) {
  key.ch = 0;
  key.scan = 0;
  key.ctrl_break = false;
  struct Named {
    const char* name;
    std::uint8_t ch, scan;
  };
  static constexpr Named kNamed[] = {
      {"space", ' ', pc::scan::kSpace}, {"enter", '\r', pc::scan::kEnter}, {"esc", 0x1B, pc::scan::kEsc},
      {"up", 0, pc::scan::kUp},         {"down", 0, pc::scan::kDown},      {"left", 0, pc::scan::kLeft},
      {"right", 0, pc::scan::kRight},
  };
  for (const Named& n : kNamed) {
    if (name == n.name) {
      key.ch = n.ch;
      key.scan = n.scan;
      return true;
    }
  }
  if (name == "ctrl-break") {
    key.ctrl_break = true;
    return true;
  }
  // Names of one character, so a plain "f" is the letter and never reaches the function keys
  // below. A scan code of 0 from both lookups means neither letter nor digit, and the name is
  // refused at the end.
  if (name.size() == 1) {
    const char c = name[0];
    if (const std::uint8_t scan = pc::scan::letter(c) ? pc::scan::letter(c) : pc::scan::digit(c)) {
      key.ch = static_cast<std::uint8_t>(c);
      key.scan = scan;
      return true;
    }
  }
  if (name.size() >= 2 && name.size() <= 3 && name[0] == 'f') {
    std::uint64_t n = 0;
    // The test for '0' refuses a leading zero, so "f1" is taken but "f01" is not. The character
    // code stays 0, which marks an extended key.
    if (parse_count(name.substr(1), n) && n >= 1 && n <= 12 && name[1] != '0') {
      key.scan = pc::scan::function_key(static_cast<unsigned>(n));
      return true;
    }
  }
  return false;
}

// Works from left to right and stops at the first error or at a help option, whichever comes
// first.
ParsedOptions parse_capture_options(const std::vector<std::string>& args, const CaptureProgram& program) {
  ParsedOptions result;
  CaptureOptions& o = result.options;
  bool have_out = false, have_seconds = false, have_every = false, have_video = false;
  auto fail = [&](const std::string& message) {
    result.ok = false;
    result.error = std::string(program.name) + ": " + message + " (" + capture_usage(program) + ")";
    return result;
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string option = args[i], value;
    bool inline_value = false;
    // Splits at the first '=' only, so "--video=a=b.mp4" keeps "a=b.mp4" as its value. The flag
    // tells an empty value, as in "--out=", from one still to be taken from the next argument.
    if (option.rfind("--", 0) == 0) {
      const auto eq = option.find('=');
      if (eq != std::string::npos) {
        value = option.substr(eq + 1);
        option.resize(eq);
        inline_value = true;
      }
    }
    // Returns before the check for --out, so help needs no other option.
    if (option == "--help" || option == "-h") {
      if (inline_value) return fail("--help takes no value");
      result.help = true;
      result.ok = true;
      return result;
    }
    const bool picture_option = option == "--frames" || option == "--every" || option == "--video";
    const bool known = option == "--out" || option == "--key" || option == "--seconds" ||
                       (picture_option && program.pictures);
    if (!known) return fail("unknown option " + args[i]);
    if (!inline_value) {
      if (i + 1 >= args.size()) return fail(option + " needs a value");
      // The next argument is the value whatever it looks like: in "--out --key" the folder is
      // named "--key".
      value = args[++i];
    }
    if (option == "--out") {
      if (have_out) return fail("--out given twice");
      if (value.empty()) return fail("--out needs a folder");
      o.out = value;
      have_out = true;
    } else if (option == "--key") {
      // Without a colon, substr takes the whole value as the time. "2.5:esc" splits into 2.5
      // seconds and "esc", while "2.5:" leaves an empty name, which is refused.
      const auto colon = value.find(':');
      TimedKey key;
      if (!parse_seconds(value.substr(0, colon), key.at)) return fail("bad time in --key " + value);
      const std::string name = colon == std::string::npos ? "space" : value.substr(colon + 1);
      if (!parse_key_name(name, key)) return fail("unknown key name in --key " + value);
      o.keys.push_back(key);
    } else if (option == "--seconds") {
      if (have_seconds) return fail("--seconds given twice");
      if (!parse_seconds(value, o.limit)) return fail("bad number of seconds " + value);
      have_seconds = true;
    } else if (option == "--frames") {
      const auto dash = value.find('-');
      FrameRange r;
      // Both ends are required and may be equal: "5-5" is a single frame, "5" and "5-" are errors.
      if (dash == std::string::npos || !parse_count(value.substr(0, dash), r.first) ||
          !parse_count(value.substr(dash + 1), r.last) || r.first > r.last) {
        return fail("bad frame range " + value + " (want A-B with A <= B)");
      }
      o.frames.push_back(r);
    } else if (option == "--video") {
      if (have_video) return fail("--video given twice");
      // ffmpeg picks the container by the file's extension.
      const std::filesystem::path file(value);
      // Refuses "show" (no extension), "out/" (no file name) and ".mp4" (nothing but the dot
      // name).
      if (value.empty() || file.filename().empty() || file.extension().empty() ||
          file.extension() == file.filename()) {
        return fail("--video needs a file name with an extension, such as show.mp4");
      }
      o.video = value;
      have_video = true;
    } else {  // --every
      if (have_every) return fail("--every given twice");
      // Zero is refused because it stands for "not given" in the options.
      if (!parse_count(value, o.every) || o.every == 0) return fail("bad frame step " + value);
      have_every = true;
    }
  }
  if (!have_out) return fail("--out DIR is required");
  // Keys may be given in any order on the command line; those with equal times keep the order they
  // were given in.
  std::stable_sort(o.keys.begin(), o.keys.end(), [](const TimedKey& a, const TimedKey& b) { return a.at < b.at; });
  result.ok = true;
  return result;
}

}  // namespace host
