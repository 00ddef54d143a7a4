// Video through ffmpeg: the sharp scaler, the two passes and the progress bar.
#include "host/headless/video.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

// Makes a video with two ffmpeg runs and draws a progress bar. VideoEncoder's start launches the
// first run on a pipe, write_frame renders, scales and sends one picture at a time, and finish
// closes the pipe, waits, then has a second run add the sound. Between the runs the picture lives
// in a temporary file beside the target, which finish and abandon both remove. ProgressBar shares
// no state with the encoder.
extern char** environ;

namespace host {
namespace {

// Runs argv[0] with argv, its standard input from stdin_fd (or /dev/null
// when -1); the child's pid, or -1 with errno set.
pid_t spawn(const std::vector<std::string>& args, int stdin_fd, int close_fd) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (stdin_fd >= 0) {
    // The copy on descriptor 0 does not carry the close-on-exec flag, so it survives into the
    // child while the original does not.
    posix_spawn_file_actions_adddup2(&actions, stdin_fd, 0);
    posix_spawn_file_actions_addclose(&actions, stdin_fd);
  } else {
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  }
  // A child that kept the write end of its own input pipe would never see end of file.
  if (close_fd >= 0) posix_spawn_file_actions_addclose(&actions, close_fd);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    // posix_spawn returns its error number instead of setting errno, which the callers read.
    errno = rc;
    return -1;
  }
  return pid;
}

// A child's status as wait_status gives it: 0 to 255 for an exit status,
// kSignalled + n for signal n, which no exit status can be taken for.
constexpr int kSignalled = 256;

// Waits for a child; its exit status, or kSignalled + the signal that ended it.
int wait_status(pid_t pid) {
  int raw = 0;
  while (waitpid(pid, &raw, 0) < 0) {
    // An interrupted wait is tried again; other errors give -1, which the callers count as a
    // failure because it is not 0.
    if (errno != EINTR) return -1;
  }
  if (WIFEXITED(raw)) return WEXITSTATUS(raw);
  if (WIFSIGNALED(raw)) return kSignalled + WTERMSIG(raw);
  return -1;
}

std::string status_text(int status) {
  return status >= kSignalled ? "was ended by signal " + std::to_string(status - kSignalled)
                              : "failed with status " + std::to_string(status);
}

}  // namespace

std::string find_on_path(const std::string& name) {
  const char* path = std::getenv("PATH");
  if (!path || name.empty()) return "";
  std::string folders = path;
  std::size_t start = 0;
  // With <= a trailing colon still yields its empty entry: for "a:" the last round starts at 2,
  // the string's size.
  while (start <= folders.size()) {
    std::size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    // An empty entry is the current folder, as for the shell.
    const std::string folder = end > start ? folders.substr(start, end - start) : ".";
    const std::string candidate = folder + "/" + name;
    struct stat st {};
    // Folders can pass the X_OK test as well, so the candidate must also be a regular file.
    if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
    start = end + 1;
  }
  return "";
}

// --- sharp scaling ---

std::vector<SharpScaler::Tap> SharpScaler::taps(int n, int m) {
  std::vector<Tap> out(static_cast<std::size_t>(std::max(m, 0)));
  if (n <= 0 || m <= 0) return out;
  const double k = static_cast<double>(m) / n;  // destination pixels per source pixel
  for (int i = 0; i < m; ++i) {
    // The destination pixel's centre in source pixels, and where it falls
    // between the centres of a and a + 1, sharpened by the scale so that
    // only a pixel that straddles the boundary between them blends.
    const double u = (i + 0.5) / k - 0.5;
    // floor, not a plain cast, because u is negative at the near edge: a cast would turn -0.33
    // into 0 instead of -1.
    const int a = static_cast<int>(std::floor(u));
    // For 400 rows onto 720, k is 1.8. Row 1 has u = 0.33, a = 0 and f = 0.2, so its weight is 51:
    // a fifth of it lies over source row 1.
    const double f = std::clamp((u - a - 0.5) * k + 0.5, 0.0, 1.0);
    Tap t;
    t.a = std::clamp(a, 0, n - 1);
    t.b = std::clamp(a + 1, 0, n - 1);
    t.weight = static_cast<int>(std::lround(f * 256));
    // Full weight on b is rewritten as a alone, so weight 0 is the one form of an exact copy,
    // which scale tests for.
    if (t.weight == 256) {
      t.a = t.b;
      t.weight = 0;
    }
    if (t.weight == 0) t.b = t.a;
    out[static_cast<std::size_t>(i)] = t;
  }
  return out;
}

