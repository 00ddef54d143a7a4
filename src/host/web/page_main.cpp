// The page's entry points, called from its script (host/web/shell.html).
#include <emscripten.h>

#include <string>

#include "assets/assets.h"
#include "host/web/page_host.h"
#include "show/show.h"

extern "C" {

// Starts the show at machine time 0; returns at its first wait, before the
// show ends (the page hears of the end through bbstroPage.ended).
EMSCRIPTEN_KEEPALIVE void bbstro_page_run() { host::run_page(bbstro_main); }

// The same, starting at a later phase (host/web/phase_jump.h: 0 chatter,
// 1 graphics show, 2 text screen, 3 closing): the show runs on virtual time
// until that phase begins, then on the page's clock.
EMSCRIPTEN_KEEPALIVE void bbstro_page_run_from(int phase) {
  host::run_page(bbstro_main, phase >= 0 && phase <= 3 ? static_cast<host::Phase>(phase) : host::Phase::kChatter);
}

// The board's name (the first advertisement line), for the start prompt: a
// 0-terminated string of printable ASCII.
EMSCRIPTEN_KEEPALIVE const char* bbstro_board_name() {
  static const std::string name(AdLines[0].view());
  return name.c_str();
}

}  // extern "C"
