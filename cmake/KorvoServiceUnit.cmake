# The systemd user unit of korvo-wimax serve, written when the program is installed: its
# ExecStart names the installed korvo-wimax by its absolute path, known only then (`cmake
# --install --prefix` and cpack choose their own prefix).

# The ExecStart word that names `path`: quoted, so spaces stay in it, and % doubled, as systemd
# expands specifiers there (a $ is taken literally in the program's path). Empty when systemd
# cannot run a program of that name at all: it refuses quotes, backslashes and control
# characters in an executable's path.
function(korvo_service_exec_value out path)
  string(ASCII 1 first)
  string(ASCII 31 last)
  string(ASCII 127 delete)
  if(path MATCHES "[\"'\\\\${first}-${last}${delete}]")
    set(${out} "" PARENT_SCOPE)
    return()
  endif()
  string(REPLACE "%" "%%" value "${path}")
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

# Installs TEMPLATE as korvo-wimax.service in UNIT_DIR (relative to the prefix), ExecStart
# naming PROGRAM in BINDIR. Run by the install script (DESTDIR, if set, is prepended to where
# the file goes, never to what it says); WORK holds the written unit.
function(korvo_install_service_unit template unitdir bindir program work)
  if(IS_ABSOLUTE "${bindir}")
    set(programPath "${bindir}/${program}")
  else()
    set(programPath "${CMAKE_INSTALL_PREFIX}/${bindir}/${program}")
  endif()
  cmake_path(NORMAL_PATH programPath)
  korvo_service_exec_value(KORVO_WIMAX_EXEC "${programPath}")
  if(KORVO_WIMAX_EXEC STREQUAL "")
    message(WARNING "the systemd unit of korvo-wimax serve is not installed: systemd cannot "
                    "run a program whose path holds a quote, a backslash or a control "
                    "character (${programPath})")
    return()
  endif()
  # One file per destination: installs into several prefixes may run at once.
  string(MD5 destination "$ENV{DESTDIR}|${CMAKE_INSTALL_PREFIX}")
  set(unit "${work}/${destination}/korvo-wimax.service")
  configure_file("${template}" "${unit}" @ONLY)
  if(NOT IS_ABSOLUTE "${unitdir}")
    set(unitdir "${CMAKE_INSTALL_PREFIX}/${unitdir}")
  endif()
  file(INSTALL DESTINATION "${unitdir}" TYPE FILE FILES "${unit}")
  # file(INSTALL) lists what it wrote in this function's scope: into the install's list too.
  set(CMAKE_INSTALL_MANIFEST_FILES "${CMAKE_INSTALL_MANIFEST_FILES}" PARENT_SCOPE)
endfunction()
