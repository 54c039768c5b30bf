// pelora_click_latency: the time from a mouse click to a colour on the
// screen of an X display, as the user sees it: from the input event, through
// the program and the X server, to the pixel in the server's frame buffer.
//
//   pelora_click_latency [options] CLICK_X CLICK_Y WATCH_X WATCH_Y R G B
//
// Moves the pointer to the screen point (CLICK_X, CLICK_Y) and gives the
// window under it --settle-ms to draw its hover look. Then reads the screen
// pixel at (WATCH_X, WATCH_Y), which must not show (R, G, B) yet, presses
// and releases button 1 there through XTest (input events that the server
// delivers as it would the mouse's), and reads that pixel again and again
// until it shows the colour. Prints the milliseconds from just before the
// press to the first read that saw the colour (steady clock), e.g. "12.345".
//
// A first click needs a window whose picture is still the one before it.
// For a repeated click --repaint-first paints a small square around the
// watched pixel black on the screen first, behind the window's back (the
// window is told nothing), so that the pixel shows the colour again only
// when the window puts its picture on the screen anew.
//
// With --count-pixels the server counts, through the XDamage extension,
// every pixel drawn into the window under the watched point from the press
// until --tail-ms after the colour showed (the buttons' released look
// included); the line printed is then the time and that count, e.g.
// "12.345 262144". Pixels drawn twice count twice.
//
// Options:
//   --display NAME     the X display (default: DISPLAY)
//   --settle-ms MS     the wait between the pointer's move and the press (300)
//   --poll-us US       the pause between two reads of the pixel (100)
//   --timeout-ms MS    how long to watch before giving up (5000)
//   --repaint-first    black over the watched pixel first (a repeated click)
//   --count-pixels     count the pixels drawn into the window, too
//   --tail-ms MS       with --count-pixels: how long to go on counting (200)
//
// Exit status: 0 with a time printed, 1 on a usage error or when the display
// or its XTest extension cannot be had, 2 when the colour did not appear in
// time, 3 when the pixel showed it before the click.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>

#include <bit>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kMeasured = 0;
constexpr int kFailed = 1;
constexpr int kTimedOut = 2;
constexpr int kAlreadyShown = 3;

constexpr unsigned kLeftButton = 1;

struct Rgb {
  int r, g, b;
  bool operator==(const Rgb&) const = default;
};

struct Options {
  const char* display = nullptr;
  int settleMs = 300;
  int pollUs = 100;
  int timeoutMs = 5000;
  int tailMs = 200;
  bool repaintFirst = false;
  bool countPixels = false;
  int clickX = 0, clickY = 0;
  int watchX = 0, watchY = 0;
  Rgb colour{};
};

// One channel of a TrueColor pixel, widened or narrowed to 8 bits.
int Channel(unsigned long pixel, unsigned long mask) {
  if (mask == 0) return 0;
  const int shift = std::countr_zero(mask);
  const int bits = std::popcount(mask);
  const unsigned long value = (pixel & mask) >> shift;
  return bits >= 8 ? static_cast<int>(value >> (bits - 8)) : static_cast<int>(value << (8 - bits));
}

// What the screen shows at (x, y): a 1 x 1 image of the root window, whose
// contents include the windows mapped over it.
Rgb ReadPixel(Display* dpy, Window root, const Visual* visual, int x, int y) {
  XImage* image = XGetImage(dpy, root, x, y, 1, 1, AllPlanes, ZPixmap);
  if (image == nullptr) return {-1, -1, -1};
  const unsigned long pixel = XGetPixel(image, 0, 0);
  XDestroyImage(image);
  return {Channel(pixel, visual->red_mask), Channel(pixel, visual->green_mask), Channel(pixel, visual->blue_mask)};
}

bool ParseInt(const char* text, int* value) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || v < -1000000 || v > 1000000) return false;
  *value = static_cast<int>(v);
  return true;
}

// Fills *options; false on a usage error.
bool ParseArguments(int argc, char** argv, Options* options) {
  int* positional[] = {&options->clickX,   &options->clickY,   &options->watchX,  &options->watchY,
                       &options->colour.r, &options->colour.g, &options->colour.b};
  std::size_t next = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    int* value = nullptr;
    if (arg == "--display" && i + 1 < argc) {
      options->display = argv[++i];
      continue;
    }
    if (arg == "--settle-ms") value = &options->settleMs;
    if (arg == "--poll-us") value = &options->pollUs;
    if (arg == "--timeout-ms") value = &options->timeoutMs;
    if (arg == "--tail-ms") value = &options->tailMs;
    if (arg == "--repaint-first" || arg == "--count-pixels") {
      (arg == "--repaint-first" ? options->repaintFirst : options->countPixels) = true;
      continue;
    }
    if (value) {
      if (i + 1 >= argc || !ParseInt(argv[++i], value) || *value < 0) return false;
      continue;
    }
    if (next == std::size(positional) || !ParseInt(argv[i], positional[next])) return false;
    ++next;
  }
  for (const int c : {options->colour.r, options->colour.g, options->colour.b}) {
    if (c < 0 || c > 255) return false;
  }
  return next == std::size(positional);
}

