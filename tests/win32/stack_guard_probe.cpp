// stack_guard_probe.exe: the stack protector as the project's Windows
// programs have it (cmake/win32/stack_guard.cpp), asked from outside.
//
//   stack_guard_probe.exe guard   prints the guard, 16 hex digits
//   stack_guard_probe.exe smash   overruns a protected local array; the
//                                 program must not return from it
#include <cstdint>
#include <cstdio>
#include <cwchar>

extern "C" std::uintptr_t __stack_chk_guard;

namespace {

// Writes count bytes into an array of 8: past its end when count is larger,
// over the guard the protector put behind it. The pointer goes through an
// empty asm statement, so that the compiler knows nothing of where it
// points and cannot shorten the loop to the array's size.
__attribute__((noinline)) int Overrun(std::size_t count) {
  char bytes[8];
  char* p = bytes;
  asm volatile("" : "+r"(p) : : "memory");
  for (std::size_t i = 0; i < count; ++i) p[i] = static_cast<char>(0x41 + i % 26);
  asm volatile("" : : "r"(p) : "memory");
  return bytes[0];
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc == 2 && std::wcscmp(argv[1], L"guard") == 0) {
    std::printf("%016llx\n", static_cast<unsigned long long>(__stack_chk_guard));
    return 0;
  }
  if (argc == 2 && std::wcscmp(argv[1], L"smash") == 0) {
    Overrun(8 + 8 * std::wcslen(argv[1]));
    std::printf("returned\n");
    return 0;
  }
  return 2;
}
