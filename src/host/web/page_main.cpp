// The page's entry points, called from its script (web/shell.html).
#include <emscripten.h>

#include <cstdint>
#include <string>
#include <vector>

#include "assets/assets.h"
#include "bundle/board_text.h"
#include "bundle/content_loader.h"
#include "host/web/page_host.h"
#include "show/show.h"

namespace {

std::vector<std::uint8_t> BundleBytes;  // the page's content bundle, put here by its script
std::string LoadFault;                  // the loader's line about it, "" once loaded
std::string BoardTitle;                 // content::board_title of the loaded content
std::string PromptRows;                 // the page's prompt, put here by its script

}  // namespace

extern "C" {

// Room for the page's content bundle of size bytes: the script copies the
// bundle there and then calls bbstro_page_load.
EMSCRIPTEN_KEEPALIVE std::uint8_t* bbstro_page_content_buffer(std::size_t size) {
  BundleBytes.assign(size, 0);
  return BundleBytes.data();
}

// Loads the content bundle from the buffer, checked as the build checks its
// blocks; the show can start only once it has. Returns 0 when it loaded,
// else the one line saying what is wrong with it (UTF-8, 0-terminated).
EMSCRIPTEN_KEEPALIVE const char* bbstro_page_load() {
  LoadFault = load_content_bundle(BundleBytes.data(), BundleBytes.size());
  std::vector<std::uint8_t>().swap(BundleBytes);
  if (!LoadFault.empty()) return LoadFault.c_str();
  BoardTitle = content::board_title(AdLines[0].view());
  return nullptr;
}

// Starts the show at machine time 0; returns at its first wait, before the
// show ends (the page hears of the end through bbstroPage.ended). Does
// nothing while no content is loaded.
EMSCRIPTEN_KEEPALIVE void bbstro_page_run() {
  if (!content_loaded()) return;
  host::run_page(bbstro_main, host::Phase::kChatter);
}

// The same, starting at a later phase (host/web/phase_jump.h: 0 chatter,
// 1 graphics show, 2 text screen, 3 closing): the show runs on virtual time
// until that phase begins, then on the page's clock.
EMSCRIPTEN_KEEPALIVE void bbstro_page_run_from(int phase) {
  if (!content_loaded()) return;
  host::run_page(bbstro_main, phase >= 0 && phase <= 3 ? static_cast<host::Phase>(phase) : host::Phase::kChatter);
}

// The board's title (content::board_title: the first advertisement line of
// the loaded content without the spaces around it, and " BBS"), for the
// page's title and its start prompt: a 0-terminated string of printable
// ASCII, empty before the content is loaded.
EMSCRIPTEN_KEEPALIVE const char* bbstro_board_title() { return BoardTitle.c_str(); }

// Room for the page's prompt text of size bytes (host::prompt_pixels's
// rows): the script copies it there and then calls bbstro_page_prompt.
EMSCRIPTEN_KEEPALIVE char* bbstro_page_prompt_text(std::size_t size) {
  PromptRows.assign(size, ' ');
  return PromptRows.data();
}

// The prompt's text page at retrace `frame` (a count the page keeps at the
// retrace rate, so that the cursor blinks as the show's does): its pixels
// when they changed since the last call or `whole` is not 0, else 0.
EMSCRIPTEN_KEEPALIVE const std::uint32_t* bbstro_page_prompt(double frame, int whole) {
  return host::prompt_pixels(PromptRows, frame > 0 ? static_cast<std::uint64_t>(frame) : 0, whole != 0);
}

}  // extern "C"
