# Cross build for 64-bit Windows with Debian's mingw-w64 (the posix-thread
# compiler, whose runtime has std::thread), run under Wine.
#
#   cmake --preset windows        (or: cmake -S . -B build-win --toolchain cmake/toolchain-mingw64.cmake)
#
# Programs built here run on the build machine through the Wine wrapper in
# tests/wine, which insists on the prefix the Wine harness made for the run.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(PELORA_MINGW_TARGET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${PELORA_MINGW_TARGET}-gcc-posix)  # for GoogleTest, which enables C
set(CMAKE_CXX_COMPILER ${PELORA_MINGW_TARGET}-g++-posix)
set(CMAKE_RC_COMPILER ${PELORA_MINGW_TARGET}-windres)

# Headers and libraries from the target's tree only; programs from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${PELORA_MINGW_TARGET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# One self-contained .exe (or test .dll) each: the C++ and winpthread runtimes linked in, so
# that nothing but the system's DLLs is needed.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -Wl,--no-insert-timestamp")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -Wl,--no-insert-timestamp")
# No link time in the PE header (--no-insert-timestamp above), and a release
# build stripped of its symbols (-s): the same sources give the same bytes,
# and no debug info ships. The tests run on these very files.
foreach(config RELEASE MINSIZEREL)
  set(CMAKE_EXE_LINKER_FLAGS_${config}_INIT "-s")
  set(CMAKE_SHARED_LINKER_FLAGS_${config}_INIT "-s")
endforeach()

set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../tests/wine/wine)
