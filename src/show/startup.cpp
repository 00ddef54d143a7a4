// The program's entry: the start-up chatter while the music module is
// staged, loaded and started, the switch to mode 13h with the picture's
// palette, the graphics show, and the hand-over to the closing.
#include <cstdint>

#include "assets/assets.h"
#include "base/loop_counter.h"
#include "base/screen_modes.h"
#include "gfx/dot_animation.h"
#include "gfx/dot_text.h"
#include "gfx/frame_buffer.h"
#include "gfx/graphics_show.h"
#include "gfx/palette.h"
#include "music/carried_module.h"
#include "music/module_staging.h"
#include "music/music_player.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/ports.h"
#include "show/show.h"
#include "textmode/bouncing_scroller.h"
#include "textmode/crunched_screen.h"

// The start-up copy of the picture's palette, loaded into the DAC after the
// switch to mode 13h.
Palette PicturePalette;
// The loaded music module, from load module to release module.
ModuleRecord MusicRecord;

void reset_show_state() {
  reset_loop_counter();
  reset_frame_block();
  reset_palette_state();
  reset_frame_buffer_state();
  reset_dot_text_state();
  reset_dot_animation_state();
  reset_text_screen();
  reset_scroller_state();
  reset_staging_state();
  reset_music_player_state();
  PicturePalette = Palette{};
  MusicRecord = ModuleRecord{};
}

void bbstro_main() {
  // What loading the program does: every variable at its start value.
  reset_show_state();
  pc::write_string("BLa BLa ");
  hide_cursor();
  FrameBuffer = &FrameBlock[0];
  pc::block_move(&Picture[kPicturePaletteOffset], PicturePalette.rgb, sizeof PicturePalette.rgb);
  MusicModuleAddress = &MusicModule[0];

  stage_module();
  MusicRecord.FileName = pc::String255("nah");
  load_module(MusicRecord);
  if (MusicRecord.Loaded) {
    start_music(MusicRecord.Data, MusicRecord.Size, music_module_kind(), 1);  // polling 0, exclusive 1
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
