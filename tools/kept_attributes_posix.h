// What a replaced file keeps (on POSIX systems): its owner and group, its
// permission bits, and its extended attributes, the POSIX access ACL
// (system.posix_acl_access) among them. The rule is pelora-render(1)'s.
#pragma once

#include <sys/stat.h>

#include <string>

// The file being replaced, as the lookup found it.
struct OldFile {
  int entry;              // open O_PATH on it
  const struct stat* st;  // what fstat said of it
  int folder;             // its folder, open, and its name there: the way to
  const char* name;       // read its attributes where /proc is not mounted
};

// Gives fresh, the caller's new file (private, not yet written), all of
// that from old. What the caller may not give it (another user as owner, a
// group not the caller's, an attribute only a privileged caller may set) is
// not left out: the reason is returned, and the write is to be refused.
// Not carried over, as the shell's ">" would drop them: the set-user-ID and
// set-group-ID bits and file capabilities (security.capability). Returns
// "" when all is kept.
std::string KeepAttributes(const OldFile& old, int fresh);
