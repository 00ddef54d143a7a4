// The kinds of music module the show carries: each is a file extension and
// the AdPlug players that load it, tried in the order AdPlug's own factory
// tries them. A board's music file is music.<extension> for one of these;
// the bundle carries the extension beside the module's bytes, and the show
// makes the player for that kind from the staged bytes.
//
// The show carries the kinds that matter most to this scene whose players
// are safe on a damaged file and fit the web page beside the show (it
// carries every player the native show carries). The kinds AdPlug plays
// that are left out are named with the reason (module_kind_left_out): a
// second file beside the module (an instrument bank), a player AdPlug's
// version crashes or spins in on a damaged file, or no room in the page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

class CPlayer;
class Copl;

// Makes a player writing to the chip it is given.
using ModulePlayerFactory = CPlayer* (*)(Copl*);

struct ModuleKind {
  std::string_view extension;                    // lower case, no dot: "rad"
  std::string_view name;                         // the format, as its player names it
  std::span<const ModulePlayerFactory> players;  // tried in this order
};

// A kind AdPlug plays that the show leaves out.
struct LeftOutKind {
  std::string_view extension;
  const char* why;  // "its player needs an instrument bank beside it"
};

// The kind an HSC-Tracker module is: the show's own music.
constexpr std::string_view kHscKind = "hsc";

// Every kind the show carries, by extension in alphabetical order.
std::span<const ModuleKind> module_kinds();

// The kind of an extension (with or without its dot, any case), or null.
const ModuleKind* find_module_kind(std::string_view extension);

// Why the show leaves out a kind AdPlug plays, or null when the extension is
// carried or one AdPlug does not know.
const char* module_kind_left_out(std::string_view extension);

// The extensions the show carries, "a2m, adl, amd, ..." for messages.
std::string module_kind_list();

// A player for the kind that has loaded the module from `bytes`, as
// AdPlug's factory makes one: each of the kind's players in turn, the first
// that loads it. Null when none does. The bytes must outlive the player.
// A Reality AdLib Tracker module of version 1 is played through a fold of
// the OPL3 layout AdPlug's RAD player gives it back onto the OPL2's nine
// channels (module_kinds.cpp says how): the player writes only registers
// of one OPL2.
std::unique_ptr<CPlayer> make_module_player(const ModuleKind& kind, Copl* chip, const std::uint8_t* bytes,
                                            std::size_t size);
