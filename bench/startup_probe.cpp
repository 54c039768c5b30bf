// pelora_startup_probe: times one program's start on an X screen.
//
//   pelora_startup_probe [--timeout-ms N] PROGRAM [ARG...]
//
// Starts PROGRAM (fork and exec, the clock read just before the fork) and
// waits for its first top-level window: the time to its MapNotify, and to
// the first damage the X server reports inside it once mapped, which is
// the first frame the program put there (a Qt window's background is
// none, so mapping it draws nothing). The program's peak resident memory
// (VmHWM) is read at that first frame; then the program is ended with
// SIGTERM and waited for. Prints "MAP_MS FRAME_MS HWM_KB" on one line;
// exit status 0, or 1 when the window did not show in time.
//
// Top-level windows are found through CreateNotify on the root window, so
// that the window manager's reparenting does not hide them; every window
// the program creates there gets the probe's StructureNotify and a damage
// object before the program can map it, since a window is created long
// before Qt maps it and the probe answers each CreateNotify at once.
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

// A window can be gone before the probe asks about it, and a damage object
// cannot watch an input-only window (Wine makes some): neither is a fault.
int IgnoreError(Display*, XErrorEvent*) { return 0; }

double MsSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

long PeakKb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  int first = 1;
  int timeoutMs = 20000;
  if (argc > 2 && std::strcmp(argv[1], "--timeout-ms") == 0) {
    timeoutMs = std::atoi(argv[2]);
    first = 3;
  }
  if (first >= argc) {
    std::fprintf(stderr, "usage: pelora_startup_probe [--timeout-ms N] PROGRAM [ARG...]\n");
    return 2;
  }
  Display* dpy = XOpenDisplay(nullptr);
  int damageEvent = 0, damageError = 0;
  if (!dpy || !XDamageQueryExtension(dpy, &damageEvent, &damageError)) {
    std::fprintf(stderr, "pelora_startup_probe: no X display with the DAMAGE extension\n");
    return 1;
  }
  XSetErrorHandler(IgnoreError);
  const Window root = DefaultRootWindow(dpy);
  XSelectInput(dpy, root, SubstructureNotifyMask);
  XSync(dpy, False);

  const Clock::time_point t0 = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    execvp(argv[first], argv + first);
    _exit(127);
  }
  if (pid < 0) return 1;

  std::set<Window> created;  // the top-level windows created since the fork
  Window mapped = 0;
  double mapMs = -1, frameMs = -1;
  long hwmKb = -1;
  const int fd = ConnectionNumber(dpy);
  while (frameMs < 0 && MsSince(t0) < timeoutMs) {
    if (!XPending(dpy)) {
      pollfd p{fd, POLLIN, 0};
      poll(&p, 1, 50);
      continue;
    }
    XEvent e;
    XNextEvent(dpy, &e);
    if (e.type == CreateNotify && e.xcreatewindow.parent == root && !e.xcreatewindow.override_redirect) {
      const Window w = e.xcreatewindow.window;
      created.insert(w);
      XSelectInput(dpy, w, StructureNotifyMask);
      XDamageCreate(dpy, w, XDamageReportNonEmpty);
    } else if (e.type == MapNotify && !mapped && created.count(e.xmap.window)) {
      mapped = e.xmap.window;
      mapMs = MsSince(t0);
    } else if (e.type == damageEvent + XDamageNotify) {
      const auto& d = reinterpret_cast<const XDamageNotifyEvent&>(e);
      XDamageSubtract(dpy, d.damage, None, None);
      if (mapped && d.drawable == mapped) {
        frameMs = MsSince(t0);
        hwmKb = PeakKb(pid);
      }
    }
  }
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  if (frameMs < 0) {
    std::fprintf(stderr, "pelora_startup_probe: %s showed no frame in %d ms\n", argv[first], timeoutMs);
    return 1;
  }
  std::printf("%.3f %.3f %ld\n", mapMs, frameMs, hwmKb);
  return 0;
}
