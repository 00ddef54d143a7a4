// bbstro-capture: the show on a virtual clock, recorded to files. The clock
// jumps straight to the next event (a retrace, a timer tick, a typed key, the
// time limit), so a run takes a fraction of the show's length and every run
// with the same options writes the same bytes.
//
//   DIR/trace.jsonl        one line a retrace: frame, time, mode, preset row scan, music
//   DIR/frames/NNNNNN.png  the display at the start of the retraces asked for
//   DIR/audio.wav          the FM chip's sound, 16-bit mono PCM at 49,716 Hz
//   DIR/console.txt        every console character, decoded to UTF-8
//   FILE (--video)         the show, picture and sound, encoded by ffmpeg
#pragma once

#include "host/common/capture_options.h"

namespace host {

// Runs a program (the show by default) on the virtual clock and records it
// into options.out. Returns the program's exit code, kTimeLimitStatus when the
// limit stopped it, kUsageStatus when the output folder cannot be made,
// kOutputFailureStatus when a file could not be written. Messages go to
// stderr, one line each.
int run_capture(const CaptureOptions& options, void (*entry)());

}  // namespace host
