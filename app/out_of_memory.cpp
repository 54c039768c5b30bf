#include "out_of_memory.h"

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <typeinfo>

namespace {

const char* g_line = nullptr;
std::terminate_handler g_runtimeHandler = nullptr;

// Whether the runtime gives up for want of memory. The exception's type is
// asked of the runtime directly: rethrowing it to catch it by type would
// allocate, which may be what cannot be done any more.
bool MemoryRanOut() {
#ifdef __EMSCRIPTEN__
  // The page's module is built without exceptions, so nothing it ends on
  // was thrown; its new-handler (web_app.cpp) tells the page of the memory.
  return false;
#else
  const std::type_info* type = abi::__cxa_current_exception_type();
  return type == nullptr || *type == typeid(std::bad_alloc);
#endif
}

[[noreturn]] void OnTerminate() {
  if (MemoryRanOut()) EndForWantOfMemory();
  if (g_runtimeHandler) g_runtimeHandler();
  std::abort();
}

}  // namespace

void EndForWantOfMemory() {
  std::fprintf(stderr, "%s\n", g_line);  // one write to the unbuffered stream, nothing allocated
  std::_Exit(1);
}

void EndOnOutOfMemoryWith(const char* line) {
  g_line = line;
  g_runtimeHandler = std::set_terminate(OnTerminate);
}
