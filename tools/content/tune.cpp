// Compiling the tune's text source into an HSC-Tracker module and checking
// and rendering such a module.
#include "content/tune.h"

#include <adplug/hsc.h>
#include <adplug/nemuopl.h>

#include <algorithm>
#include <map>
#include <memory>
#include <sstream>

#include "music/module_check.h"
#include "music/module_kinds.h"
#include "music/module_provider.h"

namespace content {

namespace {

// Signed copies, for int loop counters and for the int bounds of parse_int.
constexpr int kRows = static_cast<int>(kHscRows);
constexpr int kChannels = static_cast<int>(kHscChannels);

// A zero note means no new note, so a default Cell is the blank row that expand puts after a note
// lasting several rows.
struct Cell {
  std::uint8_t note = 0, effect = 0;
};

// Cuts a line into words up to a word that starts with #. A # inside a word, as in c#4, is kept.
// "[a2:2 a3:2]*4" becomes "[", "a2:2", "a3:2" and "]*4".
std::vector<std::string> split(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  std::string word;
  while (in >> word) {
    if (word[0] == '#') break;
    // Brackets may be written against their tokens: "[a2:2" and "a3:2]*4".
    while (word.size() > 1 && word[0] == '[') {
      words.push_back("[");
      word.erase(0, 1);
    }
    // A ] at the front is left alone so that "]*4" stays one word for expand. One split is made
    // per word, so groups that end together need a space between: "]*2 ]*4".
    const auto close = word.find(']');
    if (close != std::string::npos && close > 0) {
      words.push_back(word.substr(0, close));
      word.erase(0, close);
    }
    words.push_back(word);
  }
  return words;
}

// std::stoi throws both for text that is no number and for one too large for an int; either gives
// false. Comparing used with the size refuses trailing characters, such as "12x".
bool parse_int(const std::string& s, int low, int high, int& value, int base = 10) {
  if (s.empty()) return false;
  std::size_t used = 0;
  try {
    value = std::stoi(s, &used, base);
  } catch (...) {
    return false;
  }
  return used == s.size() && value >= low && value <= high;
}

// Operator keys: bits of the 20h register, levels, envelope, wave.
bool apply_operator(const std::vector<std::string>& words, std::uint8_t* instrument, bool carrier,
                    std::string& error) {
  // Everything starts at 0, so a key left out means 0, and a second line for the same operator
  // replaces the first whole. For example, mult=2 hold=1 gives flags 22h.
  std::uint8_t flags = 0, level = 0, attack_decay = 0, sustain_release = 0, wave = 0;
  for (std::size_t i = 1; i < words.size(); ++i) {
    const auto eq = words[i].find('=');
    int v = 0;
    // Without an = the whole word is the key and the value is empty, which need then refuses.
    const std::string key = words[i].substr(0, eq);
    const std::string value = eq == std::string::npos ? "" : words[i].substr(eq + 1);
    const auto need = [&](int high) {
      if (!parse_int(value, 0, high, v)) {
        error = "bad value for " + key;
        return false;
      }
      return true;
    };
    // clang-format off
    if (key == "mult") { if (!need(15)) return false; flags |= v; }
    else if (key == "ksr") { if (!need(1)) return false; flags |= v << 4; }
    else if (key == "hold") { if (!need(1)) return false; flags |= v << 5; }
    else if (key == "vibrato") { if (!need(1)) return false; flags |= v << 6; }
    else if (key == "tremolo") { if (!need(1)) return false; flags |= v << 7; }
    else if (key == "level") { if (!need(63)) return false; level = static_cast<std::uint8_t>(v); }
    else if (key == "attack") { if (!need(15)) return false; attack_decay |= v << 4; }
    else if (key == "decay") { if (!need(15)) return false; attack_decay |= v; }
    else if (key == "sustain") { if (!need(15)) return false; sustain_release |= v << 4; }
    else if (key == "release") { if (!need(15)) return false; sustain_release |= v; }
    else if (key == "wave") { if (!need(3)) return false; wave = static_cast<std::uint8_t>(v); }
    else { error = "unknown key " + key; return false; }
    // clang-format on
  }
  // The two operators' bytes lie side by side, carrier first. Byte 8 belongs to the voice as a
  // whole (see apply_voice), so the wave pair starts at 9 rather than 8.
  const int k = carrier ? 0 : 1;
  instrument[0 + k] = flags;
  instrument[2 + k] = level;
  instrument[4 + k] = attack_decay;
  instrument[6 + k] = sustain_release;
  instrument[9 + k] = wave;
  return true;
}

// Unlike apply_operator this edits the bytes in place, so a setting that is not named keeps its
// value. Feedback takes bits 1-3 of byte 8 and additive bit 0: feedback=5 additive=1 gives 0Bh in
// either order. A known key with a bad value falls through to the same error as an unknown one.
bool apply_voice(const std::vector<std::string>& words, std::uint8_t* instrument, std::string& error) {
  for (std::size_t i = 1; i < words.size(); ++i) {
    const auto eq = words[i].find('=');
    const std::string key = words[i].substr(0, eq);
    const std::string value = eq == std::string::npos ? "" : words[i].substr(eq + 1);
    int v = 0;
    if (key == "feedback" && parse_int(value, 0, 7, v))
      instrument[8] = static_cast<std::uint8_t>((instrument[8] & 1) | (v << 1));
    else if (key == "additive" && parse_int(value, 0, 1, v))
      instrument[8] = static_cast<std::uint8_t>((instrument[8] & 0x0E) | v);
    else if (key == "finetune" && parse_int(value, 0, 15, v)) instrument[11] = static_cast<std::uint8_t>(v << 4);
    else {
      error = "bad voice setting " + words[i];
      return false;
    }
  }
  return true;
}

// Notes count semitones from 1, as 0 is taken for "nothing here": c0 is 1, c#4 is 4 * 12 + 1 + 1 =
// 50, b7 is 96.
bool parse_note(const std::string& name, std::uint8_t& note) {
  if (name == ".") {
    note = 0;
    return true;
  }
  if (name == "off") {
    note = kHscKeyOff;
    return true;
  }
  static const std::map<char, int> semitones = {{'c', 0}, {'d', 2}, {'e', 4}, {'f', 5},
                                                {'g', 7}, {'a', 9}, {'b', 11}};
  // The length test also makes the look at name[1] below valid.
  if (name.size() < 2 || !semitones.count(name[0])) return false;
  int semitone = semitones.at(name[0]);
  std::size_t at = 1;
  if (name[at] == '#') {
    ++semitone;
    ++at;
  }
  int octave = 0;
  // e# passes as f, but b# would reach semitone 12, the next octave, and is refused.
  if (!parse_int(name.substr(at), 0, 7, octave) || semitone > 11) return false;
  note = static_cast<std::uint8_t>(octave * 12 + semitone + 1);
  return true;
}

// Expands the tokens of one channel line into cells, repeating [ ... ]*N.
bool expand(const std::vector<std::string>& words, std::size_t& i, std::vector<Cell>& cells, std::string& error,
            bool nested) {
  // i is shared with the recursive calls and moves past each word as it is read. A nested call
  // returns just after the word that closed its group, which is why the caller finds that word at
  // i - 1.
  while (i < words.size()) {
    const std::string& word = words[i++];
    if (word == "|") continue;
    // The group is expanded once, then copied: "[a2:2 a3:2]*4" makes four cells and repeats them
    // to 16 rows. Groups may nest, and the row total is checked later, by finish_pattern in
    // parse_tune.
    if (word == "[") {
      std::vector<Cell> group;
      if (!expand(words, i, group, error, true)) return false;
      const std::string& close = words[i - 1];
      int times = 0;
      if (close.rfind("]*", 0) != 0 || !parse_int(close.substr(2), 1, 64, times)) {
        error = "a group ends with ]*N";
        return false;
      }
      for (int t = 0; t < times; ++t) cells.insert(cells.end(), group.begin(), group.end());
      continue;
    }
    if (word.rfind("]", 0) == 0) {
      // At the outermost level no group is open for this word to close.
      if (!nested) {
        error = "] without [";
        return false;
      }
      return true;
    }
    // The form is NOTE:ROWS/EFFECT, with one row and no effect by default. The slash is cut first,
    // so the effect must come last: "c4:4/F2" is c4 over four rows with effect F2h. The effect is
    // hexadecimal, the row count decimal.
    std::string note_part = word, rows_part = "1", effect_part = "0";
    if (const auto slash = note_part.find('/'); slash != std::string::npos) {
      effect_part = note_part.substr(slash + 1);
      note_part.resize(slash);
    }
    if (const auto colon = note_part.find(':'); colon != std::string::npos) {
      rows_part = note_part.substr(colon + 1);
      note_part.resize(colon);
    }
    Cell cell;
    int rows = 0, effect = 0;
    if (!parse_note(note_part, cell.note) || !parse_int(rows_part, 1, 64, rows) ||
        !parse_int(effect_part, 0, 255, effect, 16)) {
      error = "bad token " + word;
      return false;
    }
    cell.effect = static_cast<std::uint8_t>(effect);
    // Note and effect go on the first row alone. The blank rows after it let the note sound on
    // without striking it or applying the effect again.
    cells.push_back(cell);
    cells.insert(cells.end(), rows - 1, Cell{});
  }
  // The words ran out. Inside a group that means its ] never came, since a closed group returns
  // from within the loop.
  if (nested) {
    error = "[ without ]";
    return false;
  }
  return true;
}

}  // namespace

// Reads the source line by line, steered by the first word of each. Notes gather in pattern_cells
// until the next pattern line or the end of the text, when finish_pattern checks and stores them.
// Rules that span the whole source, on gaps between patterns and on the order, wait until
// everything is read. tune is reset at the start and may be partly filled after a failure.
bool parse_tune(const std::string& text, Tune& tune, std::string& error) {
  tune = Tune{};
  // Room for the highest number allowed, so patterns can be written in any sequence; the unused
  // tail is cut off at the end.
  std::vector<TunePattern> patterns(kHscMostPatterns);
  std::map<std::string, int> channels;
  std::vector<bool> pattern_seen(kHscMostPatterns, false);
  std::vector<int>& order = tune.order;
  // -1 means that none is open, so settings or notes placed too early can be refused.
  int instrument = -1, pattern = -1;
  std::vector<std::vector<Cell>> pattern_cells(kChannels);
  int pattern_line = 0;

  // Stores the open pattern, if there is one, and empties the buffers for the next. Its error
  // names the line where the pattern began, because the fault shows only once the pattern is over.
  const auto finish_pattern = [&]() {
    if (pattern < 0) return true;
    for (int ch = 0; ch < kChannels; ++ch) {
      const auto& cells = pattern_cells[ch];
      // A channel with no lines is left blank; one that has notes must fill the pattern exactly.
      if (!cells.empty() && cells.size() != static_cast<std::size_t>(kRows)) {
        error = "line " + std::to_string(pattern_line) + ": pattern " + std::to_string(pattern) + " channel " +
                std::to_string(ch) + " has " + std::to_string(cells.size()) + " rows, not 64";
        return false;
      }
      // Cells are stored row by row, the channels side by side: with nine channels, row 2 of
      // channel 3 is cell 2 * 9 + 3 = 21.
      for (std::size_t row = 0; row < cells.size(); ++row)
        patterns[pattern][row * kChannels + ch] = TuneCell{cells[row].note, cells[row].effect};
    }
    for (auto& cells : pattern_cells) cells.clear();
    return true;
  };

  std::istringstream in(text);
  std::string line;
  int line_number = 0;
  while (std::getline(in, line)) {
    ++line_number;
    const auto words = split(line);
    if (words.empty()) continue;
    // why may be error itself, as in fail(error): the new text is built in full before it is
    // assigned.
    const auto fail = [&](const std::string& why) {
      error = "line " + std::to_string(line_number) + ": " + why;
      return false;
    };
    const std::string& head = words[0];
    int n = 0;
    if (head == "channel") {
      if (words.size() != 3 || !parse_int(words[1], 0, kChannels - 1, n)) return fail("channel N NAME");
      // A channel line must come before the lines that use its name. Keywords are tested first, so
      // a channel named like one could not be reached.
      channels[words[2]] = n;
    } else if (head == "instrument") {
      if (words.size() != 3 || !parse_int(words[1], 0, 127, instrument)) return fail("instrument N NAME");
    } else if (head == "carrier" || head == "modulator" || head == "voice") {
      if (instrument < 0) return fail(head + " outside an instrument");
      std::uint8_t* bytes = tune.instruments[instrument].data();
      const bool ok = head == "voice" ? apply_voice(words, bytes, error)
                                      : apply_operator(words, bytes, head == "carrier", error);
      if (!ok) return fail(error);
    } else if (head == "pattern") {
      // Must run before the number is parsed, because parse_int overwrites pattern and the
      // gathered cells would be stored under the new number.
      if (!finish_pattern()) return false;
      if (words.size() != 2 || !parse_int(words[1], 0, kHscMostPatterns - 1, pattern))
        return fail("pattern N, N from 0 to 49");
      if (pattern_seen[pattern]) return fail("pattern " + words[1] + " twice");
      pattern_seen[pattern] = true;
      pattern_line = line_number;
      // Closes the instrument, so later operator or voice lines need an instrument line of their
      // own.
      instrument = -1;
    } else if (head == "order") {
      // Several order lines add up to one list. Whether its patterns exist is checked at the end,
      // so the order may stand before them.
      for (std::size_t i = 1; i < words.size(); ++i) {
        if (!parse_int(words[i], 0, kHscMostPatterns - 1, n)) return fail("order lists patterns 0 to 49");
        order.push_back(n);
      }
    } else if (channels.count(head)) {
      if (pattern < 0) return fail("notes outside a pattern");
      // Starts after the channel's name. The cells are appended, so a channel's 64 rows may be
      // spread over several lines.
      std::size_t i = 1;
      if (!expand(words, i, pattern_cells[channels[head]], error, false)) return fail(error);
    } else {
      return fail("unknown word " + head);
    }
  }
  // The last pattern has no pattern line after it to close it.
  if (!finish_pattern()) return false;
  // The patterns are 0 up to the highest one written, every one of them.
  std::size_t count = kHscMostPatterns;
  while (count > 0 && !pattern_seen[count - 1]) --count;
  if (count == 0) {
    error = "no pattern";
    return false;
  }
  for (int n : order)
    if (static_cast<std::size_t>(n) >= count) {
      error = "the order plays pattern " + std::to_string(n) + ", which is not written";
      return false;
    }
  // A pattern's number is its position in the module, so a gap cannot be left out without
  // renumbering the ones after it.
  for (std::size_t p = 0; p < count; ++p)
    if (!pattern_seen[p]) {
      error = "pattern " + std::to_string(p) + " is missing";
      return false;
    }
  // Strictly fewer entries than the order has bytes, so that compile_tune has at least one left
  // for the end mark.
  if (order.empty() || order.size() >= kHscOrderBytes) {
    error = "the order holds 1 to 50 entries";
    return false;
  }
  patterns.resize(count);
  tune.patterns = std::move(patterns);
  return true;
}

bool compile_tune(const std::string& text, std::vector<std::uint8_t>& module, std::string& error) {
  Tune tune;
  if (!parse_tune(text, tune, error)) return false;
  const std::size_t patterns = tune.patterns.size();
  // The module is laid out as instruments, order and patterns, at fixed offsets. It is zeroed
  // first, and the loops below fill in the parts.
  module.assign(kHscHeaderBytes + patterns * kHscPatternBytes, 0);
  // Twelve bytes an instrument: slot 3 starts at byte 36.
  for (std::size_t i = 0; i < kHscInstruments; ++i)
    std::copy(tune.instruments[i].begin(), tune.instruments[i].end(), module.begin() + i * 12);
  // The whole rest of the order is filled with the end mark, not just the first byte after the
  // last entry.
  for (std::size_t i = 0; i < kHscOrderBytes; ++i)
    module[kHscOrderOffset + i] = i < tune.order.size() ? static_cast<std::uint8_t>(tune.order[i]) : kHscOrderEnd;
  // Two bytes a cell, note then effect: cell 21 of a pattern is at bytes 42 and 43 of it.
  for (std::size_t p = 0; p < patterns; ++p)
    for (std::size_t c = 0; c < tune.patterns[p].size(); ++c) {
      const std::size_t at = kHscHeaderBytes + p * kHscPatternBytes + c * 2;
      module[at] = tune.patterns[p][c].note;
      module[at + 1] = tune.patterns[p][c].effect;
    }
  // The padding stops at the longest file the player loads.
  module.resize(std::min(kHscLargestModule, module.size() + kModulePadding), 0);
  return true;
}

std::vector<std::string> check_module(const std::vector<std::uint8_t>& block) {
  return hsc_module_faults(block.data(), block.size());
}

// Tries the block on AdPlug's own HSC loader. The chip is there because the player needs one; no
// sound is taken from it. The name must keep its .hsc ending, which the loader checks.
bool adplug_loads_module(const std::vector<std::uint8_t>& block) {
  CNemuopl opl(49716);
  ChscPlayer player(&opl);
  return player.load("module.hsc", ModuleInMemory(block.data(), block.size()));
}

double module_seconds(const std::vector<std::uint8_t>& block, double limit) {
  // The result is dereferenced at once, so kHscKind must stay among the known kinds.
  return module_seconds(*find_module_kind(kHscKind), block, limit);
}

// Plays the module without rendering sound and adds up the ticks. It gives 0 when no player can be
// made. The limit ends the count for a tune that does not stop by itself; the sum can pass it by
// less than one tick. The tick on which update reports the end is not counted.
double module_seconds(const ModuleKind& kind, const std::vector<std::uint8_t>& block, double limit) {
  CNemuopl opl(49716);
  const std::unique_ptr<CPlayer> player = make_module_player(kind, &opl, block.data(), block.size());
  if (!player) return 0;
  player->rewind(0);
  double seconds = 0;
  // A tick lasts as long as the refresh rate says before it is played (the
  // rate of some kinds changes as they play).
  for (double tick = 1.0 / player->getrefresh(); seconds < limit && player->update();
       tick = 1.0 / player->getrefresh())
    seconds += tick;
  return seconds;
}

std::vector<std::int16_t> render_module(const std::vector<std::uint8_t>& block, int rate, double seconds, bool loop) {
  return render_module(*find_module_kind(kHscKind), block, rate, seconds, loop);
}

std::vector<std::int16_t> render_module(const ModuleKind& kind, const std::vector<std::uint8_t>& block, int rate,
                                        double seconds, bool loop) {
  // Declared before the player, so that it is destroyed after the player that writes to it.
  CNemuopl opl(rate);
  std::vector<std::int16_t> out;
  const std::unique_ptr<CPlayer> owned = make_module_player(kind, &opl, block.data(), block.size());
  if (!owned) return out;
  CPlayer& player = *owned;
  player.rewind(0);
  const auto total = static_cast<std::size_t>(seconds * rate);
  std::vector<std::int16_t> stereo;
  // Samples still to come before the next tick. It keeps the fraction: at 44100 Hz and 18.2 ticks
  // a second a tick is 2423.08 samples, so the first gives 2424 and leaves -0.92, and the second
  // gives 2423. The tempo therefore does not drift.
  double until_tick = 0;
  while (out.size() < total) {
    if (until_tick <= 0) {
      // update is called first in the test so that the tune moves on when looping too. Without
      // loop the output ends here and may be shorter than asked.
      if (!player.update() && !loop) break;
      until_tick += rate / player.getrefresh();
    }
    // The + 1 rounds up past the tick and makes n at least 1, so the loop always advances. The
    // other bound stops the output at exactly total samples.
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(until_tick) + 1, total - out.size());
    stereo.assign(n * 2, 0);
    opl.update(stereo.data(), static_cast<int>(n));
    // Averages left and right into mono. The sum is formed as int, so it cannot overflow, and half
    // of it fits 16 bits again.
    for (std::size_t i = 0; i < n; ++i)
      out.push_back(static_cast<std::int16_t>((stereo[2 * i] + stereo[2 * i + 1]) / 2));
    until_tick -= static_cast<double>(n);
  }
  return out;
}

}  // namespace content
