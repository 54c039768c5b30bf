/*
 * Turns the plain data of a dialog template into Qt objects: a font, pixel measures, window flags
 * and child widgets. The font comes first, its letters give the base units, and the units turn
 * template coordinates into pixels when a control is placed. Making a control needs no units. No
 * state is kept between calls, and the parent widget owns the controls made.
 */
#include "qt_dialog_template.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QStringList>
#include <algorithm>
#include <cmath>

#include "platform/dialog_core.h"
#include "platform/native_window.h"
#include "qt_icon.h"

namespace {

QString FromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

QFont DialogFont(const DialogTemplate& tpl) {
  QStringList families;
  // Qt tries the families in order, so the template's own face must go in first.
  if (!tpl.fontFace.empty()) families << FromUtf8(tpl.fontFace);
  for (const char* name : {"ＭＳ Ｐゴシック", "MS PGothic", "IPAPGothic", "IPAGothic"}) {
    // A face the template already names is not listed twice.
    if (!families.contains(QString::fromUtf8(name))) families << QString::fromUtf8(name);
  }
  QFont font;
  font.setFamilies(families);
  // Qt accepts only sizes above zero, so a template without one gets 9 points.
  font.setPointSize(tpl.fontPoints > 0 ? tpl.fontPoints : 9);
  return font;
}

DialogUnits MeasureDialogUnits(const QFont& font, int logicalDpi) {
  const QFontMetrics metrics(font);
  const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  const bool drawn = std::all_of(letters.begin(), letters.end(), [&](QChar c) { return metrics.inFont(c); });
  // One missing letter is enough to get here. A point is 1/72 inch: 9 points at 96 dpi give 12
  // pixels. The font must have its size in points, as DialogFont() sets it, since pointSizeF() is
  // -1 otherwise.
  if (!drawn) return FallbackDialogUnits(static_cast<int>(std::lround(font.pointSizeF() * logicalDpi / 72.0)));
  return {AverageCharWidth(metrics.horizontalAdvance(letters)), metrics.height()};
}

DialogUnits FallbackDialogUnits(int pixelSize) {
  return {StandInBaseUnit(kDialogBaseUnitX, pixelSize), StandInBaseUnit(kDialogBaseUnitY, pixelSize)};
}

QRect ToPixels(const DialogUnits& units, int x, int y, int cx, int cy) {
  const Rect r = DialogUnitsToPixels(x, y, cx, cy, units.baseX, units.baseY);
  return QRect(r.left, r.top, r.Width(), r.Height());
}

Qt::WindowFlags DialogWindowFlags(unsigned style, bool owned) {
  // Qt::Window rather than Qt::Dialog for the application window: on X11 an
  // unowned Qt::Dialog is made transient for the client leader, which keeps
  // it out of the task list.
  Qt::WindowFlags flags = (style & kDlgAppWindow) || !owned ? Qt::Window : Qt::Dialog;
  // Turns off Qt's default decorations, so that the window has only those added below.
  flags |= Qt::CustomizeWindowHint;
  if (style & kDlgCaption) flags |= Qt::WindowTitleHint;
  if (style & kDlgSysMenu) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if (style & kDlgMinimizeBox) flags |= Qt::WindowMinimizeButtonHint;
  if (style & kDlgMaximizeBox) flags |= Qt::WindowMaximizeButtonHint;
  return flags;
}

QString StaticText(std::string_view text, unsigned style) {
  const QString raw = FromUtf8(text);
  if (style & kCtlNoPrefix) return raw;
  QString shown;
  for (qsizetype i = 0; i < raw.size(); ++i) {
    // "&OK" gives "OK" and "A&&B" gives "A&B", as the second "&" is copied without being looked
    // at. A lone "&" at the very end stays.
    if (raw[i] == u'&' && i + 1 < raw.size()) ++i;  // the marker goes, what follows stays
    shown += raw[i];
  }
  return shown;
}

QPixmap IconPixmap(const IconResource& icon, qreal ratio) {
  // At ratio 1.5 the side is 48 device pixels.
  const int side = ratio > 1 ? static_cast<int>(std::lround(native::IconSide() * ratio)) : native::IconSide();
  QPixmap pixmap = QPixmap::fromImage(PictureOfSide(icon, side));
  // With its ratio set, the 48 pixel picture still takes up 32 logical pixels. A ratio such as
  // 1.01 rounds back to side 32, and then counts as 1 to keep that size exact.
  pixmap.setDevicePixelRatio(side == native::IconSide() ? 1.0 : ratio);
  return pixmap;
}

void SetCaptionSpeech(QWidget* widget, std::string_view caption) {
  const core::CaptionSpeech speech = core::SpeechOfCaption(caption);
  // An empty string leaves the widget as it is, so Qt goes on deriving the name from its text.
  if (!speech.name.empty()) widget->setAccessibleName(FromUtf8(speech.name));
  if (!speech.description.empty()) widget->setAccessibleDescription(FromUtf8(speech.description));
}

QWidget* CreateControl(const ControlTemplate& ctl, const DialogUnits& units, QWidget* parent) {
  QWidget* widget = MakeControl(ctl, parent);
  PlaceControl(widget, ctl, units);
  return widget;
}

void PlaceControl(QWidget* widget, const ControlTemplate& ctl, const DialogUnits& units) {
  // Only the size is replaced below; the top left corner stays where the template puts it.
  QRect rect = ToPixels(units, ctl.x, ctl.y, ctl.cx, ctl.cy);
  // As a Windows icon control does, the control takes the icon's size,
  // whatever the template says.
  if (ctl.kind == ControlKind::Icon) rect.setSize(QSize(native::IconSide(), native::IconSide()));
  widget->setGeometry(rect);
}

QWidget* MakeControl(const ControlTemplate& ctl, QWidget* parent) {
  QWidget* widget = nullptr;
  switch (ctl.kind) {
    case ControlKind::DefPushButton:
    case ControlKind::PushButton: {
      auto* button = new QPushButton(FromUtf8(ctl.text), parent);
      button->setDefault(ctl.kind == ControlKind::DefPushButton);
      button->setAutoDefault(true);  // Enter presses the focused button
      button->setFocusPolicy(Qt::StrongFocus);
      // The window menu belongs to the dialog's background; the buttons
      // swallow right clicks rather than pass them on.
      button->setContextMenuPolicy(Qt::PreventContextMenu);
      SetCaptionSpeech(button, ctl.text);
      widget = button;
      break;
    }
    case ControlKind::Icon: {
      auto* label = new QLabel(parent);
      label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      // With an unknown icon number the label stays empty, but keeps its place and its spoken
      // name.
      if (const IconResource* icon = FindIconResource(ctl.resourceId)) {
        // The picture is chosen for the parent's scale at this moment; after a change of scale the
        // label needs a new one.
        label->setPixmap(IconPixmap(*icon, parent->devicePixelRatioF()));
      }
      // A picture with no text: a screen reader says its name.
      label->setAccessibleName(QString::fromStdString(core::IconName(ctl.resourceId)));
      widget = label;
      break;
    }
    case ControlKind::Text: {
      auto* label = new QLabel(StaticText(ctl.text, ctl.style), parent);
      // Otherwise QLabel guesses the format, and text that looks like HTML would be shown as
      // markup.
      label->setTextFormat(Qt::PlainText);
      label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      label->setWordWrap(true);
      widget = label;
      break;
    }
  }
  return widget;
}
