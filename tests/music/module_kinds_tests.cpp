// The table of carried module kinds against AdPlug's own list of players:
// each kind's players are exactly the players AdPlug's factory tries for
// that extension, in its order, and every extension AdPlug knows is either
// carried or one of the kinds that need a second file.
#include <adplug/adplug.h>
#include <adplug/players.h>

#include <set>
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

TEST(ModuleKinds, EveryExtensionAdplugKnowsIsCarriedUnlessItNeedsASecondFile) {
  const std::set<std::string> second_file = {"ksm", "mus", "ims", "rol", "sci", "vgz"};
  for (const CPlayerDesc* desc : CAdPlug::players)
    for (unsigned n = 0; const char* ext = desc->get_extension(n); ++n) {
      const std::string extension = std::string(ext).substr(1);
      EXPECT_NE(find_module_kind(extension) != nullptr, second_file.count(extension) != 0) << extension;
    }
}

TEST(ModuleKinds, FoundByExtensionInAnyCaseWithOrWithoutItsDot) {
  struct Case {
    const char* asked;
    const char* found;  // null: none
  };
  const Case cases[] = {{"rad", "rad"},   {".RAD", "rad"}, {"Dro", "dro"}, {"hsc", "hsc"},  {"m", "m"},
                        {"png", nullptr}, {"", nullptr},   {".", nullptr}, {"ksm", nullptr}};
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
  EXPECT_EQ(list.substr(0, 10), "a2m, adl, ");
  EXPECT_NE(list.find(", rad, "), std::string::npos);
  EXPECT_EQ(list.substr(list.size() - 5), ", xsm");
}

}  // namespace
