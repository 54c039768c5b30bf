// How the toolkit is started: which windowing system it tries, and, when it
// finds none, one line that names the cause.
#pragma once

#include <string>

// Call before the QApplication exists. Unless QT_QPA_PLATFORM names the
// platform, Qt tries Wayland first and X11 after it ("wayland;xcb"), so the
// program runs natively on whichever the session offers. Where no
// compositor can be reached at all (no XDG_RUNTIME_DIR, so libwayland would
// print its own complaint), Wayland is not tried: X11 alone by default, the
// rest of QT_QPA_PLATFORM's list otherwise. The window is tied to the
// installed desktop entry, which a Wayland compositor matches by name.
// The resource limits are asked first (qt_start_limits.h); where X11 is the
// first platform tried, its server is asked before Qt connects
// (qt_x_server.h), and X11 left out when Qt would print the server's
// refusal or wait for it without end.
// Returns an empty string, or, where the program cannot start, the one
// line (with its newline) that says why: a limit too low, a scale setting
// it cannot use (qt_scale_settings.h), only Wayland asked for and it cannot
// be reached, or the X server refusing or not answering.
std::string PrepareToolkitStart();

// Call when the toolkit gives up while the QApplication is being made; fatal
// is the toolkit's own message. Returns one line with its newline:
// "pelora: cannot open a window: " and, for each platform tried, why it
// failed (its plugin is not installed or does not load, no Wayland
// compositor, no X server), or the toolkit's message when a platform did
// start and something else failed. The platforms are those asked for,
// Wayland among them where PrepareToolkitStart left it out.
std::string StartupFailureLine(const std::string& fatal);
