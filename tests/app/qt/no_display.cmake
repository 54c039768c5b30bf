# Runs the program where no display can be opened and checks that it names
# the cause in one line and exits with 1. -platform on the command line must
# not help: the program takes no command line. Without XDG_RUNTIME_DIR no
# Wayland compositor can be reached, so X11 alone is tried.
# EMULATOR, when given, runs the program (a cross build's).
#   cmake -DPELORA=<program> -DDISPLAY_VALUE=<value or empty> [-DEMULATOR=<emulator>] -P no_display.cmake
set(env_args --unset=QT_QPA_PLATFORM --unset=WAYLAND_DISPLAY --unset=XDG_RUNTIME_DIR)
if(DISPLAY_VALUE)
  list(APPEND env_args DISPLAY=${DISPLAY_VALUE})
  set(expected "pelora: cannot open a window: no X server answers at DISPLAY=${DISPLAY_VALUE}\n")
else()
  list(APPEND env_args --unset=DISPLAY)
  set(expected "pelora: cannot open a window: no X server (DISPLAY is not set)\n")
endif()
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env ${env_args} ${EMULATOR} ${PELORA} -platform offscreen
  RESULT_VARIABLE rc
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err
  TIMEOUT 20)
if(NOT rc STREQUAL "1")
  message(FATAL_ERROR "exit status ${rc}, not 1; stderr:\n${err}")
endif()
if(NOT err STREQUAL expected)
  message(FATAL_ERROR "stderr is not the line that names the cause:\n${err}\nexpected:\n${expected}")
endif()
if(NOT out STREQUAL "")
  message(FATAL_ERROR "unexpected output:\n${out}")
endif()
