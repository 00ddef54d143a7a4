// SIGINT and SIGTERM, taken by a thread of their own: both programs block
// them in every thread (threads started later inherit the mask, and so do
// child processes, so that a Ctrl+C on the terminal, which goes to the whole
// process group, does not cut ffmpeg off in the middle of a video) and
// end the show cleanly from that thread, as a closed window does.
#pragma once

#include <functional>

namespace host {

// Blocks SIGINT and SIGTERM in the calling thread. Call it before any
// other thread starts (SDL's too), so that every one has them blocked.
void block_stop_signals();

// Blocks them (as above) and starts the thread that takes them: on_stop is
// called there with 128 + the signal's number (130 for SIGINT, 143 for
// SIGTERM) for each one that comes. The thread runs until the process ends.
void take_stop_signals(std::function<void(int status)> on_stop);

}  // namespace host
