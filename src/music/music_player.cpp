// The music player: AdPlug's player for the module's kind reading the
// module from its heap block, driven from the BIOS timer tick (interrupt
// 1Ch) or from the timer chip's interrupt (08h) at the player's own rate,
// its register writes going out through the FM chip's ports 388h/389h with
// the fade applied.
#include "music/music_player.h"

#include <adplug/dro.h>
#include <adplug/dro2.h>
#include <adplug/opl.h>
#include <adplug/player.h>
#include <adplug/raw.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "assets/assets.h"
#include "music/module_check.h"
#include "music/module_kinds.h"
#include "music/module_provider.h"
#include "platform/bios.h"
#include "platform/dos.h"
#include "platform/machine_time.h"
#include "platform/ports.h"

namespace {

constexpr std::uint16_t kFmIndexPort = 0x388;
constexpr std::uint16_t kFmDataPort = 0x389;
constexpr std::uint8_t kTimerTickInterrupt = 0x1C;
constexpr std::uint8_t kTimerInterrupt = 0x08;
constexpr std::uint16_t kTimerControlPort = 0x43;
constexpr std::uint16_t kTimerCountPort = 0x40;
// Channel 0, low byte then high byte, mode 3 (square wave), binary.
constexpr std::uint8_t kChannel0SquareWave = 0x36;
// The BIOS's divisor: 18.2 Hz.
constexpr std::uint32_t kBiosDivisor = 65536;
// Rates down to 1/64 below the BIOS's (17.92 Hz) play at the BIOS's: HSC
// asks 18.2 Hz.
constexpr double kBiosRateReach = 1.0 + 1.0 / 64;
// The longest tick played: an hour of PIT clocks.
constexpr double kSlowestTick = static_cast<double>(pc::kPitClockHz) * 3600;
// Fade out: one step of total level a tick, down to the quietest (63).
constexpr int kFadeSteps = 63;

// The FM chip as the module's player sees it. Each write goes out through the
// ports at once; the total levels (registers 40h-55h) of the operators that
// are heard are raised by the fade's attenuation on the way.
//
//   40h+op  bits 7-6 key scale level, bits 5-0 total level (0 loudest, 63 quietest)
//   C0h+ch  bit 0 connection: 1 additive, both operators heard; 0 FM, carrier only
//   BDh     bit 5 rhythm mode: channels 7 and 8 play four single-operator drums
class FmPorts : public Copl {
 public:
  // A combined index and data write by the player; one to a second chip is
  // dropped.
  void write(int reg, int value) override {
    if (getchip() != 0 || reg < 0 || reg > 0xFF) return;
    auto r = static_cast<std::uint8_t>(reg);
    auto v = static_cast<std::uint8_t>(value);
    written_[r] = v;
    if (is_level_register(r)) {
      put(r, attenuated(r));
    } else {
      put(r, v);
      // A change of connection or rhythm mode changes which operators are heard.
      if (fade_ > 0 && ((r >= 0xC0 && r <= 0xC8) || r == 0xBD)) refresh_levels();
    }
  }

  // Chip reset: every register 01h-F5h to 0, the levels through the fade
  // (a player's rewind during a fade keeps it).
  void init() override {
    ++resets_;
    for (int r = 0x01; r <= 0xF5; ++r) written_[r] = 0;
    for (int r = 0x01; r <= 0xF5; ++r) {
      auto reg = static_cast<std::uint8_t>(r);
      put(reg, is_level_register(reg) ? attenuated(reg) : std::uint8_t{0});
    }
  }

  // Start: no fade, no reset counted yet.
  void begin() {
    fade_ = 0;
    resets_ = 0;
  }
  int resets() const { return resets_; }

  // All notes off: 0 to registers 20h-DFh, as they are, without the fade.
  void silence() {
    for (int r = 0x20; r <= 0xDF; ++r) {
      written_[r] = 0;
      put(static_cast<std::uint8_t>(r), 0);
    }
  }

  // Program start: nothing written, nothing sent, no fade.
  void forget_registers() {
    written_.fill(0);
    sent_.fill(0);
    fade_ = 0;
  }

  // One step quieter, until the quietest.
  void step_fade() {
    if (fade_ >= kFadeSteps) return;
    ++fade_;
    refresh_levels();
  }

 private:
  static bool is_level_register(std::uint8_t r) {
    if (r < 0x40 || r > 0x55) return false;
    int slot = (r - 0x40) % 8;
    return slot < 6;  // 46h, 47h, 4Eh, 4Fh name no operator
  }

  // Whether the operator behind level register r reaches the output.
  bool heard(std::uint8_t r) const {
    int group = (r - 0x40) / 8;
    int slot = (r - 0x40) % 8;
    int channel = group * 3 + slot % 3;
    bool carrier = slot >= 3;
    bool additive = (written_[0xC0 + channel] & 1) != 0;
    bool drum = (written_[0xBD] & 0x20) != 0 && channel >= 7;
    return carrier || additive || drum;
  }

