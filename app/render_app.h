// The application object: its start-up hook runs the whole program.
#pragma once

#include "platform/platform.h"

class CRenderApp : public CAppBase {
 public:
  bool InitInstance() override;
  void OnCommand(int id) override;
};

extern CRenderApp g_app;
