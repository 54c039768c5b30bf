#include "qt_start_limits.h"

#include <fcntl.h>
#include <sys/resource.h>

#include <cerrno>

namespace {

// How many descriptors below limit are free, counting up from 0 and
// stopping at wanted: a new descriptor takes the lowest free number below
// the soft limit, so open ones above it take nothing from the count.
rlim_t FreeDescriptors(rlim_t limit, rlim_t wanted) {
  rlim_t free = 0;
  for (rlim_t fd = 0; fd < limit && free < wanted; ++fd) {
    if (::fcntl(static_cast<int>(fd), F_GETFD) == -1 && errno == EBADF) ++free;
  }
  return free;
}

// Raises the soft limit of resource to at least wanted, within its hard
// limit; returns false when the hard limit is lower.
bool RaiseTo(int resource, struct rlimit* limit, rlim_t wanted) {
  if (limit->rlim_cur == RLIM_INFINITY || limit->rlim_cur >= wanted) return true;
  if (limit->rlim_max != RLIM_INFINITY && limit->rlim_max < wanted) return false;
  limit->rlim_cur = wanted;
  return ::setrlimit(resource, limit) == 0;
}

std::string Line(const std::string& cause) { return "pelora: cannot open a window: " + cause + "\n"; }

}  // namespace

std::string EnsureStartLimits() {
  struct rlimit files {};
  if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY) {
    const rlim_t free = FreeDescriptors(files.rlim_cur, kFreeDescriptorsNeeded);
    if (free < kFreeDescriptorsNeeded &&
        !RaiseTo(RLIMIT_NOFILE, &files, files.rlim_cur + (kFreeDescriptorsNeeded - free))) {
      return Line("too few file descriptors (ulimit -n " + std::to_string(files.rlim_cur) + " with " +
                  std::to_string(files.rlim_cur - free) + " open; the program needs " +
                  std::to_string(kFreeDescriptorsNeeded) + " free)");
    }
  }
  struct rlimit space {};
  if (::getrlimit(RLIMIT_AS, &space) == 0 && !RaiseTo(RLIMIT_AS, &space, kAddressSpaceNeeded)) {
    return Line("too little address space (ulimit -v " + std::to_string(space.rlim_cur >> 10) +
                " KiB; the program needs " + std::to_string(kAddressSpaceNeeded >> 10) + " KiB)");
  }
  return {};
}
