# Runs the program where no display can be opened and checks that it says so
# in one line and exits with 1. -platform on the command line must not help:
# the program takes no command line.
#   cmake -DPELORA=<program> -DDISPLAY_VALUE=<value or empty> -P no_display.cmake
set(env_args --unset=QT_QPA_PLATFORM --unset=WAYLAND_DISPLAY)
if(DISPLAY_VALUE)
  list(APPEND env_args DISPLAY=${DISPLAY_VALUE})
else()
  list(APPEND env_args --unset=DISPLAY)
endif()
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env ${env_args} ${PELORA} -platform offscreen
  RESULT_VARIABLE rc
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err
  TIMEOUT 20)
if(NOT rc STREQUAL "1")
  message(FATAL_ERROR "exit status ${rc}, not 1; stderr:\n${err}")
endif()
if(NOT err MATCHES "^pelora: [^\n]*display[^\n]*\n$")
  message(FATAL_ERROR "stderr is not one line about the display:\n${err}")
endif()
if(NOT out STREQUAL "")
  message(FATAL_ERROR "unexpected output:\n${out}")
endif()
