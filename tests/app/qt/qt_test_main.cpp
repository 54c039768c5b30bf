// The Qt backend's tests run in a real QApplication, on the offscreen
// platform unless the environment names another, with a home and a runtime
// directory of the process's own: what Qt or a library writes there (Qt
// makes "runtime-<user>" in the temporary folder when XDG_RUNTIME_DIR is
// not set) goes when the run ends.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  const QTemporaryDir own(QDir::tempPath() + QStringLiteral("/pelora-qt-tests-XXXXXX"));
  if (!own.isValid()) {
    std::fprintf(stderr, "pelora_qt_tests: no private folder: %s\n", qPrintable(own.errorString()));
    return 1;
  }
  qputenv("HOME", QFile::encodeName(own.filePath(QStringLiteral("home"))));
  qputenv("XDG_RUNTIME_DIR", QFile::encodeName(own.path()));
  for (const char* name : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"}) qunsetenv(name);
  QDir().mkpath(own.filePath(QStringLiteral("home")));
  testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  // Dialogs open and close one after another; none of them ends the run.
  QApplication::setQuitOnLastWindowClosed(false);
  return RUN_ALL_TESTS();
}
