// bbstro: the show in a desktop window, in real time, with sound.
//
// The main thread owns SDL (window, events, drawing) and runs the show on
// the emulated PC, doing the window's work each time the show is about to
// sleep; the audio callback renders the FM chip. Closing the window ends
// the show with code 0, SIGINT with 130, SIGTERM with 143; the show's exit
// procedures run (music stopped, temporary file gone) before the program
// exits. When the show ends in a text mode, the screen's text down to the
// cursor is printed on standard output, as the DOS prompt would have kept
// it in view.
#include <SDL.h>
#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "host/common/cp437.h"
#include "host/common/stop_signals.h"
#include "host/sdl/key_map.h"
#include "host/sdl/sdl_host.h"
#include "host/sdl/window_display.h"
#include "platform/machine.h"
#include "show/show.h"

namespace {

// The exit code of a show ended by closing its window (a signal's is 128 +
// its number: host/common/stop_signals.h).
constexpr int kClosedCode = 0;

// The sound device's buffer, in samples.
constexpr int kAudioBufferSamples = 2048;

// Whether the show's thread got its real-time priority.
std::atomic<bool> g_show_realtime{false};

void audio_callback(void* userdata, Uint8* stream, int length) {
  static_cast<host::SdlHost*>(userdata)->fill_audio(reinterpret_cast<std::int16_t*>(stream), length / 2);
}

// Opens the sound device; false (and the show runs silently) when there is none.
SDL_AudioDeviceID open_audio(host::SdlHost& h, pc::Opl2& chip) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return 0;
  SDL_AudioSpec want{};
  want.freq = pc::Opl2::kRate;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  // About 41 ms at the chip's rate: the audio thread wakes 24 times a
  // second, and the sound is heard about that much after the picture.
  want.samples = kAudioBufferSamples;
  want.callback = audio_callback;
  want.userdata = &h;
  SDL_AudioSpec have{};
  // No changes allowed: SDL converts to what the device takes.
  SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device == 0) return 0;
  h.enable_audio(chip);
  SDL_PauseAudioDevice(device, 0);
  return device;
}

// The run's timekeeping figures, for the benchmark script, into the file
// that BBSTRO_PACING_REPORT names; nothing without it.
void write_pacing_report(const host::PacingMonitor& pacing, const host::WindowDisplay& display) {
  const char* path = std::getenv("BBSTRO_PACING_REPORT");
  if (!path || !*path) return;
  if (std::FILE* f = std::fopen(path, "w")) {
    const char* paths[] = {"renderer", "x_render", "framebuffer"};
    const std::string text = pacing.report() + "window_path " + paths[static_cast<int>(display.path())] +
                             "\nframes_waiting_for_x_server " + std::to_string(display.server_waits()) +
                             "\nshow_thread_realtime " + (g_show_realtime.load() ? "1" : "0") + "\n";
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
}

// SDL falls back to drivers that show nothing to anyone when no X11 or
// Wayland display answers; the show would then run unseen to no end. They
// are taken only when SDL_VIDEODRIVER asks for them by name.
bool shows_nothing_unasked(const char* driver) {
  if (!driver) return true;
  const std::string name = driver;
  if (name != "offscreen" && name != "dummy") return false;
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  return !asked || std::string(asked).find(name) == std::string::npos;
}

// Why no display was found, from the variables that name one.
std::string missing_display() {
  const char* x11 = SDL_getenv("DISPLAY");
  const char* wayland = SDL_getenv("WAYLAND_DISPLAY");
  if ((!x11 || !*x11) && (!wayland || !*wayland)) return "neither DISPLAY nor WAYLAND_DISPLAY is set";
  std::string why = "no server answers on";
  if (x11 && *x11) why += std::string(" DISPLAY ") + x11;
  if (wayland && *wayland) why += std::string(x11 && *x11 ? " or" : "") + " WAYLAND_DISPLAY " + wayland;
  return why;
}

}  // namespace

