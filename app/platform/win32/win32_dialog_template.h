// A dialog template of the program's resources as the dialog manager takes
// it: an extended template (DLGTEMPLATEEX) built in memory, its font given
// (DS_SETFONT), its controls in table order.
#pragma once

#include "win32_windows.h"

#include <vector>

#include "resources.h"

// The template's window styles as USER's (WS_..., DS_...) and extended ones.
DWORD DialogWindowStyle(unsigned style);
DWORD DialogExStyle(unsigned style);

// The bytes of the DLGTEMPLATEEX, in WORDs so that it is DWORD-aligned as
// the dialog manager needs.
std::vector<WORD> BuildDialogTemplate(const DialogTemplate& tpl);
