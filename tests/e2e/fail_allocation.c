// A fault injected from outside: loaded with LD_PRELOAD, this library
// makes one allocation of the program fail, as a full address space would.
//
//   PELORA_FAIL_ALLOCATION=N    the Nth call (from 1) of malloc, calloc,
//                               realloc or an aligned allocation returns
//                               null with errno ENOMEM; every other call
//                               succeeds. Unset or 0: none fails.
//   PELORA_ALLOCATIONS_FILE=F   at a normal exit, the number of calls made
//                               is written to F, in decimal.
//
// operator new reaches malloc, so the C++ allocations are counted too. The
// real allocator is glibc's __libc_* entry points, which need no dlsym
// (itself an allocating call) to find.
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <stdatomic.h>
#include <stddef.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

extern void* __libc_malloc(size_t size);
extern void* __libc_calloc(size_t count, size_t size);
extern void* __libc_realloc(void* block, size_t size);
extern void* __libc_memalign(size_t alignment, size_t size);

static atomic_ulong g_calls;
static unsigned long g_failing;  // 0: none; read at the first call

// The number is read by hand: strtoul may allocate for its locale.
static unsigned long Decimal(const char* text) {
  unsigned long value = 0;
  for (; text && *text >= '0' && *text <= '9'; ++text) value = value * 10 + (unsigned long)(*text - '0');
  return value;
}

// Whether this call is the one that fails; counts it. The setting is read
// at the first call, not in a constructor, which would run after the C
// library's and other libraries' first allocations.
static int Fails(void) {
  const unsigned long call = atomic_fetch_add(&g_calls, 1) + 1;
  if (call == 1) g_failing = Decimal(getenv("PELORA_FAIL_ALLOCATION"));
  if (g_failing == 0 || call != g_failing) return 0;
  errno = ENOMEM;
  return 1;
}

void* malloc(size_t size) { return Fails() ? NULL : __libc_malloc(size); }
void* calloc(size_t count, size_t size) { return Fails() ? NULL : __libc_calloc(count, size); }
void* realloc(void* block, size_t size) { return Fails() ? NULL : __libc_realloc(block, size); }
void* memalign(size_t alignment, size_t size) { return Fails() ? NULL : __libc_memalign(alignment, size); }
void* aligned_alloc(size_t alignment, size_t size) { return memalign(alignment, size); }

int posix_memalign(void** block, size_t alignment, size_t size) {
  void* p = memalign(alignment, size);
  if (!p) return ENOMEM;
  *block = p;
  return 0;
}

__attribute__((destructor)) static void WriteCount(void) {
  const char* path = getenv("PELORA_ALLOCATIONS_FILE");
  if (!path) return;
  char text[24];
  size_t n = sizeof text;
  unsigned long calls = atomic_load(&g_calls);
  do {
    text[--n] = (char)('0' + calls % 10);
    calls /= 10;
  } while (calls);
  const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return;
  if (write(fd, text + n, sizeof text - n) < 0) {
  }
  close(fd);
}
