// What a program of the project does when memory runs out where nothing
// catches it: one line on standard error and status 1, never the C++
// runtime's abort (status 134). Toolkit-free, for the program and
// pelora-render alike.
#pragma once

// Call first thing in main. line is the whole message without its newline
// ("pelora: out of memory") and must outlive the program (a literal). From
// then on, when the C++ runtime gives up for want of memory (a
// std::bad_alloc that nothing caught, or that could not pass through the
// frames above it, or an exception that could not itself be allocated,
// which the runtime reports as no exception at all), the program prints
// line and ends with status 1 at once. Any other reason to give up goes to
// the runtime's own handler, which aborts.
void EndOnOutOfMemoryWith(const char* line);

// Prints the line given to EndOnOutOfMemoryWith and ends the program with
// status 1 at once, allocating nothing: for a catch of std::bad_alloc
// where nothing can be done but end.
[[noreturn]] void EndForWantOfMemory();
