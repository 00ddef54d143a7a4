// The table of the module kinds the show carries, and the factory that makes
// a kind's player from a module in memory.
#include "music/module_kinds.h"

#include <adplug/a2m.h>
#include <adplug/adl.h>
#include <adplug/adtrack.h>
#include <adplug/amd.h>
#include <adplug/bam.h>
#include <adplug/bmf.h>
#include <adplug/cff.h>
#include <adplug/cmf.h>
#include <adplug/cmfmcsop.h>
#include <adplug/d00.h>
#include <adplug/dfm.h>
#include <adplug/dmo.h>
#include <adplug/dro.h>
#include <adplug/dro2.h>
#include <adplug/dtm.h>
#include <adplug/flash.h>
#include <adplug/fmc.h>
#include <adplug/got.h>
#include <adplug/herad.h>
#include <adplug/hsc.h>
#include <adplug/hsp.h>
#include <adplug/hybrid.h>
#include <adplug/hyp.h>
#include <adplug/imf.h>
#include <adplug/jbm.h>
#include <adplug/lds.h>
#include <adplug/mad.h>
#include <adplug/mdi.h>
#include <adplug/mid.h>
#include <adplug/mkj.h>
#include <adplug/msc.h>
#include <adplug/mtk.h>
#include <adplug/psi.h>
#include <adplug/rad2.h>
#include <adplug/rat.h>
#include <adplug/raw.h>
#include <adplug/rix.h>
#include <adplug/s3m.h>
#include <adplug/sa2.h>
#include <adplug/sng.h>
#include <adplug/sop.h>
#include <adplug/u6m.h>
#include <adplug/vgm.h>
#include <adplug/xsm.h>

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
constexpr ModulePlayerFactory kA2m[] = {Ca2mLoader::factory};
constexpr ModulePlayerFactory kAdl[] = {CadlPlayer::factory};
constexpr ModulePlayerFactory kImf[] = {CimfPlayer::factory};
constexpr ModulePlayerFactory kAmd[] = {CamdLoader::factory};
constexpr ModulePlayerFactory kBam[] = {CbamPlayer::factory};
constexpr ModulePlayerFactory kBmf[] = {CxadbmfPlayer::factory};
constexpr ModulePlayerFactory kCff[] = {CcffLoader::factory};
constexpr ModulePlayerFactory kCmf[] = {CcmfPlayer::factory, CcmfmacsoperaPlayer::factory};
constexpr ModulePlayerFactory kD00[] = {Cd00Player::factory};
constexpr ModulePlayerFactory kDfm[] = {CdfmLoader::factory};
constexpr ModulePlayerFactory kDmo[] = {CdmoLoader::factory};
constexpr ModulePlayerFactory kDro[] = {CdroPlayer::factory, Cdro2Player::factory};
constexpr ModulePlayerFactory kDtm[] = {CdtmLoader::factory};
constexpr ModulePlayerFactory kGot[] = {CgotPlayer::factory};
constexpr ModulePlayerFactory kHerad[] = {CheradPlayer::factory};
constexpr ModulePlayerFactory kHsc[] = {ChscPlayer::factory};
constexpr ModulePlayerFactory kHsp[] = {ChspLoader::factory};
constexpr ModulePlayerFactory kJbm[] = {CjbmPlayer::factory};
constexpr ModulePlayerFactory kLds[] = {CldsPlayer::factory};
constexpr ModulePlayerFactory kU6m[] = {Cu6mPlayer::factory};
constexpr ModulePlayerFactory kMad[] = {CmadLoader::factory};
constexpr ModulePlayerFactory kMdi[] = {CmdiPlayer::factory};
constexpr ModulePlayerFactory kMid[] = {CmidPlayer::factory};
constexpr ModulePlayerFactory kMkj[] = {CmkjPlayer::factory};
constexpr ModulePlayerFactory kMsc[] = {CmscPlayer::factory};
constexpr ModulePlayerFactory kMtk[] = {CmtkLoader::factory};
constexpr ModulePlayerFactory kRad[] = {Crad2Player::factory};
constexpr ModulePlayerFactory kRaw[] = {CrawPlayer::factory};
constexpr ModulePlayerFactory kRix[] = {CrixPlayer::factory};
constexpr ModulePlayerFactory kS3m[] = {Cs3mPlayer::factory};
constexpr ModulePlayerFactory kSa2[] = {Csa2Loader::factory};
constexpr ModulePlayerFactory kSng[] = {CsngPlayer::factory, CadtrackLoader::factory, CfmcLoader::factory};
constexpr ModulePlayerFactory kSop[] = {CsopPlayer::factory};
constexpr ModulePlayerFactory kVgm[] = {CvgmPlayer::factory};
constexpr ModulePlayerFactory kXad[] = {CxadbmfPlayer::factory, CxadflashPlayer::factory, CxadhybridPlayer::factory,
                                        CxadhypPlayer::factory, CxadpsiPlayer::factory, CxadratPlayer::factory};