  std::uint8_t attenuated(std::uint8_t r) const {
    std::uint8_t v = written_[r];
    if (fade_ == 0 || !heard(r)) return v;
    int level = (v & 0x3F) + fade_;
    if (level > 63) level = 63;
    return static_cast<std::uint8_t>((v & 0xC0) | level);
  }

  // Sends every level register whose attenuated value changed.
  void refresh_levels() {
    for (int r = 0x40; r <= 0x55; ++r) {
      auto reg = static_cast<std::uint8_t>(r);
      if (!is_level_register(reg)) continue;
      std::uint8_t v = attenuated(reg);
      if (v != sent_[reg]) put(reg, v);
    }
  }

  void put(std::uint8_t r, std::uint8_t v) {
    sent_[r] = v;
    pc::port_write(kFmIndexPort, r);
    pc::port_write(kFmDataPort, v);
  }

  std::array<std::uint8_t, 256> written_{};  // the last value the player wrote to each register
  std::array<std::uint8_t, 256> sent_{};     // the last value that went out to each register
  int fade_ = 0;                             // attenuation added to the heard levels, 0 to 63
  int resets_ = 0;                           // init() calls since begin()
};

// The chip the player writes to.
FmPorts FmChip;
// The module's player while the music plays; null when idle.
std::unique_ptr<CPlayer> Player;
// The player stays at its end instead of looping: it is rewound there.
bool RewindAtEnd = false;
// Its update() said the song has ended at the last tick.
bool EndedLastTick = false;
// The interrupt 1Ch vector found when the music took the tick, put back at
// stop or when it leaves for the 08h form.
pc::InterruptHandler SavedTickVector = nullptr;
// Interrupt 1Ch holds music_tick (the form at divisor 65,536).
bool OnUserTick = false;
// The interrupt 08h vector found when the music took IRQ 0, put back at
// stop or when it returns to the 1Ch form.
pc::InterruptHandler SavedTimerVector = nullptr;
// Interrupt 08h holds music_interrupt (the form at any other divisor).
bool OnTimerInterrupt = false;
// The divisor the music plays at.
std::uint32_t Divisor = kBiosDivisor;
// Interrupts (or 1Ch ticks) to go until the player's next tick.
std::uint32_t Countdown = 1;
// The 08h form: PIT clocks played since the last interrupt passed on.
std::uint32_t Accumulated = 0;
// Each tick is passed on to the saved vector (start with exclusive other than 1).
bool ChainTick = false;
// Fade out was asked: each BIOS tick turns the volume one step down.
bool Fading = false;

void music_tick();
void music_interrupt();

// A rate the player asks, as the timer chip plays it: one of the player's
// ticks every `interrupts` interrupts at `divisor`.
struct TickRate {
  std::uint32_t divisor;
  std::uint32_t interrupts;
};

TickRate rate_for(float hertz) {
  if (!(hertz > 0)) return {kBiosDivisor, 1};  // no rate (or not a number): the BIOS's
  const double clocks = std::min(static_cast<double>(pc::kPitClockHz) / static_cast<double>(hertz), kSlowestTick);
  if (clocks <= kBiosDivisor * kBiosRateReach) {
    return {static_cast<std::uint32_t>(std::clamp(std::round(clocks), 1.0, static_cast<double>(kBiosDivisor))), 1};
  }
  const double interrupts = std::ceil(clocks / kBiosDivisor);
  return {static_cast<std::uint32_t>(std::round(clocks / interrupts)), static_cast<std::uint32_t>(interrupts)};
}

void program_channel0(std::uint32_t divisor) {
  pc::port_write(kTimerControlPort, kChannel0SquareWave);
  pc::port_write(kTimerCountPort, static_cast<std::uint8_t>(divisor));  // 65,536 goes as 0, 0
  pc::port_write(kTimerCountPort, static_cast<std::uint8_t>(divisor >> 8));
}

void take_user_tick() {
  SavedTickVector = pc::get_interrupt_vector(kTimerTickInterrupt);
  pc::set_interrupt_vector(kTimerTickInterrupt, music_tick);
  OnUserTick = true;
}

void leave_user_tick() {
  pc::set_interrupt_vector(kTimerTickInterrupt, SavedTickVector);
  OnUserTick = false;
}

void take_timer_interrupt() {
  SavedTimerVector = pc::get_interrupt_vector(kTimerInterrupt);
  pc::set_interrupt_vector(kTimerInterrupt, music_interrupt);
  OnTimerInterrupt = true;
  Accumulated = 0;
}

void leave_timer_interrupt() {
  pc::set_interrupt_vector(kTimerInterrupt, SavedTimerVector);
  program_channel0(kBiosDivisor);
  OnTimerInterrupt = false;
}

// Plays at the rate the player asks now: the form for its divisor, the
// timer chip programmed to it, the count to its next tick begun.
void follow_rate() {
  const TickRate rate = rate_for(Player->getrefresh());
  Countdown = rate.interrupts;
  if ((OnUserTick || OnTimerInterrupt) && rate.divisor == Divisor) return;
  Divisor = rate.divisor;
  if (Divisor == kBiosDivisor) {
    if (OnTimerInterrupt) leave_timer_interrupt();
    if (!OnUserTick) take_user_tick();
    return;
  }
  if (OnUserTick) leave_user_tick();
  if (!OnTimerInterrupt) take_timer_interrupt();
  program_channel0(Divisor);
}

// One tick of music: the player's row work, and a rewind of a player that
// stays at its end.
void play_one_tick() {
  const bool going_on = Player->update();
  if (!RewindAtEnd) return;
  if (!going_on && EndedLastTick) {
    Player->rewind(0);
    EndedLastTick = false;
  } else {
    EndedLastTick = !going_on;
  }
}

// The interrupt 1Ch handler of the music at the BIOS's rate.
void music_tick() {
  if (Fading) FmChip.step_fade();
  const bool play = --Countdown == 0;
  if (play) play_one_tick();
  if (ChainTick && SavedTickVector) SavedTickVector();
  if (play && music_playing()) follow_rate();
}

// The interrupt 08h handler of the music at its own rate.
void music_interrupt() {
  const bool play = --Countdown == 0;
  if (play) play_one_tick();
  Accumulated += Divisor;
  if (Accumulated >= kBiosDivisor) {
    Accumulated -= kBiosDivisor;
    if (Fading) FmChip.step_fade();
    if (SavedTimerVector) SavedTimerVector();
  }
  if (play && music_playing()) follow_rate();
}

// Whether a RAW capture's data hold the end mark (a pair FFh FFh) at which
// its player rewinds itself.
bool has_raw_end_mark(const std::uint8_t* bytes, std::size_t size) {
  constexpr std::size_t kRawHeader = 10;  // "RAWADATA", the clock's word
  for (std::size_t at = kRawHeader; at + 1 < size; at += 2)
    if (bytes[at] == 0xFF && bytes[at + 1] == 0xFF) return true;
  return false;
}

// Whether the player stays at its end rather than looping.
bool stays_at_its_end(CPlayer& player, const std::uint8_t* bytes, std::size_t size) {
  if (dynamic_cast<CdroPlayer*>(&player) || dynamic_cast<Cdro2Player*>(&player)) return true;
  return dynamic_cast<CrawPlayer*>(&player) && !has_raw_end_mark(bytes, size);
}

}  // namespace

