#include "render_app.h"

#include "render_dlg.h"
#include "scene.h"

CRenderApp g_app;

bool CRenderApp::InitInstance() {
  InitScene();

  CRenderDlg dlg;
  SetMainWindow(&dlg);
  dlg.DoModal();
  SetMainWindow(nullptr);

  // The dialog has closed: returning false ends the program.
  return false;
}

void CRenderApp::OnCommand(int id) {
  if (id == kIdHelp) OnHelp();
}
