// The recorder's video: every retrace's picture scaled to a 4:3 frame and
// piped to ffmpeg as raw RGB at the VGA's frame rate; at the end, the sound
// file is muxed in by a second, copying ffmpeg run.
//
//   pass 1: ffmpeg -f rawvideo -pix_fmt rgb24 -s 960x720 -r 70086/1000 -i - ... .FILE.video.EXT
//   pass 2: ffmpeg -i .FILE.video.EXT -i DIR/audio.wav -c:v copy -ar 48000 FILE
//
// Two passes, so that ffmpeg never waits on one pipe while we block on the
// other: the sound is only complete when the show has ended.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/display.h"

namespace host {

// The frame the video is made of: a VGA monitor's 4:3 picture.
constexpr int kVideoWidth = 960;
constexpr int kVideoHeight = 720;
// The frame rate given to ffmpeg, the VGA's 70.086 Hz as a fraction.
constexpr const char* kVideoRate = "70086/1000";
// The rate the sound is resampled to in the video (the chip's 49,716 Hz is
// not one that the usual audio encoders take).
constexpr int kVideoSoundRate = 48000;

// The full path of an executable called name in the folders of PATH; empty
// when there is none.
std::string find_on_path(const std::string& name);

// Sharp scaling of an RGB picture onto a larger one, one axis at a time:
// each destination pixel takes its nearest source pixel, except the one
// that straddles a boundary between two source pixels, which blends them by
// how much of each it covers. So a whole-number factor gives exact copies
// of every pixel, and any other factor keeps the edges one pixel soft
// instead of making some rows or columns a pixel taller than the others.
class SharpScaler {
 public:
  // One destination coordinate: sources a and b (a + 1, or a at the edge)
  // and b's weight out of 256.
  struct Tap {
    int a = 0, b = 0;
    int weight = 0;
  };
  // The taps for scaling n source pixels onto m.
  static std::vector<Tap> taps(int n, int m);

  // Scales src (sw x sh, RGB) into dst (dw x dh, RGB, resized).
  void scale(const std::uint8_t* src, int sw, int sh, std::vector<std::uint8_t>& dst, int dw, int dh);

 private:
  int sw_ = 0, sh_ = 0, dw_ = 0, dh_ = 0;
  std::vector<Tap> columns_, rows_;
  std::vector<std::uint8_t> wide_;  // the source rows scaled horizontally
};

// The ffmpeg command lines of the two passes, for ffmpeg at the given path.
std::vector<std::string> video_encode_command(const std::string& ffmpeg, const std::string& video_only);
std::vector<std::string> video_mux_command(const std::string& ffmpeg, const std::string& video_only,
                                           const std::string& sound, const std::string& file);

// The temporary picture-only file beside file: ".NAME.video.EXT" in the
// same folder, so its extension picks the same container.
std::string video_only_path(const std::string& file);

// The encoder: frames go down a pipe into ffmpeg's first pass; finish waits
// for it and runs the second pass.
class VideoEncoder {
 public:
  VideoEncoder() = default;
  ~VideoEncoder();
  VideoEncoder(const VideoEncoder&) = delete;
  VideoEncoder& operator=(const VideoEncoder&) = delete;

  // Starts ffmpeg's first pass for file; false with a one-line message.
  bool start(const std::string& ffmpeg, const std::string& file, std::string& error);
  // Scales the display's picture to the video frame and sends it; false when
  // ffmpeg is gone (error says so).
  bool write_frame(const pc::DisplayState& d, std::string& error);
  // Ends the first pass and muxes the sound into file; false with a message.
  bool finish(const std::string& sound, std::string& error);
  // Stops ffmpeg and removes what it wrote (after a failed run).
  void abandon();

  std::uint64_t frames() const { return frames_; }

 private:
  bool wait_for_encoder(std::string& error);

  std::string ffmpeg_, file_, video_only_;
  pid_t pid_ = -1;
  int pipe_ = -1;
  std::uint64_t frames_ = 0;
  pc::RgbImage picture_;
  std::vector<std::uint8_t> frame_;
  SharpScaler scaler_;
};

// A progress bar on a terminal: the machine time reached against the time
// limit (the show's length is not known beforehand), redrawn in place.
class ProgressBar {
 public:
  // fd is written to only when it is a terminal (or forced, for tests).
  explicit ProgressBar(int fd, std::int64_t limit_ns, bool force = false);
  bool active() const { return active_; }
  // The line for machine time t after frames frames, without the leading \r.
  std::string line(std::int64_t t, std::uint64_t frames) const;
  void update(std::int64_t t, std::uint64_t frames);
  void message(const std::string& text);  // replaces the bar's line
  void done();                            // ends the line

 private:
  int fd_;
  std::int64_t limit_;
  bool active_;
  std::int64_t shown_ = -1;  // the tenth of a second last drawn
};

}  // namespace host