void SharpScaler::scale(const std::uint8_t* src, int sw, int sh, std::vector<std::uint8_t>& dst, int dw, int dh) {
  // Taps depend on the sizes alone, so they are kept from frame to frame and rebuilt only for an
  // axis whose size changed.
  if (sw != sw_ || dw != dw_) columns_ = taps(sw, dw);
  if (sh != sh_ || dh != dh_) rows_ = taps(sh, dh);
  sw_ = sw;
  sh_ = sh;
  dw_ = dw;
  dh_ = dh;
  const std::size_t wide_row = static_cast<std::size_t>(dw) * 3;
  wide_.resize(wide_row * static_cast<std::size_t>(sh));
  for (int y = 0; y < sh; ++y) {
    const std::uint8_t* in = src + static_cast<std::size_t>(y) * static_cast<std::size_t>(sw) * 3;
    std::uint8_t* out = wide_.data() + static_cast<std::size_t>(y) * wide_row;
    for (const Tap& t : columns_) {
      const std::uint8_t* pa = in + t.a * 3;
      const std::uint8_t* pb = in + t.b * 3;
      // The weights add up to 256, and 128 rounds to nearest: 10 and 20 at weight 51 give 3198 >>
      // 8 = 12, where truncation would give 11.
      for (int c = 0; c < 3; ++c) {
        *out++ = static_cast<std::uint8_t>((pa[c] * (256 - t.weight) + pb[c] * t.weight + 128) >> 8);
      }
    }
  }
  dst.resize(wide_row * static_cast<std::size_t>(dh));
  for (int y = 0; y < dh; ++y) {
    const Tap& t = rows_[static_cast<std::size_t>(y)];
    const std::uint8_t* ra = wide_.data() + static_cast<std::size_t>(t.a) * wide_row;
    std::uint8_t* out = dst.data() + static_cast<std::size_t>(y) * wide_row;
    if (t.weight == 0) {
      std::memcpy(out, ra, wide_row);
      continue;
    }
    const std::uint8_t* rb = wide_.data() + static_cast<std::size_t>(t.b) * wide_row;
    for (std::size_t x = 0; x < wide_row; ++x) {
      out[x] = static_cast<std::uint8_t>((ra[x] * (256 - t.weight) + rb[x] * t.weight + 128) >> 8);
    }
  }
}

// --- the two passes ---

std::vector<std::string> video_encode_command(const std::string& ffmpeg, const std::string& video_only) {
  // Raw video has no header, so the size, pixel format and rate stand before the input and must
  // match the bytes write_frame sends.
  const std::string size = std::to_string(kVideoWidth) + "x" + std::to_string(kVideoHeight);
  // clang-format off
  return {ffmpeg,   "-hide_banner", "-loglevel", "error",     "-nostats", "-y",      "-f",
          "rawvideo", "-pix_fmt",   "rgb24",     "-s",        size,       "-r",      kVideoRate,
          "-i",     "-",            "-aspect",   "4:3",       "-pix_fmt", "yuv420p", video_only};
  // clang-format on
}

// Takes the picture from the first input and the sound from the second. The picture is copied, not
// encoded again, and -y replaces an existing file.
std::vector<std::string> video_mux_command(const std::string& ffmpeg, const std::string& video_only,
                                           const std::string& sound, const std::string& file) {
  // clang-format off
  return {ffmpeg, "-hide_banner", "-loglevel", "error", "-nostats", "-nostdin", "-y",   "-i",
          video_only, "-i",       sound,       "-map",  "0:v:0",    "-map",     "1:a:0", "-c:v",
          "copy",   "-ar",        std::to_string(kVideoSoundRate), file};
  // clang-format on
}

std::string video_only_path(const std::string& file) {
  const std::filesystem::path p(file);
  // The whole file name is kept, extension included: show.mp4 becomes .show.mp4.video.mp4.
  const std::string name = "." + p.filename().string() + ".video" + p.extension().string();
  return (p.parent_path() / name).string();
}

// Covers a start that neither finish nor abandon followed; both of them leave pid_ at -1.
VideoEncoder::~VideoEncoder() {
  if (pid_ > 0) abandon();
}

bool VideoEncoder::start(const std::string& ffmpeg, const std::string& file, std::string& error) {
  ffmpeg_ = ffmpeg;
  file_ = file;
  video_only_ = video_only_path(file);
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    error = std::string("cannot make a pipe to ffmpeg: ") + std::strerror(errno);
    return false;
  }
  pid_ = spawn(video_encode_command(ffmpeg, video_only_), fds[0], fds[1]);
  // Saved first, since close can change errno. Closing our read end leaves the reading to ffmpeg,
  // so writes fail once it has exited.
  const int spawn_errno = errno;
  ::close(fds[0]);
  if (pid_ < 0) {
    ::close(fds[1]);
    error = "cannot start " + ffmpeg + ": " + std::strerror(spawn_errno);
    return false;
  }
  pipe_ = fds[1];
  return true;
}