int main(int, char**) {
  // SIGINT and SIGTERM are taken by a thread of ours (every thread, SDL's
  // too, inherits the blocked mask), so that they end the show cleanly.
  host::block_stop_signals();
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");

  const bool driver_asked = SDL_getenv("SDL_VIDEODRIVER") != nullptr;
  const char* runtime_dir = SDL_getenv("XDG_RUNTIME_DIR");
  if (!driver_asked && (!runtime_dir || !*runtime_dir)) {
    // Without a runtime folder Wayland has no socket to offer, and the
    // Wayland library's probe would print a line of its own.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,KMSDRM");
  }
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "bbstro: cannot open a window, no display available (%s)\n",
                 driver_asked ? SDL_GetError() : missing_display().c_str());
    return 1;
  }
  if (shows_nothing_unasked(SDL_GetCurrentVideoDriver())) {
    std::fprintf(stderr, "bbstro: cannot open a window, no display available (%s)\n", missing_display().c_str());
    SDL_Quit();
    return 1;
  }
  host::WindowDisplay display;
  std::string error;
  if (!display.open(error)) {
    std::fprintf(stderr, "bbstro: cannot open a window (%s)\n", error.c_str());
    SDL_Quit();
    return 1;
  }

  host::SteadyClock wall_clock;
  host::SdlHost sdl_host(wall_clock);
  pc::Machine machine(sdl_host);
  const SDL_AudioDeviceID audio = open_audio(sdl_host, machine.opl2);

  host::take_stop_signals([&](int status) { sdl_host.stop(machine, status); });

  // Frames move between the show, the host and the window by swapping
  // buffers, not by copying them.
  auto frame = std::make_unique<pc::DisplayState>();
  // The window's work, done each time the show is about to sleep (once a
  // retrace): SDL's events, then the newest frame drawn. Keys and a close
  // reach the machine before the sleep (they end it at once).
  sdl_host.set_before_sleep([&] {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      switch (e.type) {
        case SDL_QUIT:
          sdl_host.stop(machine, kClosedCode);
          break;
        case SDL_WINDOWEVENT:
          if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
            sdl_host.stop(machine, kClosedCode);
          } else if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED) {
            display.invalidate();
          } else if (e.window.event == SDL_WINDOWEVENT_EXPOSED) {
            display.invalidate();
            display.repaint();
          }
          break;
        case SDL_AUDIODEVICEREMOVED:
          // The sound device failed or went away: the show runs on silently.
          if (audio != 0 && e.adevice.which == audio && !e.adevice.iscapture) sdl_host.disable_audio();
          break;
        case SDL_KEYDOWN:
          if (e.key.keysym.scancode == SDL_SCANCODE_RETURN && (e.key.keysym.mod & KMOD_ALT)) {
            if (!e.key.repeat) display.toggle_full_screen();
          } else {
            sdl_host.queue_key(host::map_key(e.key.keysym));
          }
          break;
        default:
          break;
      }
    }
    if (sdl_host.take_frame(frame)) {
      const bool graphics = pc::is_graphics_mode(frame->mode);
      display.show(frame);
      sdl_host.pacing().frame_drawn(graphics);
    }
  });

  // The show runs on this thread, which owns the window: it wakes at each
  // retrace's due time, and the window's events and drawing ride on that
  // wake-up. Where the system grants it (a real-time limit for the user, or
  // root), the lowest real-time priority lets the wake-up come before
  // ordinary work; it is asked for once SDL's audio thread and the signals'
  // thread are made, so that they keep their own. Elsewhere the call fails
  // and nothing changes.
  sched_param realtime{};
  realtime.sched_priority = sched_get_priority_min(SCHED_FIFO);
  sched_param ordinary{};
  int ordinary_policy = SCHED_OTHER;
  pthread_getschedparam(pthread_self(), &ordinary_policy, &ordinary);
  g_show_realtime.store(pthread_setschedparam(pthread_self(), SCHED_FIFO, &realtime) == 0);
  sdl_host.restart_clock();  // the first retrace is due as the show starts
  const int exit_code = pc::run_program(machine, bbstro_main);
  if (g_show_realtime.load()) pthread_setschedparam(pthread_self(), ordinary_policy, &ordinary);
  sdl_host.set_before_sleep(nullptr);

  if (audio) SDL_CloseAudioDevice(audio);
  write_pacing_report(sdl_host.pacing(), display);
  const pc::DisplayState final_screen = machine.snapshot_display();
  display.close();
  SDL_Quit();
  const std::string text = host::final_screen_text(final_screen);
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
  return exit_code;
}
