#include "qt_app.h"

#include <QApplication>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/dialog_core.h"
#include "platform/native_window.h"
#include "qt_scale_settings.h"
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
  const QtMessageHandler previous = qInstallMessageHandler(StartupMessageHandler);
  QApplication app(qtArgc, qtArgv);
  qInstallMessageHandler(previous);
  if (const QString unusable = UnusableScreenScale(); !unusable.isEmpty()) {
    std::fputs((QStringLiteral("pelora: cannot use ") + unusable + u'\n').toStdString().c_str(), stderr);
    return 1;
  }

  if (start()) app.exec();
  return 0;
}

unsigned native::UserLanguage() {
  return core::LanguageOfLocaleVariables(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"));
}

void native::Beep() {
  // There is no help content; a beep acknowledges the key.
  QApplication::beep();
}
