/*
 * Matches a lone argument against two fixed texts and writes the matching one to standard output,
 * handing the outcome of the write back as the exit status. An empty result lets main() go on to
 * RunApplication().
 */
#include "command_line.h"

#include <cstdio>
#include <string_view>

#include "version.h"

namespace {

constexpr std::string_view kVersion = "pelora " PELORA_VERSION_TEXT "\n";

constexpr std::string_view kHelp =
    "Usage: pelora\n"
    "       pelora --help | --version\n"
    "Opens Pelora's window: a 512 x 512 picture, at start a test pattern, beside\n"
    "the buttons OK, Cancel and Render; Render ray-casts a triangle into the\n"
    "picture. The window menu (right click, the Menu key or Shift+F10) opens the\n"
    "About box. Esc, OK, Cancel or the close box ends the program.\n"
    "\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "Any other argument is ignored. QT_QPA_PLATFORM picks the windowing system\n"
    "(wayland or xcb); unset, Wayland is tried first and X11 after it.\n"
    "\n"
    "Exit status: 0 when the window was closed, 1 when no window could be\n"
    "opened (one line on standard error names the cause).\n";

int Print(std::string_view text) {
  // stdout may be buffered, so an error such as a full disk can surface only at the flush; a short
  // write or a failed flush gives 1.
  const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
  return written && std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace

std::optional<int> AnswerCommandLine(int argc, char** argv) {
  // argc counts the program's name: `pelora --help --version` has 3, so it gets no answer here.
  if (argc != 2 || !argv[1]) return std::nullopt;
  const std::string_view arg = argv[1];
  if (arg == "--version") return Print(kVersion);
  if (arg == "--help") return Print(kHelp);
  return std::nullopt;
}
