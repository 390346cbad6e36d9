# Installing like a desktop program: the three programs, the menu entry, the program icon in
# the icon theme, the AppStream metainfo and the man pages; and the Debian package (CPack).
include(GNUInstallDirs)

set(KORVO_APP_ID jp.pellmont.KorvoWiMaxTool)
# The program the menu entry runs, by its installed path (cmake/KorvoDesktopEntry.cmake); its
# name is also the window class, so docks match the window to the entry.
set(KORVO_DESKTOP_PROGRAM KorvoWiMaxTool)
# Release date shown in the metainfo and the man pages.
set(KORVO_RELEASE_DATE 2026-12-18)
set(KORVO_PACKAGE_NAME korvo-wimax-tool)
set(KORVO_PACKAGE_MAINTAINER "Korvo WiMAX Tool developers <maintainers@korvo-wimax-tool.invalid>"
    CACHE STRING "Maintainer field of the Debian package")

set(KORVO_DATA_SOURCE ${PROJECT_SOURCE_DIR}/data)
set(KORVO_DATA_BINARY ${PROJECT_BINARY_DIR}/data)
set(KORVO_PROGRAMS KorvoWiMaxTool korvo-wimax korvo-router-sim)

foreach(program ${KORVO_PROGRAMS})
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()

# What the statically linked korvo-wimax hands to a dynamically linked program (name lookups,
# the user database, the keyring), found relative to korvo-wimax.
if(TARGET korvo-wimax-helper)
  install(TARGETS korvo-wimax-helper RUNTIME DESTINATION ${KORVO_HELPER_LIBEXEC_DIR})
endif()

# korvo-wimax serve: its program (run by korvo-wimax in its place), the systemd user unit
# and the Prometheus alert rules.
set(KORVO_SYSTEMD_USER_UNIT_DIR lib/systemd/user CACHE STRING
    "Where the systemd user unit goes, relative to the prefix (share/systemd/user for ~/.local)")
