#include "qt_scale_settings.h"

#include <QByteArray>
#include <QStringList>
#include <string_view>

#include "shown_text.h"

namespace {

constexpr int kBaseDpi = 96;  // the resolution at which the scale is 1

bool UsableFactor(const QString& text) {
  bool ok = false;
  const double factor = text.toDouble(&ok);  // as Qt reads it: C locale, spaces around allowed
  return ok && factor >= kMinScaleFactor && factor <= kMaxScaleFactor;  // false for NaN too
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
  return ok && dpi >= kMinScaleFactor * kBaseDpi && dpi <= kMaxScaleFactor * kBaseDpi;
}

// The variable's value as the one line can show it: its bytes as they
// are in the environment, a control character (a newline would break the
// line) or a byte that is not UTF-8 written as \xNN.
QString Shown(const char* variable) {
  const QByteArray value = qgetenv(variable);
  const std::string_view bytes(value.constData(), static_cast<std::size_t>(value.size()));
  return QString::fromStdString(ShownText(bytes));
}

}  // namespace

QString UnusableScaleSetting() {
  struct Setting {
    const char* variable;
    bool (*usable)(const QString&);
    QString rule;
  };
  const QString range = QStringLiteral("from %1 to %2").arg(kMinScaleFactor).arg(kMaxScaleFactor);
  const Setting settings[] = {
      {"QT_SCALE_FACTOR", UsableFactor, QStringLiteral("a scale factor is a number ") + range},
      {"QT_SCREEN_SCALE_FACTORS", UsableFactorList,
       QStringLiteral("each screen's scale factor is a number ") + range},
      {"QT_FONT_DPI", UsableDpi,
       QStringLiteral("a font resolution is a whole number from %1 to %2")
           .arg(kMinScaleFactor * kBaseDpi)
           .arg(kMaxScaleFactor * kBaseDpi)},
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
