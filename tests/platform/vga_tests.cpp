// The VGA's ports as vga.h documents them: the DAC's indexes and data, the
// CRT controller's index and registers, and input status 1 at the retrace's
// edges.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "platform/bios.h"
#include "platform/machine_time.h"
#include "platform/ports.h"
#include "scripted_host.h"

namespace {

struct VgaTest : ::testing::Test {
  RecordingHost host;
  pc::Machine m{host};
  pc::MachineScope scope{m};
};

TEST_F(VgaTest, DacIndexesAdvanceAfterThreeComponents) {
  pc::port_write(0x3C8, 10);
  for (std::uint8_t v : {1, 2, 3, 4, 5, 0xFF}) pc::port_write(0x3C9, v);
  EXPECT_EQ(m.vga.dac[30], 1);
  EXPECT_EQ(m.vga.dac[35], 0x3F);  // six bits kept
  pc::port_write(0x3C7, 10);
  std::vector<int> got;
  for (int i = 0; i < 6; ++i) got.push_back(pc::port_read(0x3C9));
  EXPECT_EQ(got, (std::vector<int>{1, 2, 3, 4, 5, 63}));
}

// A sequence of port accesses: an out writes value, an in expects it.
struct Step {
  enum Kind { kOut, kIn } kind;
  std::uint16_t port;
  std::uint8_t value;
};
constexpr Step out(std::uint16_t port, std::uint8_t value) { return {Step::kOut, port, value}; }
constexpr Step in(std::uint16_t port, std::uint8_t expected) { return {Step::kIn, port, expected}; }

struct PortCase {
  const char* what;
  std::vector<Step> steps;
};

class VgaPorts : public ::testing::TestWithParam<PortCase> {};

TEST_P(VgaPorts, AnswerAsDocumented) {
  RecordingHost host;
  pc::Machine m{host};
  pc::MachineScope scope{m};
  int n = 0;
  for (const Step& s : GetParam().steps) {
    if (s.kind == Step::kOut) {
      pc::port_write(s.port, s.value);
    } else {
      EXPECT_EQ(pc::port_read(s.port), s.value) << "step " << n << ", in " << std::hex << s.port;
    }
    ++n;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, VgaPorts,
    ::testing::Values(
        PortCase{"the read index moves to the next entry after blue",
                 {out(0x3C8, 5), out(0x3C9, 1), out(0x3C9, 2), out(0x3C9, 3), out(0x3C9, 4), out(0x3C9, 5),
                  out(0x3C9, 6), out(0x3C7, 5), in(0x3C9, 1), in(0x3C9, 2), in(0x3C9, 3), in(0x3C9, 4)}},
        PortCase{"the write index reads back and advances after blue",
                 {out(0x3C8, 10), in(0x3C8, 10), out(0x3C9, 1), out(0x3C9, 2), in(0x3C8, 10), out(0x3C9, 3),
                  in(0x3C8, 11)}},
        PortCase{"the write index wraps from FFh to 0",
                 {out(0x3C8, 0xFF), out(0x3C9, 31), out(0x3C9, 32), out(0x3C9, 33), in(0x3C8, 0), out(0x3C9, 21),
                  out(0x3C7, 0xFF), in(0x3C9, 31), in(0x3C9, 32), in(0x3C9, 33), in(0x3C9, 21)}},
        PortCase{"a new write index starts the entry again at red",
                 {out(0x3C8, 20), out(0x3C9, 1), out(0x3C8, 20), out(0x3C9, 7), out(0x3C9, 8), out(0x3C9, 9),
                  out(0x3C7, 20), in(0x3C9, 7), in(0x3C9, 8), in(0x3C9, 9)}},
        PortCase{"a new read index starts the entry again at red",
                 {out(0x3C8, 30), out(0x3C9, 11), out(0x3C9, 12), out(0x3C9, 13), out(0x3C7, 30), in(0x3C9, 11),
                  out(0x3C7, 30), in(0x3C9, 11), in(0x3C9, 12), in(0x3C9, 13)}},
        PortCase{"data keeps six bits and reads the upper two as 0",
                 {out(0x3C8, 40), out(0x3C9, 0xC5), out(0x3C9, 0x40), out(0x3C9, 0x3F), out(0x3C7, 40),
                  in(0x3C9, 0x05), in(0x3C9, 0x00), in(0x3C9, 0x3F)}},
        // The DAC state tells which index was set last: 0 the write
        // index, 3 the read index; the data port leaves it, part-way
        // through an entry or not.
        PortCase{"the DAC state is 0 at power on", {in(0x3C7, 0x00), in(0x3C7, 0x00)}},
        PortCase{"the DAC state follows the index set last",
                 {out(0x3C7, 5), in(0x3C7, 0x03), out(0x3C8, 5), in(0x3C7, 0x00), out(0x3C7, 0), in(0x3C7, 0x03),
                  out(0x3C7, 9), in(0x3C7, 0x03), out(0x3C8, 0), out(0x3C8, 1), in(0x3C7, 0x00)}},
        PortCase{"writing data leaves the DAC state",
                 {out(0x3C8, 0), out(0x3C9, 1), in(0x3C7, 0x00), out(0x3C9, 2), out(0x3C9, 3), in(0x3C7, 0x00),
                  out(0x3C9, 4), in(0x3C7, 0x00), in(0x3C9, 1), in(0x3C7, 0x00)}},
        PortCase{"reading data leaves the DAC state",
                 {out(0x3C8, 0), out(0x3C9, 1), out(0x3C9, 2), out(0x3C9, 3), out(0x3C7, 0), in(0x3C9, 1),
                  in(0x3C7, 0x03), in(0x3C9, 2), in(0x3C9, 3), in(0x3C7, 0x03), out(0x3C9, 9), in(0x3C7, 0x03)}},
        PortCase{"the index set last counts with the other part-way through its entry",
                 {out(0x3C8, 7), out(0x3C9, 1), out(0x3C7, 7), in(0x3C7, 0x03), out(0x3C9, 2), in(0x3C7, 0x03),
                  in(0x3C9, 1), out(0x3C8, 8), in(0x3C7, 0x00), in(0x3C9, 2), in(0x3C7, 0x00)}},
        PortCase{"the CRT controller index keeps five bits",
                 {out(0x3D4, 0x28), in(0x3D4, 0x08), out(0x3D5, 0x07), out(0x3D4, 0x08), in(0x3D5, 0x07)}},
        PortCase{"each CRT controller register keeps its own value",
                 {out(0x3D4, 0x0E), out(0x3D5, 0x01), out(0x3D4, 0x0F), out(0x3D5, 0x50), out(0x3D4, 0x0E),
                  in(0x3D5, 0x01), out(0x3D4, 0x0F), in(0x3D5, 0x50)}},
        PortCase{"a port nothing answers reads FFh", {out(0x3C6, 0x12), in(0x3C6, 0xFF), in(0x60, 0xFF)}}),
    [](const ::testing::TestParamInfo<PortCase>& param_info) {
      std::string name = param_info.param.what;
      for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      }
      return name;
    });

// A mode set loads its palette through the write index: the DAC state
// reads 0 after it, whatever index was set before.
TEST_F(VgaTest, AModeSetLeavesTheDacStateAtTheWriteIndex) {
  for (const std::uint8_t mode : {std::uint8_t{3}, std::uint8_t{0x13}, std::uint8_t{1}}) {
    pc::port_write(0x3C7, 12);
    ASSERT_EQ(pc::port_read(0x3C7), 0x03);
    pc::bios_set_video_mode(mode);
    EXPECT_EQ(pc::port_read(0x3C7), 0x00) << "mode " << int{mode};
  }
}

// Input status 1 read once at a moment of the display: bit 3 (and bit 0)
// set from the start of a retrace for its two scan lines, clear otherwise;
// a single read lets no time pass.
struct StatusCase {
  const char* what;
  pc::MachineTime at;
  std::uint8_t expected;
};

class InputStatus : public ::testing::TestWithParam<StatusCase> {};

constexpr pc::MachineTime kStart = pc::retrace_start(10);

TEST_P(InputStatus, FollowsTheRetrace) {
  RecordingHost host;
  pc::Machine m{host};
  pc::MachineScope scope{m};
  m.advance_to(GetParam().at);
  EXPECT_EQ(pc::port_read(0x3DA), GetParam().expected);
  EXPECT_EQ(m.now, GetParam().at);
}

INSTANTIATE_TEST_SUITE_P(
    Table, InputStatus,
    ::testing::Values(StatusCase{"just_before_the_retrace", kStart - 1, 0x00},
                      StatusCase{"at_the_retrace_start", kStart, 0x09},
                      StatusCase{"at_the_last_moment_of_the_retrace", kStart + pc::kRetraceLength - 1, 0x09},
                      StatusCase{"just_after_the_retrace", kStart + pc::kRetraceLength, 0x00},
                      StatusCase{"mid_frame", kStart + pc::retrace_start(1) / 2, 0x00},
                      StatusCase{"at_power_on", 0, 0x09}),
    [](const ::testing::TestParamInfo<StatusCase>& param_info) { return std::string(param_info.param.what); });

// A second read in the same phase of the display is a polling loop: time
// passes to the end of that phase and the read gives the next phase's bits.
struct PollCase {
  const char* what;
  pc::MachineTime at;
  std::uint8_t first, second;
  pc::MachineTime second_at;
};

class InputStatusPolling : public ::testing::TestWithParam<PollCase> {};

TEST_P(InputStatusPolling, WaitsForTheNextPhase) {
  RecordingHost host;
  pc::Machine m{host};
  pc::MachineScope scope{m};
  m.advance_to(GetParam().at);
  EXPECT_EQ(pc::port_read(0x3DA), GetParam().first);
  EXPECT_EQ(pc::port_read(0x3DA), GetParam().second);
  EXPECT_EQ(m.now, GetParam().second_at);
}

INSTANTIATE_TEST_SUITE_P(Table, InputStatusPolling,
                         ::testing::Values(PollCase{"in_the_retrace_until_its_end", kStart + pc::kRetraceLength / 2,
                                                    0x09, 0x00, kStart + pc::kRetraceLength},
                                           PollCase{"between_retraces_until_the_next", kStart + pc::kRetraceLength,
                                                    0x00, 0x09, pc::retrace_start(11)}),
                         [](const ::testing::TestParamInfo<PollCase>& param_info) {
                           return std::string(param_info.param.what);
                         });

}  // namespace
