# Installing like a desktop program: the programs, the menu entry, the program icon in the
# icon theme, the AppStream metainfo, the man pages and the systemd user unit; and the Debian
# packages (CPack): korvo-wimax-tool with what a user runs, and korvo-router-sim with the
# router simulator, a tool for trying and testing that everyone who installs the program
# need not have on the PATH.
include(GNUInstallDirs)

set(KORVO_APP_ID jp.pellmont.KorvoWiMaxTool)
# The program the menu entry runs, by its installed path (cmake/KorvoDesktopEntry.cmake); its
# name is also the window class, so docks match the window to the entry.
set(KORVO_DESKTOP_PROGRAM KorvoWiMaxTool)
# Release date shown in the metainfo, the man pages and the Debian changelog.
set(KORVO_RELEASE_DATE 2026-12-18)
set(KORVO_FIRST_YEAR 2026)
set(KORVO_PACKAGE_NAME korvo-wimax-tool)
set(KORVO_SIM_PACKAGE_NAME korvo-router-sim)
set(KORVO_PACKAGE_MAINTAINER "Korvo WiMAX Tool developers <maintainers@korvo-wimax-tool.invalid>"
    CACHE STRING "Maintainer field of the Debian package")

set(KORVO_DATA_SOURCE ${PROJECT_SOURCE_DIR}/data)
set(KORVO_DATA_BINARY ${PROJECT_BINARY_DIR}/data)
set(KORVO_INSTALL_HELPERS ${PROJECT_SOURCE_DIR}/cmake)

# The install's parts, each the whole or part of one Debian package: program and
# program-lintian (korvo-wimax-tool), simulator and simulator-lintian (korvo-router-sim), and
# uninstall (the record data/uninstall.sh reads; in no package). The lintian parts are the
# packages' notes to lintian, which a plain cmake --install leaves out.
set(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME program)

# Programs are installed stripped, as a package holds them, without --strip too;
# -DKORVO_INSTALL_STRIP=OFF keeps their debugging information (unless --strip is given).
option(KORVO_INSTALL_STRIP "cmake --install strips the programs" ON)

set(KORVO_INSTALLED_PROGRAMS)  # bindir-or-libexecdir/name of each, for the strip below
foreach(program KorvoWiMaxTool korvo-wimax)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    list(APPEND KORVO_INSTALLED_PROGRAMS ${CMAKE_INSTALL_BINDIR}/${program})
  endif()
endforeach()
if(TARGET korvo-router-sim)
  install(TARGETS korvo-router-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
          COMPONENT simulator)
  list(APPEND KORVO_INSTALLED_PROGRAMS ${CMAKE_INSTALL_BINDIR}/korvo-router-sim)
  install(FILES ${KORVO_DATA_SOURCE}/debian/${KORVO_SIM_PACKAGE_NAME}.lintian-overrides
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
          RENAME ${KORVO_SIM_PACKAGE_NAME} COMPONENT simulator-lintian EXCLUDE_FROM_ALL)
endif()

# What the statically linked korvo-wimax hands to a dynamically linked program (name lookups,
# the user database, the keyring), found relative to korvo-wimax.
if(TARGET korvo-wimax-helper)
  install(TARGETS korvo-wimax-helper RUNTIME DESTINATION ${KORVO_HELPER_LIBEXEC_DIR})
  list(APPEND KORVO_INSTALLED_PROGRAMS ${KORVO_HELPER_LIBEXEC_DIR}/korvo-wimax-helper)
  # The package's notes to lintian; the static korvo-wimax needs no shared library, which
  # lintian takes for a faulty library.
  set(overrides ${KORVO_DATA_BINARY}/debian/${KORVO_PACKAGE_NAME}.lintian-overrides)
  file(READ ${KORVO_DATA_SOURCE}/debian/${KORVO_PACKAGE_NAME}.lintian-overrides text)
  if(KORVO_CLI_LINK STREQUAL "static-pie")
    file(READ ${KORVO_DATA_SOURCE}/debian/${KORVO_PACKAGE_NAME}-static.lintian-overrides static)
    string(APPEND text "${static}")
  endif()
  file(WRITE ${overrides}.new "${text}")
  configure_file(${overrides}.new ${overrides} COPYONLY)
  install(FILES ${overrides} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
          RENAME ${KORVO_PACKAGE_NAME} COMPONENT program-lintian EXCLUDE_FROM_ALL)
endif()

# korvo-wimax serve: its program (run by korvo-wimax in its place), the systemd user unit
# and the Prometheus alert rules.
set(KORVO_SYSTEMD_USER_UNIT_DIR lib/systemd/user CACHE STRING
    "Where the systemd user unit goes, relative to the prefix (share/systemd/user for ~/.local)")
