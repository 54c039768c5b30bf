// Icons of the Win32 backend: the icon resource at both of the system's
// icon sizes, loaded from the program's image by number.
#pragma once

#include "win32_windows.h"

#include "platform/platform.h"

struct IconResource {
  HICON big;    // SM_CXICON x SM_CYICON
  HICON small;  // SM_CXSMICON x SM_CYSMICON
};
