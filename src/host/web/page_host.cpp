#include "host/web/page_host.h"

#include <emscripten.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "host/common/cp437.h"
#include "host/common/text_page.h"
#include "host/web/dom_key_map.h"
#include "host/common/anchor_clock.h"
#include "host/common/changed_runs.h"
#include "host/web/phase_jump.h"
#include "platform/display.h"
#include "platform/host.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/opl2.h"
#include "platform/text_display.h"
#include "platform/vga.h"

// The page's side (web/shell.html).
// The time (ms) the next animation frame reaches the screen, once it comes.
EM_ASYNC_JS(double, page_next_frame, (), { return await bbstroPage.nextFrame(); });
// The page's clock now (ms), on the animation frames' time line.
EM_JS(double, page_now, (), { return performance.now(); });
// A new picture: `height` lines from line `first` of the pixels at rgba
// (`width` pixels of four bytes a line, `lines` lines), of which lines
// [top, bottom), columns [left, right) of them, changed since the last
// picture drawn.
EM_JS(void, page_draw,
      (const std::uint8_t* rgba, int width, int lines, int top, int bottom, int left, int right, int first,
       int height, double retrace, int mode),
      { bbstroPage.draw(HEAPU8.buffer, rgba, width, lines, top, bottom, left, right, first, height, retrace, mode); });
// The same picture as the last drawn, at a newer retrace.
EM_JS(void, page_same, (double retrace, int mode), { bbstroPage.same(retrace, mode); });
// The FM chip's register writes since the last call, n triples (machine
// time ns, register, value), from machine time from_ns (the last call's
// until_ns, or the phase's start after a jump) complete up to machine time
// until_ns, which is on the screen at the page's time shown_at_ms.
EM_JS(void, page_fm_writes, (const double* w, int n, double until_ns, double shown_at_ms, double from_ns),
      { bbstroPage.fmWrites(HEAPF64.slice(w >> 3, (w >> 3) + 3 * n), until_ns, shown_at_ms, from_ns); });
// The time (ms) making the canvas's pixels of a frame took.
EM_JS(void, page_render_time, (double ms), { bbstroPage.renderTime(ms); });
EM_JS(void, page_console, (const char* text, int n), { bbstroPage.console(UTF8ToString(text, n)); });
// The oldest key not yet taken: its code and key (0-terminated, into the
// buffers) and its modifiers (bits host::kDomMod*: 1 shift, 2 ctrl, 4 alt,
// 8 caps lock, 16 num lock); -1 when there is none.
EM_JS(int, page_take_key, (char* code, int code_size, char* key, int key_size), {
  const k = bbstroPage.takeKey();
  if (!k) return -1;
  stringToUTF8(k.code, code, code_size);
  stringToUTF8(k.key, key, key_size);
  return k.mods;
});
// Whether a key is waiting for takeKey.
EM_JS(int, page_has_key, (), { return bbstroPage.hasKey() ? 1 : 0; });
// The show ended with exit code `code`, its cursor on text row `row`.
EM_JS(void, page_ended, (int code, int row), { bbstroPage.ended(code, row); });
// A key went into the show at machine time `at` (ns).
EM_JS(void, page_typed, (double at), { bbstroPage.typed(at); });

