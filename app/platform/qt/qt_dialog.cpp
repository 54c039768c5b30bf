#include "qt_dialog.h"

#include <QAbstractButton>
#include <QContextMenuEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>

#include "platform/dialog_access.h"
#include "qt_dialog_template.h"

namespace {

// What the platform's system menu holds before the program adds to it.
std::vector<MenuItem> PlatformMenuItems() { return {{kMenuString, kSysClose, "閉じる(&C)"}}; }

}  // namespace

CQtDialog::CQtDialog(CDialogBase& dlg, const DialogTemplate& tpl, QWidget* owner)
    : QDialog(owner, DialogWindowFlags(tpl.style, owner != nullptr)),
      m_dlg(dlg),
      m_surface(QSize()),
      m_windowMenu(this, [this](unsigned id) { DialogAccess::SysCommand(m_dlg, id, 0); }) {
  setWindowTitle(QString::fromUtf8(tpl.caption.data(), static_cast<qsizetype>(tpl.caption.size())));
  if (tpl.style & kDlgSysMenu) m_sysMenu.emplace(PlatformMenuItems());

  setFont(DialogFont(tpl));
  const DialogUnits units = MeasureDialogUnits(font());
  CreateControls(tpl, units);

  const QSize client = ToPixels(units, 0, 0, tpl.cx, tpl.cy).size();
  if (tpl.style & kDlgSizeBorder) {
    resize(client);
  } else {
    setFixedSize(client);
  }
  m_surface.Resize(size());
}

void CQtDialog::CreateControls(const DialogTemplate& tpl, const DialogUnits& units) {
  // Created in template order, which is also Qt's tab order.
  for (const ControlTemplate& ctl : tpl.controls) {
    QWidget* widget = CreateControl(ctl, units, this);
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
      const int id = ctl.id;
      connect(button, &QAbstractButton::clicked, this,
              [this, id] { DialogAccess::Command(m_dlg, id, kButtonClicked); });
      // Sees the keyboard's context-menu request while the button has focus.
      button->installEventFilter(this);
    }
    if (!m_pFirstTabStop && (widget->focusPolicy() & Qt::TabFocus)) m_pFirstTabStop = widget;
  }
}

int CQtDialog::Run(bool focusFirst) {
  if (focusFirst && m_pFirstTabStop) m_pFirstTabStop->setFocus(Qt::TabFocusReason);
  if (m_bEnded) return m_nEndCode;
  exec();
  return m_nEndCode;
}

void CQtDialog::End(int code) {
  m_bEnded = true;
  m_nEndCode = code;
  done(code);
}

CMenu* CQtDialog::SystemMenu(bool revert) {
  if (!m_sysMenu) return nullptr;
  if (revert) {
    m_sysMenu.emplace(PlatformMenuItems());
    return nullptr;
  }
  return &*m_sysMenu;
}

void CQtDialog::SetIconImage(const QImage& image, bool big) {
  (big ? m_iconBig : m_iconSmall) = image;
  // One icon with both sizes, so that each place picks the one it shows.
  QIcon icon;
  for (const QImage* each : {&m_iconBig, &m_iconSmall}) {
    if (!each->isNull()) icon.addPixmap(QPixmap::fromImage(*each));
  }
  setWindowIcon(icon);
}

void CQtDialog::Present() {
  m_bPresentOnly = true;
  repaint();
  m_bPresentOnly = false;
}

void CQtDialog::reject() { DialogAccess::Command(m_dlg, kIdCancel, kButtonClicked); }

void CQtDialog::keyPressEvent(QKeyEvent* e) {
  // Keys the focused button does not use arrive here.
  const bool shiftF10 = e->key() == Qt::Key_F10 && e->modifiers() == Qt::ShiftModifier;
  if (e->key() == Qt::Key_Menu || shiftF10) {
    OpenWindowMenu(ClientOrigin(), true);
  } else if (e->key() == Qt::Key_F1 && e->modifiers() == Qt::NoModifier) {
    DialogAccess::Command(m_dlg, kIdHelp, 0);
  } else {
    QDialog::keyPressEvent(e);  // Enter: the default button; Esc: reject()
  }
}

void CQtDialog::closeEvent(QCloseEvent* e) {
  // The close box is the system menu's Close; the window closes only if the
  // handler ends the dialog.
  DialogAccess::SysCommand(m_dlg, kSysClose, 0);
  e->setAccepted(m_bEnded);
}

void CQtDialog::contextMenuEvent(QContextMenuEvent* e) {
  if (e->reason() != QContextMenuEvent::Mouse) {
    OpenWindowMenu(ClientOrigin(), true);
    return;
  }
  // Opened once the right press has been handled in full: when the press
  // is the second of a double click, the double-click event that follows it
  // would otherwise reach the new menu and close it at once.
  const QPoint pos = e->globalPos();
  QMetaObject::invokeMethod(this, [this, pos] { OpenWindowMenu(pos, false); }, Qt::QueuedConnection);
}

bool CQtDialog::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::ContextMenu &&
      static_cast<QContextMenuEvent*>(e)->reason() != QContextMenuEvent::Mouse) {
    OpenWindowMenu(ClientOrigin(), true);
    return true;
  }
  return QDialog::eventFilter(watched, e);
}

void CQtDialog::OpenWindowMenu(QPoint globalPos, bool fromKeyboard) {
  if (m_sysMenu) m_windowMenu.Open(*m_sysMenu, globalPos, fromKeyboard);
}

QPoint CQtDialog::ClientOrigin() const { return mapToGlobal(QPoint(0, 0)); }

void CQtDialog::paintEvent(QPaintEvent*) {
  // Qt has filled the background already. The paint handler draws into the
  // surface, which then goes over that background; pixels it left
  // transparent show the background.
  if (!m_bPresentOnly) {
    m_bInPaint = true;
    DialogAccess::Paint(m_dlg);
    m_bInPaint = false;
  }
  QPainter painter(this);
  m_surface.PresentTo(painter);
}

void CQtDialog::resizeEvent(QResizeEvent* e) {
  m_surface.Resize(size());
  QDialog::resizeEvent(e);
}

void CQtDialog::showEvent(QShowEvent* e) {
  // Not QDialog's, which would centre the window itself: where a window
  // first appears is the window manager's choice.
  QWidget::showEvent(e);
}
