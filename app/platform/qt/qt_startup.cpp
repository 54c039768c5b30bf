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

#include "qt_scale_settings.h"
#include "qt_start_limits.h"
#include "qt_x_server.h"
#include "shown_text.h"

namespace {

// The platforms asked for, as PrepareToolkitStart found them; the failure
// line names the cause for each.
QStringList g_requestedPlatforms;

// Why the X server did not take the client PrepareToolkitStart connected
// first, or empty.
QString g_xServerProblem;

// How the interface id starts that every Qt platform plugin declares in its
// metadata (a version follows).
constexpr QLatin1StringView kPlatformPluginIid("org.qt-project.Qt.QPA.QPlatformIntegrationFactoryInterface");

enum class PluginState { kMissing, kBroken, kLoads };

struct PluginLookup {
  PluginState state = PluginState::kMissing;
  QString error;  // why it does not load, for kBroken
};

// QT_QPA_PLATFORM is a list split at ';', each item a name with options
// after a ':' ("xcb:nograb").
QString PlatformName(const QString& item) { return item.section(u':', 0, 0); }

bool IsWayland(const QString& name) { return name.startsWith(QLatin1StringView("wayland"), Qt::CaseInsensitive); }

bool IsX11(const QString& name) { return name.compare(QLatin1StringView("xcb"), Qt::CaseInsensitive) == 0; }

// Whether libwayland has a compositor to look for: a socket passed in, or
// one named by a full path, or a runtime directory to find it in (which
// libwayland takes only as a full path, and complains on stderr otherwise).
bool WaylandReachable() {
  return !qEnvironmentVariableIsEmpty("WAYLAND_SOCKET") ||
         qEnvironmentVariable("XDG_RUNTIME_DIR").startsWith(u'/') ||
         qEnvironmentVariable("WAYLAND_DISPLAY").startsWith(u'/');
}

// Whether the compositor's socket is there to connect to: passed in, or a
// file at WAYLAND_DISPLAY's path (by default wayland-0 in the runtime
// directory). Where it is not, libwayland fails at once; leaving Wayland
// untried when another platform follows lets that one be asked first (the
// X server, by PrepareToolkitStart).
bool WaylandSocketThere() {
  if (!qEnvironmentVariableIsEmpty("WAYLAND_SOCKET")) return true;
  QString name = qEnvironmentVariable("WAYLAND_DISPLAY");
  if (name.isEmpty()) name = QStringLiteral("wayland-0");
  return QFileInfo::exists(name.startsWith(u'/') ? name : qEnvironmentVariable("XDG_RUNTIME_DIR") + u'/' + name);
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
  const bool wayland = IsWayland(name);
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
    if (!WaylandReachable()) {
      return UnsetOr("XDG_RUNTIME_DIR", QStringLiteral("no Wayland compositor (XDG_RUNTIME_DIR is not set)"),
                     QStringLiteral("no Wayland compositor (XDG_RUNTIME_DIR=%1 is not a full path)"));
    }
    return UnsetOr("WAYLAND_DISPLAY", QStringLiteral("no Wayland compositor (WAYLAND_DISPLAY is not set)"),
                   QStringLiteral("no Wayland compositor answers at WAYLAND_DISPLAY=%1"));
  }
  if (IsX11(name)) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) return QStringLiteral("no X server (DISPLAY is not set)");
    if (!g_xServerProblem.isEmpty()) return g_xServerProblem;
    const QString problem = CheckXServer(qEnvironmentVariable("DISPLAY")).problem;
    return problem.isEmpty() ? QStringLiteral("no X server answers at DISPLAY=%1").arg(qEnvironmentVariable("DISPLAY"))
                             : problem;
  }
  return QStringLiteral("the Qt platform plugin \"%1\" did not start").arg(name);
}

}  // namespace

std::string PrepareToolkitStart() {
  if (std::string refusal = EnsureStartLimits(); !refusal.empty()) return refusal;
  const QString unusable = UnusableScaleSetting();
  if (!unusable.isEmpty()) return (QStringLiteral("pelora: cannot use ") + unusable + u'\n').toStdString();

  const bool waylandReachable = WaylandReachable();
  QString asked = qEnvironmentVariable("QT_QPA_PLATFORM");
  if (asked.isEmpty()) asked = waylandReachable ? QStringLiteral("wayland;xcb") : QStringLiteral("xcb");
  const QStringList items = asked.split(u';', Qt::SkipEmptyParts);
  QStringList tried;
  g_requestedPlatforms.clear();
  for (const QString& item : items) {
    g_requestedPlatforms << PlatformName(item);
    if (waylandReachable || !IsWayland(PlatformName(item))) tried << item;
  }
  const auto wayland = [](const QString& item) { return IsWayland(PlatformName(item)); };
  if (!std::all_of(tried.begin(), tried.end(), wayland) && !WaylandSocketThere()) tried.removeIf(wayland);
  // X11 tried first: its server is asked here, so that its refusal is named
  // in the one line and a server that does not answer is not waited for
  // without end. Where Qt would only fail, it still tries, and the line
  // names the cause as for any platform.
  g_xServerProblem.clear();
  if (!tried.isEmpty() && IsX11(PlatformName(tried.first())) && !qEnvironmentVariableIsEmpty("DISPLAY")) {
    const XServerCheck check = CheckXServer(qEnvironmentVariable("DISPLAY"));
    g_xServerProblem = check.problem;
    if (check.qtWouldMisbehave) tried.removeIf([](const QString& item) { return IsX11(PlatformName(item)); });
  }
  // Nothing left to try (Wayland alone, out of reach, or the X server
  // refused): the line is said here, before libwayland or libxcb could add
  // its own.
  if (tried.isEmpty() && !items.isEmpty()) return StartupFailureLine({});
  if (tried.size() < items.size() || qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", tried.join(u';').toUtf8());
  }
  QGuiApplication::setDesktopFileName(QStringLiteral(PELORA_APP_ID));
  return {};
}

std::string StartupFailureLine(const std::string& fatal) {
  QString line = QStringLiteral("pelora: ");
  if (!QGuiApplication::platformName().isEmpty()) {
    // A platform started; the failure is another one, which the toolkit
    // describes itself. Its first line is the gist.
    line += QString::fromStdString(fatal).section(u'\n', 0, 0).trimmed();
  } else {
    QStringList causes;
    for (const QString& name : g_requestedPlatforms) causes << Cause(name);
    causes.removeDuplicates();
    if (causes.isEmpty()) causes << QStringLiteral("QT_QPA_PLATFORM names no platform");
    line += QStringLiteral("cannot open a window: ") + causes.join(QStringLiteral("; "));
  }
  // The causes copy the environment's values and the toolkit's words.
  return ShownText(line.toStdString()) + '\n';
}
