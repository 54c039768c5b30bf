#include <cstdio>
#include <new>

#include "command_line.h"
#include "out_of_memory.h"
#include "platform/platform.h"

// The application object g_app is static; the backend starts the toolkit
// and calls its start-up hook. --version and --help are answered first,
// without a display. Memory that runs out ends the program with one line
// and status 1: a std::bad_alloc that comes back here is caught, and one
// that cannot come back through the toolkit's frames (its event loop's C
// code has no way through for an exception) ends it from the runtime's
// terminate handler instead.
int main(int argc, char** argv) {
  constexpr const char* kOutOfMemory = "pelora: out of memory";
  EndOnOutOfMemoryWith(kOutOfMemory);
  if (const std::optional<int> status = AnswerCommandLine(argc, argv)) return *status;
  try {
    return RunApplication(argc, argv);
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "%s\n", kOutOfMemory);
    return 1;
  }
}
