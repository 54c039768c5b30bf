// The native window of a dialog: a top-level QDialog built from the
// dialog's template, passing the toolkit's events on to the dialog core.
#pragma once

#include <QDialog>
#include <QImage>
#include <vector>

#include "platform/native_window.h"
#include "qt_dialog_template.h"
#include "qt_surface.h"
#include "qt_window_menu.h"
#include "resources.h"

class QPlatformWindow;
class QScreen;

class CQtDialog final : public QDialog, public CNativeWindow {
 public:
  // The window and its controls, hidden; `owner` is the window it belongs
  // to, or nullptr.
  CQtDialog(CModalEvents& events, const DialogTemplate& tpl, QWidget* owner);

  // Shows the window and runs it modally until EndModal(); with focusFirst
  // the first tab stop has the focus. Returns at once if EndModal() came
  // first.
  void Run(bool focusFirst);

  // CNativeWindow
  void EndModal(int code) override;
  PixelSize ClientSize() const override;
  int Dpi() const override;
  bool IsMinimized() const override { return isMinimized(); }
  void SetIcon(IconHandle icon, bool big) override;
  CSurface& Surface() override { return *m_surface.Dc(); }
  void Present(const Rect& area) override;
  void EraseBackground() override { m_surface.Fill(Background()); }
  void EraseIconBackground() override { m_surface.Fill(Background()); }
  void DrawIcon(int x, int y, IconHandle icon) override;
  void PictureChanged(unsigned changes) override;
  void AnnouncePicture(const AccessiblePicture& picture) override;

  // The picture the dialog draws, as a screen reader is to hear of it now.
  std::optional<AccessiblePicture> Picture() const { return m_events.Picture(); }
  // A rectangle of the client area, in the surface's device pixels, on the
  // screen in Qt's coordinates (device-independent pixels), as Qt gives
  // every widget's place to a screen reader.
  QRect ScreenRect(const Rect& client) const;

  // Esc and every other way Qt has to reject a dialog: the Cancel command.
  void reject() override;

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void changeEvent(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  // Makes the template's controls, in its order, not yet placed.
  std::vector<QWidget*> CreateControls(const DialogTemplate& tpl);
  const QPlatformWindow* PlatformWindow() const;
  // The client area in device pixels, as the platform has it.
  QSize DeviceSize() const;
  // The surface and the window's backing store at DeviceSize(), and the
  // whole window repainted when that has changed.
  void FollowDeviceSize();
  // Whether the window's buffers are made at another scale than its
  // screen's: Qt 6.4's Wayland windows keep the output's scale they were
  // mapped at when that output's scale changes, and the compositor then
  // stretches them.
  bool ScaleOutdated() const;
  // The native window made again, which takes the screen's scale: hidden,
  // destroyed, and shown again by Run()'s loop.
  void RemakeWindow();
  // Watches that screen for a change of scale.
  void FollowScreen(QScreen* on);
  // Puts on the screen the device pixels at the window's right and bottom
  // edges that Qt's painting in logical pixels leaves out.
  void PresentEdge();
  // The window's background colour, which an erased surface holds.
  QRgb Background() const;
  // True when the region lies wholly under the controls: Qt repaints the
  // dialog there only because a control is not opaque.
  bool UnderControls(const QRegion& region) const;
  void OpenWindowMenu(QPoint globalPos, bool fromKeyboard);
  // The window's icon, of every picture SetIcon() has given, or of its
  // owner's icon where it has none.
  void ShowIcon();
  // At the window's first frame (or its first minimising): ShowIcon() once
  // the event in progress is done.
  void ShowIconSoon();
  QPoint ClientOrigin() const;

  CModalEvents& m_events;
  CQtSurface m_surface;
  // The backing store's sizes as FollowDeviceSize() last made it.
  QSize m_storeLogicalSize;
  QSize m_storeNativeSize;
  qreal m_storeRatio = 0;
  CQtWindowMenu m_windowMenu;
  QWidget* m_pFirstTabStop = nullptr;
  IconHandle m_hIconBig = nullptr;
  IconHandle m_hIconSmall = nullptr;
  bool m_bPresentOnly = false;
  bool m_bFramed = false;  // the window has had its first frame, or has been minimised
  bool m_bEnded = false;
  QMetaObject::Connection m_screenChange;  // to the window's screen's geometryChanged
  bool m_bRemade = false;  // RemakeWindow() ended exec() to show the window again
  qreal m_remadeForRatio = 0;  // the screen's scale RemakeWindow() last made the window for
};
