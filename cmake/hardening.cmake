# The hardening every optimised build compiles and links with: what
# Debian's own packages get (dpkg-buildflags with hardening=+all) and a
# little more, for every target of the project.
#
# - the stack protector for functions with arrays or addresses taken, and
#   probes of a large stack frame, so that it cannot jump over the guard
#   page (-fstack-clash-protection);
# - the checked forms of the C library's string and memory functions
#   (_FORTIFY_SOURCE, which needs optimisation: not in a Debug build);
# - x86-64 control-flow marks (-fcf-protection); arm64 gets its pointer
#   authentication and branch targets (-mbranch-protection=standard);
# - a position-independent executable, its relocations read-only once
#   loaded and every symbol bound at start (-z relro -z now).
#
# Flags the environment sets (CXXFLAGS and LDFLAGS, which CMake reads on
# the first configure, as dpkg-buildflags exports them) take precedence: a
# kind of flag they name already is not added again. Windows (mingw-w64)
# gets only what applies to a PE file: the stack protector and
# _FORTIFY_SOURCE (libssp's checked functions linked in statically, the
# guard the project's own, win32/stack_guard.cpp); the linker already marks
# the .exe for ASLR and DEP. A sanitizer build is left as it is: the
# sanitizers check memory themselves, and FORTIFY's checks would only hide
# their reports.
option(PELORA_HARDEN "Compile and link with the stack protector, FORTIFY, RELRO, BIND_NOW and the rest" ON)

if(NOT PELORA_HARDEN OR PELORA_SANITIZE)
  return()
endif()
# WebAssembly (the web build) needs none of them: its return addresses and
# code are out of reach of the module's memory, it has no dynamic
# relocations, and the browser bounds everything the module touches; the
# flags for the stack's guard page and the loader's relocations are
# refused by its compiler and linker.
if(EMSCRIPTEN)
  return()
endif()

set(pelora_env_compile "${CMAKE_CXX_FLAGS}")
set(pelora_env_link "${CMAKE_EXE_LINKER_FLAGS}")

if(NOT pelora_env_compile MATCHES "-f(no-)?stack-protector")
  add_compile_options(-fstack-protector-strong)
endif()
if(NOT pelora_env_compile MATCHES "_FORTIFY_SOURCE")
  # Level 3 checks the calls whose sizes are known only as the program
  # runs too (glibc 2.34 and later); mingw-w64's headers know level 2.
  # Undefined first, in case the compiler defines a level of its own.
  set(pelora_fortify_level 3)
  if(WIN32)
    set(pelora_fortify_level 2)
  endif()
  add_compile_options($<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE>
                      $<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=${pelora_fortify_level}>)
endif()

if(WIN32)
  # mingw-w64's checked functions are in libssp, which the compiler links
  # only when the link itself is told.
  if(NOT pelora_env_compile MATCHES "-f(no-)?stack-protector")
    add_link_options(-fstack-protector-strong)
  endif()
  # The guard and the failure calls come from the project's own library,
  # linked into every target made after this: libssp's guard would load the
  # system's crypto providers into every program at start. Its objects then
  # are never taken from libssp.
  add_library(pelora_stack_guard STATIC ${CMAKE_CURRENT_LIST_DIR}/win32/stack_guard.cpp)
  target_compile_options(pelora_stack_guard PRIVATE -fno-stack-protector)
  target_compile_definitions(pelora_stack_guard PRIVATE WIN32_LEAN_AND_MEAN)
  target_link_libraries(pelora_stack_guard PRIVATE pelora_warnings)
  link_libraries(pelora_stack_guard)
  return()
endif()

if(NOT pelora_env_compile MATCHES "-f(no-)?stack-clash-protection")
  add_compile_options(-fstack-clash-protection)
endif()
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64|i.86)$")
  if(NOT pelora_env_compile MATCHES "-f(no-)?cf-protection")
    add_compile_options(-fcf-protection)
  endif()
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
  if(NOT pelora_env_compile MATCHES "-mbranch-protection")
    add_compile_options(-mbranch-protection=standard)
  endif()
endif()

# -fPIE and -pie, where the compiler and linker take them. Every object
# here ends up in an executable, so the static libraries are compiled as
# position-independent executable code too: CMake's position-independent
# static libraries would be -fPIC, whose calls between global functions
# may not be inlined and whose globals are reached through the GOT, and
# that makes the renderer two to three times slower.
include(CheckPIESupported)
check_pie_supported(OUTPUT_VARIABLE pelora_pie_output LANGUAGES CXX)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_CXX_COMPILE_OPTIONS_PIC "${CMAKE_CXX_COMPILE_OPTIONS_PIE}")

if(NOT pelora_env_link MATCHES "-z[, ]?(no)?relro")
  add_link_options(LINKER:-z,relro)
endif()
if(NOT pelora_env_link MATCHES "-z[, ]?(now|lazy)")
  add_link_options(LINKER:-z,now)
endif()
