// The headless host (virtual time, scheduled keys, the time limit) and the
// recorder behind it: trace, frames, sound and console text.
#include "host/headless/capture.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include <signal.h>
#include <unistd.h>

#include "host/common/cp437.h"
#include "host/headless/frame_writer.h"
#include "host/headless/video.h"
#include "media/media.h"
#include "platform/display.h"
#include "platform/host.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/opl2.h"

namespace host {
namespace {

// --- option parsing ---

// A decimal number of seconds: digits with an optional fraction, nothing else.
bool parse_seconds(const std::string& text, pc::MachineTime& out) {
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
  if (!digits) return false;
  double s = std::strtod(text.c_str(), nullptr);
  // A day of machine time is far beyond any show; it keeps the nanoseconds
  // well inside 64 bits.
  if (!std::isfinite(s) || s > 86400.0) return false;
  out = pc::from_seconds(s);
  return true;
}

bool parse_count(const std::string& text, std::uint64_t& out) {
  if (text.empty() || text.size() > 12) return false;
  std::uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<std::uint64_t>(c - '0');
  }
  out = v;
  return true;
}

// --- recording ---

// The host that the machine runs on: it hands out time up to the next key or
// the limit, types the keys when they are due, and records what it is shown.
class CaptureHost : public pc::Host {
 public:
  CaptureHost(const CaptureOptions& options) : options_(options) {}

  bool open(std::string& error) {
    namespace fs = std::filesystem;
    const fs::path out(options_.out);
    trace_ = std::fopen((out / "trace.jsonl").c_str(), "wb");
    console_ = std::fopen((out / "console.txt").c_str(), "wb");
    if (!trace_ || !console_) {
      error = "cannot write into " + options_.out + ": " + std::strerror(errno);
      return false;
    }
    if (!wav_.open((out / "audio.wav").string(), pc::Opl2::kRate, 1)) {
      error = "cannot write " + (out / "audio.wav").string();
      return false;
    }
    frames_dir_ = (out / "frames").string();
    return true;
  }

  // Closes the files after the sound has been rendered up to time end.
  bool finish(pc::MachineTime end, std::string& error) {
    if (frame_writer_) {
      const std::string failure = frame_writer_->finish();
      if (!failure.empty()) fail(failure);
    }
    render_until(end);
    bool ok = !failed_;
    ok = wav_.close() && ok;
    ok = std::fclose(trace_) == 0 && ok;
    ok = std::fclose(console_) == 0 && ok;
    trace_ = console_ = nullptr;
    if (!ok && error.empty()) error = failure_.empty() ? "cannot write the output files" : failure_;
    return ok;
  }

  ~CaptureHost() override {
    if (trace_) std::fclose(trace_);
    if (console_) std::fclose(console_);
  }

  void attach(pc::Machine& m) { machine_ = &m; }
  // Every frame also goes to the video encoder, with progress on the bar.
  void attach_video(VideoEncoder& video, ProgressBar& progress) {
    video_ = &video;
    progress_ = &progress;
  }

  const std::string& failure() const { return failure_; }

  pc::MachineTime wait_until(pc::MachineTime now, pc::MachineTime target) override {
    pc::MachineTime reached = target;
    if (next_key_ < options_.keys.size() && options_.keys[next_key_].at > now) {
      reached = std::min(reached, options_.keys[next_key_].at);
    }
    if (now < options_.limit) reached = std::min(reached, options_.limit);
    return reached;
  }

  void poll_input(pc::Machine& m) override {
    while (next_key_ < options_.keys.size() && options_.keys[next_key_].at <= m.now) {
      const TimedKey& key = options_.keys[next_key_++];
      if (key.ctrl_break) {
        m.note_ctrl_break();
      } else {
        m.type_key(key.ch, key.scan);
      }
    }
    if (m.now >= options_.limit && !limit_reached_) {
      limit_reached_ = true;
      m.request_stop(kTimeLimitStatus);
    }
  }

