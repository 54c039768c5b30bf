# pelora_byte_array(<out-var> <file>): the bytes of file as the body of a
# C++ unsigned char array, "0x89,0x50,...", sixteen bytes to a line, the
# lines after the first indented by four spaces. An empty file is an error,
# named by the script that asked. For the scripts that embed files into the
# program (res/embed_file.cmake).
function(pelora_byte_array out file)
  file(READ "${file}" hex HEX)
  if(hex STREQUAL "")
    get_filename_component(script "${CMAKE_CURRENT_LIST_FILE}" NAME)
    message(FATAL_ERROR "${script}: ${file} is empty")
  endif()
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REPEAT "0x..," 16 line)
  string(REGEX REPLACE "(${line})" "\\1\n    " bytes "${bytes}")
  string(REGEX REPLACE "\n    $" "" bytes "${bytes}")
  set(${out} "${bytes}" PARENT_SCOPE)
endfunction()
