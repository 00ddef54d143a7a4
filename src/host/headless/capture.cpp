// bbstro-capture's host: the recording host on virtual time
// (host/common/recorder.h) with the PNG frames and the video.
#include "host/headless/capture.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include <signal.h>
#include <unistd.h>

#include "host/common/recorder.h"
#include "host/headless/frame_writer.h"
#include "host/headless/video.h"
#include "platform/display.h"
#include "platform/machine.h"

namespace host {
namespace {

// The recording host with what only bbstro-capture records: the PNG frames
// asked for, and the video.
class CaptureHost : public RecordingHost {
 public:
  CaptureHost(const CaptureOptions& options)
      : RecordingHost(options, options.hashes),
        options_(options),
        frames_dir_((std::filesystem::path(options.out) / "frames").string()) {}

  // Closes the files after the sound has been rendered up to time end.
  bool finish(pc::MachineTime end, std::string& error) {
    if (frame_writer_) {
      const std::string failure = frame_writer_->finish();
      if (!failure.empty()) fail(failure);
    }
    return RecordingHost::finish(end, error);
  }

  // Every frame also goes to the video encoder, with progress on the bar.
  void attach_video(VideoEncoder& video, ProgressBar& progress) {
    video_ = &video;
    progress_ = &progress;
  }

 private:
  void retraced(std::uint64_t frame, pc::MachineTime t, const pc::DisplayState& d) override {
    if (wanted(frame)) write_frame(frame, d);
    if (options_.frame_observer) options_.frame_observer(frame, d);
    if (video_ && !failed()) {
      std::string error;
      if (!video_->write_frame(d, error)) fail(error);
      progress_->update(t, frame + 1);
    }
  }

  bool wanted(std::uint64_t n) const {
    if (options_.every && n % options_.every == 0) return true;
    return std::any_of(options_.frames.begin(), options_.frames.end(),
                       [n](const FrameRange& r) { return n >= r.first && n <= r.last; });
  }

  void write_frame(std::uint64_t frame, const pc::DisplayState& d) {
    if (!frames_made_) {
      std::error_code ec;
      std::filesystem::create_directories(frames_dir_, ec);
      frames_made_ = true;
    }
    char name[32];
    std::snprintf(name, sizeof name, "/%06" PRIu64 ".png", frame);
    // Encoded on the writer's threads; a failure stops the show a frame or
    // two later.
    if (!frame_writer_) frame_writer_ = std::make_unique<FrameWriter>();
    frame_writer_->write(frames_dir_ + name, d);
    const std::string failure = frame_writer_->failure();
    if (!failure.empty()) fail(failure);
  }

  const CaptureOptions& options_;
  VideoEncoder* video_ = nullptr;
  ProgressBar* progress_ = nullptr;
  std::string frames_dir_;
  bool frames_made_ = false;
  std::unique_ptr<FrameWriter> frame_writer_;  // from the first frame written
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
      if (name.size() == 10 && name.substr(6) == ".png" && name.find_first_not_of("0123456789") == 6) {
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
  // clang-format off
  struct sigaction ignore {}, previous {};
  // clang-format on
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
