// CDialogBase and CPaintContext on top of CQtDialog.
#include <QApplication>

#include "platform/dialog_access.h"
#include "platform/platform.h"
#include "qt_dialog.h"
#include "qt_icon.h"

struct CDialogBase::Window {
  Window(CDialogBase& dlg, const DialogTemplate& tpl, QWidget* owner) : widget(dlg, tpl, owner) {}

  CQtDialog widget;
};

CDialogBase::CDialogBase(int templateId) : m_nTemplateId(templateId) {}

CDialogBase::~CDialogBase() = default;

int CDialogBase::DoModal() {
  const DialogTemplate* tpl = FindDialogTemplate(m_nTemplateId);
  if (!tpl || m_pWindow) return -1;

  // An application window stands alone; any other dialog belongs to the
  // modal window it was opened from.
  QWidget* owner = tpl->style & kDlgAppWindow ? nullptr : QApplication::activeModalWidget();
  m_pWindow = std::make_unique<Window>(*this, *tpl, owner);
  const bool focusFirst = DialogAccess::InitDialog(*this);
  const int code = m_pWindow->widget.Run(focusFirst);
  // The owner becomes the active window again, its focus where it was; not
  // every platform of Qt's does that by itself when an owned window closes.
  if (owner && owner->isVisible()) owner->activateWindow();
  m_pWindow.reset();
  return code;
}

void CDialogBase::EndDialog(int code) {
  if (m_pWindow) m_pWindow->widget.End(code);
}

CMenu* CDialogBase::GetSystemMenu(bool revert) {
  return m_pWindow ? m_pWindow->widget.SystemMenu(revert) : nullptr;
}

void CDialogBase::SetIcon(IconHandle icon, bool big) {
  if (!m_pWindow) return;
  m_pWindow->widget.SetIconImage(icon ? (big ? icon->big : icon->small) : QImage(), big);
}

bool CDialogBase::IsIconic() const { return m_pWindow && m_pWindow->widget.isMinimized(); }

Rect CDialogBase::GetClientRect() const {
  if (!m_pWindow) return {0, 0, 0, 0};
  const QSize size = m_pWindow->widget.size();
  return {0, 0, size.width(), size.height()};
}

CSurface* CDialogBase::GetDC() { return m_pWindow ? m_pWindow->widget.Surface().Dc() : nullptr; }

void CDialogBase::ReleaseDC(CSurface* dc) {
  // Inside the paint message the surface is presented when the handler
  // returns; outside it, what was drawn goes to the screen now.
  if (!m_pWindow || !dc) return;
  if (!m_pWindow->widget.InPaintMessage()) m_pWindow->widget.Present();
}

void CDialogBase::Default() {
  // Validating and erasing, for the paint message: the toolkit has painted
  // the background, so the surface becomes transparent again.
  if (m_pWindow && m_pWindow->widget.InPaintMessage()) m_pWindow->widget.Surface().Clear();
}

void CDialogBase::EraseIconBackground(CSurface* dc) {
  if (!m_pWindow || dc != m_pWindow->widget.Surface().Dc()) return;
  CQtDialog& widget = m_pWindow->widget;
  widget.Surface().Fill(widget.palette().color(widget.backgroundRole()));
}

void CDialogBase::DrawIcon(CSurface* dc, int x, int y, IconHandle icon) {
  if (!m_pWindow || !icon || dc != m_pWindow->widget.Surface().Dc()) return;
  m_pWindow->widget.Surface().DrawImage(x, y, icon->big);
}

CPaintContext::CPaintContext(CDialogBase* wnd) : m_pWnd(wnd), m_pSurface(nullptr) {
  if (auto* window = DialogAccess::NativeWindow(*wnd)) {
    m_pSurface = window->widget.Surface().Dc();
  }
}

CPaintContext::~CPaintContext() {
  // Painting outside the paint message reaches the screen when it ends.
  auto* window = DialogAccess::NativeWindow(*m_pWnd);
  if (window && m_pSurface && !window->widget.InPaintMessage()) window->widget.Present();
}
