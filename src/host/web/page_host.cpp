#include "host/web/page_host.h"

#include <emscripten.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "host/common/cp437.h"
#include "host/web/dom_key_map.h"
#include "host/web/page_clock.h"
#include "host/web/phase_jump.h"
#include "platform/display.h"
#include "platform/host.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/opl2.h"
#include "platform/text_display.h"

// The page's side (host/web/shell.html).
// The time (ms) the next animation frame reaches the screen, once it comes.
EM_ASYNC_JS(double, page_next_frame, (), { return await bbstroPage.nextFrame(); });
// The page's clock now (ms), on the animation frames' time line.
EM_JS(double, page_now, (), { return performance.now(); });
// The frame's pixels, of which lines [top, bottom) changed since the last.
EM_JS(void, page_draw,
      (const std::uint8_t* rgba, int width, int height, int top, int bottom, double retrace, int mode), {
        bbstroPage.draw(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height, top, bottom, retrace, mode);
      });
// The same picture as the last drawn, at a newer retrace.
EM_JS(void, page_same, (double retrace, int mode), { bbstroPage.same(retrace, mode); });
EM_JS(void, page_sound, (const float* samples, int n),
      { bbstroPage.sound(HEAPF32.subarray(samples >> 2, (samples >> 2) + n)); });
// The time (ms) the FM chip's emulation took since the last call.
EM_JS(void, page_fm_time, (double ms), { bbstroPage.fmTime(ms); });
// The time (ms) making the canvas's pixels of a frame took.
EM_JS(void, page_render_time, (double ms), { bbstroPage.renderTime(ms); });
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

// The lines [top, bottom) of b's picture that may differ from a's (none:
// top == bottom). Whole pictures differ in their mode, palette, preset row
// scan, cursor or blink phase (the retrace number counts only through
// these); else the lines of the pixels or text cells that changed.
void changed_lines(const pc::DisplayState& a, const pc::DisplayState& b, int& top, int& bottom) {
  const int height = pc::display_height(b.mode);
  top = 0;
  bottom = height;
  if (a.mode != b.mode || a.dac != b.dac) return;
  int first = height, last = 0;  // the changed band
  if (pc::is_graphics_mode(b.mode)) {
    for (int y = 0; y < height; ++y) {
      if (std::memcmp(&a.pixels[static_cast<std::size_t>(y) * 320], &b.pixels[static_cast<std::size_t>(y) * 320],
                      320) != 0) {
        first = std::min(first, y);
        last = y + 1;
      }
    }
  } else {
    if (a.preset_row_scan != b.preset_row_scan || a.cursor_start != b.cursor_start ||
        a.cursor_end != b.cursor_end || a.cursor_column != b.cursor_column || a.cursor_row != b.cursor_row ||
        pc::text_blink_off(a.frame) != pc::text_blink_off(b.frame) ||
        pc::cursor_shown(a.cursor_start, a.frame) != pc::cursor_shown(b.cursor_start, b.frame)) {
      return;
    }
    const std::size_t row_bytes = 2 * pc::text_columns(b.mode);
    for (int row = 0; row * 16 < height + b.preset_row_scan; ++row) {
      const std::size_t at = static_cast<std::size_t>(row) * row_bytes;
      if (at >= b.text.size()) break;
      const std::size_t n = std::min(row_bytes, b.text.size() - at);
      if (std::memcmp(&a.text[at], &b.text[at], n) != 0) {
        first = std::min(first, std::max(0, row * 16 - b.preset_row_scan));
        last = std::min(height, (row + 1) * 16 - b.preset_row_scan);
      }
    }
  }
  top = first < last ? first : 0;
  bottom = first < last ? last : 0;
}

class PageHost : public pc::Host {
 public:
  explicit PageHost(host::Phase phase)
      : clock_(static_cast<std::int64_t>(page_now() * kNanosPerMs)),
        jump_(phase),
        newest_(std::make_unique<pc::DisplayState>()),
        back_(std::make_unique<pc::DisplayState>()) {}

  void attach(pc::Machine& m) { machine_ = &m; }

  pc::MachineTime wait_until(pc::MachineTime now, pc::MachineTime target) override {
    if (jump_.jumping()) {
      // On virtual time: no wait, nothing drawn, the sound made and dropped.
      machine_->opl2.render_until(target, [](const std::int16_t*, std::size_t) {});
      return target;
    }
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
    if (jump_.jumping()) {
      if (jump_.type_key_now(pc::bios_key_available(m), m.now)) m.type_key(' ', pc::scan::kSpace);
      // The phase has begun: the page's clock takes over from here.
      if (!jump_.jumping()) clock_.restart(static_cast<std::int64_t>(page_now() * kNanosPerMs), m.now);
      return;
    }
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
    if (jump_.jumping()) {
      jump_.presented(newest_->mode, machine_->now);
      if (!jump_.jumping()) clock_.restart(static_cast<std::int64_t>(page_now() * kNanosPerMs), machine_->now);
    }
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
      int top = 0, bottom = pc::display_height(newest_->mode);
      if (drawn_valid_) changed_lines(*drawn_, *newest_, top, bottom);
      if (top == bottom) {
        // The picture on the canvas stays: the page only hears of the retrace.
        page_same(static_cast<double>(newest_->frame), newest_->mode);
      } else {
        const int width = pc::display_width(newest_->mode), height = pc::display_height(newest_->mode);
        canvas_.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
        const double r0 = emscripten_get_now();
        pc::render_display_rgba_lines(*newest_, canvas_.data(), top, bottom);
        page_render_time(emscripten_get_now() - r0);
        page_draw(canvas_.data(), width, height, top, bottom, static_cast<double>(newest_->frame), newest_->mode);
      }
      *drawn_ = *newest_;
      drawn_valid_ = true;
    }
    if (machine_) {
      // The emulation's time, without the sound's hand-over to the page.
      double handing = 0;
      const double t0 = emscripten_get_now();
      machine_->opl2.render_until(now, [this, &handing](const std::int16_t* samples, std::size_t n) {
        const double h0 = emscripten_get_now();
        sound_.resize(n);
        for (std::size_t i = 0; i < n; ++i) sound_[i] = static_cast<float>(samples[i]) / 32768.0f;
        page_sound(sound_.data(), static_cast<int>(n));
        handing += emscripten_get_now() - h0;
      });
      page_fm_time(emscripten_get_now() - t0 - handing);
    }
    if (!console_.empty()) {
      page_console(console_.data(), static_cast<int>(console_.size()));
      console_.clear();
    }
  }

  pc::Machine* machine_ = nullptr;
  host::PageClock clock_;
  host::PhaseJump jump_;
  bool keys_waiting_ = false;
  std::unique_ptr<pc::DisplayState> newest_, back_;
  bool fresh_ = false;  // newest_ not drawn yet
  std::unique_ptr<pc::DisplayState> drawn_ = std::make_unique<pc::DisplayState>();  // the picture on the canvas
  bool drawn_valid_ = false;
  std::vector<std::uint8_t> canvas_;  // the canvas's pixels, as drawn_ makes them
  std::vector<float> sound_;
  std::string console_;
};

}  // namespace

namespace host {

void run_page(void (*entry)(), Phase phase) {
  auto page = std::make_unique<PageHost>(phase);
  auto machine = std::make_unique<pc::Machine>(*page);
  page->attach(*machine);
  const int code = pc::run_program(*machine, entry);
  page->finish(machine->now, code);
}

}  // namespace host
