# What `cmake --install` puts under the prefix: the program, its desktop
# entry and its icon in the hicolor theme at the sizes the .ico holds.
include(GNUInstallDirs)

# The theme icons are taken from res/pelora.ico at build time, so the .ico
# stays the one source of the program's icon.
set(PELORA_ICON_ICO ${PROJECT_SOURCE_DIR}/res/pelora.ico)
set(PELORA_ICON_DIR ${CMAKE_CURRENT_BINARY_DIR}/icons)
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

install(TARGETS pelora RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/app/pelora.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size IN LISTS PELORA_ICON_SIZES)
  install(FILES ${PELORA_ICON_DIR}/pelora-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME pelora.png)
endforeach()
