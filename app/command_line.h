// The two questions a program on Linux answers without starting: --version
// and --help. The program takes no other command line.
#pragma once

#include <optional>

// When the one argument is --version or --help: prints the version line or
// the usage to standard output and returns the exit status, 0, or 1 when
// the text could not be written. For any other command line returns nothing,
// and the program starts as it always does, its arguments unread.
std::optional<int> AnswerCommandLine(int argc, char** argv);
