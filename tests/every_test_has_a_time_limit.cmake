# Fails unless every test of the build tree has a finite time limit of its
# own (a TIMEOUT property; CTest's default is 10,000,000 s, so a test that
# hangs would stall the run), and every test preset a default for tests
# added without one.
#   cmake -DCTEST_COMMAND=<ctest> -DBUILD_DIR=<build tree> -DPRESETS=<CMakePresets.json>
#         -P every_test_has_a_time_limit.cmake
set(max_timeout 3600)  # longer than any label's budget: a limit that is not one

execute_process(COMMAND ${CTEST_COMMAND} --show-only=json-v1
                WORKING_DIRECTORY ${BUILD_DIR}
                RESULT_VARIABLE rc OUTPUT_VARIABLE json ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "ctest --show-only=json-v1 failed (${rc}): ${err}")
endif()

set(unlimited "")
string(JSON count LENGTH "${json}" tests)
if(count EQUAL 0)
  message(FATAL_ERROR "ctest lists no tests in ${BUILD_DIR}")
endif()
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
  # One test's entry, so that the properties are looked up in it alone.
  string(JSON test GET "${json}" tests ${i})
  string(JSON name GET "${test}" name)
  set(timeout "")
  string(JSON nprops ERROR_VARIABLE no_props LENGTH "${test}" properties)
  if(NOT no_props)
    math(EXPR lastprop "${nprops} - 1")
    foreach(j RANGE ${lastprop})
      string(JSON prop GET "${test}" properties ${j} name)
      if(prop STREQUAL "TIMEOUT")
        string(JSON timeout GET "${test}" properties ${j} value)
      endif()
    endforeach()
  endif()
  if(timeout STREQUAL "" OR NOT timeout GREATER 0 OR timeout GREATER max_timeout)
    list(APPEND unlimited "${name} (TIMEOUT '${timeout}')")  # '' when it has none
  endif()
endforeach()

file(READ ${PRESETS} presets)
string(JSON npresets LENGTH "${presets}" testPresets)
math(EXPR last "${npresets} - 1")
foreach(i RANGE ${last})
  string(JSON name GET "${presets}" testPresets ${i} name)
  string(JSON timeout ERROR_VARIABLE no_timeout GET "${presets}" testPresets ${i} execution timeout)
  if(no_timeout)
    list(APPEND unlimited "test preset ${name} (no execution.timeout)")
  elseif(NOT timeout GREATER 0 OR timeout GREATER max_timeout)
    list(APPEND unlimited "test preset ${name} (execution.timeout ${timeout})")
  endif()
endforeach()

if(unlimited)
  list(JOIN unlimited "\n  " text)
  message(FATAL_ERROR "no finite time limit (1 to ${max_timeout} s) for:\n  ${text}")
endif()
message(STATUS "${count} tests and ${npresets} test presets, each with a time limit")
