// The music tests' module, host, directory and sound helpers.
#include "music_fixture.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "assets/assets.h"
#include "music/hsc_format.h"
#include "platform/opl2.h"
#include "show/show.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kInstrumentBytes = 12;
constexpr std::size_t kOrdersAt = kHscOrderOffset;
constexpr std::size_t kPatternsAt = kHscHeaderBytes;

void set_cell(std::vector<std::uint8_t>& mod, int row, int ch, std::uint8_t note, std::uint8_t effect) {
  std::size_t at = kPatternsAt + (static_cast<std::size_t>(row) * 9 + static_cast<std::size_t>(ch)) * 2;
  mod[at] = note;
  mod[at + 1] = effect;
}

}  // namespace

std::vector<std::uint8_t> make_test_module() {
  std::vector<std::uint8_t> mod(kMusicModuleSize, 0);
  // Sustained organ-like voices: carrier 23h, modulator 20h, carrier level,
  // modulator level, attack/decay, sustain/release, connection, wave forms,
  // fine tune.
  const std::uint8_t fm[kInstrumentBytes] = {0x21, 0x21, 0x05, 0x1A, 0xF0, 0xF0, 0x0F, 0x0F, 0x0C, 0, 0, 0};
  const std::uint8_t additive[kInstrumentBytes] = {0x21, 0x22, 0x0A, 0x0D, 0xF0, 0xF0, 0x0F, 0x0F, 0x0D, 0, 0, 0};
  std::copy(std::begin(fm), std::end(fm), mod.begin() + 0 * kInstrumentBytes);
  std::copy(std::begin(fm), std::end(fm), mod.begin() + 1 * kInstrumentBytes);
  std::copy(std::begin(additive), std::end(additive), mod.begin() + 2 * kInstrumentBytes);
  // Order list: pattern 0, then back to entry 0; the rest ends the song.
  std::fill(mod.begin() + kOrdersAt, mod.begin() + kPatternsAt, 0xFF);
  mod[kOrdersAt] = 0;
  mod[kOrdersAt + 1] = 0x80;
  // Octave 4: note byte 4 * 12 + semitone + 1.
  for (int row : {0, 32}) {
    set_cell(mod, row, 0, 49, 0);  // C-4
    set_cell(mod, row, 1, 53, 0);  // E-4
    set_cell(mod, row, 2, 56, 0);  // G-4
  }
  set_cell(mod, 48, 0, 0, 0xC2);
  // The staging's length is the carried module's: ours is seven whole
  // patterns and two bytes of padding, a board's any length the player loads.
  // The padding, where there is some, ends 0Dh 1Ah.
  static_assert(kMusicModuleSize >= kHscSmallestModule && kMusicModuleSize <= kHscLargestModule);
  if ((kMusicModuleSize - kPatternsAt) % kHscPatternBytes >= 2) {
    mod[kMusicModuleSize - 2] = 0x0D;
    mod[kMusicModuleSize - 1] = 0x1A;
  }
  return mod;
}

std::vector<std::uint8_t> make_imf(const std::vector<ImfRecord>& records) {
  const std::size_t length = records.size() * 4;
  std::vector<std::uint8_t> imf = {static_cast<std::uint8_t>(length), static_cast<std::uint8_t>(length >> 8)};
  for (const ImfRecord& r : records) {
    imf.insert(imf.end(),
               {r.reg, r.value, static_cast<std::uint8_t>(r.delay), static_cast<std::uint8_t>(r.delay >> 8)});
  }
  // A footer (the player wants one): its mark and three empty strings.
  imf.insert(imf.end(), {0x1A, 0, 0, 0});
  return imf;
}

std::vector<ImfRecord> imf_voice(std::uint16_t delay) {
  return {{0x20, 0x21, 0}, {0x23, 0x21, 0}, {0x40, 0x1A, 0}, {0x43, 0x05, 0}, {0x60, 0xF0, 0},    {0x63, 0xF0, 0},
          {0x80, 0x0F, 0}, {0x83, 0x0F, 0}, {0xC0, 0x0C, 0}, {0xA0, 0x57, 0}, {0xB0, 0x31, delay}};
}

