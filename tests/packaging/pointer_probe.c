/* pointer-probe X Y: puts the mouse pointer at X,Y on the screen and prints
 * what it looks like there: "visible WxH" when the cursor image has any
 * pixel that is not fully transparent, "hidden WxH" when it has none. */
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: pointer-probe X Y\n");
    return 2;
  }
  Display* d = XOpenDisplay(NULL);
  if (!d) {
    fprintf(stderr, "pointer-probe: no display\n");
    return 1;
  }
  int event_base = 0, error_base = 0;
  if (!XFixesQueryExtension(d, &event_base, &error_base)) {
    fprintf(stderr, "pointer-probe: no XFIXES extension\n");
    return 1;
  }
  XWarpPointer(d, None, DefaultRootWindow(d), 0, 0, 0, 0, atoi(argv[1]), atoi(argv[2]));
  XSync(d, False);
  usleep(200000); /* let the window under the pointer set its cursor */
  XFixesCursorImage* image = XFixesGetCursorImage(d);
  if (!image) {
    fprintf(stderr, "pointer-probe: no cursor image\n");
    return 1;
  }
  int seen = 0;
  for (int i = 0; i < image->width * image->height; ++i) {
    if ((image->pixels[i] >> 24) & 0xFF) seen = 1;
  }
  printf("%s %dx%d\n", seen ? "visible" : "hidden", image->width, image->height);
  XFree(image);
  XCloseDisplay(d);
  return 0;
}
