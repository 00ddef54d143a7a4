// The headless host (virtual time, scheduled keys, the time limit) and the
// recorder behind it: trace, frames, sound and console text.
#include "host/headless/capture.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include <signal.h>
#include <unistd.h>

#include "host/common/cp437.h"
#include "host/common/key_script.h"
#include "host/common/trace_line.h"
#include "host/headless/frame_writer.h"
#include "host/headless/video.h"
#include "media/media.h"
#include "platform/display.h"
#include "platform/host.h"
#include "platform/machine.h"
#include "platform/opl2.h"

namespace host {
namespace {

// The host that the machine runs on: it hands out time up to the next key or
// the limit, types the keys when they are due, and records what it is shown.
class CaptureHost : public pc::Host {
 public:
  CaptureHost(const CaptureOptions& options) : options_(options), keys_(options.keys, options.limit) {}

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
    return keys_.wait_until(now, target);
  }

  void poll_input(pc::Machine& m) override { keys_.poll_input(m); }

  void present(const pc::DisplayState& d) override {
    const pc::MachineTime t = machine_ ? machine_->now : pc::retrace_start(frame_);
    render_until(t);
    const std::string line = trace_line(frame_, t, d, machine_ && music_playing(*machine_));
    std::fwrite(line.data(), 1, line.size(), trace_);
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
  KeyScript keys_;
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
