// The program's entry point on Windows: Unicode, a GUI program. The
// application object g_app is static; the backend runs its start-up hook.
#include "win32_windows.h"

#include "platform/platform.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  // DLLs from the system folder only, never from the program's own folder
  // (a Downloads folder, say, where anyone's file may lie beside it). The
  // backend's DLLs are delay-loaded, each loaded on first use, after this.
  if (!SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32)) return 1;
  // Under Wine, imm32 and uxtheme load ole32 and msimg32 when they first
  // need them along the old order, the program's folder first, whatever was
  // set above: loaded now, from the system folder, and kept, each is then
  // found loaded.
  for (const wchar_t* dll : {L"ole32.dll", L"msimg32.dll"}) LoadLibraryW(dll);
  return RunApplication(0, nullptr);
}
