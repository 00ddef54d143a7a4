// The VGA phase of the show: fade in, the frame loop until a key waits,
// fade out.
#pragma once

void graphics_show();
