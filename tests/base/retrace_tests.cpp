// The retrace wait, checked on the emulated VGA's timing: it returns at the
// start of the next retrace, never early and never twice in one.
#include "base/retrace.h"

#include <gtest/gtest.h>

#include "platform/host.h"
#include "platform/machine.h"
#include "platform/machine_time.h"

namespace {

class RetraceTest : public ::testing::Test {
 protected:
  pc::NullHost host;
  pc::Machine machine{host};
  pc::MachineScope scope{machine};
};

TEST_F(RetraceTest, RetraceWaitFromMidFrameReturnsAtTheNextRetraceStart) {
  machine.advance_to(pc::retrace_start(3) + pc::retrace_start(1) / 2);
  wait_for_vertical_retrace();
  EXPECT_EQ(machine.now, pc::retrace_start(4));
}

TEST_F(RetraceTest, RetraceWaitDuringARetraceReturnsAtTheNextOne) {
  machine.advance_to(pc::retrace_start(5) + pc::kRetraceLength / 2);
  wait_for_vertical_retrace();
  EXPECT_EQ(machine.now, pc::retrace_start(6));
  wait_for_vertical_retrace();  // called at the very start of a retrace
  EXPECT_EQ(machine.now, pc::retrace_start(7));
}

}  // namespace
