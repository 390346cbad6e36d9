# The menu entry, written when the program is installed: its Exec names the installed program
# by its absolute path, so launchers (gtk-launch, gio, dex, the menus) find it whether or not
# the prefix's bin folder is on PATH. The prefix is known only then: `cmake --install --prefix`
# may differ from the one configured.

# The Exec value that runs `path` with no arguments: quoted, with the escapes of the Desktop
# Entry format (a quote, backquote or dollar sign takes a backslash inside the quotes, the
# backslash itself is then doubled by the string-value rule, and % is doubled as it would
# start a field code). The start-up entry the program writes follows the same rules.
function(korvo_desktop_exec_value out path)
  if(NOT IS_ABSOLUTE "${path}")
    message(FATAL_ERROR "the program's path is not absolute: ${path}")
  endif()
  string(ASCII 1 first)
  string(ASCII 31 last)
  string(ASCII 127 delete)
  if(path MATCHES "[${first}-${last}${delete}]")
    message(FATAL_ERROR "a control character in the program's path cannot go in a menu entry")
  endif()
  set(value "${path}")
  string(REPLACE "\\" "\\\\\\\\" value "${value}")
  string(REPLACE "\"" "\\\\\"" value "${value}")
  string(REPLACE "`" "\\\\`" value "${value}")
  string(REPLACE "$" "\\\\$" value "${value}")
  string(REPLACE "%" "%%" value "${value}")
  set(${out} "\"${value}\"" PARENT_SCOPE)
endfunction()

# Installs TEMPLATE (its @KORVO_DESKTOP_EXEC@ not yet replaced) as NAME in DATAROOTDIR's
# applications folder, Exec naming PROGRAM in BINDIR. Run by the install script, where
# CMAKE_INSTALL_PREFIX is the prefix of this install and DESTDIR, if set, is prepended to
# where the file goes, never to what it says.
function(korvo_install_desktop_entry template name bindir datarootdir program work)
  if(IS_ABSOLUTE "${bindir}")
    set(programPath "${bindir}/${program}")
  else()
    set(programPath "${CMAKE_INSTALL_PREFIX}/${bindir}/${program}")
  endif()
  cmake_path(NORMAL_PATH programPath)
  korvo_desktop_exec_value(KORVO_DESKTOP_EXEC "${programPath}")
  # One file per destination: installs into several prefixes may run at once.
  string(MD5 destination "$ENV{DESTDIR}|${CMAKE_INSTALL_PREFIX}")
  set(entry "${work}/${destination}/${name}")
  configure_file("${template}" "${entry}" @ONLY)
  if(IS_ABSOLUTE "${datarootdir}")
    set(folder "${datarootdir}/applications")
  else()
    set(folder "${CMAKE_INSTALL_PREFIX}/${datarootdir}/applications")
  endif()
  file(INSTALL DESTINATION "${folder}" TYPE FILE FILES "${entry}")
  # file(INSTALL) lists what it wrote in this function's scope: into the install's list too,
  # or the install manifest and the uninstall record would miss the entry.
  set(CMAKE_INSTALL_MANIFEST_FILES "${CMAKE_INSTALL_MANIFEST_FILES}" PARENT_SCOPE)
endfunction()