// The deepest window at the screen point (x, y): the client's own window,
// inside its window manager's frame.
Window WindowAt(Display* dpy, Window root, int x, int y) {
  Window window = root;
  for (;;) {
    int wx = 0, wy = 0;
    Window child = None;
    if (!XTranslateCoordinates(dpy, root, window, x, y, &wx, &wy, &child) || child == None) return window;
    window = child;
  }
}

// Black over the screen around (x, y), drawn on the root window through
// the windows mapped over it.
void PaintBlack(Display* dpy, Window root, int screen, int x, int y) {
  XGCValues values;
  values.foreground = BlackPixel(dpy, screen);
  values.subwindow_mode = IncludeInferiors;
  GC gc = XCreateGC(dpy, root, GCForeground | GCSubwindowMode, &values);
  XFillRectangle(dpy, root, gc, x - 4, y - 4, 9, 9);
  XFreeGC(dpy, gc);
  XSync(dpy, False);
}

// The pixels of the damage reports waiting, each rectangle's area.
long long DrainDamage(Display* dpy, int damageEvent) {
  long long pixels = 0;
  while (XPending(dpy) > 0) {
    XEvent e;
    XNextEvent(dpy, &e);
    if (e.type == damageEvent + XDamageNotify) {
      const auto& d = reinterpret_cast<const XDamageNotifyEvent&>(e);
      pixels += static_cast<long long>(d.area.width) * d.area.height;
    }
  }
  return pixels;
}

int Measure(Display* dpy, const Options& o) {
  const int screen = DefaultScreen(dpy);
  const Window root = RootWindow(dpy, screen);
  const Visual* visual = DefaultVisual(dpy, screen);

  XTestFakeMotionEvent(dpy, screen, o.clickX, o.clickY, CurrentTime);
  XSync(dpy, False);
  std::this_thread::sleep_for(std::chrono::milliseconds(o.settleMs));
  if (o.repaintFirst) PaintBlack(dpy, root, screen, o.watchX, o.watchY);

  int damageEvent = 0, damageError = 0;
  Damage damage = None;
  if (o.countPixels) {
    if (!XDamageQueryExtension(dpy, &damageEvent, &damageError)) {
      std::fprintf(stderr, "pelora_click_latency: the display has no XDamage extension\n");
      return kFailed;
    }
    damage = XDamageCreate(dpy, WindowAt(dpy, root, o.watchX, o.watchY), XDamageReportRawRectangles);
    XSync(dpy, False);
    DrainDamage(dpy, damageEvent);
  }

  const Rgb before = ReadPixel(dpy, root, visual, o.watchX, o.watchY);
  if (before == o.colour) {
    std::fprintf(stderr, "pelora_click_latency: (%d, %d) shows (%d, %d, %d) before the click\n", o.watchX,
                 o.watchY, before.r, before.g, before.b);
    return kAlreadyShown;
  }

  const Clock::time_point start = Clock::now();
  XTestFakeButtonEvent(dpy, kLeftButton, True, CurrentTime);
  XTestFakeButtonEvent(dpy, kLeftButton, False, CurrentTime);
  XFlush(dpy);

  const Clock::time_point deadline = start + std::chrono::milliseconds(o.timeoutMs);
  Rgb seen = before;
  for (;;) {
    seen = ReadPixel(dpy, root, visual, o.watchX, o.watchY);
    const Clock::time_point now = Clock::now();
    if (seen == o.colour) {
      const std::chrono::duration<double, std::milli> took = now - start;
      if (!o.countPixels) {
        std::printf("%.3f\n", took.count());
        return kMeasured;
      }
      long long pixels = DrainDamage(dpy, damageEvent);
      for (const Clock::time_point end = now + std::chrono::milliseconds(o.tailMs); Clock::now() < end;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        XSync(dpy, False);
        pixels += DrainDamage(dpy, damageEvent);
      }
      XDamageDestroy(dpy, damage);
      std::printf("%.3f %lld\n", took.count(), pixels);
      return kMeasured;
    }
    if (now >= deadline) break;
    if (o.pollUs > 0) std::this_thread::sleep_for(std::chrono::microseconds(o.pollUs));
  }
  std::fprintf(stderr,
               "pelora_click_latency: (%d, %d) still shows (%d, %d, %d), not (%d, %d, %d), %d ms after the click\n",
               o.watchX, o.watchY, seen.r, seen.g, seen.b, o.colour.r, o.colour.g, o.colour.b, o.timeoutMs);
  return kTimedOut;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseArguments(argc, argv, &options)) {
    std::fprintf(stderr,
                 "usage: pelora_click_latency [--display NAME] [--settle-ms MS] [--poll-us US] [--timeout-ms MS]\n"
                 "                            [--repaint-first] [--count-pixels [--tail-ms MS]]\n"
                 "                            CLICK_X CLICK_Y WATCH_X WATCH_Y R G B\n");
    return kFailed;
  }
  Display* dpy = XOpenDisplay(options.display);
  if (dpy == nullptr) {
    std::fprintf(stderr, "pelora_click_latency: cannot open display\n");
    return kFailed;
  }
  int event = 0, error = 0, major = 0, minor = 0;
  int status = kFailed;
  if (!XTestQueryExtension(dpy, &event, &error, &major, &minor)) {
    std::fprintf(stderr, "pelora_click_latency: the display has no XTest extension\n");
  } else {
    status = Measure(dpy, options);
  }
  XCloseDisplay(dpy);
  return status;
}
