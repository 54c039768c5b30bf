// The tool's command line as each system hands it over, and its messages
// on the way back: command_line_posix.cpp and command_line_win32.cpp hold
// the system's entry point, which passes the arguments on in UTF-8, and the
// build compiles one of them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The tool itself (pelora_render.cpp): args are the arguments after the
// program's name, in UTF-8. Returns the exit status. It throws
// std::bad_alloc when an allocation fails: the entry point catches it,
// around the taking of the arguments too, and returns OutOfMemory().
int PeloraRender(const std::vector<std::string>& args);

// Says "pelora-render: out of memory" and returns the status of a file
// that could not be written, 1. It allocates nothing (on POSIX systems), so
// it can still speak when nothing more can be had. The tool allocates
// nothing once its output file is in place, so the file is then still the
// one it was, or whole.
int OutOfMemory();

// Shows line (UTF-8, no newline) on standard error, followed by a newline:
// on a Windows console as UTF-16, so that every name shows as it was given,
// and as UTF-8 bytes anywhere else. On POSIX systems it allocates nothing.
void PrintError(std::string_view line);