std::vector<std::uint8_t> make_dro2_held_note(std::uint8_t wait, int waits) {
  // Codemap: index i names register map[i].
  const std::vector<std::uint8_t> map = {0x20, 0x23, 0x40, 0x43, 0x60, 0x63, 0x80, 0x83, 0xC0, 0xA0, 0xB0};
  const std::uint8_t values[] = {0x21, 0x21, 0x1A, 0x05, 0xF0, 0xF0, 0x0F, 0x0F, 0x0C, 0x57, 0x31};
  std::vector<std::uint8_t> pairs;
  for (std::uint8_t i = 0; i < map.size(); ++i) pairs.insert(pairs.end(), {i, values[i]});
  for (int i = 0; i < waits; ++i) pairs.insert(pairs.end(), {0xFE, wait});  // short delay: wait + 1 ms
  std::vector<std::uint8_t> dro = {'D', 'B', 'R', 'A', 'W', 'O', 'P', 'L', 2, 0, 0, 0};
  const auto count = static_cast<std::uint32_t>(pairs.size() / 2);
  for (int i = 0; i < 4; ++i) dro.push_back(static_cast<std::uint8_t>(count >> (8 * i)));
  const auto ms = static_cast<std::uint32_t>(waits * (wait + 1));
  for (int i = 0; i < 4; ++i) dro.push_back(static_cast<std::uint8_t>(ms >> (8 * i)));
  // OPL2, format 0, no compression, the delay codes, the codemap.
  dro.insert(dro.end(), {0, 0, 0, 0xFE, 0xFF, static_cast<std::uint8_t>(map.size())});
  dro.insert(dro.end(), map.begin(), map.end());
  dro.insert(dro.end(), pairs.begin(), pairs.end());
  return dro;
}

std::vector<std::uint8_t> registers_after(const std::vector<OplWrite>& writes, std::size_t n) {
  std::vector<std::uint8_t> regs(256, 0);
  for (std::size_t i = 0; i < writes.size() && i < n; ++i) regs[writes[i].reg] = writes[i].value;
  return regs;
}

std::vector<std::int16_t> render_writes(const std::vector<OplWrite>& writes, pc::MachineTime to) {
  // The recorded writes replayed on a chip of their own, rendered as the
  // capture renders the machine's.
  pc::Opl2 chip;
  std::vector<std::int16_t> out;
  auto keep = [&](const std::int16_t* samples, std::size_t n) { out.insert(out.end(), samples, samples + n); };
  for (const OplWrite& w : writes) {
    if (w.t >= to) break;
    chip.render_until(w.t, keep);
    chip.write(w.t, w.reg, w.value);
  }
  chip.render_until(to, keep);
  return out;
}

double rms(const std::vector<std::int16_t>& s, double from, double to) {
  auto a = static_cast<std::size_t>(from * pc::Opl2::kRate);
  auto b = std::min(s.size(), static_cast<std::size_t>(to * pc::Opl2::kRate));
  if (b <= a) return 0;
  double sum = 0;
  for (std::size_t i = a; i < b; ++i) sum += static_cast<double>(s[i]) * s[i];
  return std::sqrt(sum / static_cast<double>(b - a));
}

void MusicTest::SetUp() {
  reset_show_state();  // the player and the staging as the program starts them
  dir = fs::temp_directory_path() / ("bbstro-music-" + std::to_string(::getpid()) + "-" +
                                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
  fs::remove_all(dir);
  fs::create_directories(dir);
  m.dos.directory = dir.string();
}

void MusicTest::TearDown() {
  fs::permissions(dir, fs::perms::owner_all);
  fs::remove_all(dir);
}

std::string MusicTest::read_file(const std::string& name) const {
  std::ifstream f(dir / name, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

void MusicTest::write_file(const std::string& name, const std::string& bytes) const {
  std::ofstream f(dir / name, std::ios::binary);
  f << bytes;
}

std::vector<std::string> MusicTest::listing() const {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string as_string(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }
