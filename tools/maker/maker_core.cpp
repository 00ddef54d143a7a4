/*
 * Takes a board's files one by one, keeps the checked block of those that pass, and merges them
 * over a set of default blocks into one content bundle. The state is a single Maker that the C
 * functions share, and the pointers they return point into it, so a later call can change what an
 * earlier one handed out. maker_defaults has to succeed once before maker_bundle has anything to
 * build on. maker_page_facts is a separate path: it reads a finished bundle and fills the texts
 * and icon that maker_page_text and maker_page_icon then hand out, without touching the kept
 * blocks.
 */
#include "maker/maker_core.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bundle/board_text.h"
#include "bundle/content_bundle.h"
#include "content/board.h"
#include "content/bundle.h"
#include "maker/page_icon.h"

namespace {

constexpr int kKinds = content::kBoardFileKinds;
enum Kind { kPicture = 0, kScreen = 1, kModule = 2, kLines = 3, kHandle = 4 };

// What the sysop gave and the core took, kind by kind, over our own blocks.
struct Maker {
  // This flag alone decides whether a kept block is used. Clearing a kind resets the flag and
  // leaves the old block in kept, where current() ignores it.
  std::array<bool, kKinds> given{};
  content::ContentBlocks kept;                 // the taken blocks, where given[kind]
  std::optional<content::ContentBlocks> ours;  // the defaults
  std::vector<std::uint8_t> bundle;
  std::string error;
  // What the last bundle read by maker_page_facts says on its page.
  std::array<std::string, 7> page_text;
  std::vector<std::uint8_t> page_icon;
};

// Built on the first call and alive until the program ends, which is what lets the C functions
// return pointers into it.
Maker& maker() {
  static Maker instance;
  return instance;
}

// The kinds are numbered as content::BoardFile is.
static_assert(static_cast<int>(content::BoardFile::picture) == kPicture &&
              static_cast<int>(content::BoardFile::screen) == kScreen &&
              static_cast<int>(content::BoardFile::module) == kModule &&
              static_cast<int>(content::BoardFile::lines) == kLines &&
              static_cast<int>(content::BoardFile::handle) == kHandle);
content::BoardFile board_file(int kind) { return static_cast<content::BoardFile>(kind); }

// The refusal line for a file: its name, then what bbstro-content says of it.
void refuse(const char* file_name, const std::string& message) {
  // A null name gives a line that starts with ": ", since a std::string must not be built from a
  // null pointer.
  maker().error = std::string(file_name != nullptr ? file_name : "") + ": " + message;
}

// One case a kind of the board's file table: a kind added to it does not
// compile until it has its own.
// The music's kind is its file name's extension.
bool take(content::BoardFile kind, std::string_view bytes, std::string_view file_name, std::string& error) {
  content::ContentBlocks& kept = maker().kept;
  switch (kind) {
    case content::BoardFile::picture:
      return content::board_picture(bytes, kept.picture, error);
    case content::BoardFile::screen:
      return content::board_screen(bytes, kept.screen, error);
    case content::BoardFile::module:
      return content::board_module(file_name, bytes, kept.module, kept.module_kind, error);
    // Parsed into a local and moved over only on success, so a refused file leaves the lines taken
    // before as they were. The handle below is done the same way.
    case content::BoardFile::lines: {
      std::vector<std::string> lines;
      if (!content::board_lines(bytes, lines, error)) return false;
      kept.lines = std::move(lines);
      return true;
    }
    case content::BoardFile::handle: {
      std::string handle;
      if (!content::board_handle(bytes, handle, error)) return false;
      kept.handle = std::move(handle);
      return true;
    }
  }
  // Reached only by a value outside the enumerators, as every case above returns.
  return false;
}

// The blocks the bundle is made of: the kept ones, ours for the rest.
content::ContentBlocks current() {
  // Dereferences ours unchecked, so the caller must first make sure the defaults are there, as
  // maker_bundle does.
  const Maker& m = maker();
  content::ContentBlocks blocks = *m.ours;
  if (m.given[kPicture]) blocks.picture = m.kept.picture;
  if (m.given[kScreen]) blocks.screen = m.kept.screen;
  // The module's bytes and its kind move as a pair: one format's bytes under another's kind would
  // be read wrongly.
  if (m.given[kModule]) {
    blocks.module = m.kept.module;
    blocks.module_kind = m.kept.module_kind;
  }
  if (m.given[kLines]) blocks.lines = m.kept.lines;
  if (m.given[kHandle]) blocks.handle = m.kept.handle;
  return blocks;
}

}  // namespace

