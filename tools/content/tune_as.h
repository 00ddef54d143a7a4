// The tune source written in each format the content tools write it in:
// HSC-Tracker (the show's own), Reality AdLib Tracker v1, and the IMF and
// DRO register dumps of the HSC module as AdPlug's HSC player plays it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "content/opl_dump.h"

namespace content {

// The formats, by the extension of their files.
constexpr std::string_view kTuneFormats[] = {"hsc", "rad", "imf", "dro"};

// The longest song the dumps are made of, in seconds.
constexpr double kLongestDumpedSong = 3600;

// The HSC module's writes as AdPlug's HSC player makes them, from its
// loading up to the update that loops the song; false with the reason when
// the player refuses the module or it plays longer than the longest song.
bool record_hsc_song(const std::vector<std::uint8_t>& hsc, OplRecording& recording, std::string& error);

// Writes the tune source in the format; false with the reason (a source
// fault "line N: ...", or what the format cannot hold).
bool write_tune_as(std::string_view format, const std::string& source, std::vector<std::uint8_t>& module,
                   std::string& error);

}  // namespace content
