// The VGA phase of the show: fade in, the frame loop until a key waits,
// fade out.
#pragma once

void graphics_show();

// One pass of the frame loop without its retrace wait and key test: the
// picture copied into FrameBuffer, animate dots, draw dots, draw flash
// shape, FrameBuffer copied to video memory.
void compose_frame();
