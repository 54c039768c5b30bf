// The command line on POSIX systems: the arguments are bytes, which the
// tool takes as they come (a UTF-8 locale's names are UTF-8).

#include <cstdio>
#include <new>

#include "command_line.h"
#include "out_of_memory.h"

// One call, so that the line reaches an unbuffered standard error in one
// write, without the C library allocating a buffer for it.
void PrintError(std::string_view line) {
  std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
}

int main(int argc, char** argv) {
  EndOnOutOfMemoryWith("pelora-render: out of memory");
  try {
    return PeloraRender(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
  } catch (const std::bad_alloc&) {
    return OutOfMemory();
  }
}
