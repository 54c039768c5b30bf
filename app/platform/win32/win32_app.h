// The Win32 backend's application side: start-up, the icons, and what a
// user is told when the program cannot go on.
#pragma once

#include "win32_windows.h"

#include "resources.h"

// A dialog's window could not be made: tells the user why in a message box,
// and the program ends with status 1 once the start-up hook returns.
void ReportWindowFailure(const DialogTemplate& tpl, DWORD error);

// The first resource the program needs and its image lacks, as words for
// the user; nullptr when every one is there.
const wchar_t* MissingResource();
