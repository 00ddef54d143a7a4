// The carried module's kind, looked up in the table by its extension.
#include "music/carried_module.h"

#include "assets/assets.h"

const ModuleKind& music_module_kind() {
  const ModuleKind* kind = find_module_kind(kMusicModuleKind);
  return kind != nullptr ? *kind : *find_module_kind(kHscKind);
}
