#include "qt_dialog.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QBackingStore>
#include <QContextMenuEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTransform>
#include <QWindow>
#include <cmath>
#include <qpa/qplatformbackingstore.h>
#include <qpa/qplatformscreen.h>
#include <qpa/qplatformwindow.h>

#include "qt_accessible.h"
#include "qt_dialog_template.h"
#include "qt_font_config.h"
#include "qt_icon.h"
#include "qt_x11_icon.h"

CQtDialog::CQtDialog(CModalEvents& events, const DialogTemplate& tpl, QWidget* owner)
    : QDialog(owner, DialogWindowFlags(tpl.style, owner != nullptr)),
      m_events(events),
      m_windowMenu(this, [this](unsigned id) { m_events.OnSysCommand(id, 0); }) {
  setWindowTitle(QString::fromUtf8(tpl.caption.data(), static_cast<qsizetype>(tpl.caption.size())));
  SetCaptionSpeech(this, tpl.caption);

  // The controls are made while fontconfig may still be starting, and
  // placed once the font is measured.
  const std::vector<QWidget*> controls = CreateControls(tpl);
  FontConfigReady();
  setFont(DialogFont(tpl));
  const DialogUnits units = MeasureDialogUnits(font(), logicalDpiY());
  for (std::size_t i = 0; i < controls.size(); ++i) PlaceControl(controls[i], tpl.controls[i], units);

  const QSize client = ToPixels(units, 0, 0, tpl.cx, tpl.cy).size();
  if (tpl.style & kDlgSizeBorder) {
    resize(client);
  } else {
    setFixedSize(client);
  }
  // The surface covers the whole client area with opaque pixels, the
  // background included: Qt need not fill it first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  m_surface.Resize(DeviceSize(), Background());
}

std::vector<QWidget*> CQtDialog::CreateControls(const DialogTemplate& tpl) {
  std::vector<QWidget*> made;
  // Created in template order, which is also Qt's tab order.
  for (const ControlTemplate& ctl : tpl.controls) {
    QWidget* widget = MakeControl(ctl, this);
    made.push_back(widget);
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
      const int id = ctl.id;
      connect(button, &QAbstractButton::clicked, this,
              [this, id] { m_events.OnCommand(id, kButtonClicked); });
      // Sees the keyboard's context-menu request while the button has focus.
      button->installEventFilter(this);
    }
    if (!m_pFirstTabStop && (widget->focusPolicy() & Qt::TabFocus)) m_pFirstTabStop = widget;
  }
  return made;
}

void CQtDialog::Run(bool focusFirst) {
  if (focusFirst && m_pFirstTabStop) m_pFirstTabStop->setFocus(Qt::TabFocusReason);
  // Again after RemakeWindow(), whose hide() ends the loop.
  while (!m_bEnded) {
    m_bRemade = false;
    exec();
    if (!m_bRemade) break;
  }
}

bool CQtDialog::ScaleOutdated() const {
  const QPlatformWindow* platform = PlatformWindow();
  const QScreen* on = screen();
  return platform && on && on->handle() && platform->devicePixelRatio() != on->handle()->devicePixelRatio();
}

void CQtDialog::FollowScreen(QScreen* on) {
  disconnect(m_screenChange);
  if (!on) return;
  m_screenChange = connect(on, &QScreen::geometryChanged, this, [this] {
    // Queued: the window learns of the screen's new scale after the screen.
    QMetaObject::invokeMethod(this, [this] { RemakeWindow(); }, Qt::QueuedConnection);
  });
}

void CQtDialog::RemakeWindow() {
  if (m_bEnded || !ScaleOutdated()) return;
  // Not under a menu or a dialog of its own, whose loops run inside this
  // one's: tried again when the window is active again (eventFilter()).
  if (QApplication::activePopupWidget() || QApplication::activeModalWidget() != this) return;
  // Once for each scale the screen takes: where a platform's new window
  // still has another scale, it stays so rather than being made for ever.
  const qreal target = screen()->handle()->devicePixelRatio();
  if (target == m_remadeForRatio) return;
  m_remadeForRatio = target;
  QWidget* focus = focusWidget();
  m_bRemade = true;
  hide();
  destroy();
  // exec() shows it again, made anew at the screen's scale.
  if (focus) focus->setFocus();
}

void CQtDialog::EndModal(int code) {
  m_bEnded = true;
  done(code);
}

