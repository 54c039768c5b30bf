// The command line on Windows: wmain() takes the arguments as UTF-16, the
// system's own form (built with -municode), so that a name the ANSI code
// page cannot spell reaches the tool intact; the tool works in UTF-8, and
// output_file_win32.cpp turns names back into UTF-16 for the wide calls.

#include <windows.h>

#include <new>

#include "command_line.h"
#include "wide_text.h"

void PrintError(std::string_view line) {
  const HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  if (err == nullptr || err == INVALID_HANDLE_VALUE) return;
  DWORD mode = 0;
  DWORD written = 0;
  if (GetConsoleMode(err, &mode)) {  // a console: its own UTF-16 call shows any name
    const std::wstring text = Utf16(std::string(line) + "\r\n");
    WriteConsoleW(err, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  } else {  // a file or a pipe: the bytes of UTF-8
    const std::string text = std::string(line) + "\r\n";
    WriteFile(err, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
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