void start_music(const std::uint8_t* module, std::uint16_t size, const ModuleKind& kind, std::uint8_t exclusive) {
  if (music_playing()) stop_music();
  // A block that is not a module the player can run (the temporary file was
  // replaced before the load) is not played: the show runs without music.
  if (!module_faults(kind, module, size).empty()) return;
  FmChip.begin();
  // The load resets the chip and rewinds the song to its beginning.
  std::unique_ptr<CPlayer> player = make_module_player(kind, &FmChip, module, size);
  if (!player) return;
  if (FmChip.resets() == 0) {
    // A player whose load leaves the chip as it was: reset, then rewind it
    // so that it sets up its voices afresh.
    FmChip.init();
    player->rewind(0);
  }
  Player = std::move(player);
  RewindAtEnd = stays_at_its_end(*Player, module, size);
  EndedLastTick = false;
  ChainTick = exclusive != 1;
  Fading = false;
  Accumulated = 0;
  follow_rate();
  // Any end of the program stops the music.
  pc::add_exit_procedure(stop_music);
}

void start_music(const std::uint8_t* module, std::uint16_t size, std::uint8_t exclusive) {
  start_music(module, size, *find_module_kind(kHscKind), exclusive);
}

void start_music(const std::uint8_t* module, std::uint8_t exclusive) {
  start_music(module, kMusicModuleSize, exclusive);
}

void stop_music() {
  if (!music_playing()) return;
  if (OnUserTick) leave_user_tick();
  if (OnTimerInterrupt) leave_timer_interrupt();
  FmChip.silence();
  Player.reset();
  Fading = false;
}

void fade_out_music() {
  if (music_playing()) Fading = true;
}

bool music_playing() { return Player != nullptr; }

void reset_music_player_state() {
  FmChip.forget_registers();
  Player.reset();
  RewindAtEnd = EndedLastTick = false;
  SavedTickVector = SavedTimerVector = nullptr;
  OnUserTick = OnTimerInterrupt = false;
  Divisor = kBiosDivisor;
  Countdown = 1;
  Accumulated = 0;
  ChainTick = false;
  Fading = false;
}
