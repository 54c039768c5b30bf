// CDialogBase and CPaintContext on windows kept in memory. DoModal() is the
// modal loop: it makes the window, runs OnInitDialog() and then the run's
// script in place of the user's messages.
#include <stdexcept>

#include "recorded_window.h"
#include "recorder.h"

CDialogBase::CDialogBase(int templateId) : m_nTemplateId(templateId) {}

CDialogBase::~CDialogBase() = default;

int CDialogBase::DoModal() {
  if (m_pWindow) throw std::logic_error("recording: DoModal() on a dialog that is running");
  const std::size_t run = g_recorder.BeginRun(m_nTemplateId);
  const DialogTemplate* tmpl = FindDialogTemplate(m_nTemplateId);
  if (!tmpl) {
    g_recorder.FinishRun(run, std::nullopt);
    return -1;
  }

  // The window goes, and the run is logged as finished, however the run ends.
  struct RunGuard {
    CDialogBase* dlg;
    std::size_t run;
    ~RunGuard() {
      g_recorder.FinishRun(run, dlg->m_pWindow->EndCode());
      dlg->m_pWindow.reset();
    }
  } guard{this, run};

  m_pWindow = std::make_unique<Window>(*tmpl);
  g_recorder.SetInitResult(run, DialogAccess::InitDialog(*this));
  // A dialog that ended in OnInitDialog() is never shown.
  if (!m_pWindow->EndCode()) {
    if (recording::Script script = g_recorder.TakeScript(m_nTemplateId)) script(*this);
  }
  return m_pWindow->EndCode().value_or(kIdCancel);
}

void CDialogBase::EndDialog(int code) { WindowOf(*this).End(code); }

CMenu* CDialogBase::GetSystemMenu(bool revert) {
  CRecordedWindow& wnd = WindowOf(*this);
  // Reverting restores the platform's own items and returns no menu.
  if (revert) {
    wnd.RevertSystemMenu();
    return nullptr;
  }
  return wnd.SystemMenu();
}

void CDialogBase::SetIcon(IconHandle icon, bool big) {
  WindowOf(*this).Record().icons.push_back({icon, big});
}

bool CDialogBase::IsIconic() const { return WindowOf(*this).Iconic(); }

Rect CDialogBase::GetClientRect() const {
  const CRecordedWindow& wnd = WindowOf(*this);
  return {0, 0, wnd.Width(), wnd.Height()};
}

CSurface* CDialogBase::GetDC() { return WindowOf(*this).AcquireDC(); }

void CDialogBase::ReleaseDC(CSurface* dc) { WindowOf(*this).ReleaseDC(dc); }

void CDialogBase::Default() {
  CRecordedWindow& wnd = WindowOf(*this);
  if (wnd.Validate()) {
    wnd.Erase();
    ++wnd.Record().erases;
  }
}

void CDialogBase::EraseIconBackground(CSurface* dc) {
  CRecordedWindow& wnd = WindowOf(*this);
  wnd.CheckSurface(dc);
  wnd.Erase();
  ++wnd.Record().iconErases;
}

void CDialogBase::DrawIcon(CSurface* dc, int x, int y, IconHandle icon) {
  CRecordedWindow& wnd = WindowOf(*this);
  wnd.CheckSurface(dc);
  wnd.Record().iconDraws.push_back({x, y, icon});
  if (!icon) return;
  for (int row = 0; row < recording::kIconSide; ++row) {
    for (int col = 0; col < recording::kIconSide; ++col) {
      dc->SetPixel(x + col, y + row, recording::kIconMarker);
    }
  }
}

// Painting validates the window without erasing it: a handler that wants the
// background erased does so itself.
CPaintContext::CPaintContext(CDialogBase* wnd) : m_pWnd(wnd), m_pSurface(nullptr) {
  CRecordedWindow& native = WindowOf(*wnd);
  native.Validate();
  m_pSurface = native.Surface();
}

CPaintContext::~CPaintContext() {
  // A destructor must not throw, so no WindowOf() here.
  if (CRecordedWindow* native = DialogAccess::NativeWindow(*m_pWnd)) native->Present();
}
