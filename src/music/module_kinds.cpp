// The table of the module kinds the show carries, and the factory that makes
// a kind's player from a module in memory.
#include "music/module_kinds.h"

#include <adplug/dro.h>
#include <adplug/dro2.h>
#include <adplug/hsc.h>
#include <adplug/hsp.h>
#include <adplug/imf.h>
#include <adplug/player.h>
#include <adplug/rad2.h>
#include <adplug/raw.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

#include "music/module_provider.h"

namespace {

// AdPlug's RAD player lays a version 1 tune out as for an OPL3: its nine
// two-operator voices go to the OPL3's channels 3-5 (first register set)
// and 12-17 (channels 3-8 of the second set), each note also keys off the
// voice's unused OPL3 partner channel, and it switches the OPL3 mode on. A
// version 1 tune was written for the OPL2's nine channels: this chip folds
// the nine voices back onto them, voice n to channel n, operators alike.
// A write to a register that no voice of the fold uses (the partner
// channels, the second set's own registers, the OPL3 mode) becomes a write
// to register 00h, which no OPL2 function reads: it keeps its place in the
// chip's write timing, so every voice is heard from the very sample it is
// where the player drives an OPL3.
class Rad1VoiceFold : public Copl {
 public:
  explicit Rad1VoiceFold(Copl* chip) : chip_(chip) {}
  void write(int reg, int val) override { chip_->write(fold(currChip, reg), val); }
  void init() override {
    currChip = 0;
    chip_->init();
  }

  // The OPL2 register a write to (chip, reg) goes to; 00h for none.
  static int fold(int chip, int reg) {
    constexpr int kNone = 0x00;
    reg &= 0xFF;
    const int group = reg & 0xE0;
    if (reg >= 0xA0 && reg <= 0xC8 && (reg & 0x0F) <= 8 && group != 0xE0) {
      const int voice = voice_of(chip * 9 + (reg & 0x0F));
      return voice < 0 ? kNone : (reg & 0xF0) + voice;
    }
    if ((reg >= 0x20 && reg <= 0x95) || reg >= 0xE0) {
      const int slot = reg & 0x1F;
      if (slot > 0x15 || slot % 8 > 5) return chip == 0 ? reg : kNone;
      const int channel = (slot / 8) * 3 + slot % 8 % 3;
      const int second = slot % 8 / 3;  // 0 modulator, 1 carrier
      const int voice = voice_of(chip * 9 + channel);
      if (voice < 0) return kNone;
      return group + (voice / 3) * 8 + voice % 3 + second * 3;
    }
    // The chip-wide registers (wave select, note select, rhythm) of the
    // first set; the second set's are the OPL3's.
    return chip == 0 ? reg : kNone;
  }

 private:
  // The voice on OPL3 channel n (0-17), or -1.
  static int voice_of(int n) {
    constexpr std::array<int, 9> kVoiceChannels = {3, 4, 5, 12, 13, 14, 15, 16, 17};
    for (int v = 0; v < 9; ++v)
      if (kVoiceChannels[v] == n) return v;
    return -1;
  }

  Copl* chip_;
};

// A player behind a chip of its own that it owns: the RAD version 1 fold.
class FoldedPlayer : public CPlayer {
 public:
  FoldedPlayer(std::unique_ptr<Copl> fold, std::unique_ptr<CPlayer> inner, Copl* chip)
      : CPlayer(chip), fold_(std::move(fold)), inner_(std::move(inner)) {}
  bool load(const std::string& filename, const CFileProvider& fp) override { return inner_->load(filename, fp); }
  bool update() override { return inner_->update(); }
  void rewind(int subsong) override { inner_->rewind(subsong); }
  float getrefresh() override { return inner_->getrefresh(); }
  std::string gettype() override { return inner_->gettype(); }
  std::string gettitle() override { return inner_->gettitle(); }
  std::string getauthor() override { return inner_->getauthor(); }
  std::string getdesc() override { return inner_->getdesc(); }
  unsigned int getpatterns() override { return inner_->getpatterns(); }
  unsigned int getpattern() override { return inner_->getpattern(); }
  unsigned int getorders() override { return inner_->getorders(); }
  unsigned int getorder() override { return inner_->getorder(); }
  unsigned int getrow() override { return inner_->getrow(); }
  unsigned int getspeed() override { return inner_->getspeed(); }
  unsigned int getsubsongs() override { return inner_->getsubsongs(); }
  unsigned int getsubsong() override { return inner_->getsubsong(); }
  unsigned int getinstruments() override { return inner_->getinstruments(); }
  std::string getinstrument(unsigned int n) override { return inner_->getinstrument(n); }

