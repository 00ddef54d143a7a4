#include "host/web/page_host.h"

#include <emscripten.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/common/cp437.h"
#include "host/web/dom_key_map.h"
#include "host/web/page_clock.h"
#include "platform/display.h"
#include "platform/host.h"
#include "platform/machine.h"
#include "platform/opl2.h"

// The page's side (host/web/shell.html).
// The timestamp (ms) of the next animation frame, once it comes.
EM_ASYNC_JS(double, page_next_frame, (), { return await bbstroPage.nextFrame(); });
// The page's clock now (ms), on the animation frames' time line.
EM_JS(double, page_now, (), { return performance.now(); });
EM_JS(void, page_draw, (const std::uint8_t* rgba, int width, int height, double retrace, int mode),
      { bbstroPage.draw(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height, retrace, mode); });
EM_JS(void, page_sound, (const std::int16_t* samples, int n),
      { bbstroPage.sound(HEAP16.subarray(samples >> 1, (samples >> 1) + n)); });
EM_JS(void, page_console, (const char* text, int n), { bbstroPage.console(UTF8ToString(text, n)); });
// The oldest key not yet taken: its code and key (0-terminated, into the
// buffers) and its modifiers (bits: 1 shift, 2 ctrl, 4 alt, 8 caps lock,
// 16 num lock); -1 when there is none.
EM_JS(int, page_take_key, (char* code, int code_size, char* key, int key_size), {
  const k = bbstroPage.takeKey();
  if (!k) return -1;
  stringToUTF8(k.code, code, code_size);
  stringToUTF8(k.key, key, key_size);
  return k.mods;
});
// Whether a key is waiting for takeKey.
EM_JS(int, page_has_key, (), { return bbstroPage.hasKey() ? 1 : 0; });
EM_JS(void, page_ended, (int code), { bbstroPage.ended(code); });

namespace {

constexpr std::int64_t kNanosPerMs = 1'000'000;

class PageHost : public pc::Host {
 public:
  PageHost()
      : clock_(static_cast<std::int64_t>(page_now() * kNanosPerMs)),
        newest_(std::make_unique<pc::DisplayState>()),
        back_(std::make_unique<pc::DisplayState>()) {}

  void attach(pc::Machine& m) { machine_ = &m; }

  pc::MachineTime wait_until(pc::MachineTime now, pc::MachineTime target) override {
    for (;;) {
      // The machine runs on until it reaches this animation frame's time.
      if (clock_.reaches(now, target)) return target;
      if (keys_waiting_) {
        keys_waiting_ = false;
        return clock_.cut(now, target);
      }
      hand_over(now);
      clock_.frame(static_cast<std::int64_t>(page_next_frame() * kNanosPerMs));
      keys_waiting_ = page_has_key() != 0;
    }
  }

  void poll_input(pc::Machine& m) override {
    keys_waiting_ = false;
    char code[32], key[32];
    for (int mods; (mods = page_take_key(code, sizeof code, key, sizeof key)) >= 0;) {
      const host::DomKey k = host::map_dom_key({code, key, (mods & 1) != 0, (mods & 2) != 0, (mods & 4) != 0,
                                                 (mods & 8) != 0, (mods & 16) != 0});
      if (k.kind == host::DomKey::kCtrlBreak) {
        m.note_ctrl_break();
      } else if (k.kind == host::DomKey::kKey) {
        m.type_key(k.ch, k.scan);
      }
    }
  }

  pc::DisplayState* frame_buffer() override { return back_.get(); }
  void present_filled() override {
    newest_.swap(back_);
    fresh_ = true;
  }

  void console_output(std::uint8_t ch) override { host::append_console_char(console_, ch); }

  // The end: the last screen stays, the rest of the sound and text go out.
  void finish(pc::MachineTime end, int code) {
    hand_over(end);
    page_ended(code);
  }

 private:
  // What the page shows and plays up to machine time now.
  void hand_over(pc::MachineTime now) {
    if (fresh_) {
      fresh_ = false;
      pc::render_display(*newest_, image_);
      const std::size_t pixels = static_cast<std::size_t>(image_.width) * static_cast<std::size_t>(image_.height);
      rgba_.resize(pixels * 4);
      for (std::size_t i = 0; i < pixels; ++i) {
        rgba_[4 * i] = image_.rgb[3 * i];
        rgba_[4 * i + 1] = image_.rgb[3 * i + 1];
        rgba_[4 * i + 2] = image_.rgb[3 * i + 2];
        rgba_[4 * i + 3] = 255;
      }
      page_draw(rgba_.data(), image_.width, image_.height, static_cast<double>(newest_->frame), newest_->mode);
    }
    if (machine_) {
      machine_->opl2.render_until(now, [](const std::int16_t* samples, std::size_t n) {
        page_sound(samples, static_cast<int>(n));
      });
    }
    if (!console_.empty()) {
      page_console(console_.data(), static_cast<int>(console_.size()));
      console_.clear();
    }
  }

  pc::Machine* machine_ = nullptr;
  host::PageClock clock_;
  bool keys_waiting_ = false;
  std::unique_ptr<pc::DisplayState> newest_, back_;
  bool fresh_ = false;  // newest_ not drawn yet
  pc::RgbImage image_;
  std::vector<std::uint8_t> rgba_;
  std::string console_;
};

}  // namespace

namespace host {

void run_page(void (*entry)()) {
  auto page = std::make_unique<PageHost>();
  auto machine = std::make_unique<pc::Machine>(*page);
  page->attach(*machine);
  const int code = pc::run_program(*machine, entry);
  page->finish(machine->now, code);
}

}  // namespace host