extern "C" {

int maker_take(int kind, const std::uint8_t* bytes, std::size_t size, const char* file_name) {
  Maker& m = maker();
  m.error.clear();
  if (kind < 0 || kind >= kKinds) {
    refuse(file_name, "not one of the board's files");
    return 0;
  }
  // Refused by its size before anything reads its bytes.
  if (const std::string fault = content::board_file_size_fault(board_file(kind), size); !fault.empty()) {
    refuse(file_name, fault);
    return 0;
  }
  std::string error;
  bool taken = false;
  // An exception here becomes an ordinary refusal and does not leave through the C interface.
  try {
    // Null bytes become an empty view whatever size says, so the checks judge an empty file and do
    // not read through null.
    taken = take(board_file(kind), std::string_view(reinterpret_cast<const char*>(bytes), bytes ? size : 0),
                 file_name != nullptr ? file_name : "", error);
  } catch (const std::bad_alloc&) {
    error = "too large for the memory this page may use";
  } catch (const std::exception& e) {
    error = e.what();
  }
  if (!taken) {
    refuse(file_name, error);
    return 0;
  }
  // Set only after the check has passed. A refusal returns earlier, so a kind already given stays
  // given.
  m.given[static_cast<std::size_t>(kind)] = true;
  return 1;
}

const char* maker_error() { return maker().error.c_str(); }

void maker_clear(int kind) {
  if (kind >= 0 && kind < kKinds) maker().given[static_cast<std::size_t>(kind)] = false;
}

std::size_t maker_largest_file(int kind) {
  return static_cast<std::size_t>(
      content::largest_board_file(kind >= 0 && kind < kKinds ? board_file(kind) : content::BoardFile::picture));
}

const char* maker_too_large(double size, const char* file_name, int kind) {
  Maker& m = maker();
  m.error.clear();
  // Written as a negation so that NaN, for which every comparison is false, also ends here with
  // the empty line, as a negative size does.
  if (!(size >= 0)) return m.error.c_str();
  // JavaScript numbers are doubles. Converting one beyond the 64-bit range is undefined, so sizes
  // from 1.8e19, just under 2^64, are capped first; 1500.7 becomes 1500.
  const std::uint64_t bytes = size >= 1.8e19 ? UINT64_MAX : static_cast<std::uint64_t>(std::floor(size));
  const content::BoardFile file = kind >= 0 && kind < kKinds ? board_file(kind) : content::BoardFile::picture;
  if (const std::string fault = content::board_file_size_fault(file, bytes); !fault.empty()) refuse(file_name, fault);
  return m.error.c_str();
}

int maker_defaults(const std::uint8_t* bytes, std::size_t size) {
  Maker& m = maker();
  m.error.clear();
  content::ContentView view;
  std::string error;
  if (bytes == nullptr || !content::read_content_bundle(bytes, size, view, error)) {
    m.error = "our own content: " + (error.empty() ? std::string("no bundle given") : error);
    return 0;
  }
  // Filled as owned copies in a local and moved into place at the end, so a refused bundle, which
  // returns above, leaves the earlier defaults standing.
  content::ContentBlocks ours;
  ours.picture.assign(view.picture, view.picture + view.picture_size);
  ours.screen.assign(view.screen, view.screen + view.screen_size);
  ours.module.assign(view.module, view.module + view.module_size);
  ours.module_kind = std::string(view.module_kind->extension);
  for (const std::string_view line : view.lines) ours.lines.emplace_back(line);
  ours.handle = std::string(view.handle);
  m.ours = std::move(ours);
  return 1;
}

const std::uint8_t* maker_bundle(std::size_t* size) {
  Maker& m = maker();
  if (size != nullptr) *size = 0;
  if (!m.ours) {
    m.error = "our own content: no bundle given";
    return nullptr;
  }
  // Built afresh on every call into the same vector, so the pointer from the previous call must
  // not be used after this one.
  m.bundle = content::make_content_bundle(current());
  if (size != nullptr) *size = m.bundle.size();
  return m.bundle.data();
}

int maker_page_facts(const std::uint8_t* bytes, std::size_t size) {
  Maker& m = maker();
  m.error.clear();
  // Emptied before reading, so after a refusal the getters give "" and size 0, not the facts of an
  // earlier bundle.
  m.page_text = {};
  m.page_icon.clear();
  content::ContentView view;
  std::string error;
  if (bytes == nullptr || !content::read_content_bundle(bytes, size, view, error)) {
    m.error = bytes == nullptr ? std::string("no bundle given") : error;
    return 0;
  }
  content::BoardPageText text = content::board_page_text(view.lines, view.handle);
  // The order here is the place numbering of maker_page_text, from name at 0 to about at 6.
  // Reordering it would put texts in the wrong spots of the page.
  m.page_text = {std::move(text.name),     std::move(text.title),          std::move(text.description),
                 std::move(text.og_title), std::move(text.og_description), std::move(text.label),
                 std::move(text.about)};
  m.page_icon = page_icon::icon_png(view.picture);
  return 1;
}

const char* maker_page_text(int place) {
  const Maker& m = maker();
  // Static, so the pointer to the empty string outlives the call.
  static const std::string none;
  return place >= 0 && place < static_cast<int>(m.page_text.size())
             ? m.page_text[static_cast<std::size_t>(place)].c_str()
             : none.c_str();
}

const std::uint8_t* maker_page_icon(std::size_t* size) {
  Maker& m = maker();
  if (size != nullptr) *size = m.page_icon.size();
  // With an empty icon this pointer may be null or not; the caller has to go by the size.
  return m.page_icon.data();
}

}  // extern "C"
