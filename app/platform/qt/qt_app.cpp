// The Qt backend: the dialogs on Qt 6 Widgets, for Linux on X11 and
// Wayland. This file holds native::Run and the application-wide services.
//
// Does: windows and controls laid out from the templates in the dialog
// font's units; the surface in device pixels at any scale factor; a window
// menu of its own (Qt has no system menu) by right click, Shift+F10 and the
// Menu key; the picture for screen readers through QAccessible; one line
// on standard error when no window can open.
// Does not: paint a minimised window (Qt sends it no paint); have numbered
// resources (the templates and icons are compiled in).
#include "qt_app.h"

#include <QApplication>
#include <QLocale>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "out_of_memory.h"
#include "platform/dialog_core.h"
#include "platform/native_window.h"
#include "qt_font_config.h"
#include "qt_scale_settings.h"
#include "qt_session_bus.h"
#include "qt_startup.h"
#include "resources.h"

namespace {

// While the toolkit starts, its warnings are noise (a missing display
// produces several), and its fatal error aborts with a long explanation.
// Either way what to say is the one line that names the cause.
void StartupMessageHandler(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtFatalMsg) {
    std::fputs(StartupFailureLine(message.toStdString()).c_str(), stderr);
    std::_Exit(1);
  }
}

// Qt does not let an exception pass through its event loop: it prints
// four lines of its own and rethrows. Its documented way is to catch what
// an event handler throws in notify(), so a failed allocation there ends
// the program with the one line.
class CQtApplication : public QApplication {
 public:
  using QApplication::QApplication;

  bool notify(QObject* receiver, QEvent* event) override {
    try {
      return QApplication::notify(receiver, event);
    } catch (const std::bad_alloc&) {
      EndForWantOfMemory();
    }
  }
};

}  // namespace

void SetApplicationIdentity() {
  const VersionData& version = GetVersionData();
  const unsigned* v = version.fileVersion;
  QCoreApplication::setApplicationName(QString::fromUtf8(version.internalName.data(),
                                                         static_cast<qsizetype>(version.internalName.size())));
  QCoreApplication::setApplicationVersion(QStringLiteral("%1.%2.%3.%4").arg(v[0]).arg(v[1]).arg(v[2]).arg(v[3]));
}

int native::Run(int argc, char** argv, const std::function<bool()>& start) {
  // The program takes no command line, not even the toolkit's own options
  // such as -platform; QT_QPA_PLATFORM in the environment still applies.
  // Both must outlive the QApplication, which keeps references to them.
  char fallbackName[] = "pelora";
  char* qtArgv[] = {argc > 0 && argv[0] ? argv[0] : fallbackName, nullptr};
  int qtArgc = 1;

  SetApplicationIdentity();
  if (const std::string refusal = PrepareToolkitStart(); !refusal.empty()) {
    std::fputs(refusal.c_str(), stderr);
    return 1;
  }
  std::fputs(AvoidBusesThatDoNotAnswer().c_str(), stderr);
  // Qt's accessibility bridge gives QLocale()'s name as the locale of the
  // program's texts: the language they are in for this user.
  QLocale::setDefault(QLocale(QString::fromLatin1(core::LanguageTag(UserLanguage()))));
  const QtMessageHandler previous = qInstallMessageHandler(StartupMessageHandler);
  CQtApplication app(qtArgc, qtArgv);
  qInstallMessageHandler(previous);
  if (const QString unusable = UnusableScreenScale(); !unusable.isEmpty()) {
    std::fputs((QStringLiteral("pelora: cannot use ") + unusable + u'\n').toStdString().c_str(), stderr);
    return 1;
  }
  CFontConfigStart fontConfig;
  std::fputs(AvoidAnAccessibilityServiceThatDoesNotAnswer().c_str(), stderr);

  if (start()) app.exec();
  return 0;
}

unsigned native::UserLanguage() {
  return core::LanguageOfEnvironment([](const char* name) -> const char* { return std::getenv(name); });
}

void native::Beep() {
  // There is no help content; a beep acknowledges the key.
  QApplication::beep();
}
