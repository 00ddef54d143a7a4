// The capture's PNG frames, encoded and written by two threads of their own
// while the show runs on: compressing a frame costs several times what the
// machine needs to make it, so the recorder hands each frame over and goes
// on. At most a few frames wait; the files are the same as written in turn.
#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/display.h"

namespace host {

class FrameWriter {
 public:
  explicit FrameWriter(int threads = 2);
  ~FrameWriter();  // finishes the waiting frames
  FrameWriter(const FrameWriter&) = delete;
  FrameWriter& operator=(const FrameWriter&) = delete;

  // Writes the display to path as PNG: mode 13h as indexed 320x200 through
  // the DAC, text as 720x400 RGB. Waits while too many frames are pending.
  void write(const std::string& path, const pc::DisplayState& display);
  // The first failure so far, empty while there is none.
  std::string failure();
  // Waits until every frame is written; the first failure, or empty.
  std::string finish();

 private:
  struct Job {
    std::string path;
    std::unique_ptr<pc::DisplayState> display;
  };
  void work();

  static constexpr std::size_t kMaxPending = 6;

  std::mutex mutex_;
  std::condition_variable wake_;  // a job arrived, or the writer ends
  std::condition_variable room_;  // a job was taken, or one finished
  std::deque<Job> jobs_;
  std::vector<std::unique_ptr<pc::DisplayState>> spare_;  // displays to reuse
  int busy_ = 0;                                          // jobs being written
  bool ending_ = false;
  std::string failure_;
  std::vector<std::thread> threads_;
};

}  // namespace host
