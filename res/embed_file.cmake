# Writes a C++ source that holds the bytes of a file, so that the file stays
# the one source of truth for data compiled into the program.
#
#   cmake -DINPUT=<file> -DOUTPUT=<.cpp> -DHEADER=<header> -DFUNCTION=<name> -P embed_file.cmake
#
# The source includes HEADER and defines
#   std::span<const std::byte> FUNCTION();
# returning the file's bytes.
foreach(var INPUT OUTPUT HEADER FUNCTION)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "embed_file.cmake: ${var} is not set")
  endif()
endforeach()

file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" digits)
if(digits EQUAL 0)
  message(FATAL_ERROR "embed_file.cmake: ${INPUT} is empty")
endif()
# Sixteen bytes to a line.
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REPEAT "0x..," 16 line)
string(REGEX REPLACE "(${line})" "\\1\n    " bytes "${bytes}")
string(REGEX REPLACE "\n    $" "" bytes "${bytes}")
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
