#include "qt_scale_settings.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QScreen>
#include <QStringList>
#include <cstdlib>
#include <string_view>
#include <xcb/xcb.h>

#include "shown_text.h"

namespace {

constexpr int kBaseDpi = 96;  // the resolution at which the scale is 1

bool UsableFactor(const QString& text) {
  bool ok = false;
  const double factor = text.toDouble(&ok);  // as Qt reads it: C locale, spaces around allowed
  return ok && factor >= kMinScale && factor <= kMaxScale;  // false for NaN too
}

bool UsableFactorList(const QString& text) {
  for (const QString& item : text.split(u';', Qt::SkipEmptyParts)) {
    if (!UsableFactor(item.section(u'=', -1))) return false;  // SCREEN=FACTOR, or FACTOR alone
  }
  return true;
}

bool UsableDpi(const QString& text) {
  bool ok = false;
  const int dpi = text.toInt(&ok, 0);  // base 0, as Qt reads it: 0x60 is 96
  return ok && dpi >= kMinScale * kBaseDpi && dpi <= kMaxScale * kBaseDpi;
}

// The variable's value as the one line can show it: its bytes as they
// are in the environment, a control character (a newline would break the
// line) or a byte that is not UTF-8 written as \xNN.
QString Shown(const char* variable) {
  const QByteArray value = qgetenv(variable);
  const std::string_view bytes(value.constData(), static_cast<std::size_t>(value.size()));
  return QString::fromStdString(ShownText(bytes));
}

// The X server's Xft.dpi resource (the desktop's font resolution, which Qt
// scales by on X11), as its text; empty off X11 or where none is set.
QString XftDpi() {
  const auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  if (!x11) return {};
  xcb_connection_t* connection = x11->connection();
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
  if (!screen) return {};
  // The resources as xrdb sets them: "name:\tvalue" lines on the first
  // screen's root window.
  const xcb_get_property_cookie_t cookie = xcb_get_property(
      connection, 0, screen->root, XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING, 0, 1 << 16);
  xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, nullptr);
  if (!reply) return {};
  const QByteArray resources(static_cast<const char*>(xcb_get_property_value(reply)),
                             xcb_get_property_value_length(reply));
  std::free(reply);
  QString value;
  for (const QByteArray& line : resources.split('\n')) {
    if (line.startsWith("Xft.dpi:")) value = QString::fromUtf8(line.mid(8)).trimmed();  // the last one counts
  }
  return value;
}

// The scale settings there are, as NAME=VALUE, leaving out those set to
// the base scale, which make no scale of their own.
QStringList ScaleSettings() {
  QStringList settings;
  const auto add = [&](const char* name, const QString& value, bool base) {
    if (!value.isEmpty() && !base) settings << QLatin1StringView(name) + u'=' + value;
  };
  add("QT_SCALE_FACTOR", Shown("QT_SCALE_FACTOR"), qEnvironmentVariable("QT_SCALE_FACTOR").toDouble() == 1);
  bool allBase = true;
  for (const QString& item : qEnvironmentVariable("QT_SCREEN_SCALE_FACTORS").split(u';', Qt::SkipEmptyParts)) {
    allBase = allBase && item.section(u'=', -1).toDouble() == 1;
  }
  add("QT_SCREEN_SCALE_FACTORS", Shown("QT_SCREEN_SCALE_FACTORS"), allBase);
  add("QT_FONT_DPI", Shown("QT_FONT_DPI"), qEnvironmentVariable("QT_FONT_DPI").toInt(nullptr, 0) == kBaseDpi);
  const QString xftDpi = XftDpi();
  add("Xft.dpi", xftDpi, xftDpi.toDouble() == kBaseDpi);
  return settings;
}

}  // namespace

QString UnusableScreenScale() {
  // What the dialog is scaled by: its pixels by the screen's ratio, and its
  // font (and with it the layout, which is in dialog units) by that times
  // the font resolution over kBaseDpi. Qt divides the resolution by some
  // factors and not by others: both must lie in the range.
  qreal unusable = 0;
  for (const QScreen* screen : QGuiApplication::screens()) {
    const qreal pixels = screen->devicePixelRatio();
    for (const qreal scale : {pixels, pixels * screen->logicalDotsPerInchY() / kBaseDpi}) {
      if (!(scale >= kMinScale && scale <= kMaxScale)) unusable = scale;
    }
  }
  if (unusable == 0) return {};
  const QStringList settings = ScaleSettings();
  const QString scale = QString::number(unusable, 'g', 5);
  const QString range = QStringLiteral("is not from %1 to %2").arg(kMinScale).arg(kMaxScale);
  if (settings.isEmpty()) return QStringLiteral("the screen's scale %1 %2").arg(scale, range);
  return QStringLiteral("%1: the scale %2 %3 %4")
      .arg(settings.join(QStringLiteral(" and ")), scale,
           settings.size() == 1 ? QStringLiteral("it gives") : QStringLiteral("they give"), range);
}

QString UnusableScaleSetting() {
  struct Setting {
    const char* variable;
    bool (*usable)(const QString&);
    QString rule;
  };
  const QString range = QStringLiteral("from %1 to %2").arg(kMinScale).arg(kMaxScale);
  const Setting settings[] = {
      {"QT_SCALE_FACTOR", UsableFactor, QStringLiteral("a scale factor is a number ") + range},
      {"QT_SCREEN_SCALE_FACTORS", UsableFactorList,
       QStringLiteral("each screen's scale factor is a number ") + range},
      {"QT_FONT_DPI", UsableDpi,
       QStringLiteral("a font resolution is a whole number from %1 to %2")
           .arg(kMinScale * kBaseDpi)
           .arg(kMaxScale * kBaseDpi)},
  };
  for (const Setting& setting : settings) {
    const QString value = qEnvironmentVariable(setting.variable);
    if (!value.isEmpty() && !setting.usable(value)) {
      return QStringLiteral("%1=%2: %3")
          .arg(QLatin1StringView(setting.variable), Shown(setting.variable), setting.rule);
    }
  }
  return {};
}
