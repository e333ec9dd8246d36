# The program's icon, drawn once as dist/nimbrel.svg; the PNG sizes of the icon theme and of the
# window icon are made from it at build time.
find_program(RSVG_CONVERT rsvg-convert REQUIRED)
set(NIMBREL_ICON_SVG ${CMAKE_SOURCE_DIR}/dist/nimbrel.svg)
set(NIMBREL_ICON_SIZES 16 22 24 32 48 64 128 256)
set(NIMBREL_ICON_PNGS)
foreach(size IN LISTS NIMBREL_ICON_SIZES)
  set(png ${CMAKE_BINARY_DIR}/icons/nimbrel-${size}.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons
    COMMAND ${RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${NIMBREL_ICON_SVG}
    DEPENDS ${NIMBREL_ICON_SVG}
    VERBATIM)
  list(APPEND NIMBREL_ICON_PNGS ${png})
endforeach()
add_custom_target(nimbrel_icons DEPENDS ${NIMBREL_ICON_PNGS})
