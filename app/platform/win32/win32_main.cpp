// The program's entry point on Windows: Unicode, a GUI program. The
// application object g_app is static; the backend runs its start-up hook.
#include "win32_windows.h"

#include "platform/platform.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) { return RunApplication(0, nullptr); }