namespace {

constexpr std::int64_t kNanosPerMs = 1'000'000;

// The DAC's 256 entries as the page's pixels take them: red, green, blue,
// 255 in memory order (wasm is little-endian).
std::array<std::uint32_t, 256> packed_colours(const std::array<std::uint8_t, 768>& dac) {
  std::array<std::uint32_t, 256> colours;
  for (std::size_t i = 0; i < colours.size(); ++i) {
    colours[i] = pc::dac_to_8bit(dac[3 * i]) | (std::uint32_t{pc::dac_to_8bit(dac[3 * i + 1])} << 8) |
                 (std::uint32_t{pc::dac_to_8bit(dac[3 * i + 2])} << 16) | 0xFF000000u;
  }
  return colours;
}

// The registers of an image in the order that sets a voice up before it
// sounds: the chip's own, the operators', the channels' frequencies and
// connections, and last the key-on and block registers.
constexpr std::uint8_t kImageOrder[][2] = {{0x01, 0x08}, {0x20, 0x35}, {0x40, 0x55}, {0x60, 0x75}, {0x80, 0x95},
                                           {0xE0, 0xF5}, {0xA0, 0xA8}, {0xC0, 0xC8}, {0xBD, 0xBD}, {0xB0, 0xB8}};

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
      // On virtual time: no wait, nothing drawn, the FM writes dropped (the
      // chip's registers are handed over as they stand once the phase
      // begins).
      writes_.clear();
      machine_->opl2.take_writes(target, writes_);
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
      if (!jump_.jumping()) jumped(m.now);
      return;
    }
    keys_waiting_ = false;
    char code[32], key[32];
    for (int mods; (mods = page_take_key(code, sizeof code, key, sizeof key)) >= 0;) {
      const host::DomKey k = host::map_dom_key(
          {code, key, (mods & host::kDomModShift) != 0, (mods & host::kDomModCtrl) != 0,
           (mods & host::kDomModAlt) != 0, (mods & host::kDomModCapsLock) != 0, (mods & host::kDomModNumLock) != 0});
      if (k.kind == host::DomKey::kCtrlBreak) {
        m.note_ctrl_break();
        page_typed(static_cast<double>(m.now));
      } else if (k.kind == host::DomKey::kKey) {
        m.type_key(k.ch, k.scan);
        page_typed(static_cast<double>(m.now));
      }
    }
  }

  pc::DisplayState* frame_buffer() override { return back_.get(); }
  void present_filled() override {
    newest_.swap(back_);
    fresh_ = true;
    if (jump_.jumping()) {
      jump_.presented(newest_->mode, machine_->now);
      if (!jump_.jumping()) jumped(machine_->now);
    }
  }

  void console_output(std::uint8_t ch) override { host::append_console_char(console_, ch); }

  // The end: the last screen stays, the rest of the writes and text go out.
  void finish(pc::MachineTime end, int code) {
    hand_over(end);
    page_ended(code, newest_->cursor_row);
  }

 private:
  // The phase has begun at machine time now: the page's clock takes over,
  // and the chip's registers as they stand go first, at now, in place of
  // every write of the jump; the page's sound starts there.
  void jumped(pc::MachineTime now) {
    clock_.restart(static_cast<std::int64_t>(page_now() * kNanosPerMs), now);
    handed_until_ = now;
    writes_.clear();
    machine_->opl2.take_writes(std::numeric_limits<pc::MachineTime>::max(), writes_);
    writes_.clear();
    const auto& regs = machine_->opl2.registers();
    for (const auto& range : kImageOrder) {
      for (int reg = range[0]; reg <= range[1]; ++reg) {
        if (regs[static_cast<std::size_t>(reg)] != 0) {
          image_.insert(image_.end(), {static_cast<double>(now), static_cast<double>(reg),
                                       static_cast<double>(regs[static_cast<std::size_t>(reg)])});
        }
      }
    }
  }

  // The FM writes due by machine time now go to the page, with when now is
  // on the screen.
  void hand_over_writes(pc::MachineTime now) {
    writes_.clear();
    machine_->opl2.take_writes(now, writes_);
    triples_.swap(image_);
    image_.clear();
    for (const pc::Opl2::Write& w : writes_) {
      triples_.insert(triples_.end(),
                      {static_cast<double>(w.t), static_cast<double>(w.reg), static_cast<double>(w.value)});
    }
    page_fm_writes(triples_.data(), static_cast<int>(triples_.size() / 3), static_cast<double>(now),
                   static_cast<double>(clock_.due(now)) / kNanosPerMs, static_cast<double>(handed_until_));
    handed_until_ = std::max(handed_until_, now);
    triples_.clear();
  }

  // What the page shows and plays up to machine time now.
  void hand_over(pc::MachineTime now) {
    if (fresh_) {
      fresh_ = false;
      if (pc::is_graphics_mode(newest_->mode)) {
        present_graphics(*newest_);
      } else {
        present_text(*newest_);
      }
      shown_mode_ = newest_->mode;
    }
    if (machine_) hand_over_writes(now);
    if (!console_.empty()) {
      page_console(console_.data(), static_cast<int>(console_.size()));
      console_.clear();
    }
  }

  // A mode 13h frame: the lines that changed since the picture on the
  // canvas (all of them after a change of mode or colours), made anew into
  // canvas_; the box around the changed pixels goes with them.
  void present_graphics(const pc::DisplayState& d) {
    const int width = pc::display_width(d.mode), height = pc::display_height(d.mode);
    int top = 0, bottom = height, left = 0, right = width;
    if (drawn_.whole_needed(d, width, height)) {
      drawn_.drawn_whole(d, width, height);
    } else {
      const host::Rect box = drawn_.picture_box(d);
      top = box.y;
      bottom = box.y + box.h;
      left = box.x;
      right = box.x + box.w;
    }
    if (top == bottom) {
      // The picture on the canvas stays: the page only hears of the retrace.
      page_same(static_cast<double>(d.frame), d.mode);
    } else {
      canvas_.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
      const double r0 = emscripten_get_now();
      pc::render_graphics_rgba_lines(d, canvas_.data(), top, bottom);
      page_render_time(emscripten_get_now() - r0);
      page_draw(canvas_.data(), width, height, top, bottom, left, right, 0, height, static_cast<double>(d.frame),
                d.mode);
    }
  }

  // A text frame: its page of 27 rows brought up to date (only the rows
  // that look different are made anew), and the 400 lines the preset row
  // scan picks from it shown. The text screen's glide moves the window one
  // line a retrace over a page that stays.
  void present_text(const pc::DisplayState& d) {
    const std::array<std::uint32_t, 256> colours = packed_colours(d.dac);
    const double r0 = emscripten_get_now();
    const bool redrawn = text_page_.update(d, colours);
    page_render_time(emscripten_get_now() - r0);
    const int first = d.preset_row_scan & 0x1F;
    const bool whole = shown_mode_ != d.mode;
    int top = 0, bottom = 0;  // the page's lines made anew
    if (whole) {
      bottom = host::TextPage::kLines;
    } else if (redrawn) {
      const auto& drawn = text_page_.rows_drawn();
      const auto& moved = text_page_.rows_moved();
      int low = static_cast<int>(drawn.size()), high = 0;
      for (int row = 0; row < static_cast<int>(drawn.size()); ++row) {
        if (drawn[static_cast<std::size_t>(row)] || moved[static_cast<std::size_t>(row)]) {
          low = std::min(low, row);
          high = row + 1;
        }
      }
      if (low < high) {
        top = 16 * low;
        bottom = 16 * high;
      }
    }
    const bool window_moved = whole || first != shown_first_;
    shown_first_ = first;
    drawn_.forget();
    if (top == bottom && !window_moved) {
      page_same(static_cast<double>(d.frame), d.mode);
      return;
    }
    page_draw(reinterpret_cast<const std::uint8_t*>(text_page_.pixels()), host::TextPage::kWidth,
              host::TextPage::kLines, top, bottom, 0, host::TextPage::kWidth, first, host::TextPage::kVisibleLines,
              static_cast<double>(d.frame), d.mode);
  }

  pc::Machine* machine_ = nullptr;
  host::AnchorClock clock_;
  std::vector<pc::Opl2::Write> writes_;  // taken from the chip for one hand-over
  std::vector<double> triples_, image_;  // the writes as the page takes them; the registers after a jump
  pc::MachineTime handed_until_ = 0;     // the writes are handed over up to this machine time
  host::PhaseJump jump_;
  bool keys_waiting_ = false;
  std::unique_ptr<pc::DisplayState> newest_, back_;
  bool fresh_ = false;              // newest_ not drawn yet
  std::uint8_t shown_mode_ = 0xFF;  // the mode of the picture on the canvas (none yet)
  // The mode 13h picture on the canvas (none after a text frame), and its
  // pixels.
  host::ChangedRuns drawn_;
  std::vector<std::uint8_t> canvas_;
  // A text picture: its page, and the first of its lines shown.
  host::TextPage text_page_;
  int shown_first_ = 0;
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

