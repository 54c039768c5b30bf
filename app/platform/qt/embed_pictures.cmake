# Writes a C++ source that holds the icon's pictures as PNG files, so that
# the pictures drawn from the design at build time are compiled into the
# program rather than committed.
#
#   cmake -DOUTPUT=<.cpp> -DPICTURES=<side>=<png>[;<side>=<png>...] -P embed_pictures.cmake
#
# The source defines AppIconPictures() of qt_icon_pictures.h, the pictures
# in the order given.
include("${CMAKE_CURRENT_LIST_DIR}/../../../cmake/byte_array.cmake")

foreach(var OUTPUT PICTURES)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "embed_pictures.cmake: ${var} is not set")
  endif()
endforeach()

set(arrays "")
set(entries "")
foreach(picture IN LISTS PICTURES)
  if(NOT picture MATCHES "^([0-9]+)=(.+)$")
    message(FATAL_ERROR "embed_pictures.cmake: '${picture}' is not <side>=<png>")
  endif()
  set(side ${CMAKE_MATCH_1})
  pelora_byte_array(bytes "${CMAKE_MATCH_2}")
  string(APPEND arrays "const unsigned char kPng${side}[] = {\n    ${bytes}\n};\n\n")
  string(APPEND entries "      {${side}, std::as_bytes(std::span(kPng${side}))},\n")
endforeach()

file(WRITE "${OUTPUT}" "\
// Generated at build time by embed_pictures.cmake.
#include \"qt_icon_pictures.h\"

namespace {

${arrays}}  // namespace

std::span<const IconPicture> AppIconPictures() {
  static const IconPicture kPictures[] = {
${entries}  };
  return kPictures;
}
")
