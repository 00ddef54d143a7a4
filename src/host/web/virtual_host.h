// The web build's headless host: the show on a virtual clock, as
// bbstro-capture runs it, recorded into a folder by the same recording host
// (host/common/recorder.h) with its hashes. It runs where the web build runs
// without a page (node), so it writes what a comparison with the native
// capture needs and nothing that takes a library the web build does not
// have (no PNG, no video): trace.jsonl, console.txt, audio.wav, frames.txt
// and sound.txt.
//
// The keys and the time limit are those of the capture's command line
// (host/common/capture_options.h), typed by the same KeyScript.
#pragma once

#include <string>

#include "host/common/capture_options.h"

namespace host {

// The node host's command line: bbstro-capture's without the pictures.
inline constexpr CaptureProgram kVirtualHostProgram{"bbstro-core", false};

// Runs a program (the show) on the virtual clock and records it into
// options.out, which must exist. Returns the program's exit code,
// kTimeLimitStatus when the limit stopped it, kOutputFailureStatus when a
// file could not be written (with a one-line message on stderr). With
// fm_writes, every write to the FM chip goes into that file as well, as
// float64 triples (machine time ns, register, value).
int run_virtual(const CaptureOptions& options, void (*entry)(), const std::string& fm_writes = "");

}  // namespace host
