// The table of carried module kinds against AdPlug's own list of players:
// each kind's players are exactly the players AdPlug's factory tries for
// that extension, in its order, and every extension AdPlug knows is either
// carried or one of the kinds that need a second file.
#include <adplug/adplug.h>
#include <adplug/players.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "music/module_kinds.h"

namespace {

// AdPlug's players for an extension ("rad"), in the factory's order.
std::vector<ModulePlayerFactory> adplug_players_of(const std::string& extension) {
  std::vector<ModulePlayerFactory> players;
  for (const CPlayerDesc* desc : CAdPlug::players)
    for (unsigned n = 0; const char* ext = desc->get_extension(n); ++n)
      if (ext == "." + extension) players.push_back(desc->factory);
  return players;
}

TEST(ModuleKinds, EachKindHasAdplugsOwnPlayersForItsExtensionInTheFactorysOrder) {
  for (const ModuleKind& kind : module_kinds()) {
    const std::vector<ModulePlayerFactory> ours(kind.players.begin(), kind.players.end());
    EXPECT_EQ(ours, adplug_players_of(std::string(kind.extension))) << kind.extension;
  }
}

TEST(ModuleKinds, EveryExtensionAdplugKnowsIsEitherCarriedOrLeftOutWithItsReason) {
  int carried = 0;
  for (const CPlayerDesc* desc : CAdPlug::players)
    for (unsigned n = 0; const char* ext = desc->get_extension(n); ++n) {
      const std::string extension = std::string(ext).substr(1);
      const bool is_carried = find_module_kind(extension) != nullptr;
      const char* why = module_kind_left_out(extension);
      EXPECT_NE(is_carried, why != nullptr) << extension;
      if (why) {
        EXPECT_GT(std::string(why).size(), 10u) << extension;
      }
      carried += is_carried;
    }
  EXPECT_GE(carried, static_cast<int>(module_kinds().size()));
  // An extension AdPlug does not know is neither.
  EXPECT_EQ(module_kind_left_out("png"), nullptr);
  EXPECT_NE(module_kind_left_out(".D00"), nullptr);
}

TEST(ModuleKinds, FoundByExtensionInAnyCaseWithOrWithoutItsDot) {
  struct Case {
    const char* asked;
    const char* found;  // null: none
  };
  const Case cases[] = {{"rad", "rad"},   {".RAD", "rad"}, {"Dro", "dro"}, {"hsc", "hsc"},   {"Imf", "imf"},
                        {"png", nullptr}, {"", nullptr},   {".", nullptr}, {"ksm", nullptr}, {"d00", nullptr}};
  for (const Case& c : cases) {
    const ModuleKind* kind = find_module_kind(c.asked);
    if (c.found == nullptr) {
      EXPECT_EQ(kind, nullptr) << c.asked;
    } else {
      ASSERT_NE(kind, nullptr) << c.asked;
      EXPECT_EQ(kind->extension, c.found);
    }
  }
}

TEST(ModuleKinds, TheListNamesEveryKindInOrder) {
  const std::string list = module_kind_list();
  EXPECT_EQ(list.substr(0, 12), "adlib, dro, ");
  EXPECT_NE(list.find(", rad, "), std::string::npos);
  EXPECT_EQ(list.substr(list.size() - 5), ", wlf");
}

}  // namespace
