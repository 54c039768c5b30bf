// The Qt backend's tests run in a real QApplication, on the offscreen
// platform unless the environment names another.
#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  // Dialogs open and close one after another; none of them ends the run.
  QApplication::setQuitOnLastWindowClosed(false);
  return RUN_ALL_TESTS();
}
