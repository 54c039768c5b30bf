#include "qt_startup.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QLibrary>
#include <QPluginLoader>
#include <QString>
#include <QStringList>
#include <algorithm>

namespace {

// How the interface id starts that every Qt platform plugin declares in its
// metadata (a version follows).
constexpr QLatin1StringView kPlatformPluginIid("org.qt-project.Qt.QPA.QPlatformIntegrationFactoryInterface");

enum class PluginState { kMissing, kBroken, kLoads };

struct PluginLookup {
  PluginState state = PluginState::kMissing;
  QString error;  // why it does not load, for kBroken
};

// The platform names Qt tries, in order: QT_QPA_PLATFORM is a list split at
// ';', each item a name with options after a ':' ("xcb:nograb").
QStringList RequestedPlatforms() {
  QStringList names;
  for (const QString& item : qEnvironmentVariable("QT_QPA_PLATFORM").split(u';', Qt::SkipEmptyParts)) {
    names << item.section(u':', 0, 0);
  }
  return names;
}

// Looks for the plugin whose metadata lists name, where Qt looks for it:
// QT_QPA_PLATFORM_PLUGIN_PATH, then platforms/ below each library path.
// Reading the metadata does not load a plugin; a plugin found is then
// loaded, so that one that cannot be (a library missing) is told apart.
PluginLookup FindPlatformPlugin(const QString& name) {
  QStringList dirs;
  const QString extra = qEnvironmentVariable("QT_QPA_PLATFORM_PLUGIN_PATH");
  if (!extra.isEmpty()) dirs << extra;
  for (const QString& path : QCoreApplication::libraryPaths()) dirs << path + QStringLiteral("/platforms");

  PluginLookup lookup;
  for (const QString& dir : dirs) {
    for (const QFileInfo& file : QDir(dir).entryInfoList(QDir::Files)) {
      if (!QLibrary::isLibrary(file.fileName())) continue;
      QPluginLoader loader(file.absoluteFilePath());
      const QJsonObject meta = loader.metaData();
      if (!meta.value(QLatin1StringView("IID")).toString().startsWith(kPlatformPluginIid)) continue;
      const QJsonArray keys =
          meta.value(QLatin1StringView("MetaData")).toObject().value(QLatin1StringView("Keys")).toArray();
      const bool named = std::any_of(keys.begin(), keys.end(), [&](const QJsonValue& key) {
        return key.toString().compare(name, Qt::CaseInsensitive) == 0;
      });
      if (!named) continue;
      if (loader.load()) return {PluginState::kLoads, {}};
      lookup = {PluginState::kBroken, loader.errorString()};
    }
  }
  return lookup;
}

QString UnsetOr(const char* variable, const QString& absent, const QString& present) {
  const QString value = qEnvironmentVariable(variable);
  return value.isEmpty() ? absent : present.arg(value);
}

// Why the platform called name did not start. A plugin that loads and
// still fails has found no server to talk to; for Wayland and X11 that is
// said with the variable that names the server.
QString Cause(const QString& name) {
  const PluginLookup plugin = FindPlatformPlugin(name);
  const bool wayland = name.startsWith(QLatin1StringView("wayland"), Qt::CaseInsensitive);
  switch (plugin.state) {
    case PluginState::kMissing:
      return QStringLiteral("the Qt platform plugin \"%1\" is not installed%2")
          .arg(name, wayland ? QStringLiteral(" (Debian package qt6-wayland)") : QString());
    case PluginState::kBroken:
      return QStringLiteral("the Qt platform plugin \"%1\" does not load (%2)").arg(name, plugin.error);
    case PluginState::kLoads:
      break;
  }
  if (wayland) {
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") &&
        !qEnvironmentVariable("WAYLAND_DISPLAY").startsWith(u'/')) {
      return QStringLiteral("no Wayland compositor (XDG_RUNTIME_DIR is not set)");
    }
    return UnsetOr("WAYLAND_DISPLAY", QStringLiteral("no Wayland compositor (WAYLAND_DISPLAY is not set)"),
                   QStringLiteral("no Wayland compositor answers at WAYLAND_DISPLAY=%1"));
  }
  if (name.compare(QLatin1StringView("xcb"), Qt::CaseInsensitive) == 0) {
    return UnsetOr("DISPLAY", QStringLiteral("no X server (DISPLAY is not set)"),
                   QStringLiteral("no X server answers at DISPLAY=%1"));
  }
  return QStringLiteral("the Qt platform plugin \"%1\" did not start").arg(name);
}

}  // namespace

void PrepareToolkitStart() {
  // Without a runtime directory no compositor can be reached (unless its
  // socket is passed in or named by a full path), and libwayland would say
  // so on stderr on its own: X11 alone is tried then.
  const bool waylandReachable = !qEnvironmentVariableIsEmpty("WAYLAND_SOCKET") ||
                                !qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") ||
                                qEnvironmentVariable("WAYLAND_DISPLAY").startsWith(u'/');
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", waylandReachable ? "wayland;xcb" : "xcb");
  }
  QGuiApplication::setDesktopFileName(QStringLiteral(PELORA_APP_ID));
}

std::string StartupFailureLine(const std::string& fatal) {
  QString line = QStringLiteral("pelora: ");
  if (!QGuiApplication::platformName().isEmpty()) {
    // A platform started; the failure is another one, which the toolkit
    // describes itself. Its first line is the gist.
    line += QString::fromStdString(fatal).section(u'\n', 0, 0).trimmed();
  } else {
    QStringList causes;
    for (const QString& name : RequestedPlatforms()) causes << Cause(name);
    causes.removeDuplicates();
    if (causes.isEmpty()) causes << QStringLiteral("QT_QPA_PLATFORM names no platform");
    line += QStringLiteral("cannot open a window: ") + causes.join(QStringLiteral("; "));
  }
  return (line + u'\n').toStdString();
}