if(TARGET korvo-wimax-serve)
  install(TARGETS korvo-wimax-serve RUNTIME DESTINATION ${KORVO_SERVE_LIBEXEC_DIR})
  list(APPEND KORVO_INSTALLED_PROGRAMS ${KORVO_SERVE_LIBEXEC_DIR}/korvo-wimax-serve)
  install(FILES ${KORVO_DATA_SOURCE}/prometheus/korvo-alerts.yml
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/${KORVO_PACKAGE_NAME}/prometheus)
  # The unit names the program by its installed path, known only when installing.
  install(CODE "
    include(\"${KORVO_INSTALL_HELPERS}/KorvoServiceUnit.cmake\")
    korvo_install_service_unit(\"${KORVO_DATA_SOURCE}/systemd/korvo-wimax.service.in\"
      \"${KORVO_SYSTEMD_USER_UNIT_DIR}\" \"${CMAKE_INSTALL_BINDIR}\" korvo-wimax
      \"${KORVO_DATA_BINARY}/systemd\")")
endif()

# The strip after the programs are in place: symbols, debugging information and what
# CMake's own strip (--strip, cpack) leaves that no program reads, the compilers' names and
# old-style notes, as Debian's own packaging removes them. GNU strip where there is one:
# llvm-strip 14 cannot write into a folder whose name holds a %. The install script runs
# without policies, so a quoted component name in its if() would read a variable of that
# name: these have korvo names.
find_program(KORVO_STRIP NAMES strip)
if(NOT KORVO_STRIP)
  set(KORVO_STRIP ${CMAKE_STRIP})
endif()
if(KORVO_STRIP)
  set(strip "
    foreach(korvoProgram ${KORVO_INSTALLED_PROGRAMS})
      if(IS_ABSOLUTE \"\${korvoProgram}\")
        set(korvoFile \"\$ENV{DESTDIR}\${korvoProgram}\")
      else()
        set(korvoFile \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${korvoProgram}\")
      endif()
      if(EXISTS \"\${korvoFile}\")
        execute_process(COMMAND \"${KORVO_STRIP}\" --strip-all --remove-section=.comment
                                --remove-section=.note \"\${korvoFile}\" COMMAND_ERROR_IS_FATAL ANY)
      endif()
    endforeach()
    unset(korvoProgram)
    unset(korvoFile)")
  if(NOT KORVO_INSTALL_STRIP)
    set(strip "if(CMAKE_INSTALL_DO_STRIP)${strip}\nendif()")
  endif()
  install(CODE "${strip}" ALL_COMPONENTS)
endif()

# Man pages, compressed as Debian installs them; man reads both forms.
find_program(KORVO_GZIP gzip)
function(korvo_gzip_file file out)
  if(KORVO_GZIP)
    add_custom_command(
      OUTPUT ${file}.gz
      COMMAND ${KORVO_GZIP} -9nc ${file} > ${file}.gz
      DEPENDS ${file}
      COMMENT "Compressing ${file}")
    set(${out} ${file}.gz PARENT_SCOPE)
  else()
    set(${out} ${file} PARENT_SCOPE)
  endif()
endfunction()

set(KORVO_COMPRESSED_FILES)
foreach(program KorvoWiMaxTool korvo-wimax korvo-router-sim)
  if(NOT TARGET ${program})
    continue()
  endif()
  set(page ${KORVO_DATA_BINARY}/man/${program}.1)
  configure_file(${KORVO_DATA_SOURCE}/man/${program}.1.in ${page} @ONLY)
  korvo_gzip_file(${page} page)
  list(APPEND KORVO_COMPRESSED_FILES ${page})
  if(program STREQUAL "korvo-router-sim")
    install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT simulator)
  else()
    install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endif()
  # The same page in Japanese, where man finds it for a Japanese locale, as Debian puts them.
  if(EXISTS ${KORVO_DATA_SOURCE}/man/ja/${program}.1.in)
    set(page ${KORVO_DATA_BINARY}/man/ja/${program}.1)
    configure_file(${KORVO_DATA_SOURCE}/man/ja/${program}.1.in ${page} @ONLY)
    korvo_gzip_file(${page} page)
    list(APPEND KORVO_COMPRESSED_FILES ${page})
    install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/ja/man1)
  endif()
endforeach()

# Each package's copyright (in Debian's machine-readable form, from LICENSE) and changelog.
# One entry for each release: the package is built by the project itself.
# (Configuring again when one of the files read here changes.)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE
  ${KORVO_DATA_SOURCE}/debian/${KORVO_PACKAGE_NAME}.lintian-overrides
  ${KORVO_DATA_SOURCE}/debian/${KORVO_PACKAGE_NAME}-static.lintian-overrides)
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE KORVO_LICENSE_LINES)
set(KORVO_LICENSE_TEXT "")
set(KORVO_COPYRIGHT_HOLDER "")
foreach(line IN LISTS KORVO_LICENSE_LINES)
  if(line MATCHES "^Copyright \\([cC]\\) (.*)$")
    set(KORVO_COPYRIGHT_HOLDER "${CMAKE_MATCH_1}")
  elseif(KORVO_COPYRIGHT_HOLDER STREQUAL "")
    continue()  # the title, before the copyright line
  elseif(line STREQUAL "")
    string(APPEND KORVO_LICENSE_TEXT " .\n")
  else()
    string(APPEND KORVO_LICENSE_TEXT " ${line}\n")
  endif()
endforeach()
string(REGEX REPLACE "^ \\.\n" "" KORVO_LICENSE_TEXT "${KORVO_LICENSE_TEXT}")
string(SUBSTRING ${KORVO_RELEASE_DATE} 0 4 releaseYear)
set(KORVO_COPYRIGHT_YEARS ${KORVO_FIRST_YEAR})
if(releaseYear GREATER KORVO_FIRST_YEAR)
  string(APPEND KORVO_COPYRIGHT_YEARS "-${releaseYear}")
endif()
file(WRITE ${KORVO_DATA_BINARY}/copyright.new
     "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
     "Upstream-Name: Korvo WiMAX Tool\n\n"
     "Files: *\n"
     "Copyright: ${KORVO_COPYRIGHT_YEARS} ${KORVO_COPYRIGHT_HOLDER}\n"
     "License: Expat\n\n"
     "License: Expat\n${KORVO_LICENSE_TEXT}")
configure_file(${KORVO_DATA_BINARY}/copyright.new ${KORVO_DATA_BINARY}/copyright COPYONLY)

# The release date as a changelog writes it (RFC 5322): its weekday by Sakamoto's method.
string(REGEX MATCH "^([0-9]+)-([0-9]+)-([0-9]+)$" date ${KORVO_RELEASE_DATE})
set(releaseYear ${CMAKE_MATCH_1})
math(EXPR month "${CMAKE_MATCH_2}")
math(EXPR day "${CMAKE_MATCH_3}")
math(EXPR monthIndex "${month} - 1")
set(offsets 0 3 2 5 0 3 5 1 4 6 2 4)
list(GET offsets ${monthIndex} offset)
set(year ${releaseYear})
if(month LESS 3)
  math(EXPR year "${year} - 1")
endif()
math(EXPR weekday "(${year} + ${year} / 4 - ${year} / 100 + ${year} / 400 + ${offset} + ${day}) % 7")
set(weekdays Sun Mon Tue Wed Thu Fri Sat)
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(GET weekdays ${weekday} weekdayName)
list(GET months ${monthIndex} monthName)
set(KORVO_RELEASE_DATE_RFC2822 "${weekdayName}, ${day} ${monthName} ${releaseYear} 12:00:00 +0000")

foreach(package ${KORVO_PACKAGE_NAME} ${KORVO_SIM_PACKAGE_NAME})
  if(package STREQUAL KORVO_SIM_PACKAGE_NAME)
    if(NOT TARGET korvo-router-sim)
      continue()
    endif()
    set(component simulator)
  else()
    set(component program)
  endif()
  set(changelog ${KORVO_DATA_BINARY}/doc/${package}/changelog)
  configure_file(${KORVO_DATA_SOURCE}/debian/changelog.in ${changelog} @ONLY)
  korvo_gzip_file(${changelog} changelog)
  list(APPEND KORVO_COMPRESSED_FILES ${changelog})
  install(FILES ${changelog} ${KORVO_DATA_BINARY}/copyright
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package} COMPONENT ${component})
endforeach()
add_custom_target(korvo_compressed_files ALL DEPENDS ${KORVO_COMPRESSED_FILES})

if(TARGET KorvoWiMaxTool AND TARGET korvo_draw_pictures)
  # Everything but Exec now; Exec when the prefix is final, at install time.
  set(KORVO_DESKTOP_EXEC "@KORVO_DESKTOP_EXEC@")
  configure_file(${KORVO_DATA_SOURCE}/${KORVO_APP_ID}.desktop.in
                 ${KORVO_DATA_BINARY}/${KORVO_APP_ID}.desktop.in @ONLY)
  install(CODE "
    include(\"${KORVO_INSTALL_HELPERS}/KorvoDesktopEntry.cmake\")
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

# Last: the record of everything this install wrote, for the uninstall script beside it.
install(CODE "
  include(\"${KORVO_INSTALL_HELPERS}/KorvoUninstallRecord.cmake\")
  korvo_write_uninstall_record(\"${CMAKE_INSTALL_DATAROOTDIR}/${KORVO_PACKAGE_NAME}\"
    \"${KORVO_DATA_SOURCE}/uninstall.sh\")" COMPONENT uninstall)

# Debian packages: cpack -G DEB in the build folder.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${KORVO_PACKAGE_NAME})
set(CPACK_PACKAGE_VENDOR "Korvo WiMAX Tool developers")
set(CPACK_PACKAGE_CONTACT ${KORVO_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL program program-lintian)
set(CPACK_COMPONENT_PROGRAM_GROUP main)
set(CPACK_COMPONENT_PROGRAM-LINTIAN_GROUP main)
if(TARGET korvo-router-sim)
  list(APPEND CPACK_COMPONENTS_ALL simulator simulator-lintian)
  set(CPACK_COMPONENT_SIMULATOR_GROUP sim)
  set(CPACK_COMPONENT_SIMULATOR-LINTIAN_GROUP sim)
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${KORVO_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_MAIN_PACKAGE_NAME ${KORVO_PACKAGE_NAME})
set(CPACK_DEBIAN_SIM_PACKAGE_NAME ${KORVO_SIM_PACKAGE_NAME})
set(CPACK_DEBIAN_SIM_PACKAGE_SECTION devel)
# The summary, then lines under 80 columns with a lone dot between paragraphs, as Debian's
# control files want.
set(CPACK_DEBIAN_MAIN_DESCRIPTION
    "watch and control a Korvo WiMAX mobile router
Korvo WiMAX Tool reads the status page of a battery-powered Korvo WiMAX
mobile router every 20 seconds and shows radio level, battery, connection
type and details in one compact window and as a battery icon in the
notification area. It warns on low battery and new firmware, and on request
reboots the router, puts it into standby, switches its preferred connection
and tests internet reachability. It speaks Japanese, and English on a
desktop in English.
.
The package also holds korvo-wimax, the command-line companion, whose serve
command exports the status of one or more routers as Prometheus metrics and
over MQTT with Home Assistant discovery (a systemd user unit is included).")
set(CPACK_DEBIAN_SIM_DESCRIPTION
    "simulated Korvo WiMAX router for trying Korvo WiMAX Tool
korvo-router-sim serves the web interface of a Korvo WiMAX mobile router on
the loopback address: its status pages in EUC-JP, its accounts and commands,
a demo mode whose battery and radio level change, and faults such as a
router that stops answering. With it Korvo WiMAX Tool and korvo-wimax can be
tried, and scripts around them tested, without a router.")
# The fonts are loaded from their files by path, so no library dependency names them.
set(CPACK_DEBIAN_MAIN_PACKAGE_DEPENDS "fonts-ipafont-gothic, fonts-dejavu-core")
# Qt's own texts of the standard buttons in the program's language, and Qt's Wayland
# platform: without it a Wayland session runs the program through Xwayland, and one without
# Xwayland (sway as installed) cannot show it at all.
set(CPACK_DEBIAN_MAIN_PACKAGE_RECOMMENDS "qt6-translations-l10n, qt6-wayland")
# The keyring library is loaded only when used, so dpkg-shlibdeps cannot see it; without it
# the key file is used.
if(KORVO_KEYRING)
  string(APPEND CPACK_DEBIAN_MAIN_PACKAGE_RECOMMENDS ", libsecret-1-0")
endif()
if(TARGET korvo-router-sim)
  set(CPACK_DEBIAN_MAIN_PACKAGE_SUGGESTS ${KORVO_SIM_PACKAGE_NAME})
endif()
find_program(KORVO_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(KORVO_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  string(APPEND CPACK_DEBIAN_MAIN_PACKAGE_DEPENDS ", libqt6widgets6 (>= 6.4), libsodium23")
endif()
# cpack installs from this build folder, and every install writes its manifest there: the
# developer's own install manifests are put aside first and back once cpack has installed.
foreach(KORVO_MANIFEST_STEP aside back)
  configure_file(${KORVO_INSTALL_HELPERS}/KorvoKeepManifests.cmake.in
                 ${PROJECT_BINARY_DIR}/CMakeFiles/korvo-manifests-${KORVO_MANIFEST_STEP}.cmake @ONLY)
endforeach()
set(CPACK_INSTALL_SCRIPTS ${PROJECT_BINARY_DIR}/CMakeFiles/korvo-manifests-aside.cmake)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_BINARY_DIR}/CMakeFiles/korvo-manifests-back.cmake)
include(CPack)
