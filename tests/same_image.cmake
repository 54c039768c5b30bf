# Runs the cross-built pelora-render (the Windows one under Wine, the arm64
# one under qemu-user) and the native pelora-render with the same options
# and fails unless the two files are equal byte for byte.
#
#   cmake -DEMULATOR=... -DTOOL=... -DHOST_TOOL=... -DPICTURE=scene|test-pattern
#         -DFORMAT=png|ppm -DWORK_DIR=... -P same_image.cmake
if(NOT EXISTS "${HOST_TOOL}")
  message(FATAL_ERROR "${HOST_TOOL} does not exist: build the native program first "
                      "(cmake --preset ci && cmake --build --preset ci --target pelora-render).")
endif()
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
set(options)
if(PICTURE STREQUAL "test-pattern")
  set(options --test-pattern)
endif()
execute_process(COMMAND ${EMULATOR} ${TOOL} ${options} "${WORK_DIR}/cross.${FORMAT}"
                RESULT_VARIABLE cross_status)
execute_process(COMMAND ${HOST_TOOL} ${options} "${WORK_DIR}/host.${FORMAT}" RESULT_VARIABLE host_status)
if(NOT cross_status EQUAL 0 OR NOT host_status EQUAL 0)
  message(FATAL_ERROR "the cross-built pelora-render ended with ${cross_status}, the native one with ${host_status}")
endif()
file(SIZE "${WORK_DIR}/cross.${FORMAT}" cross_size)
file(SIZE "${WORK_DIR}/host.${FORMAT}" host_size)
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${WORK_DIR}/cross.${FORMAT}" "${WORK_DIR}/host.${FORMAT}"
                RESULT_VARIABLE differ)
if(differ)
  message(FATAL_ERROR "the ${PICTURE} as .${FORMAT} differs: ${cross_size} bytes from the cross build, "
                      "${host_size} from the native one (${WORK_DIR})")
endif()
message(STATUS "the ${PICTURE} as .${FORMAT}: ${cross_size} bytes, the same on both")
file(REMOVE_RECURSE "${WORK_DIR}")
