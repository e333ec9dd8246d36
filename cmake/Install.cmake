# What `cmake --install` puts where, and the Debian package CPack makes of it.
include(GNUInstallDirs)

set(NIMBREL_APP_ID org.nimbrel.Nimbrel)

install(TARGETS nimbrel nimbrel-pgp RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The program that nimbrel-pgp hands its other command lines to looks for it there.
install(TARGETS nimbrel-pgp-full RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/nimbrel)
# The shipped data files and the help, copied into each user's program directory on first start.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/data/ DESTINATION ${CMAKE_INSTALL_DATADIR}/nimbrel
        USE_SOURCE_PERMISSIONS)
install(FILES ${CMAKE_SOURCE_DIR}/dist/${NIMBREL_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/dist/${NIMBREL_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${NIMBREL_ICON_SVG} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${NIMBREL_APP_ID}.svg)
foreach(size IN LISTS NIMBREL_ICON_SIZES)
  install(FILES ${CMAKE_BINARY_DIR}/icons/nimbrel-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME ${NIMBREL_APP_ID}.png)
endforeach()

# Manual pages, compressed as Debian keeps them.
find_program(GZIP gzip REQUIRED)
set(man_pages)
foreach(page nimbrel.1 nimbrel-pgp.1)
  set(compressed ${CMAKE_BINARY_DIR}/man/${page}.gz)
  add_custom_command(OUTPUT ${compressed}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND ${GZIP} -9 -n -c ${CMAKE_SOURCE_DIR}/dist/${page} > ${compressed}
    DEPENDS ${CMAKE_SOURCE_DIR}/dist/${page})
  list(APPEND man_pages ${compressed})
endforeach()
add_custom_target(nimbrel_man_pages ALL DEPENDS ${man_pages})
install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# The user guide with its pictures.
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/docs/guide.md
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/nimbrel)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/images DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/nimbrel
        OPTIONAL)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME nimbrel)
set(CPACK_PACKAGE_VENDOR "Nimbrel")
set(CPACK_PACKAGE_CONTACT "Nimbrel developers <nimbrel@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "private and anonymous e-mail through remailers and PGP")
# The summary is the first line of the package's description; this is the rest.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Nimbrel helps one person send private and anonymous e-mail and Usenet\n\
posts: it wraps a message for Cypherpunk, Anon-Send and X-Anon remailers or\n\
a chain of them, encrypts, signs and decrypts it with GnuPG, routes posts\n\
through mail-to-news gateways, sends it over SMTP or types it into the\n\
user's own mail program, creates a nym account and keeps a remailer list\n\
with statistics.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION mail)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Beyond the libraries: the X11 platform plugin Qt loads at run time, and the GnuPG programs
# nimbrel-pgp drives.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, gnupg, gpg-agent")
# A graphical pinentry asks for pass phrases in a window rather than on a terminal; xdg-utils
# hands messages and Web pages to the desktop's own mail program and browser.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "pinentry-qt | pinentry-gnome3, xdg-utils")
set(CPACK_STRIP_FILES ON)
include(CPack)
