// The command line on POSIX systems: the arguments are bytes, which the
// tool takes as they come (a UTF-8 locale's names are UTF-8).

#include <cstdio>

#include "command_line.h"

void PrintError(const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); }

int main(int argc, char** argv) {
  return PeloraRender(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
}
