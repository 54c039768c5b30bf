# GoogleTest built from Debian's sources (the package googletest) with the
# project's compiler: for a cross build, where no GoogleTest for the target
# is installed. Provides GTest::gtest and GTest::gtest_main like
# find_package(GTest).
set(PELORA_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources, for cross builds")
if(NOT EXISTS ${PELORA_GTEST_SOURCE}/CMakeLists.txt)
  message(FATAL_ERROR "GoogleTest's sources not found in ${PELORA_GTEST_SOURCE}: "
                      "install the Debian package googletest.")
endif()

set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
# mingw's winpthread is not what GoogleTest's pthread code expects; its own
# Windows primitives are used instead, and std::thread still works.
set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
# SYSTEM: its headers are not held to the project's warnings.
add_subdirectory(${PELORA_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
# The same setting in every file that includes gtest.h as in the library.
target_compile_definitions(gtest PUBLIC GTEST_HAS_PTHREAD=0)
if(EMSCRIPTEN)
  # Under node: GoogleTest catches what a test throws, the tests read the
  # real files (the licence), and a test may need more than the first heap.
  target_compile_options(gtest PUBLIC -fexceptions)
  target_link_options(gtest PUBLIC -fexceptions -sNODERAWFS=1 -sALLOW_MEMORY_GROWTH=1)
endif()
