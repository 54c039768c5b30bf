#include "recorded_window.h"

#include <algorithm>
#include <stdexcept>

CRecordedWindow::CRecordedWindow(const DialogTemplate& tmpl)
    : m_pTemplate(&tmpl), m_surface(nullptr, 0, 0, 0) {
  RevertSystemMenu();
  const Rect client = DialogUnitsToPixels(0, 0, tmpl.cx, tmpl.cy, recording::kBaseUnitX,
                                          recording::kBaseUnitY);
  Resize(client.Width(), client.Height());
}

void CRecordedWindow::RevertSystemMenu() {
  if (m_pTemplate->style & kDlgSysMenu) {
    m_optMenu.emplace(recording::PlatformMenuItems());
  } else {
    m_optMenu.reset();
  }
}

void CRecordedWindow::Resize(int width, int height) {
  if (width < 0 || height < 0) throw std::logic_error("recording: negative client size");
  // A surface handed out would point into the pixels about to go.
  if (m_nDCs != 0) throw std::logic_error("recording: resized while a surface is out");
  m_nWidth = width;
  m_nHeight = height;
  m_vBits.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
  m_surface = CSurface(m_vBits.data(), width, height, width);
  // The screen shows the new size blank until something is drawn and presented.
  m_vScreen = m_vBits;
}

void CRecordedWindow::CheckSurface(const CSurface* dc) const {
  if (dc != &m_surface) throw std::logic_error("recording: not this window's surface");
}

void CRecordedWindow::Erase() { std::fill(m_vBits.begin(), m_vBits.end(), 0); }

void CRecordedWindow::Present() {
  m_vScreen = m_vBits;
  ++m_record.presentations;
}

CSurface* CRecordedWindow::AcquireDC() {
  ++m_nDCs;
  return &m_surface;
}

void CRecordedWindow::ReleaseDC(CSurface* dc) {
  CheckSurface(dc);
  if (m_nDCs == 0) throw std::logic_error("recording: ReleaseDC() without GetDC()");
  --m_nDCs;
  Present();
}

bool CRecordedWindow::Validate() {
  const bool was = m_bInvalid;
  m_bInvalid = false;
  return was;
}

CRecordedWindow& WindowOf(CDialogBase& dlg) {
  CRecordedWindow* wnd = DialogAccess::NativeWindow(dlg);
  if (!wnd) throw std::logic_error("recording: the dialog has no window");
  return *wnd;
}

const CRecordedWindow& WindowOf(const CDialogBase& dlg) {
  // DialogAccess hands the window out for changes only; this reads it.
  return WindowOf(const_cast<CDialogBase&>(dlg));
}
