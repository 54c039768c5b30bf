# Run by CPack on the staged files, before it packs them
# (CPACK_PRE_BUILD_SCRIPTS): every mode set here, whatever the builder's
# umask left. Folders and the programs in bin/ 0755, every other file 0644,
# so that a folder dpkg makes is readable to every user and the package is
# the same bytes under any umask.
file(GLOB_RECURSE pelora_staged LIST_DIRECTORIES true "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
foreach(path IN LISTS pelora_staged)
  if(IS_SYMLINK "${path}")
    continue()
  endif()
  get_filename_component(parent "${path}" DIRECTORY)
  get_filename_component(parent "${parent}" NAME)
  if(IS_DIRECTORY "${path}" OR parent STREQUAL "bin")
    file(CHMOD "${path}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                      WORLD_READ WORLD_EXECUTE)
  else()
    file(CHMOD "${path}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  endif()
endforeach()
