# Runs pelora-render.exe under Wine and the Linux pelora-render with the
# same options and fails unless the two files are equal byte for byte.
#
#   cmake -DEMULATOR=... -DWINDOWS_TOOL=... -DHOST_TOOL=... -DPICTURE=scene|test-pattern
#         -DFORMAT=png|ppm -DWORK_DIR=... -P same_image.cmake
if(NOT EXISTS "${HOST_TOOL}")
  message(FATAL_ERROR "${HOST_TOOL} does not exist: build the Linux program first (cmake --build --preset ci).")
endif()
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
set(options)
if(PICTURE STREQUAL "test-pattern")
  set(options --test-pattern)
endif()
execute_process(COMMAND ${EMULATOR} ${WINDOWS_TOOL} ${options} "${WORK_DIR}/windows.${FORMAT}"
                RESULT_VARIABLE windows_status)
execute_process(COMMAND ${HOST_TOOL} ${options} "${WORK_DIR}/linux.${FORMAT}" RESULT_VARIABLE linux_status)
if(NOT windows_status EQUAL 0 OR NOT linux_status EQUAL 0)
  message(FATAL_ERROR "pelora-render.exe ended with ${windows_status}, pelora-render with ${linux_status}")
endif()
file(SIZE "${WORK_DIR}/windows.${FORMAT}" windows_size)
file(SIZE "${WORK_DIR}/linux.${FORMAT}" linux_size)
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${WORK_DIR}/windows.${FORMAT}" "${WORK_DIR}/linux.${FORMAT}"
                RESULT_VARIABLE differ)
if(differ)
  message(FATAL_ERROR "the ${PICTURE} as .${FORMAT} differs: ${windows_size} bytes from Windows, "
                      "${linux_size} from Linux (${WORK_DIR})")
endif()
message(STATUS "the ${PICTURE} as .${FORMAT}: ${windows_size} bytes, the same on both")
file(REMOVE_RECURSE "${WORK_DIR}")
