# Writes a C++ source that holds the bytes of a file, so that the file stays
# the one source of truth for data compiled into the program.
#
#   cmake -DINPUT=<file> -DOUTPUT=<.cpp> -DHEADER=<header> -DFUNCTION=<name> -P embed_file.cmake
#
# The source includes HEADER and defines
#   std::span<const std::byte> FUNCTION();
# returning the file's bytes.
include("${CMAKE_CURRENT_LIST_DIR}/../cmake/byte_array.cmake")

foreach(var INPUT OUTPUT HEADER FUNCTION)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "embed_file.cmake: ${var} is not set")
  endif()
endforeach()

pelora_byte_array(bytes "${INPUT}")
get_filename_component(name "${INPUT}" NAME)

file(WRITE "${OUTPUT}" "\
// Generated at build time from ${name} by embed_file.cmake.
#include \"${HEADER}\"

namespace {

const unsigned char kBytes[] = {
    ${bytes}
};

}  // namespace

std::span<const std::byte> ${FUNCTION}() { return std::as_bytes(std::span(kBytes)); }
")
