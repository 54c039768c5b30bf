// The command line on Windows: wmain() takes the arguments as UTF-16, the
// system's own form (built with -municode), so that a name the ANSI code
// page cannot spell reaches the tool intact; the tool works in UTF-8, and
// output_file_win32.cpp turns names back into UTF-16 for the wide calls.

#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <new>

#include "command_line.h"
#include "wide_text.h"

// Allocates nothing, so that it can also say that memory ran out.
void PrintError(std::string_view line) {
  const HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  if (err == nullptr || err == INVALID_HANDLE_VALUE) return;
  DWORD mode = 0;
  DWORD written = 0;
  if (GetConsoleMode(err, &mode)) {  // a console: its own UTF-16 call shows any name
    // In pieces that end where a character does (the line is well-formed
    // UTF-8: the tool's messages show names escaped).
    constexpr std::size_t kPiece = 256;
    wchar_t wide[kPiece];
    for (std::size_t at = 0; at < line.size();) {
      std::size_t end = std::min(line.size(), at + kPiece);
      while (end < line.size() && end > at + 1 && (static_cast<unsigned char>(line[end]) & 0xC0) == 0x80) --end;
      const int count = MultiByteToWideChar(CP_UTF8, 0, line.data() + at, static_cast<int>(end - at), wide,
                                            static_cast<int>(kPiece));
      if (count > 0) WriteConsoleW(err, wide, static_cast<DWORD>(count), &written, nullptr);
      at = end;
    }
    WriteConsoleW(err, L"\r\n", 2, &written, nullptr);
  } else {  // a file or a pipe: the bytes of UTF-8
    char joined[1024];  // one write, where the line fits
    if (line.size() + 2 <= sizeof joined) {
      std::copy(line.begin(), line.end(), joined);
      std::copy_n("\r\n", 2, joined + line.size());
      WriteFile(err, joined, static_cast<DWORD>(line.size() + 2), &written, nullptr);
    } else {
      WriteFile(err, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
      WriteFile(err, "\r\n", 2, &written, nullptr);
    }
  }
}

// The C runtime's own entry point: it starts the runtime, runs the static
// objects' constructors and calls wmain.
extern "C" int mainCRTStartup();

// Where the tool starts (the link names it: -Wl,--entry=PeloraStart),
// before any code of its own or of the runtime, the constructors among
// them: DLLs from the system folder only,
// never from the tool's own folder.
extern "C" int PeloraStart() {
  if (!SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32)) return 1;
  return mainCRTStartup();
}

int wmain(int argc, wchar_t** argv) {
  try {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.push_back(Utf8(argv[i]));
    return PeloraRender(args);
  } catch (const std::bad_alloc&) {
    return OutOfMemory();
  }
}
