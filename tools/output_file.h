// Where pelora-render's bytes go, and how they get there on each system:
// output_file_posix.cpp and output_file_win32.cpp hold the two ways, and
// the build compiles one of them. Nothing else in the tool knows the
// system's calls.
#pragma once

#include <cstdint>
#include <span>
#include <string>

// Call first thing in main. SIGINT and SIGTERM (and SIGHUP where it exists)
// then remove the temporary file of a write in progress before the process
// ends with that signal; a signal that was ignored when the program started
// stays ignored. Where the system has a file size limit, going over it fails
// the write (with "file too large") instead of ending the process.
void InstallOutputSignalHandling();

// Writes data to standard output, in binary. Returns the reason it failed,
// in lower case ("no space left on device"), or "" on success.
std::string WriteStandardOutput(std::span<const std::uint8_t> data);

// Puts data in the file at path (UTF-8) and returns the reason it failed,
// in lower case, or "". How a file is replaced (whole or not at all, through
// a hidden temporary file beside it), what is refused and what a signal
// does are pelora-render's rules, written once in docs/man/pelora-render.1
// (DESCRIPTION, EXIT STATUS and SECURITY); each system's file here keeps
// them.
std::string WriteOutputFile(const std::string& path, std::span<const std::uint8_t> data);
