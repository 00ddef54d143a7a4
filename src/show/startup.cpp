// The program's entry: the start-up chatter while the music module is
// staged, loaded and started, the switch to mode 13h with the picture's
// palette, the graphics show, and the hand-over to the closing.
#include <cstdint>

#include "assets/assets.h"
#include "base/screen_modes.h"
#include "gfx/frame_buffer.h"
#include "gfx/graphics_show.h"
#include "gfx/palette.h"
#include "music/module_staging.h"
#include "music/music_player.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/ports.h"
#include "show/show.h"

// The start-up copy of the picture's palette, loaded into the DAC after the
// switch to mode 13h.
Palette PicturePalette;
// The loaded music module, from load module to release module.
ModuleRecord MusicRecord;

void bbstro_main() {
  pc::write_string("BLa BLa ");
  hide_cursor();
  FrameBuffer = &FrameBlock[0];
  pc::block_move(&Picture[kPicturePaletteOffset], PicturePalette.rgb, sizeof PicturePalette.rgb);
  MusicModuleAddress = &MusicModule[0];

  stage_module();
  MusicRecord.FileName = pc::String255("nah");
  load_module(MusicRecord);
  if (MusicRecord.Loaded) {
    start_music(MusicRecord.Data, MusicRecord.Size, 0, 1);
    // Keys typed during the chatter are thrown away: head := tail.
    pc::write_memory_word(0x0040, pc::kKeyboardHead, pc::read_memory_word(0x0040, pc::kKeyboardTail));
  }
  erase_temp_file();
  pc::set_break_check(false);

  set_graphics_mode();
  set_palette(PicturePalette);
  graphics_show();
  closing_credits();
}
