// Writing the tune source in each of the formats: the HSC compiler, the RAD
// writer, and the dumps of the HSC module played on a recording chip.
#include "content/tune_as.h"

#include "content/rad.h"
#include "content/tune.h"
#include "music/module_kinds.h"

namespace content {

bool record_hsc_song(const std::vector<std::uint8_t>& hsc, OplRecording& recording, std::string& error) {
  const ModuleKind* kind = find_module_kind(kHscKind);
  if (!kind || !record_module(*kind, hsc, kLongestDumpedSong, recording)) {
    error = "AdPlug's HSC player refuses the module";
    return false;
  }
  if (!recording.ended) {
    error = "the song plays longer than " + std::to_string(static_cast<int>(kLongestDumpedSong)) + " s";
    return false;
  }
  return true;
}

bool write_tune_as(std::string_view format, const std::string& source, std::vector<std::uint8_t>& module,
                   std::string& error) {
  if (format == "rad") {
    Tune tune;
    return parse_tune(source, tune, error) && write_rad(tune, module, error);
  }
  std::vector<std::uint8_t> hsc;
  if (!compile_tune(source, hsc, error)) return false;
  if (format == "hsc") {
    module = std::move(hsc);
    return true;
  }
  if (format != "imf" && format != "dro") {
    error = "no format " + std::string(format);
    return false;
  }
  OplRecording recording;
  if (!record_hsc_song(hsc, recording, error)) return false;
  return format == "imf" ? write_imf(recording, module, error) : write_dro(recording, module, error);
}

}  // namespace content