void CQtDialog::SetIcon(IconHandle icon, bool big) {
  (big ? m_hIconBig : m_hIconSmall) = icon;
  // Set before the window shows, the icon's pictures would be converted
  // and handed to the window manager, which reads them all, before the
  // window is mapped and before its first frame. The frame goes first; the
  // icon follows at once (ShowIconSoon()).
  if (m_bFramed) ShowIcon();
}

void CQtDialog::ShowIconSoon() {
  if (m_bFramed) return;
  m_bFramed = true;
  // Queued: after the frame in progress has been put on the screen.
  QMetaObject::invokeMethod(this, [this] { ShowIcon(); }, Qt::QueuedConnection);
}

void CQtDialog::ShowIcon() {
  // The window's own icon, or else its owner's, which a Qt window takes
  // when it has none of its own.
  const CQtDialog* from = this;
  while (from && !from->m_hIconSmall && !from->m_hIconBig) {
    from = dynamic_cast<const CQtDialog*>(from->parentWidget());
  }
  if (!from) return;
  // Every picture, so that each place picks the one it shows: the small
  // icon's 16 pixel picture, the big icon's 32 pixel one and its larger
  // ones (a task switcher wants 48 and more).
  std::vector<QImage> pictures;
  if (from->m_hIconSmall && !from->m_hIconSmall->small.isNull()) pictures.push_back(from->m_hIconSmall->small);
  if (from->m_hIconBig) {
    if (!from->m_hIconBig->big.isNull()) pictures.push_back(from->m_hIconBig->big);
    pictures.insert(pictures.end(), from->m_hIconBig->larger.begin(), from->m_hIconBig->larger.end());
  }
  // On X11 at a device pixel ratio of 1, where Qt would hand each picture
  // over as it is, straight into the window's property (qt_x11_icon.h).
  const auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  if (x11 && x11->connection() && QGuiApplication::platformName() == QLatin1StringView("xcb") &&
      qApp->devicePixelRatio() <= 1.0 && windowHandle() && windowHandle()->handle()) {
    PutX11WindowIcon(x11->connection(), static_cast<std::uint32_t>(winId()), pictures);
    return;
  }
  if (from != this) return;  // Qt gives the owner's icon itself
  QIcon all;
  for (const QImage& picture : pictures) all.addPixmap(QPixmap::fromImage(picture));
  setWindowIcon(all);
}

PixelSize CQtDialog::ClientSize() const {
  const QSize size = m_surface.Size();
  return {size.width(), size.height()};
}

int CQtDialog::Dpi() const { return static_cast<int>(std::lround(devicePixelRatioF() * kDefaultDpi)); }

const QPlatformWindow* CQtDialog::PlatformWindow() const {
  const QWindow* window = windowHandle();
  return window ? window->handle() : nullptr;
}

QSize CQtDialog::DeviceSize() const {
  // The window's own size, as the platform has it: an X11 window's pixels,
  // a Wayland surface's buffer. Never the logical size scaled back: that is
  // the window's size divided by the ratio and rounded to a whole number,
  // and times the ratio it can come out one pixel more or less (262 pixels
  // at 1.25 are 209.6, rounded 210, which are 262.5 pixels).
  if (const QPlatformWindow* platform = PlatformWindow()) {
    return platform->geometry().size() * platform->devicePixelRatio();
  }
  // Before the window exists: the size Qt will make it.
  return size() * devicePixelRatioF();
}

void CQtDialog::FollowDeviceSize() {
  const QSize device = DeviceSize();
  bool repaint = device != m_surface.Size();
  m_surface.Resize(device, Background());
  // Qt makes the window's backing store from the logical size too, one
  // device pixel past the window (which on Wayland shows beyond its edge)
  // or one short of it (which leaves its last row or column unpainted).
  // Given the logical size first, Qt keeps the one made here; where it has
  // made one of its own since, that is made again.
  QBackingStore* store = backingStore();
  const QPlatformWindow* platform = PlatformWindow();
  if (store && store->handle() && platform) {
    // Also when only the scale has changed (the output's own, on Wayland):
    // the store's buffer is made at the scale it is resized at, and one of
    // the old scale the compositor would stretch.
    const QSize native = platform->geometry().size();
    const qreal ratio = platform->devicePixelRatio();
    if (store->size() != size() || store->size() != m_storeLogicalSize || native != m_storeNativeSize ||
        ratio != m_storeRatio) {
      if (store->size() != size()) store->resize(size());
      store->handle()->resize(native, QRegion());
      m_storeLogicalSize = store->size();
      m_storeNativeSize = native;
      m_storeRatio = ratio;
      repaint = true;  // a new backing store holds nothing yet
    }
  }
  // Also where the logical size stays the same (402 and 403 pixels at 1.25
  // are both 322 logical ones), when Qt has no resize of its own to repaint
  // for.
  if (repaint) update();
}