constexpr ModulePlayerFactory kXsm[] = {CxsmPlayer::factory};

const ModuleKind kKinds[] = {
    {"a2m", "AdLib Tracker II", kA2m},
    {"adl", "Westwood ADL", kAdl},
    {"adlib", "Apogee IMF", kImf},
    {"agd", "Herbulot AdLib System", kHerad},
    {"amd", "AMUSIC", kAmd},
    {"bam", "Bob's AdLib Music", kBam},
    {"bmf", "BMF AdLib Tracker", kBmf},
    {"cff", "BoomTracker", kCff},
    {"cmf", "Creative Music File", kCmf},
    {"d00", "Packed EdLib", kD00},
    {"dfm", "Digital-FM", kDfm},
    {"dmo", "TwinTeam", kDmo},
    {"dro", "DOSBox Raw OPL", kDro},
    {"dtm", "DeFy AdLib Tracker", kDtm},
    {"got", "God of Thunder Music", kGot},
    {"ha2", "Herbulot AdLib System", kHerad},
    {"hsc", "HSC-Tracker", kHsc},
    {"hsp", "HSC Packed", kHsp},
    {"hsq", "Herbulot AdLib System", kHerad},
    {"imf", "Apogee IMF", kImf},
    {"jbm", "JBM AdLib Music", kJbm},
    {"laa", "LucasArts AdLib Audio", kMid},
    {"lds", "LOUDNESS Sound System", kLds},
    {"m", "Ultima 6 Music", kU6m},
    {"mad", "Mlat AdLib Tracker", kMad},
    {"mdi", "AdLib MIDIPlay File", kMdi},
    {"mid", "MIDI", kMid},
    {"mkj", "MKJamz", kMkj},
    {"msc", "AdLib MSC Player", kMsc},
    {"mtk", "MPU-401 Trakker", kMtk},
    {"rac", "Raw AdLib Capture", kRaw},
    {"rad", "Reality AdLib Tracker", kRad},
    {"raw", "Raw AdLib Capture", kRaw},
    {"rix", "Softstar RIX OPL Music", kRix},
    {"s3m", "Scream Tracker 3", kS3m},
    {"sa2", "Surprise! AdLib Tracker", kSa2},
    {"sat", "Surprise! AdLib Tracker", kSa2},
    {"sdb", "Herbulot AdLib System", kHerad},
    {"sng", "SNGPlay, AdLib Tracker, Faust Music Creator", kSng},
    {"sop", "Note Sequencer by sopepos", kSop},
    {"sqx", "Herbulot AdLib System", kHerad},
    {"vgm", "Video Game Music", kVgm},
    {"wlf", "Apogee IMF", kImf},
    {"xad", "XAD (BMF, Flash, Hybrid, Hypnosis, PSI, rat)", kXad},
    {"xsm", "eXtra Simple Music", kXsm},
};
// clang-format on

}  // namespace

std::span<const ModuleKind> module_kinds() { return kKinds; }

const ModuleKind* find_module_kind(std::string_view extension) {
  if (!extension.empty() && extension.front() == '.') extension.remove_prefix(1);
  std::string lower(extension);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const ModuleKind& kind : kKinds)
    if (kind.extension == lower) return &kind;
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