if(TARGET korvo-wimax-serve)
  install(TARGETS korvo-wimax-serve RUNTIME DESTINATION ${KORVO_SERVE_LIBEXEC_DIR})
  install(FILES ${KORVO_DATA_SOURCE}/prometheus/korvo-alerts.yml
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/${KORVO_PACKAGE_NAME}/prometheus)
  # The unit names the program by its installed path, which is known only when installing
  # (cpack installs into its own prefix).
  set(KORVO_UNIT_SOURCE ${KORVO_DATA_SOURCE}/systemd/korvo-wimax.service.in)
  set(KORVO_UNIT_BUILT ${KORVO_DATA_BINARY}/systemd/korvo-wimax.service)
  install(CODE "
    set(KORVO_WIMAX_PROGRAM \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/korvo-wimax\")
    configure_file(\"${KORVO_UNIT_SOURCE}\" \"${KORVO_UNIT_BUILT}\" @ONLY)
    file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${KORVO_SYSTEMD_USER_UNIT_DIR}\"
         TYPE FILE FILES \"${KORVO_UNIT_BUILT}\")")
endif()

# Man pages, compressed as Debian installs them; man reads both forms.
find_program(KORVO_GZIP gzip)
set(KORVO_MAN_PAGES)
foreach(program ${KORVO_PROGRAMS})
  if(NOT TARGET ${program})
    continue()
  endif()
  set(page ${KORVO_DATA_BINARY}/man/${program}.1)
  configure_file(${KORVO_DATA_SOURCE}/man/${program}.1.in ${page} @ONLY)
  if(KORVO_GZIP)
    add_custom_command(
      OUTPUT ${page}.gz
      COMMAND ${KORVO_GZIP} -9nc ${page} > ${page}.gz
      DEPENDS ${page}
      COMMENT "Compressing the man page of ${program}")
    list(APPEND KORVO_MAN_PAGES ${page}.gz)
  else()
    list(APPEND KORVO_MAN_PAGES ${page})
  endif()
endforeach()
add_custom_target(korvo_man_pages ALL DEPENDS ${KORVO_MAN_PAGES})
install(FILES ${KORVO_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

install(FILES ${PROJECT_SOURCE_DIR}/LICENSE
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${KORVO_PACKAGE_NAME}
        RENAME copyright)

if(TARGET KorvoWiMaxTool AND TARGET korvo_draw_pictures)
  # Everything but Exec now; Exec when the prefix is final, at install time.
  set(KORVO_DESKTOP_EXEC "@KORVO_DESKTOP_EXEC@")
  configure_file(${KORVO_DATA_SOURCE}/${KORVO_APP_ID}.desktop.in
                 ${KORVO_DATA_BINARY}/${KORVO_APP_ID}.desktop.in @ONLY)
  install(CODE "
    include(\"${PROJECT_SOURCE_DIR}/cmake/KorvoDesktopEntry.cmake\")
    korvo_install_desktop_entry(\"${KORVO_DATA_BINARY}/${KORVO_APP_ID}.desktop.in\"
      \"${KORVO_APP_ID}.desktop\" \"${CMAKE_INSTALL_BINDIR}\" \"${CMAKE_INSTALL_DATAROOTDIR}\"
      \"${KORVO_DESKTOP_PROGRAM}\" \"${KORVO_DATA_BINARY}/installed-entries\")")
  configure_file(${KORVO_DATA_SOURCE}/${KORVO_APP_ID}.metainfo.xml.in
                 ${KORVO_DATA_BINARY}/${KORVO_APP_ID}.metainfo.xml @ONLY)
  install(FILES ${KORVO_DATA_BINARY}/${KORVO_APP_ID}.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/metainfo)

  # Every size drawn by the picture generator itself; the small ones are not scaled copies.
  set(KORVO_ICON_FILES)
  foreach(size 16 32 48 64 128 256)
    set(icon ${KORVO_DATA_BINARY}/icons/${size}x${size}/apps/${KORVO_APP_ID}.png)
    add_custom_command(
      OUTPUT ${icon}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${KORVO_DATA_BINARY}/icons/${size}x${size}/apps
      COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
              $<TARGET_FILE:korvo_draw_pictures> --program-icon ${size} ${icon}
      DEPENDS korvo_draw_pictures
      COMMENT "Drawing the program icon at ${size} pixels"
      VERBATIM)
    list(APPEND KORVO_ICON_FILES ${icon})
    install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
  add_custom_target(korvo_program_icons ALL DEPENDS ${KORVO_ICON_FILES})
endif()

# Debian package: cpack -G DEB in the build folder.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${KORVO_PACKAGE_NAME})
set(CPACK_PACKAGE_VENDOR "Korvo WiMAX Tool developers")
set(CPACK_PACKAGE_CONTACT ${KORVO_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "watch and control a Korvo WiMAX mobile router")
# Lines under 80 columns, a lone dot between paragraphs, as Debian's control files want.
set(CPACK_PACKAGE_DESCRIPTION
    "Korvo WiMAX Tool reads the status page of a battery-powered Korvo WiMAX
mobile router every 20 seconds and shows radio level, battery, connection
type and details in one compact window and as a battery icon in the
notification area. It warns on low battery and new firmware, and on request
reboots the router, puts it into standby, switches its preferred connection
and tests internet reachability. The user interface is Japanese.
.
The package also holds korvo-wimax, the command-line companion, whose serve
command exports the status of one or more routers as Prometheus metrics and
over MQTT with Home Assistant discovery (a systemd user unit is included),
and korvo-router-sim, a router simulator on the loopback address for trying
the programs without a router.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${KORVO_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The fonts are loaded from their files by path, so no library dependency names them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-ipafont-gothic, fonts-dejavu-core")
# Qt's own Japanese texts of the standard buttons, and Qt's Wayland platform: without it a
# Wayland session runs the program through Xwayland, and one without Xwayland (sway as
# installed) cannot show it at all.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, qt6-wayland")
# The keyring library is loaded only when used, so dpkg-shlibdeps cannot see it; without it
# the key file is used.
if(KORVO_KEYRING)
  string(APPEND CPACK_DEBIAN_PACKAGE_RECOMMENDS ", libsecret-1-0")
endif()
find_program(KORVO_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(KORVO_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", libqt6widgets6 (>= 6.4), libsodium23")
endif()
include(CPack)
