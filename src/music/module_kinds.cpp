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

#include "music/module_provider.h"

namespace {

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
  for (ModulePlayerFactory factory : kind.players) {
    std::unique_ptr<CPlayer> player(factory(chip));
    if (player && player->load(name, file)) return player;
  }
  return nullptr;
}