bool VideoEncoder::write_frame(const pc::DisplayState& d, std::string& error) {
  if (pipe_ < 0) return false;
  pc::render_display(d, picture_);
  scaler_.scale(picture_.rgb.data(), picture_.width, picture_.height, frame_, kVideoWidth, kVideoHeight);
  const std::uint8_t* p = frame_.data();
  std::size_t left = frame_.size();
  // A pipe may take only part of the 2,073,600 bytes of a frame, so the rest is sent in further
  // rounds.
  while (left > 0) {
    const ssize_t n = ::write(pipe_, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      // EPIPE is seen here only while SIGPIPE is ignored, which run_capture arranges before start.
      error = errno == EPIPE ? "ffmpeg stopped taking frames (see its message above)"
                             : std::string("cannot write to ffmpeg: ") + std::strerror(errno);
      return false;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  ++frames_;
  return true;
}

bool VideoEncoder::wait_for_encoder(std::string& error) {
  // Closing the pipe is what tells ffmpeg that the frames have ended; waiting before that would
  // block forever.
  if (pipe_ >= 0) ::close(pipe_);
  pipe_ = -1;
  if (pid_ < 0) return false;
  const int status = wait_status(pid_);
  // The child has been reaped and its number may be used again, so a later abandon must not signal
  // it.
  pid_ = -1;
  if (status != 0) {
    error = "ffmpeg " + status_text(status) + " encoding " + file_;
    return false;
  }
  return true;
}

bool VideoEncoder::finish(const std::string& sound, std::string& error) {
  if (!wait_for_encoder(error)) {
    std::remove(video_only_.c_str());
    return false;
  }
  // Started only after the first pass has succeeded, when the picture file is complete. The sound
  // file must be finished by then too.
  const pid_t mux = spawn(video_mux_command(ffmpeg_, video_only_, sound, file_), -1, -1);
  if (mux < 0) {
    error = "cannot start " + ffmpeg_ + ": " + std::strerror(errno);
    std::remove(video_only_.c_str());
    return false;
  }
  const int status = wait_status(mux);
  std::remove(video_only_.c_str());
  if (status != 0) {
    error = "ffmpeg " + status_text(status) + " adding the sound to " + file_;
    // A failed second pass may leave a partial file under the final name.
    std::remove(file_.c_str());
    return false;
  }
  return true;
}

void VideoEncoder::abandon() {
  if (pipe_ >= 0) ::close(pipe_);
  pipe_ = -1;
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    // Waiting reaps the child and makes sure it has stopped writing before its file is removed.
    wait_status(pid_);
    pid_ = -1;
  }
  if (!video_only_.empty()) std::remove(video_only_.c_str());
}

// --- progress ---

ProgressBar::ProgressBar(int fd, std::int64_t limit_ns, bool force)
    : fd_(fd), limit_(limit_ns > 0 ? limit_ns : 1), active_(force || ::isatty(fd) == 1) {}

std::string ProgressBar::line(std::int64_t t, std::uint64_t frames) const {
  constexpr int kWidth = 30;
  // limit_ is at least 1, so the division is defined, and the clamp keeps filled between 0 and 30
  // even when t passes the limit.
  const double part = std::clamp(static_cast<double>(t) / static_cast<double>(limit_), 0.0, 1.0);
  const int filled = static_cast<int>(part * kWidth);
  std::string bar = "[" + std::string(static_cast<std::size_t>(filled), '#') +
                    std::string(static_cast<std::size_t>(kWidth - filled), '.') + "]";
  char text[96];
  std::snprintf(text, sizeof text, " %6.1f s of at most %.0f s, %llu frames", static_cast<double>(t) / 1e9,
                static_cast<double>(limit_) / 1e9, static_cast<unsigned long long>(frames));
  return bar + text;
}

void ProgressBar::update(std::int64_t t, std::uint64_t frames) {
  if (!active_) return;
  const std::int64_t tenth = t / 100'000'000;
  // Redraws only when the tenth of a second changes: 1.25 s and 1.29 s both give 12. The initial
  // -1 lets time 0 draw.
  if (tenth == shown_) return;
  shown_ = tenth;
  const std::string text = "\r" + line(t, frames);
  [[maybe_unused]] const ssize_t n = ::write(fd_, text.data(), text.size());
}

void ProgressBar::message(const std::string& text) {
  if (!active_) return;
  // Clears to the end of the line, since the text may be shorter than the bar it replaces.
  const std::string out = "\r\033[K" + text;
  [[maybe_unused]] const ssize_t n = ::write(fd_, out.data(), out.size());
}

void ProgressBar::done() {
  if (!active_) return;
  [[maybe_unused]] const ssize_t n = ::write(fd_, "\n", 1);
  // Later calls then write nothing, so the finished line stays as it is.
  active_ = false;
}

}  // namespace host