QRgb CQtDialog::Background() const { return palette().color(backgroundRole()).rgb(); }

bool CQtDialog::UnderControls(const QRegion& region) const {
  QRegion rest = region;
  for (const QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (child->isVisible()) rest -= child->geometry();
  }
  return rest.isEmpty();
}

void CQtDialog::Present(const Rect& area) {
  if (area.right <= area.left || area.bottom <= area.top) return;
  // The area in logical pixels, rounded outwards: at a fractional ratio
  // the window repaints the device pixels it covers and at most one more
  // on each side, which the surface holds as well.
  const qreal ratio = devicePixelRatioF();
  const int left = static_cast<int>(std::floor(area.left / ratio));
  const int top = static_cast<int>(std::floor(area.top / ratio));
  const int right = static_cast<int>(std::ceil(area.right / ratio));
  const int bottom = static_cast<int>(std::ceil(area.bottom / ratio));
  m_bPresentOnly = true;
  repaint(QRect(left, top, right - left, bottom - top));
  m_bPresentOnly = false;
}

void CQtDialog::DrawIcon(int x, int y, IconHandle icon) { m_surface.DrawImage(x, y, icon->big); }

void CQtDialog::PictureChanged(unsigned changes) {
  // With no screen reader there, nobody to tell and no object to make.
  if (!QAccessible::isActive()) return;
  auto* dialog = dynamic_cast<CQtDialogAccessible*>(QAccessible::queryAccessibleInterface(this));
  QAccessibleInterface* picture = dialog ? dialog->Picture() : nullptr;
  if (!picture) return;
  if (changes & kPictureName) {
    QAccessibleEvent event(picture, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
  }
  if (changes & kPictureDescription) {
    QAccessibleEvent event(picture, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&event);
  }
}

void CQtDialog::AnnouncePicture(const AccessiblePicture& picture) {
  if (!QAccessible::isActive()) return;
  if (auto* dialog = dynamic_cast<CQtDialogAccessible*>(QAccessible::queryAccessibleInterface(this))) {
    dialog->Announce(QString::fromStdString(picture.name), QString::fromStdString(picture.description));
  }
}

QRect CQtDialog::ScreenRect(const Rect& client) const {
  const qreal ratio = devicePixelRatioF();
  const QPointF topLeft(client.left / ratio, client.top / ratio);
  const QPointF bottomRight(client.right / ratio, client.bottom / ratio);
  // Rounded outward, so that the rectangle covers every device pixel of
  // the square.
  const QPoint from(static_cast<int>(std::floor(topLeft.x())), static_cast<int>(std::floor(topLeft.y())));
  const QPoint to(static_cast<int>(std::ceil(bottomRight.x())), static_cast<int>(std::ceil(bottomRight.y())));
  return QRect(mapToGlobal(from), mapToGlobal(to) - QPoint(1, 1));
}

void CQtDialog::reject() { m_events.OnCommand(kIdCancel, kButtonClicked); }

void CQtDialog::keyPressEvent(QKeyEvent* e) {
  // Keys the focused button does not use arrive here.
  const bool shiftF10 = e->key() == Qt::Key_F10 && e->modifiers() == Qt::ShiftModifier;
  if (e->key() == Qt::Key_Menu || shiftF10) {
    OpenWindowMenu(ClientOrigin(), true);
  } else if (e->key() == Qt::Key_F1 && e->modifiers() == Qt::NoModifier) {
    m_events.OnCommand(kIdHelp, 0);
  } else {
    QDialog::keyPressEvent(e);  // Enter: the default button; Esc: reject()
  }
}

void CQtDialog::closeEvent(QCloseEvent* e) {
  // The close box is the system menu's Close; the window closes only if the
  // handler ends the dialog.
  m_events.OnSysCommand(kSysClose, 0);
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
  if (watched == windowHandle()) {
    if (e->type() == QEvent::Expose) FollowDeviceSize();
    // Active again after a menu or a dialog of its own: a new scale left
    // for then (RemakeWindow()) is followed now.
    if (e->type() == QEvent::FocusIn && ScaleOutdated()) {
      QMetaObject::invokeMethod(this, [this] { RemakeWindow(); }, Qt::QueuedConnection);
    }
    return false;
  }
  if (e->type() == QEvent::ContextMenu &&
      static_cast<QContextMenuEvent*>(e)->reason() != QContextMenuEvent::Mouse) {
    OpenWindowMenu(ClientOrigin(), true);
    return true;
  }
  return QDialog::eventFilter(watched, e);
}

void CQtDialog::OpenWindowMenu(QPoint globalPos, bool fromKeyboard) {
  if (const CMenu* menu = m_events.SystemMenu()) m_windowMenu.Open(*menu, globalPos, fromKeyboard);
}

QPoint CQtDialog::ClientOrigin() const { return mapToGlobal(QPoint(0, 0)); }

void CQtDialog::paintEvent(QPaintEvent* e) {
  if (ScaleOutdated()) {
    QMetaObject::invokeMethod(this, [this] { RemakeWindow(); }, Qt::QueuedConnection);
  }
  // A new device pixel ratio (the window moved to another screen) is a new
  // surface, as a new size is.
  m_surface.Resize(DeviceSize(), Background());
  // The paint handler draws into the surface, which then goes on the
  // screen as it is, over the whole region. What the surface holds stays valid
  // between paint events, so a repaint of the area under a control (a
  // button's pressed look) only shows it again: the window's contents were
  // not lost there, and a native dialog would get no paint message.
  if (!m_bPresentOnly && !UnderControls(e->region())) m_events.OnPaint();
  {
    QPainter painter(this);
    // A window past the largest surface, or one the system had no memory
    // for: the surface covers its top left, the background the rest.
    if (m_surface.Size() != DeviceSize()) painter.fillRect(rect(), Background());
    m_surface.PresentTo(painter, devicePixelRatioF());
  }
  // Presenting the square alone leaves the edges, which lie in the margins.
  if (!m_bPresentOnly) PresentEdge();
  ShowIconSoon();
}

void CQtDialog::PresentEdge() {
  // Qt paints and flushes whole logical pixels, their device pixels rounded
  // to the nearest: the window's last device row or column can lie past
  // them (258 pixels at 1.75 are 147 logical ones, which end at 257.25).
  const qreal ratio = devicePixelRatioF();
  const QRegion edge = QRegion(QRect(QPoint(0, 0), m_surface.Size())) -
                       QTransform::fromScale(ratio, ratio).map(QRegion(rect()));
  QBackingStore* store = backingStore();
  if (edge.isEmpty() || !store || !store->handle()) return;
  // Into the backing store, which is a Wayland window's buffer: it reaches
  // the screen whole.
  if (QPaintDevice* device = store->handle()->paintDevice(); device && device->devType() == QInternal::Image) {
    m_surface.CopyTo(*static_cast<QImage*>(device), edge);
  }
  // An X11 window gets only what Qt flushes, clipped to its logical size:
  // the rest straight from the surface.
  if (const auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>()) {
    m_surface.PutToX11Window(x11->connection(), static_cast<std::uint32_t>(winId()), edge);
  }
}

void CQtDialog::resizeEvent(QResizeEvent* e) {
  FollowDeviceSize();
  QDialog::resizeEvent(e);
}

void CQtDialog::changeEvent(QEvent* e) {
  // A window minimised before its first frame gets no paint until it is
  // restored; the icon, which stands for it meanwhile, goes at once.
  if (e->type() == QEvent::WindowStateChange && isMinimized()) ShowIconSoon();
  QDialog::changeEvent(e);
}

void CQtDialog::showEvent(QShowEvent* e) {
  // The window's own resizes reach the widget only where they change its
  // logical size; each is exposed, and seen there.
  if (QWindow* window = windowHandle()) {
    window->installEventFilter(this);
    // A screen's scale can change with no event to the window (an
    // output's own, on Wayland); its logical size changes with it.
    FollowScreen(window->screen());
    connect(window, &QWindow::screenChanged, this, &CQtDialog::FollowScreen, Qt::UniqueConnection);
  }
  FollowDeviceSize();
  // Not QDialog's, which would centre the window itself: where a window
  // first appears is the window manager's choice.
  QWidget::showEvent(e);
}

bool native::RunModal(const DialogTemplate& tpl, CModalEvents& events, CNativeWindow* owner) {
  // Every native window of this backend is a CQtDialog.
  QWidget* ownerWidget = static_cast<CQtDialog*>(owner);
  // Before the window exists, so that Qt never makes it another one.
  InstallDialogAccessibleFactory();
  CQtDialog window(events, tpl, ownerWidget);
  window.Run(events.OnInitDialog(window));
  // The owner becomes the active window again, its focus where it was; not
  // every platform of Qt's does that by itself when an owned window closes.
  if (ownerWidget && ownerWidget->isVisible()) ownerWidget->activateWindow();
  return true;
}
