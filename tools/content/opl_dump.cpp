// Recording a module's register writes from its AdPlug player, and writing
// the recording as an IMF or a DOSBox Raw OPL file.
#include "content/opl_dump.h"

#include <adplug/player.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string_view>

namespace content {

namespace {

// The writes of a recording gathered by the tick of a format they fall on.
struct TickWrites {
  long tick;
  std::vector<std::pair<std::uint8_t, std::uint8_t>> writes;  // register, value
};

long to_tick(double seconds, double hz) { return std::lround(seconds * hz); }

bool gather(const OplRecording& recording, double hz, std::vector<TickWrites>& ticks, long& end, std::string& error) {
  if (!recording.ended) {
    error = "the song does not come to its end";
    return false;
  }
  ticks.clear();
  for (const OplWrite& w : recording.writes) {
    if (w.chip != 0) {
      error = "a write to a second chip: the file carries one OPL2";
      return false;
    }
    const long tick = to_tick(w.seconds, hz);
    if (ticks.empty() || ticks.back().tick != tick) ticks.push_back({tick, {}});
    ticks.back().writes.emplace_back(w.reg, w.value);
  }
  end = to_tick(recording.end_seconds, hz);
  if (ticks.empty() || ticks.back().tick >= end) {
    error = "no write before the song's end";
    return false;
  }
  return true;
}

void put(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void put_text(std::vector<std::uint8_t>& out, std::string_view text) {
  for (const char c : text) out.push_back(static_cast<std::uint8_t>(c));
}

}  // namespace

void RecordingOpl::write(int reg, int val) {
  writes.push_back(
      {now, static_cast<std::uint8_t>(currChip), static_cast<std::uint8_t>(reg), static_cast<std::uint8_t>(val)});
}

bool record_module(const ModuleKind& kind, const std::vector<std::uint8_t>& module, double limit,
                   OplRecording& recording, bool through_end) {
  recording = OplRecording{};
  RecordingOpl chip;
  const auto player = make_module_player(kind, &chip, module.data(), module.size());
  if (!player) return false;
  recording.load_writes = chip.writes.size();
  recording.first_refresh = player->getrefresh();
  double now = 0;
  while (now < limit) {
    chip.now = now;
    const std::size_t before = chip.writes.size();
    const bool playing = player->update();
    if (!playing && !recording.ended) {
      recording.ended = true;
      recording.end_seconds = now;
      if (!through_end) {
        chip.writes.resize(before);
        break;
      }
    }
    if (!recording.ended) ++recording.updates;
    const double refresh = player->getrefresh();
    if (!(refresh > 0)) break;
    now += 1.0 / refresh;
  }
  if (!recording.ended) recording.end_seconds = now;
  recording.writes = std::move(chip.writes);
  return true;
}

bool write_imf(const OplRecording& recording, std::vector<std::uint8_t>& file, std::string& error) {
  std::vector<TickWrites> ticks;
  long end = 0;
  if (!gather(recording, kImfHz, ticks, end, error)) return false;
  // A write to register 0 (no register of the chip) marks a time where the
  // recording writes nothing: the IMF's usual first record.
  const std::pair<std::uint8_t, std::uint8_t> mark{0, 0};
  constexpr long kLongestDelay = 0xFFFF;
  std::vector<TickWrites> events;
  // The player's first update comes at once.
  if (ticks.front().tick > 0) events.push_back({0, {mark}});
  for (const TickWrites& t : ticks) {
    while (!events.empty() && t.tick - events.back().tick > kLongestDelay)
      events.push_back({events.back().tick + kLongestDelay, {mark}});
    events.push_back(t);
  }
  // The update that writes the last record reports the end, and the player
  // comes back to the first record after the delay it had before that one
  // (the last record's own delay is not read). So the data ends on a mark
  // as far from the end as from the write before it.
  const long last = events.back().tick, rest = end - last;
  if (rest < 2) {
    error = "the song ends less than two IMF ticks after its last write";
    return false;
  }
  if (rest % 2 == 1) events.push_back({last + 1, {mark}});
  const long final_mark = (events.back().tick + end) / 2;
  if (end - final_mark > kLongestDelay) {
    error = "the song's last sound lasts longer than an IMF delay holds";
    return false;
  }
  events.push_back({final_mark, {mark}});

  std::vector<std::uint8_t> data;
  for (std::size_t e = 0; e < events.size(); ++e) {
    const long next = e + 1 < events.size() ? events[e + 1].tick : end;
    const auto& writes = events[e].writes;
    for (std::size_t i = 0; i < writes.size(); ++i) {
      data.push_back(writes[i].first);
      data.push_back(writes[i].second);
      put(data, i + 1 == writes.size() ? static_cast<std::uint32_t>(next - events[e].tick) : 0, 2);
    }
  }
  if (data.size() > 0xFFFF) {
    error = std::to_string(data.size() / 4) + " records: a type-1 IMF holds 16383";
    return false;
  }
  file.clear();
  put(file, static_cast<std::uint32_t>(data.size()), 2);
  file.insert(file.end(), data.begin(), data.end());
  // The footer: no title, no author, and where the file comes from.
  file.push_back(0x1A);
  file.push_back(0);
  file.push_back(0);
  put_text(file, "written by bbstro-content");
  file.push_back(0);
  return true;
}

bool write_dro(const OplRecording& recording, std::vector<std::uint8_t>& file, std::string& error) {
  std::vector<TickWrites> ticks;
  long end = 0;
  if (!gather(recording, kDroHz, ticks, end, error)) return false;
  // The codemap: the registers in the order the song first writes them.
  std::vector<std::uint8_t> codemap;
  std::map<std::uint8_t, std::uint8_t> index_of;
  for (const TickWrites& t : ticks)
    for (const auto& w : t.writes)
      if (!index_of.count(w.first)) {
        if (codemap.size() == 128) {
          error = "more than 128 registers written: the codemap holds 128";
          return false;
        }
        index_of[w.first] = static_cast<std::uint8_t>(codemap.size());
        codemap.push_back(w.first);
      }
  // The delay codes follow the codemap's indices.
  const auto short_delay = static_cast<std::uint8_t>(codemap.size());
  const auto long_delay = static_cast<std::uint8_t>(codemap.size() + 1);

  std::vector<std::uint8_t> pairs;
  const auto delay = [&](long ms) {
    while (ms > 256) {
      const long blocks = std::min(ms >> 8, 256L);
      pairs.push_back(long_delay);
      pairs.push_back(static_cast<std::uint8_t>(blocks - 1));
      ms -= blocks << 8;
    }
    if (ms > 0) {
      pairs.push_back(short_delay);
      pairs.push_back(static_cast<std::uint8_t>(ms - 1));
    }
  };
  delay(ticks.front().tick);  // the player's first update comes at once
  for (std::size_t t = 0; t < ticks.size(); ++t) {
    for (const auto& w : ticks[t].writes) {
      pairs.push_back(index_of[w.first]);
      pairs.push_back(w.second);
    }
    // The last delay runs to the end: the next update finds no more data.
    delay((t + 1 < ticks.size() ? ticks[t + 1].tick : end) - ticks[t].tick);
  }

  file.clear();
  put_text(file, "DBRAWOPL");
  put(file, 2, 2);  // version 2.0
  put(file, 0, 2);
  put(file, static_cast<std::uint32_t>(pairs.size() / 2), 4);
  put(file, static_cast<std::uint32_t>(end), 4);
  file.push_back(0);  // OPL2
  file.push_back(0);  // pairs of index and value
  file.push_back(0);  // not compressed
  file.push_back(short_delay);
  file.push_back(long_delay);
  file.push_back(static_cast<std::uint8_t>(codemap.size()));
  file.insert(file.end(), codemap.begin(), codemap.end());
  file.insert(file.end(), pairs.begin(), pairs.end());
  return true;
}

}  // namespace content
