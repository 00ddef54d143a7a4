// Frames to PNG files on worker threads, through the media library.
#include "host/headless/frame_writer.h"

#include "media/media.h"

namespace host {

// Turns display states into PNG files on worker threads fed by a bounded queue. write copies a
// display into a job and wakes a worker; work encodes jobs without holding the lock and hands the
// copies back for reuse. One mutex guards the queue, the spare copies, the busy count and the
// first failure. finish lets the queue drain, then joins the threads.
FrameWriter::FrameWriter(int threads) {
  for (int i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
}

FrameWriter::~FrameWriter() { finish(); }

void FrameWriter::write(const std::string& path, const pc::DisplayState& display) {
  std::unique_lock<std::mutex> lock(mutex_);
  // Jobs being encoded count too: with two busy and four queued, the caller waits.
  room_.wait(lock, [&] { return jobs_.size() + static_cast<std::size_t>(busy_) < kMaxPending; });
  std::unique_ptr<pc::DisplayState> copy;
  if (!spare_.empty()) {
    copy = std::move(spare_.back());
    spare_.pop_back();
    *copy = display;
  } else {
    copy = std::make_unique<pc::DisplayState>(display);
  }
  jobs_.push_back(Job{path, std::move(copy)});
  wake_.notify_one();
}

std::string FrameWriter::failure() {
  std::lock_guard<std::mutex> lock(mutex_);
  return failure_;
}

std::string FrameWriter::finish() {
  {
    std::unique_lock<std::mutex> lock(mutex_);
    // A second call, such as the destructor's after an explicit finish, has no threads to join.
    if (threads_.empty()) return failure_;
    ending_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : threads_) t.join();
  threads_.clear();
  return failure_;
}

void FrameWriter::work() {
  pc::RgbImage image;  // a text frame's pixels, reused
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return ending_ || !jobs_.empty(); });
    if (jobs_.empty()) return;  // ending, and nothing left
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    // Raised before the lock is released, so a job in progress still counts against kMaxPending.
    ++busy_;
    lock.unlock();

    const pc::DisplayState& d = *job.display;
    std::string error;
    bool ok;
    if (pc::is_graphics_mode(d.mode)) {
      std::uint8_t palette[768];
      for (int i = 0; i < 768; ++i) palette[i] = pc::dac_to_8bit(d.dac[static_cast<std::size_t>(i)]);
      ok = media::write_indexed_png(job.path, 320, 200, d.pixels.data(), palette, &error);
    } else {
      pc::render_text(d, image);
      ok = media::write_rgb_png(job.path, image.width, image.height, image.rgb.data(), &error);
    }

    lock.lock();
    --busy_;
    if (!ok && failure_.empty()) failure_ = error.empty() ? "cannot write " + job.path : error;
    spare_.push_back(std::move(job.display));
    room_.notify_all();
  }
}

}  // namespace host