  void present(const pc::DisplayState& d) override {
    const pc::MachineTime t = machine_ ? machine_->now : pc::retrace_start(frame_);
    render_until(t);
    const bool music = machine_ && machine_->vectors[0x1C] != nullptr;
    std::fprintf(trace_, "{\"frame\":%" PRIu64 ",\"t\":%" PRId64 ".%09" PRId64 ",\"mode\":%u,\"preset\":%u,\"music\":\"%s\"}\n",
                 frame_, t / pc::kNanosPerSecond, t % pc::kNanosPerSecond, static_cast<unsigned>(d.mode),
                 static_cast<unsigned>(d.preset_row_scan), music ? "playing" : "idle");
    if (wanted(frame_)) write_frame(d);
    if (options_.frame_observer) options_.frame_observer(frame_, d);
    if (video_ && !failed_) {
      std::string error;
      if (!video_->write_frame(d, error)) fail(error);
      progress_->update(t, frame_ + 1);
    }
    ++frame_;
  }

  void console_output(std::uint8_t ch) override {
    std::string utf8;
    append_console_char(utf8, ch);
    std::fwrite(utf8.data(), 1, utf8.size(), console_);
  }

 private:
  bool wanted(std::uint64_t n) const {
    if (options_.every && n % options_.every == 0) return true;
    return std::any_of(options_.frames.begin(), options_.frames.end(),
                       [n](const FrameRange& r) { return n >= r.first && n <= r.last; });
  }

  void write_frame(const pc::DisplayState& d) {
    if (!frames_made_) {
      std::error_code ec;
      std::filesystem::create_directories(frames_dir_, ec);
      frames_made_ = true;
    }
    char name[32];
    std::snprintf(name, sizeof name, "/%06" PRIu64 ".png", frame_);
    // Encoded on the writer's threads; a failure stops the show a frame or
    // two later.
    if (!frame_writer_) frame_writer_ = std::make_unique<FrameWriter>();
    frame_writer_->write(frames_dir_ + name, d);
    const std::string failure = frame_writer_->failure();
    if (!failure.empty()) fail(failure);
  }

  // The chip's sound up to machine time t into the sound file.
  void render_until(pc::MachineTime t) {
    if (!machine_) return;
    machine_->opl2.render_until(t, [this](const std::int16_t* samples, std::size_t n) { wav_.write(samples, n); });
  }

  void fail(const std::string& message) {
    if (failed_) return;
    failed_ = true;
    failure_ = message;
    if (machine_) machine_->request_stop(kOutputFailureStatus);
  }

  const CaptureOptions& options_;
  pc::Machine* machine_ = nullptr;
  VideoEncoder* video_ = nullptr;
  ProgressBar* progress_ = nullptr;
  std::size_t next_key_ = 0;        // the first key not yet typed
  bool limit_reached_ = false;
  std::uint64_t frame_ = 0;         // the retrace being presented
  std::FILE* trace_ = nullptr;
  std::FILE* console_ = nullptr;
  std::string frames_dir_;
  bool frames_made_ = false;
  std::unique_ptr<FrameWriter> frame_writer_;  // from the first frame written
  media::WavWriter wav_;
  bool failed_ = false;
  std::string failure_;
};

}  // namespace

std::string capture_usage() {
  return "usage: bbstro-capture --out DIR [--key T[:NAME]]... [--seconds S] [--frames A-B]... [--every K] [--video FILE]";
}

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
    if (parse_count(name.substr(1), n) && n >= 1 && n <= 12 && name[1] != '0') {
      key.scan = pc::scan::function_key(static_cast<unsigned>(n));
      return true;
    }
  }
  return false;
}

ParsedOptions parse_capture_options(const std::vector<std::string>& args) {
  ParsedOptions result;
  CaptureOptions& o = result.options;
  bool have_out = false, have_seconds = false, have_every = false, have_video = false;
  auto fail = [&](const std::string& message) {
    result.ok = false;
    result.error = "bbstro-capture: " + message + " (" + capture_usage() + ")";
    return result;
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string option = args[i], value;
    bool inline_value = false;
    if (option.rfind("--", 0) == 0) {
      const auto eq = option.find('=');
      if (eq != std::string::npos) {
        value = option.substr(eq + 1);
        option.resize(eq);
        inline_value = true;
      }
    }
    if (option == "--help" || option == "-h") {
      if (inline_value) return fail("--help takes no value");
      result.help = true;
      result.ok = true;
      return result;
    }
    const bool known = option == "--out" || option == "--key" || option == "--seconds" ||
                       option == "--frames" || option == "--every" || option == "--video";
    if (!known) return fail("unknown option " + args[i]);
    if (!inline_value) {
      if (i + 1 >= args.size()) return fail(option + " needs a value");
      value = args[++i];
    }
    if (option == "--out") {
      if (have_out) return fail("--out given twice");
      if (value.empty()) return fail("--out needs a folder");
      o.out = value;
      have_out = true;
    } else if (option == "--key") {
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
      if (dash == std::string::npos || !parse_count(value.substr(0, dash), r.first) ||
          !parse_count(value.substr(dash + 1), r.last) || r.first > r.last) {
        return fail("bad frame range " + value + " (want A-B with A <= B)");
      }
      o.frames.push_back(r);
    } else if (option == "--video") {
      if (have_video) return fail("--video given twice");
      // ffmpeg picks the container by the file's extension.
      const std::filesystem::path file(value);
      if (value.empty() || file.filename().empty() || file.extension().empty() ||
          file.extension() == file.filename()) {
        return fail("--video needs a file name with an extension, such as show.mp4");
      }
      o.video = value;
      have_video = true;
    } else {  // --every
      if (have_every) return fail("--every given twice");
      if (!parse_count(value, o.every) || o.every == 0) return fail("bad frame step " + value);
      have_every = true;
    }
  }
  if (!have_out) return fail("--out DIR is required");
  std::stable_sort(o.keys.begin(), o.keys.end(),
                   [](const TimedKey& a, const TimedKey& b) { return a.at < b.at; });
  result.ok = true;
  return result;
}

