// The stack protector's guard and its failure calls for every Windows
// program of the project, in place of libssp's (hardening.cmake links it).
//
// libssp takes the guard from CryptGenRandom, and for it loads advapi32's
// crypto providers (rsaenh, crypt32, bcrypt) into every program at start:
// three DLLs and several milliseconds that the first window does not need.
// The guard here is seeded as Microsoft's compiler seeds its /GS cookie
// (__security_init_cookie): from the clock, the performance counter, the
// process and thread ids and the tick count, all kernel32's, with the
// addresses of the guard and of a stack variable, which address-space
// randomisation places anew on each start. An attacker who cannot read the
// process's memory cannot predict it; one who can read it would read any
// guard. The mix is spread by a 64-bit finaliser so that every input bit
// reaches every guard bit.
//
// The guard is set by a constructor, as libssp's is: the C runtime calls
// the constructors one after another from its own start-up code, which is
// built without the stack protector, so no protected function is running
// while the guard changes. This file is compiled without the protector
// itself for the same reason.
#include <windows.h>

#include <cstdint>

extern "C" {

// Read by every protected function's prologue and epilogue (GCC's name).
std::uintptr_t __stack_chk_guard = 0;

// A protected function found its guard overwritten: the stack is not to be
// trusted, so nothing of the program runs any more (no handler, no unwinding).
// STATUS_STACK_BUFFER_OVERRUN is what Windows reports for a broken /GS cookie.
[[noreturn]] void __stack_chk_fail() {
  TerminateProcess(GetCurrentProcess(), STATUS_STACK_BUFFER_OVERRUN);
  __builtin_trap();
}

// A checked string or memory function (_FORTIFY_SOURCE, libssp's *_chk)
// found its destination too small: the same end.
[[noreturn]] void __chk_fail() { __stack_chk_fail(); }

}  // extern "C"

namespace {

std::uint64_t Mix(std::uint64_t x) {
  // splitmix64's finaliser.
  x ^= x >> 30;
  x *= 0xbf58476d1ce4e5b9u;
  x ^= x >> 27;
  x *= 0x94d049bb133111ebu;
  return x ^ (x >> 31);
}

__attribute__((constructor)) void SeedStackGuard() {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  LARGE_INTEGER counter;
  QueryPerformanceCounter(&counter);
  std::uint64_t seed = Mix((std::uint64_t{now.dwHighDateTime} << 32) | now.dwLowDateTime);
  seed = Mix(seed ^ static_cast<std::uint64_t>(counter.QuadPart));
  seed = Mix(seed ^ ((std::uint64_t{GetCurrentProcessId()} << 32) | GetCurrentThreadId()));
  seed = Mix(seed ^ GetTickCount64());
  seed = Mix(seed ^ reinterpret_cast<std::uintptr_t>(&__stack_chk_guard));
  seed = Mix(seed ^ reinterpret_cast<std::uintptr_t>(&counter));
  // Zero would be the guard of a program that never seeded it.
  __stack_chk_guard = seed ? seed : 0x2f6e0a3c9d1b4e57u;
}

}  // namespace
