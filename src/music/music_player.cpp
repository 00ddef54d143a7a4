// The music player: AdPlug's HSC player reading the module from its heap
// block, driven from the BIOS timer tick (interrupt 1Ch), its register writes
// going out through the FM chip's ports 388h/389h with the fade applied.
#include "music/music_player.h"

#include <adplug/hsc.h>
#include <adplug/opl.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "assets/assets.h"
#include "music/module_check.h"
#include "music/module_provider.h"
#include "platform/bios.h"
#include "platform/dos.h"
#include "platform/ports.h"

namespace {

constexpr std::uint16_t kFmIndexPort = 0x388;
constexpr std::uint16_t kFmDataPort = 0x389;
constexpr std::uint8_t kTimerTickInterrupt = 0x1C;
// Fade out: one step of total level a tick, down to the quietest (63).
constexpr int kFadeSteps = 63;

// The FM chip as the HSC player sees it. Each write goes out through the
// ports at once; the total levels (registers 40h-55h) of the operators that
// are heard are raised by the fade's attenuation on the way.
//
//   40h+op  bits 7-6 key scale level, bits 5-0 total level (0 loudest, 63 quietest)
//   C0h+ch  bit 0 connection: 1 additive, both operators heard; 0 FM, carrier only
//   BDh     bit 5 rhythm mode: channels 7 and 8 play four single-operator drums
class FmPorts : public Copl {
 public:
  // A combined index and data write by the player.
  void write(int reg, int value) override {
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

  // Chip reset: every register 01h-F5h to 0, no fade.
  void init() override {
    fade_ = 0;
    for (int r = 0x01; r <= 0xF5; ++r) {
      written_[r] = 0;
      put(static_cast<std::uint8_t>(r), 0);
    }
  }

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
};

// The chip the player writes to.
FmPorts FmChip;
// The HSC player while the music plays; null when idle.
std::unique_ptr<ChscPlayer> Player;
// The interrupt 1Ch vector found at start, put back at stop.
pc::InterruptHandler SavedTickVector = nullptr;
// Each tick is passed on to the saved vector (start with exclusive other than 1).
bool ChainTick = false;
// Fade out was asked: each tick turns the volume one step down.
bool Fading = false;

// One tick of music: the fade's step, then the player's row work.
void play_one_tick() {
  if (Fading) FmChip.step_fade();
  Player->update();
}

// The interrupt 1Ch handler while the music plays.
void music_tick() {
  play_one_tick();
  if (ChainTick && SavedTickVector) SavedTickVector();
}

}  // namespace

void start_music(const std::uint8_t* module, std::uint16_t size, std::uint8_t exclusive) {
  if (music_playing()) stop_music();
  // A block that is not a module the player can run (the temporary file was
  // replaced before the load) is not played: the show runs without music.
  if (!playable_hsc_module(module, size)) return;
  auto player = std::make_unique<ChscPlayer>(&FmChip);
  ModuleInMemory file(module, size);
  // The load resets the chip and rewinds the song to its beginning.
  if (!player->load("module.hsc", file)) return;
  Player = std::move(player);
  ChainTick = exclusive != 1;
  Fading = false;
  SavedTickVector = pc::get_interrupt_vector(kTimerTickInterrupt);
  pc::set_interrupt_vector(kTimerTickInterrupt, music_tick);
  // Any end of the program stops the music.
  pc::add_exit_procedure(stop_music);
}

void start_music(const std::uint8_t* module, std::uint8_t exclusive) {
  start_music(module, kMusicModuleSize, exclusive);
}

void stop_music() {
  if (!music_playing()) return;
  pc::set_interrupt_vector(kTimerTickInterrupt, SavedTickVector);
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
  SavedTickVector = nullptr;
  ChainTick = false;
  Fading = false;
}