int run_capture(const CaptureOptions& options, void (*entry)()) {
  // Without ffmpeg there is no video: say so before the show runs.
  std::string ffmpeg;
  if (!options.video.empty()) {
    ffmpeg = find_on_path("ffmpeg");
    if (ffmpeg.empty()) {
      std::fprintf(stderr, "bbstro-capture: --video needs ffmpeg, and there is none on PATH\n");
      return kUsageStatus;
    }
  }
  std::error_code ec;
  std::filesystem::create_directories(options.out, ec);
  if (ec || !std::filesystem::is_directory(options.out)) {
    std::fprintf(stderr, "bbstro-capture: cannot make the folder %s: %s\n", options.out.c_str(),
                 ec ? ec.message().c_str() : "not a folder");
    return kUsageStatus;
  }
  // Frames of an earlier run with other options would mix with this run's:
  // the frame files (and only they) go.
  const std::filesystem::path frames = std::filesystem::path(options.out) / "frames";
  if (std::filesystem::is_directory(frames, ec)) {
    for (const auto& file : std::filesystem::directory_iterator(frames, ec)) {
      const std::string name = file.path().filename().string();
      if (name.size() == 10 && name.substr(6) == ".png" &&
          name.find_first_not_of("0123456789") == 6) {
        std::filesystem::remove(file.path(), ec);
      }
    }
  }

  auto host = std::make_unique<CaptureHost>(options);
  std::string error;
  if (!host->open(error)) {
    std::fprintf(stderr, "bbstro-capture: %s\n", error.c_str());
    return kOutputFailureStatus;
  }
  auto machine = std::make_unique<pc::Machine>(*host);
  if (!options.dos_directory.empty()) machine->dos.directory = options.dos_directory;
  host->attach(*machine);

  // A broken pipe to ffmpeg is an error from write, not a signal that ends
  // the recorder.
  struct sigaction ignore {}, previous {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  VideoEncoder video;
  ProgressBar progress(STDERR_FILENO, options.limit);
  if (!options.video.empty()) {
    sigaction(SIGPIPE, &ignore, &previous);
    if (!video.start(ffmpeg, options.video, error)) {
      sigaction(SIGPIPE, &previous, nullptr);
      std::fprintf(stderr, "bbstro-capture: %s\n", error.c_str());
      return kOutputFailureStatus;
    }
    host->attach_video(video, progress);
  }
  int code = pc::run_program(*machine, entry);
  const bool recorded = host->finish(machine->now, error);
  if (!options.video.empty()) {
    if (recorded) {
      progress.message("adding the sound to " + options.video);
      const std::string sound = (std::filesystem::path(options.out) / "audio.wav").string();
      if (video.finish(sound, error)) {
        progress.message("wrote " + options.video + " (" + std::to_string(video.frames()) + " frames)");
      } else {
        code = kOutputFailureStatus;
      }
    } else {
      video.abandon();
    }
    progress.done();
    sigaction(SIGPIPE, &previous, nullptr);
  }
  if (!recorded || code == kOutputFailureStatus) {
    if (!error.empty()) std::fprintf(stderr, "bbstro-capture: %s\n", error.c_str());
    return kOutputFailureStatus;
  }
  return code;
}

}  // namespace host