 private:
  std::unique_ptr<Copl> fold_;  // declared first: outlives the player that writes to it
  std::unique_ptr<CPlayer> inner_;
};

// A RAD module of version 1.0 (its version byte, at offset 10h, is 10h).
bool rad_version_1(const ModuleKind& kind, const std::uint8_t* bytes, std::size_t size) {
  return kind.extension == "rad" && size > 0x10 && bytes[0x10] == 0x10;
}

// The players of each kind, in the order of AdPlug's own list.
// clang-format off
constexpr ModulePlayerFactory kDro[] = {CdroPlayer::factory, Cdro2Player::factory};
constexpr ModulePlayerFactory kHsc[] = {ChscPlayer::factory};
constexpr ModulePlayerFactory kHsp[] = {ChspLoader::factory};
constexpr ModulePlayerFactory kImf[] = {CimfPlayer::factory};
constexpr ModulePlayerFactory kRad[] = {Crad2Player::factory};
constexpr ModulePlayerFactory kRaw[] = {CrawPlayer::factory};

const ModuleKind kKinds[] = {
    {"adlib", "Apogee IMF", kImf},
    {"dro", "DOSBox Raw OPL", kDro},
    {"hsc", "HSC-Tracker", kHsc},
    {"hsp", "HSC Packed", kHsp},
    {"imf", "Apogee IMF", kImf},
    {"rac", "Raw AdLib Capture", kRaw},
    {"rad", "Reality AdLib Tracker", kRad},
    {"raw", "Raw AdLib Capture", kRaw},
    {"wlf", "Apogee IMF", kImf},
};

// The kinds AdPlug plays that the show leaves out, and why: each is refused
// with its reason.
const LeftOutKind kLeftOut[] = {
    // A second file beside the module, which a board does not have.
    {"ksm", "its player needs the instrument file insts.dat beside it"},
    {"mus", "its player needs an instrument bank beside it"},
    {"ims", "its player needs an instrument bank beside it"},
    {"rol", "its player needs the instrument bank standard.bnk beside it"},
    {"sci", "its player needs the patch file beside it"},
    {"vgz", "it is compressed; give the uncompressed .vgm"},
    // AdPlug's players for these crash, spin or allocate without bound on a
    // file of a few bytes made to do it.
    {"agd", "AdPlug's player for it is not safe on a damaged file"},
    {"ha2", "AdPlug's player for it is not safe on a damaged file"},
    {"hsq", "AdPlug's player for it is not safe on a damaged file"},
    {"sdb", "AdPlug's player for it is not safe on a damaged file"},
    {"sqx", "AdPlug's player for it is not safe on a damaged file"},
    {"jbm", "AdPlug's player for it is not safe on a damaged file"},
    {"lds", "AdPlug's player for it is not safe on a damaged file"},
    {"d00", "AdPlug's player for it is not safe on a damaged file"},
    {"m", "AdPlug's player for it is not safe on a damaged file"},
    {"dmo", "AdPlug's player for it is not safe on a damaged file"},
    {"a2m", "AdPlug's player for it is not safe on a damaged file"},
    {"amd", "AdPlug's player for it is not safe on a damaged file"},
    {"sa2", "AdPlug's player for it is not safe on a damaged file"},
    {"sat", "AdPlug's player for it is not safe on a damaged file"},
    // Players the web page has no room for (it carries every player the
    // show carries, within its size).
    {"adl", "the show does not carry its player"},
    {"bam", "the show does not carry its player"},
    {"bmf", "the show does not carry its player"},
    {"cff", "the show does not carry its player"},
    {"cmf", "the show does not carry its player"},
    {"dfm", "the show does not carry its player"},
    {"dtm", "the show does not carry its player"},
    {"got", "the show does not carry its player"},
    {"laa", "the show does not carry its player"},
    {"mad", "the show does not carry its player"},
    {"mdi", "the show does not carry its player"},
    {"mid", "the show does not carry its player"},
    {"mkj", "the show does not carry its player"},
    {"msc", "the show does not carry its player"},
    {"mtk", "the show does not carry its player"},
    {"rix", "the show does not carry its player"},
    {"s3m", "the show does not carry its player"},
    {"sng", "the show does not carry its player"},
    {"sop", "the show does not carry its player"},
    {"vgm", "the show does not carry its player"},
    {"xad", "the show does not carry its player"},
    {"xsm", "the show does not carry its player"},
};
// clang-format on

}  // namespace

std::span<const ModuleKind> module_kinds() { return kKinds; }

namespace {

// An extension as the tables hold it: without its dot, in lower case.
std::string table_extension(std::string_view extension) {
  if (!extension.empty() && extension.front() == '.') extension.remove_prefix(1);
  std::string lower(extension);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

}  // namespace

const ModuleKind* find_module_kind(std::string_view extension) {
  const std::string lower = table_extension(extension);
  for (const ModuleKind& kind : kKinds)
    if (kind.extension == lower) return &kind;
  return nullptr;
}

const char* module_kind_left_out(std::string_view extension) {
  const std::string lower = table_extension(extension);
  for (const LeftOutKind& kind : kLeftOut)
    if (kind.extension == lower) return kind.why;
  return nullptr;
}

std::string module_kind_list() {
  std::string list;
  for (const ModuleKind& kind : kKinds) {
    if (!list.empty()) list += ", ";
    list += kind.extension;
  }
  return list;
}

std::string module_kind_refusal(std::string_view extension) {
  if (!extension.empty() && extension.front() == '.') extension.remove_prefix(1);
  const std::string dotted = "." + std::string(extension);
  if (const char* why = module_kind_left_out(extension))
    return dotted + " is a kind AdPlug plays that the show leaves out: " + why;
  return dotted + " is not a kind of music the show plays (" + module_kind_list() + ")";
}

std::unique_ptr<CPlayer> make_module_player(const ModuleKind& kind, Copl* chip, const std::uint8_t* bytes,
                                            std::size_t size) {
  // The players open the module by its file name and look at its extension;
  // a player that asks for a second file beside it finds none.
  const std::string name = "music." + std::string(kind.extension);
  const ModuleInMemory file(bytes, size, name);
  if (rad_version_1(kind, bytes, size)) {
    auto fold = std::make_unique<Rad1VoiceFold>(chip);
    for (ModulePlayerFactory factory : kind.players) {
      std::unique_ptr<CPlayer> player(factory(fold.get()));
      if (player && player->load(name, file))
        return std::make_unique<FoldedPlayer>(std::move(fold), std::move(player), chip);
    }
    return nullptr;
  }
  for (ModulePlayerFactory factory : kind.players) {
    std::unique_ptr<CPlayer> player(factory(chip));
    if (player && player->load(name, file)) return player;
  }
  return nullptr;
}
