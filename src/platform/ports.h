// Port I/O and real-mode memory, as the show's code reaches the hardware.
// Every call acts on the current machine (platform/machine.h).
#pragma once

#include <cstddef>
#include <cstdint>

namespace pc {

// in / out. Ports served: 3C7h, 3C8h, 3C9h, 3DAh, 3D4h, 3D5h (the VGA,
// platform/vga.h), 388h and 389h (the FM chip's index and data,
// platform/opl2.h), 40h and 43h (the timer chip's channel 0 and control
// word, platform/timer.h). Reads of other ports give FFh; writes to them are
// ignored.
std::uint8_t port_read(std::uint16_t port);
void port_write(std::uint16_t port, std::uint8_t value);

// The byte at segment:offset of the 1 MiB real-mode address space (offsets
// wrap within the segment's 64 KiB as on an 8086... addresses above FFFFFh
// wrap to 0). Video memory is at A000:0000 (mode 13h) and B800:0000 (text).
std::uint8_t* real_memory(std::uint16_t segment, std::uint16_t offset);

std::uint16_t read_memory_word(std::uint16_t segment, std::uint16_t offset);
void write_memory_word(std::uint16_t segment, std::uint16_t offset, std::uint16_t value);

// Copies n bytes from src to dst, lowest address first (REP MOVSB).
void block_move(const void* src, void* dst, std::size_t n);

}  // namespace pc
