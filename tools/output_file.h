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
// or "".
// - A regular file, or a name that does not exist yet, is replaced whole or
//   not at all: data goes into a hidden temporary file beside it
//   (.pelora-render-XXXXXX, whatever the target's name), which is renamed
//   over it once complete and removed on any failure or signal. A signal
//   that comes once the rename has begun lets it finish, and the process
//   then ends with success.
// - A file the caller may not write (its permission bits, ACL or
//   immutability; on Windows its read-only attribute or its security) is
//   refused ("permission denied") and left as it is. A replaced file keeps
//   its permissions, and its owner and group: where the caller may not give
//   the new file those (only root may give a file to another user), the
//   file is refused too. A new file gets the permissions the umask allows.
// - A symbolic link is followed (through any chain of links) and the file it
//   names is replaced in that way; the link itself stays. On POSIX systems,
//   in a sticky folder that everyone may write (/tmp), only a link of the
//   caller's or of the folder owner's is followed, as the kernel's
//   protected_symlinks rule has it; another's is refused ("permission
//   denied").
// - On POSIX systems the name is looked up once, and the owner, group and
//   mode come from what that lookup found. If the name holds anything else
//   by the time the new file would be renamed over it, the write is refused
//   and the name left as it is.
// - A device or named pipe that exists (/dev/null, a FIFO) is written in
//   place, as the shell's ">" would.
// - A directory is refused ("is a directory").
std::string WriteOutputFile(const std::string& path, std::span<const std::uint8_t> data);
