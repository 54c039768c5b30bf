# The icon's pictures at every size, drawn at build time from its design,
# res/pelora.svg, by rsvg-convert (Debian's librsvg2-bin), whose output is
# the same bytes on every run: the hicolor theme's PNGs and SVG, installed
# for the desktop, and the larger pictures the Qt backend compiles in as
# pixels, beside the 32 and 16 pixel ones of icon 128 (res/pelora.ico).
find_program(PELORA_RSVG_CONVERT rsvg-convert)
if(NOT PELORA_RSVG_CONVERT)
  message(FATAL_ERROR "rsvg-convert not found: install the Debian package librsvg2-bin "
                      "(scripts/setup-deps does).")
endif()
set(PELORA_ICON_SVG ${PROJECT_SOURCE_DIR}/res/pelora.svg)
set(PELORA_ICON_DIR ${PROJECT_BINARY_DIR}/icons)
# The theme's sizes; a software centre caches 64 and 128.
set(PELORA_ICON_SIZES 16 24 32 48 64 128 256)
# The pictures compiled in: those above 32 for the window icon, and 40 and 48
# besides 64 for the About box at 1.25, 1.5 and 2 times 32 pixels.
set(PELORA_QT_ICON_SIZES 40 48 64 128 256)

set(pelora_icon_sizes ${PELORA_ICON_SIZES} ${PELORA_QT_ICON_SIZES})
list(REMOVE_DUPLICATES pelora_icon_sizes)
set(pelora_icon_pngs)
foreach(size IN LISTS pelora_icon_sizes)
  set(png ${PELORA_ICON_DIR}/pelora-${size}.png)
  add_custom_command(
    OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PELORA_ICON_DIR}
    COMMAND ${PELORA_RSVG_CONVERT} --width ${size} --height ${size} --output ${png} ${PELORA_ICON_SVG}
    DEPENDS ${PELORA_ICON_SVG}
    COMMENT "Drawing the ${size} x ${size} icon from pelora.svg"
    VERBATIM)
  list(APPEND pelora_icon_pngs ${png})
endforeach()
add_custom_target(pelora_icons ALL DEPENDS ${pelora_icon_pngs})

set(pelora_pictures)
foreach(size IN LISTS PELORA_QT_ICON_SIZES)
  list(APPEND pelora_pictures ${size}=${PELORA_ICON_DIR}/pelora-${size}.png)
endforeach()
find_package(Python3 3.9 REQUIRED COMPONENTS Interpreter)
set(PELORA_QT_PICTURES_CPP ${CMAKE_CURRENT_BINARY_DIR}/qt_icon_pictures.cpp)
set(pelora_qt_pictures)
foreach(size IN LISTS PELORA_QT_ICON_SIZES)
  list(APPEND pelora_qt_pictures ${PELORA_ICON_DIR}/pelora-${size}.png)
endforeach()
add_custom_command(
  OUTPUT ${PELORA_QT_PICTURES_CPP}
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/embed_pictures.py ${PELORA_QT_PICTURES_CPP}
          ${PROJECT_SOURCE_DIR}/res/pelora.ico ${pelora_qt_pictures}
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/embed_pictures.py ${PROJECT_SOURCE_DIR}/res/png_rgba.py
          ${PROJECT_SOURCE_DIR}/res/pelora.ico ${pelora_qt_pictures}
  COMMENT "Embedding the icon's pictures as pixels"
  VERBATIM)

include(GNUInstallDirs)
foreach(size IN LISTS PELORA_ICON_SIZES)
  install(FILES ${PELORA_ICON_DIR}/pelora-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME pelora.png)
endforeach()
install(FILES ${PELORA_ICON_SVG} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
