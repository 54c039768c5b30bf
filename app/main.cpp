#include <new>

#include "command_line.h"
#include "out_of_memory.h"
#include "platform/platform.h"

// The application object g_app is static; the backend starts the toolkit
// and calls its start-up hook. --version and --help are answered first,
// without a display. Memory that runs out ends the program with one line
// and status 1: a std::bad_alloc from an event is caught where Qt hands
// the event over (qt_app.cpp), one from elsewhere here, and one that
// cannot come back through the frames above it ends the program from the
// runtime's terminate handler. A library that does not check what malloc
// returns may still crash; that is beyond the program.
int main(int argc, char** argv) {
  EndOnOutOfMemoryWith("pelora: out of memory");
  if (const std::optional<int> status = AnswerCommandLine(argc, argv)) return *status;
  try {
    return RunApplication(argc, argv);
  } catch (const std::bad_alloc&) {
    EndForWantOfMemory();
  }
}
