// The tool's command line as each system hands it over, and its messages
// on the way back: command_line_posix.cpp and command_line_win32.cpp hold
// the system's entry point, which passes the arguments on in UTF-8, and the
// build compiles one of them.
#pragma once

#include <string>
#include <vector>

// The tool itself (pelora_render.cpp): args are the arguments after the
// program's name, in UTF-8. Returns the exit status.
int PeloraRender(const std::vector<std::string>& args);

// Shows line (UTF-8, no newline) on standard error, followed by a newline:
// on a Windows console as UTF-16, so that every name shows as it was given,
// and as UTF-8 bytes anywhere else.
void PrintError(const std::string& line);
