// The native window of a CDialogBase: a top-level QDialog built from the
// dialog's template, passing the toolkit's events on to the dialog's
// handlers.
#pragma once

#include <QDialog>
#include <QImage>
#include <optional>

#include "platform/platform.h"
#include "qt_dialog_template.h"
#include "qt_surface.h"
#include "qt_window_menu.h"
#include "resources.h"

class CQtDialog : public QDialog {
 public:
  // The window and its controls, hidden; `owner` is the window it belongs
  // to, or nullptr.
  CQtDialog(CDialogBase& dlg, const DialogTemplate& tpl, QWidget* owner);

  // Shows the window and runs it modally until End(); returns End()'s code.
  // With focusFirst the first tab stop has the focus. Returns at once if
  // End() came first.
  int Run(bool focusFirst);
  void End(int code);

  // The system menu the window offers; nullptr if the template gives it
  // none. `revert` restores the platform's own items and returns nullptr.
  CMenu* SystemMenu(bool revert);
  void SetIconImage(const QImage& image, bool big);

  CQtSurface& Surface() { return m_surface; }
  // True while the dialog's paint handler runs.
  bool InPaintMessage() const { return m_bInPaint; }
  // Puts the surface on the screen now, without calling the paint handler.
  void Present();

  // Esc and every other way Qt has to reject a dialog: the Cancel command.
  void reject() override;

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void showEvent(QShowEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void CreateControls(const DialogTemplate& tpl, const DialogUnits& units);
  void OpenWindowMenu(QPoint globalPos, bool fromKeyboard);
  QPoint ClientOrigin() const;

  CDialogBase& m_dlg;
  std::optional<CMenu> m_sysMenu;
  CQtSurface m_surface;
  CQtWindowMenu m_windowMenu;
  QWidget* m_pFirstTabStop = nullptr;
  QImage m_iconBig;
  QImage m_iconSmall;
  bool m_bInPaint = false;
  bool m_bPresentOnly = false;
  bool m_bEnded = false;
  int m_nEndCode = 0;
};
