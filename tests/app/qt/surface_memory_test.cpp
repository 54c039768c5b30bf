// CQtSurface::Resize where the system has no memory for the new size: in a
// child process whose address space is limited to a little more than it
// uses, a size past the limit is refused and the surface keeps the size and
// pixels it had; the same size is not tried again until another is asked
// for, and a size that fits is had at once.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "qt_surface.h"

namespace {

// The process's address space now, in bytes (the first field of statm, in
// pages); 0 when it cannot be read.
std::size_t AddressSpace() {
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  if (!statm) return 0;
  unsigned long pages = 0;
  const int read = std::fscanf(statm, "%lu", &pages);
  std::fclose(statm);
  return read == 1 ? pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE)) : 0;
}

// The child's status when the limit it set does not hold: an emulator
// such as qemu-user keeps the address-space limit from the emulated
// program, whose mappings are its own.
constexpr int kNoLimitHere = 100;

// Whether a mapping of the given size is refused, as the limit must have it.
bool Refused(std::size_t bytes) {
  void* pages = mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (pages == MAP_FAILED) return true;
  munmap(pages, bytes);
  return false;
}

// What the child finds, as its exit status: 0 when all holds, else the
// number of the first check that failed.
int ResizeUnderTheLimit() {
  CQtSurface surface;
  if (!surface.Resize(QSize(400, 300), 0x123456)) return 1;
  const std::size_t used = AddressSpace();
  if (used == 0) return 2;
  // 256 MB more than in use: a 16000 x 8000 surface needs 512 MB, twice
  // that reserved.
  const rlimit limit{used + (256u << 20), used + (256u << 20)};
  if (setrlimit(RLIMIT_AS, &limit) != 0) return 3;
  if (!Refused(512u << 20)) return kNoLimitHere;
  if (surface.Resize(QSize(16000, 8000), 0xABCDEF)) return 4;
  if (surface.Size() != QSize(400, 300)) return 5;
  if ((surface.Dc()->GetPixel(399, 299) & 0xFFFFFFu) != 0x123456u) return 6;
  if (surface.Resize(QSize(16000, 8000), 0xABCDEF)) return 7;  // not tried again
  if (!surface.Resize(QSize(800, 600), 0x654321)) return 8;
  if (surface.Size() != QSize(800, 600) || (surface.Dc()->GetPixel(799, 599) & 0xFFFFFFu) != 0x654321u) return 9;
  return 0;
}

TEST(SurfaceMemory, ASizeWithNoMemoryKeepsTheSurfaceAsItWas) {
#if defined(__SANITIZE_ADDRESS__)
  // AddressSanitizer's shadow memory needs far more address space than
  // any limit this test could set.
  GTEST_SKIP() << "no address-space limit under AddressSanitizer";
#endif
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) _exit(ResizeUnderTheLimit());
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
  if (WEXITSTATUS(status) == kNoLimitHere) GTEST_SKIP() << "the address-space limit does not hold here (an emulator)";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "check " << WEXITSTATUS(status) << " failed";
}

}  // namespace