const std::uint32_t* prompt_pixels(std::string_view rows, std::uint64_t frame, bool whole) {
  static const auto screen = [] {
    auto d = std::make_unique<pc::DisplayState>();
    pc::VgaState vga;
    pc::load_default_text_palette(vga);
    d->dac = vga.dac;
    return d;
  }();
  static const std::array<std::uint32_t, 256> colours = packed_colours(screen->dac);
  static TextPage page;
  pc::DisplayState& d = *screen;
  d.mode = 3;
  d.preset_row_scan = 0;
  // The BIOS's default cursor (lines 13-14 of the cell), as the show has it.
  d.cursor_start = 0x0D;
  d.cursor_end = 0x0E;
  d.frame = frame;
  for (std::size_t i = 0; i < d.text.size(); i += 2) {
    d.text[i] = ' ';
    d.text[i + 1] = 0x07;
  }
  std::size_t row = 0, column = 0;
  std::uint8_t attribute = 0x07;
  for (std::size_t i = 0; i < rows.size() && row < 25; ++i) {
    const char c = rows[i];
    if (c == '\n') {
      ++row;
      column = 0;
      attribute = 0x07;
    } else if (c == '\1' && column == 0) {
      attribute = 0x0F;
    } else if (column < 80) {
      const std::size_t cell = 2 * (row * 80 + column++);
      d.text[cell] = static_cast<std::uint8_t>(c);
      d.text[cell + 1] = attribute;
    }
  }
  d.cursor_row = static_cast<std::uint8_t>(std::min<std::size_t>(row, 24));
  d.cursor_column = static_cast<std::uint8_t>(std::min<std::size_t>(column, 79));
  return page.update(d, colours) || whole ? page.pixels() : nullptr;
}

}  // namespace host
