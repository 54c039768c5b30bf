# What `cmake --install` puts under the prefix on the Linux desktop: the two
# programs, the desktop entry under the program's reverse-DNS name, the icon
# in the hicolor theme at the sizes the .ico holds, and the manual pages.
# packaging/ adds the AppStream metainfo and the package's documents.
include(GNUInstallDirs)

# The theme icons are taken from res/pelora.ico at build time, so the .ico
# stays the one source of the program's icon.
set(PELORA_ICON_ICO ${PROJECT_SOURCE_DIR}/res/pelora.ico)
set(PELORA_ICON_DIR ${PROJECT_BINARY_DIR}/icons)
set(PELORA_ICON_SIZES 16 32)
set(pelora_icon_args)
set(pelora_icon_pngs)
foreach(size IN LISTS PELORA_ICON_SIZES)
  list(APPEND pelora_icon_args ${size} ${PELORA_ICON_DIR}/pelora-${size}.png)
  list(APPEND pelora_icon_pngs ${PELORA_ICON_DIR}/pelora-${size}.png)
endforeach()

add_custom_command(
  OUTPUT ${pelora_icon_pngs}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PELORA_ICON_DIR}
  COMMAND ico2png ${PELORA_ICON_ICO} ${pelora_icon_args}
  DEPENDS ico2png ${PELORA_ICON_ICO}
  COMMENT "Extracting the theme icons from pelora.ico"
  VERBATIM)
add_custom_target(pelora_icons ALL DEPENDS ${pelora_icon_pngs})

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
foreach(size IN LISTS PELORA_ICON_SIZES)
  install(FILES ${PELORA_ICON_DIR}/pelora-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME pelora.png)
endforeach()
install(FILES ${pelora_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
