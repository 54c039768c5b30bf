// The About box: the icon, the program's name and version, and "OK".
#pragma once

#include "platform/platform.h"

class CAboutBox : public CDialogBase {
 public:
  CAboutBox();
};
