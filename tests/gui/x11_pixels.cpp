// Reads a rectangle of an X11 window's pixels, for tests that check what a
// window shows. Usage:
//   x11_pixels WINDOW X Y WIDTH HEIGHT dump   every pixel as 0xRRGGBB, one
//                                             row a line (compare two dumps)
//   x11_pixels WINDOW X Y WIDTH HEIGHT rows   for each row, how many pixels
//                                             differ from the rectangle's
//                                             top-left one (where text is)
// A rectangle that leaves the window, or a bad argument, is an error
// (status 2); a display or window that cannot be read, status 1.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool ParseNumber(const char* text, unsigned long* value) {
  char* end = nullptr;
  *value = std::strtoul(text, &end, 0);
  return end != text && *end == '\0';
}

int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

}  // namespace

int main(int argc, char** argv) {
  unsigned long window = 0, x = 0, y = 0, width = 0, height = 0;
  if (argc != 7 || !ParseNumber(argv[1], &window) ||
      !ParseNumber(argv[2], &x) || !ParseNumber(argv[3], &y) ||
      !ParseNumber(argv[4], &width) || !ParseNumber(argv[5], &height) ||
      width == 0 || height == 0 ||
      (std::strcmp(argv[6], "dump") != 0 && std::strcmp(argv[6], "rows") != 0)) {
    std::fputs("usage: x11_pixels WINDOW X Y WIDTH HEIGHT dump|rows\n", stderr);
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fputs("x11_pixels: cannot open the display\n", stderr);
    return 1;
  }
  XSetErrorHandler(IgnoreErrors);
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(display, window, &attributes) == 0) {
    std::fprintf(stderr, "x11_pixels: no window %s\n", argv[1]);
    return 1;
  }
  if (x + width > static_cast<unsigned long>(attributes.width) ||
      y + height > static_cast<unsigned long>(attributes.height)) {
    std::fprintf(stderr, "x11_pixels: %lux%lu+%lu+%lu leaves the %dx%d window\n",
                 width, height, x, y, attributes.width, attributes.height);
    return 2;
  }
  XImage* image = XGetImage(display, window, static_cast<int>(x),
                            static_cast<int>(y), static_cast<unsigned>(width),
                            static_cast<unsigned>(height), AllPlanes, ZPixmap);
  if (image == nullptr) {
    std::fprintf(stderr, "x11_pixels: cannot read window %s\n", argv[1]);
    return 1;
  }
  const bool dump = std::strcmp(argv[6], "dump") == 0;
  const unsigned long background = XGetPixel(image, 0, 0);
  for (unsigned long row = 0; row < height; ++row) {
    unsigned long ink = 0;
    for (unsigned long column = 0; column < width; ++column) {
      const unsigned long pixel =
          XGetPixel(image, static_cast<int>(column), static_cast<int>(row));
      if (dump) {
        std::printf(column == 0 ? "0x%06lx" : " 0x%06lx", pixel & 0xFFFFFF);
      } else if (pixel != background) {
        ++ink;
      }
    }
    if (dump) {
      std::putchar('\n');
    } else {
      std::printf("%lu\n", ink);
    }
  }
  XDestroyImage(image);
  XCloseDisplay(display);
  return 0;
}
