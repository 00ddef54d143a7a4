// Reading the content bundle: its sections in their order, each block
// checked as the build checks it.
#include "bundle/content_bundle.h"

#include <cstring>

#include "bundle/block_checks.h"
#include "music/module_check.h"

namespace content {

namespace {

// Builds the number byte by byte, so p needs no alignment and the host's byte order does not
// matter. The casts keep a top byte of 80h or more from being shifted into a signed int's sign
// bit. The caller must have made sure of four bytes.
std::uint32_t u32_at(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// What each section is called in a fault line.
constexpr std::array<const char*, kBundleSections> kSectionNames = {"the picture", "the screen", "the module",
                                                                    "the lines", "the handle"};

// Always false, so a check can store its line and leave in one return statement.
bool fail(std::string& error, std::string line) {
  error = std::move(line);
  return false;
}

// The module's kind and bytes from a version 2 MODL payload: a length
// byte, that many characters of the kind's extension, the module.
bool read_module(const std::uint8_t* p, std::size_t size, ContentView& content, std::string& error) {
  // Tested before p[0] is read; it also keeps size - 1 below from wrapping.
  if (size == 0) return fail(error, "the module: its section holds no kind");
  const std::size_t length = p[0];
  if (length == 0 || length > kLongestModuleKind)
    return fail(error, "the module: a kind of " + std::to_string(length) + " characters, not 1 to " +
                           std::to_string(kLongestModuleKind));
  // A kind of 3 characters needs a section of at least 4 bytes. At exactly 4 the module is empty,
  // which is left to module_faults to judge.
  if (length > size - 1) return fail(error, "truncated: the module's kind runs past its section");
  const std::string_view extension(reinterpret_cast<const char*>(p + 1), length);
  for (const char c : extension)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
      return fail(error, "the module: its kind holds character " + std::to_string(static_cast<unsigned char>(c)) +
                             ", not a lower-case letter or digit");
  content.module_kind = find_module_kind(extension);
  if (content.module_kind == nullptr)
    return fail(error, "the module: the kind \"" + std::string(extension) + "\" is none the show carries (" +
                           module_kind_list() + ")");
  // The module is what follows the kind: for "rad" it starts at p + 4 and has size - 4 bytes.
  content.module = p + 1 + length;
  content.module_size = size - 1 - length;
  return true;
}

// The thirteen lines from their section: a length byte and the characters.
bool read_lines(const std::uint8_t* p, std::size_t size, ContentView& content, std::string& error) {
  std::size_t at = 0;
  int count = 0;
  while (at < size) {
    const std::size_t length = p[at++];
    // at is already past the length byte and never beyond size, so size - at is what is really
    // left and cannot wrap. A length of 0 passes and gives an empty line.
    if (length > size - at)
      return fail(error, "the lines: line " + std::to_string(count + 1) + " runs past its section");
    // Keeps the write below inside the array: the thirteenth line arrives with count 12 and is
    // stored, a fourteenth finds 13 and is refused.
    if (count == kAdLineCount) return fail(error, "the lines: more than " + std::to_string(kAdLineCount) + " lines");
    const std::string_view line(reinterpret_cast<const char*>(p + at), length);
    if (const std::string fault = board_line_fault(line); !fault.empty())
      return fail(error, "the lines: line " + std::to_string(count + 1) + ": " + fault);
    content.lines[static_cast<std::size_t>(count++)] = line;
    at += length;
  }
  if (count != kAdLineCount)
    return fail(error, "the lines: " + std::to_string(count) + " lines, not " + std::to_string(kAdLineCount));
  return true;
}

}  // namespace

// Works in two passes: the first finds all five sections and proves their bounds, the second
// checks what they hold. The view points into bytes, so the caller must keep them as long as it
// uses content. Every failure leaves content empty.
bool read_content_bundle(const std::uint8_t* bytes, std::size_t size, ContentView& content, std::string& error) {
  content = ContentView{};
  // The size is tested first, so the comparison cannot read past a short block.
  if (size < sizeof kBundleMagic || std::memcmp(bytes, kBundleMagic, sizeof kBundleMagic) != 0)
    return fail(error, "not a content bundle (it does not start with BBSTROCB)");
  if (size < kBundleHeaderSize) return fail(error, "truncated: the bundle ends inside its header");
  const std::uint32_t version = u32_at(bytes + 8);
  if (version < kBundleOldestVersion || version > kBundleVersion)
    return fail(error, "a content bundle of version " + std::to_string(version) + ", not " +
                           std::to_string(kBundleOldestVersion) + " to " + std::to_string(kBundleVersion));
  std::size_t at = kBundleHeaderSize;
  std::array<const std::uint8_t*, kBundleSections> payload{};
  std::array<std::size_t, kBundleSections> length{};
  for (int s = 0; s < kBundleSections; ++s) {
    const std::string_view tag = kBundleTags[static_cast<std::size_t>(s)];
    const std::string name = kSectionNames[static_cast<std::size_t>(s)];
    // at never exceeds size at this point: the header check and the section length check below
    // keep it so, and size - at therefore cannot wrap.
    if (size - at < kBundleSectionHeaderSize)
      return fail(error, "truncated: the bundle ends before " + name + "'s section");
    // Sections are taken by position, so a known tag in the wrong place is refused just like an
    // unknown one.
    if (std::memcmp(bytes + at, tag.data(), tag.size()) != 0)
      return fail(error, "section " + std::to_string(s + 1) + " is not " + std::string(tag) + " (" + name + ")");
    const std::uint32_t n = u32_at(bytes + at + 4);
    at += kBundleSectionHeaderSize;
    // Compared with the bytes left rather than by adding n to at, so a huge length cannot overflow
    // the sum.
    if (n > size - at) return fail(error, "truncated: " + name + "'s section runs past the end");
    payload[static_cast<std::size_t>(s)] = bytes + at;
    length[static_cast<std::size_t>(s)] = n;
    at += n;
  }
  if (at != size)
    return fail(error, std::to_string(size - at) + (size - at == 1 ? " byte" : " bytes") + " after the last section");

  if (const auto faults = check_picture(payload[0], length[0]); !faults.empty())
    return fail(error, "the picture: " + faults.front());
  // An empty screen is refused here for its length, before check_screen would report it as having
  // no line codes.
  if (length[1] == 0 || length[1] > kLargestBundleScreen)
    return fail(error, "the screen: " + std::to_string(length[1]) + " bytes, not 1 to " +
                           std::to_string(kLargestBundleScreen));
  // Uses the board limits, not check_screen's default, so rows of 80 cells and the blink toggle
  // pass.
  if (const auto faults = check_screen(payload[1], length[1], kBoardScreenLimits); !faults.empty())
    return fail(error, "the screen: " + faults.front());
  if (version == 1) {
    // Before the kinds: the section is an HSC-Tracker module alone.
    content.module_kind = find_module_kind(kHscKind);
    content.module = payload[2];
    content.module_size = length[2];
  } else if (!read_module(payload[2], length[2], content, error)) {
    // read_module may already have stored a kind or a module, so the view is cleared again; error
    // keeps its line.
    content = ContentView{};
    return false;
  }
  // module_kind is dereferenced here: read_module has refused a null one, and version 1 relies on
  // kHscKind being among the carried kinds.
  if (const auto faults = module_faults(*content.module_kind, content.module, content.module_size); !faults.empty()) {
    // The name is built before the reset, which clears the module_kind it is taken from.
    const std::string file = "music." + std::string(content.module_kind->extension);
    content = ContentView{};
    return fail(error, "the module: " + file + ": " + faults.front());
  }
  if (!read_lines(payload[3], length[3], content, error)) {
    content = ContentView{};
    return false;
  }
  const std::string_view handle(reinterpret_cast<const char*>(payload[4]), length[4]);
  if (const std::string fault = board_handle_fault(handle); !fault.empty()) {
    content = ContentView{};
    return fail(error, "the handle: " + fault);
  }

  // The remaining fields are filled only once every check has passed.
  content.picture = payload[0];
  content.picture_size = length[0];
  content.screen = payload[1];
  content.screen_size = length[1];
  content.handle = handle;
  return true;
}

}  // namespace content
