// windows.h for the backend's files, without the macros that would rename
// the platform layer's own names (CMenu::AppendMenu, native::LoadIcon)
// wherever both are seen.
#pragma once

#include <windows.h>

#undef AppendMenu
#undef LoadIcon
