# pelora_fixture_unittest(<name> <module> <class> <method>
#                         LABEL <label> TIMEOUT <seconds> FIXTURE <fixture>
#                         SETUP_CLASS <class> ENVIRONMENT <var=value>...)
# The test <name>: module.class.test_method of a Python unittest module,
# run in the calling folder's build folder with that environment (which
# puts the module on PYTHONPATH), labelled and with that time limit. The
# methods of SETUP_CLASS make what the others check: their tests set up
# FIXTURE and every other test requires it, so that CTest runs them first
# and runs none of the others when one of them fails.
function(pelora_fixture_unittest name module class method)
  cmake_parse_arguments(PARSE_ARGV 4 arg "" "LABEL;TIMEOUT;FIXTURE;SETUP_CLASS" "ENVIRONMENT")
  add_test(NAME ${name}
           COMMAND ${Python3_EXECUTABLE} -m unittest -v ${module}.${class}.test_${method}
           WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  set_tests_properties(${name} PROPERTIES
    LABELS ${arg_LABEL}
    TIMEOUT ${arg_TIMEOUT}
    ENVIRONMENT "${arg_ENVIRONMENT}")
  if(class STREQUAL arg_SETUP_CLASS)
    set_tests_properties(${name} PROPERTIES FIXTURES_SETUP ${arg_FIXTURE})
  else()
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED ${arg_FIXTURE})
  endif()
endfunction()
