# What `cmake --install` puts under the prefix on the Linux desktop: the two
# programs, the desktop entry under the program's reverse-DNS name and the
# manual pages; icons.cmake beside this file adds the hicolor theme icons,
# packaging/ the AppStream metainfo and the package's documents.
include(GNUInstallDirs)

# Manual pages go in compressed, the version and date filled in from
# project(VERSION). gzip -n leaves the file name and time out of the header,
# so the same page always gives the same bytes.
find_program(PELORA_GZIP gzip REQUIRED)
set(PELORA_MAN_DIR ${PROJECT_BINARY_DIR}/man)
set(pelora_man_pages)
foreach(page pelora.1 pelora-render.1)
  configure_file(${PROJECT_SOURCE_DIR}/docs/man/${page} ${PELORA_MAN_DIR}/${page} @ONLY)
  add_custom_command(
    OUTPUT ${PELORA_MAN_DIR}/${page}.gz
    COMMAND ${PELORA_GZIP} -9nc ${PELORA_MAN_DIR}/${page} > ${PELORA_MAN_DIR}/${page}.gz
    DEPENDS ${PELORA_MAN_DIR}/${page}
    COMMENT "Compressing the manual page ${page}")
  list(APPEND pelora_man_pages ${PELORA_MAN_DIR}/${page}.gz)
endforeach()
add_custom_target(pelora_man_pages ALL DEPENDS ${pelora_man_pages})

install(TARGETS pelora pelora-render RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/app/pelora.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
        RENAME ${PELORA_APP_ID}.desktop)
install(FILES ${pelora_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
