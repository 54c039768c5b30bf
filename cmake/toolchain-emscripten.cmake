# WebAssembly build with Debian's Emscripten, for the browser and, for the
# tests, node.
#
#   cmake --preset web    (or: cmake -S . -B build-web --toolchain cmake/toolchain-emscripten.cmake)
#
# Emscripten's own platform file does the rest (the compilers, the system
# libraries, the .js suffix of programs).
set(PELORA_EMSCRIPTEN_ROOT /usr/share/emscripten CACHE PATH "Emscripten's tree (the Debian package emscripten)")
include(${PELORA_EMSCRIPTEN_ROOT}/cmake/Modules/Platform/Emscripten.cmake)

# emcc links with node scripts that need the packaged node modules (acorn),
# which the machine's node does not look for by itself: for the compiler
# checks here, and for every link of the build through the launcher.
set(ENV{NODE_PATH} /usr/share/nodejs)
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)
set(CMAKE_C_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)

# Programs built here (the unit tests) run under node. Emscripten's loader
# would read the .wasm file through node's fetch(), which takes no file
# path.
set(CMAKE_CROSSCOMPILING_EMULATOR node --no-experimental-fetch)
