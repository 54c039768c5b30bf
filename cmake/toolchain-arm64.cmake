# Cross build for 64-bit ARM Linux with Debian's aarch64 cross compiler,
# against the arm64 libraries that multiarch installs beside the host's
# (qt6-base-dev:arm64 and the rest, see scripts/setup-deps); run under
# qemu-user.
#
#   cmake --preset linux-arm64    (or: cmake -S . -B build-arm64 --toolchain cmake/toolchain-arm64.cmake)
#
# Programs built here run on the build machine through qemu-aarch64-static:
# CTest, test discovery and the tests that start programs go through
# CMAKE_CROSSCOMPILING_EMULATOR.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(PELORA_CROSS_TARGET aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${PELORA_CROSS_TARGET}-gcc)  # for GoogleTest's package checks, which enable C
set(CMAKE_CXX_COMPILER ${PELORA_CROSS_TARGET}-g++)
# Multiarch: the target's libraries and CMake package files are in
# /usr/lib/aarch64-linux-gnu, its C library also in the cross compiler's tree.
set(CMAKE_LIBRARY_ARCHITECTURE ${PELORA_CROSS_TARGET})

# Headers, libraries and packages from the target's trees only (the
# multiarch folders below / and the cross compiler's); programs from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${PELORA_CROSS_TARGET} /)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config with the target's .pc files (Qt's private Gui parts find
# xkbcommon through it).
set(PKG_CONFIG_EXECUTABLE /usr/bin/${PELORA_CROSS_TARGET}-pkg-config CACHE FILEPATH "pkg-config for the target")

# The emulator takes the arm64 dynamic loader and libraries from their
# multiarch folders, the very ones the arm64 package depends on. No -L to
# the cross compiler's tree: its copies are another build, and with them
# the Qt dialog test at scale factor 2 never ends under the emulator.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64-static)
