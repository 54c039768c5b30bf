// pelora_net_wm: the two window-manager protocol messages the end-to-end
// tests send, on the display that DISPLAY names.
//
//   pelora_net_wm ping WINDOW TIMEOUT_MS
//       Sends _NET_WM_PING to the client WINDOW and waits for the client to
//       send it back to the root window, which a toolkit does from its event
//       loop: an answer shows that the program is handling events. Prints the
//       round trip in milliseconds. Exit status 0 when answered in time, 2
//       when not.
//   pelora_net_wm close WINDOW
//       Asks the window manager to close WINDOW (_NET_CLOSE_WINDOW), as a
//       click on its close box does; the manager then sends the client
//       WM_DELETE_WINDOW.
//
// Exit status 1 on a usage error or when the display cannot be opened.
#include <X11/Xlib.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kAnswered = 0;
constexpr int kFailed = 1;
constexpr int kTimedOut = 2;

// Source indication of _NET_CLOSE_WINDOW: a pager, i.e. a direct user action.
constexpr long kSourcePager = 2;

bool ParseWindow(const char* text, Window* win) {
  char* end = nullptr;
  const unsigned long value = std::strtoul(text, &end, 0);
  if (end == text || *end != '\0' || value == 0) return false;
  *win = value;
  return true;
}

XEvent ClientMessage32(Window win, Atom type) {
  XEvent ev;
  std::memset(&ev, 0, sizeof ev);
  ev.xclient.type = ClientMessage;
  ev.xclient.window = win;
  ev.xclient.message_type = type;
  ev.xclient.format = 32;
  return ev;
}

int Ping(Display* dpy, Window win, int timeoutMs) {
  const Window root = DefaultRootWindow(dpy);
  const Atom protocols = XInternAtom(dpy, "WM_PROTOCOLS", False);
  const Atom ping = XInternAtom(dpy, "_NET_WM_PING", False);
  // The answer comes to the root window with the structure masks; the window
  // manager pings too, so the stamp tells this ping's answer from others'.
  XSelectInput(dpy, root, StructureNotifyMask | SubstructureNotifyMask);
  const long now = static_cast<long>(Clock::now().time_since_epoch().count());
  const long stamp = (static_cast<long>(getpid()) << 8 ^ now) & 0x7FFFFFFF;

  XEvent ev = ClientMessage32(win, protocols);
  ev.xclient.data.l[0] = static_cast<long>(ping);
  ev.xclient.data.l[1] = stamp;
  ev.xclient.data.l[2] = static_cast<long>(win);
  const Clock::time_point start = Clock::now();
  XSendEvent(dpy, win, False, NoEventMask, &ev);
  XFlush(dpy);

  const Clock::time_point deadline = start + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    while (XPending(dpy) > 0) {
      XEvent reply;
      XNextEvent(dpy, &reply);
      if (reply.type == ClientMessage && reply.xclient.message_type == protocols &&
          static_cast<Atom>(reply.xclient.data.l[0]) == ping && reply.xclient.data.l[1] == stamp) {
        const std::chrono::duration<double, std::milli> took = Clock::now() - start;
        std::printf("%.3f\n", took.count());
        return kAnswered;
      }
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) break;
    pollfd fd{ConnectionNumber(dpy), POLLIN, 0};
    poll(&fd, 1, static_cast<int>(left));
  }
  std::fprintf(stderr, "pelora_net_wm: no answer to _NET_WM_PING from 0x%lx within %d ms\n", win, timeoutMs);
  return kTimedOut;
}

int Close(Display* dpy, Window win) {
  XEvent ev = ClientMessage32(win, XInternAtom(dpy, "_NET_CLOSE_WINDOW", False));
  ev.xclient.data.l[0] = CurrentTime;
  ev.xclient.data.l[1] = kSourcePager;
  XSendEvent(dpy, DefaultRootWindow(dpy), False, SubstructureRedirectMask | SubstructureNotifyMask, &ev);
  XSync(dpy, False);
  return kAnswered;
}

int Usage() {
  std::fprintf(stderr,
               "usage: pelora_net_wm ping WINDOW TIMEOUT_MS\n"
               "       pelora_net_wm close WINDOW\n");
  return kFailed;
}

}  // namespace

int main(int argc, char** argv) {
  Window win = 0;
  if (argc < 3 || !ParseWindow(argv[2], &win)) return Usage();
  const bool ping = std::strcmp(argv[1], "ping") == 0 && argc == 4;
  const bool close = std::strcmp(argv[1], "close") == 0 && argc == 3;
  if (!ping && !close) return Usage();

  Display* dpy = XOpenDisplay(nullptr);
  if (dpy == nullptr) {
    std::fprintf(stderr, "pelora_net_wm: cannot open display\n");
    return kFailed;
  }
  const int status = ping ? Ping(dpy, win, std::atoi(argv[3])) : Close(dpy, win);
  XCloseDisplay(dpy);
  return status;
}
