// The program's entry points on Windows: Unicode, a GUI program. The
// application object g_app is static; the backend runs its start-up hook.
#include "win32_windows.h"

#include "platform/platform.h"

// The C runtime's own entry point: it starts the runtime, runs the static
// objects' constructors and calls wWinMain.
extern "C" int WinMainCRTStartup();

// Where the program starts (the link names it: -Wl,--entry=PeloraStart),
// before any code of its own or of the runtime, the constructors among
// them: DLLs from the system folder only,
// never from the program's own folder, a Downloads folder, say, where
// anyone's file may lie beside it. The backend's DLLs are delay-loaded,
// each on first use, so after this.
extern "C" int PeloraStart() {
  if (!SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32)) return 1;
  return WinMainCRTStartup();
}

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  // Under Wine, imm32 and uxtheme load ole32 and msimg32 when they first
  // need them along the old order, the program's folder first, whatever
  // PeloraStart set: loaded now, from the system folder, and kept, each is
  // then found loaded.
  for (const wchar_t* dll : {L"ole32.dll", L"msimg32.dll"}) LoadLibraryW(dll);
  return RunApplication(0, nullptr);
}
