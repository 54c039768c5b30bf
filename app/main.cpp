#include "command_line.h"
#include "platform/platform.h"

// The application object g_app is static; the backend starts the toolkit
// and calls its start-up hook. --version and --help are answered first,
// without a display.
int main(int argc, char** argv) {
  if (const std::optional<int> status = AnswerCommandLine(argc, argv)) return *status;
  return RunApplication(argc, argv);
}
