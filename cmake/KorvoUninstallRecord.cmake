# What `cmake --install` leaves in the prefix for data/uninstall.sh: the files it wrote with
# their SHA-256 (installed-files, as sha256sum prints them) and the folders of the program's
# own name they are in (installed-folders). The build folder's install_manifest.txt names
# only the last install from that folder (a cpack or test run from there may have been
# later); this record belongs to the prefix it describes.

# Writes the record of this install into FOLDER (relative to the prefix, or absolute), with
# uninstall.sh from SCRIPT beside it. Run by the install script at its end, after every file.
# A record already there keeps the files an older install wrote that this one did not, as
# long as they are unchanged.
function(korvo_write_uninstall_record folder script)
  if(NOT "$ENV{DESTDIR}" STREQUAL "")
    # A staged install goes elsewhere (a package): the record would name the wrong places.
    return()
  endif()
  if(NOT IS_ABSOLUTE "${folder}")
    set(folder "${CMAKE_INSTALL_PREFIX}/${folder}")
  endif()
  file(INSTALL DESTINATION "${folder}" TYPE PROGRAM FILES "${script}")
  set(CMAKE_INSTALL_MANIFEST_FILES "${CMAKE_INSTALL_MANIFEST_FILES}" PARENT_SCOPE)

  set(prefix "${CMAKE_INSTALL_PREFIX}")
  cmake_path(NORMAL_PATH prefix)
  string(REGEX REPLACE "(.)/$" "\\1" prefix "${prefix}")
  string(ASCII 10 newline)
  set(files ${CMAKE_INSTALL_MANIFEST_FILES})
  list(REMOVE_DUPLICATES files)
  set(lines "")
  set(recorded "")
  set(folders "")
  foreach(path IN LISTS files)
    if(path MATCHES "${newline}" OR NOT EXISTS "${path}" OR IS_DIRECTORY "${path}")
      continue()
    endif()
    file(SHA256 "${path}" hash)
    string(APPEND lines "${hash}  ${path}\n")
    list(APPEND recorded "${path}")
    # Folders of the program's own name, and those in them, up to the prefix: shared ones
    # (bin, share/man ...) are never removed, even when empty.
    set(chain "")
    cmake_path(GET path PARENT_PATH parent)
    while(NOT parent STREQUAL prefix)
      cmake_path(IS_PREFIX prefix "${parent}" inside)
      if(NOT inside)
        break()
      endif()
      list(APPEND chain "${parent}")
      cmake_path(GET parent FILENAME name)
      string(TOLOWER "${name}" name)
      if(name MATCHES "korvo")
        list(APPEND folders ${chain})
        set(chain "")
      endif()
      cmake_path(GET parent PARENT_PATH parent)
    endwhile()
  endforeach()

  # Files of an older install here: still recorded while they hold what it wrote.
  if(EXISTS "${folder}/installed-files")
    file(STRINGS "${folder}/installed-files" old)
    foreach(line IN LISTS old)
      if(NOT line MATCHES "^([0-9a-f]+)  (/.*)$")
        continue()
      endif()
      set(hash "${CMAKE_MATCH_1}")
      set(path "${CMAKE_MATCH_2}")
      if(path IN_LIST recorded OR NOT EXISTS "${path}" OR IS_DIRECTORY "${path}")
        continue()
      endif()
      file(SHA256 "${path}" now)
      if(now STREQUAL hash)
        string(APPEND lines "${line}\n")
      endif()
    endforeach()
  endif()
  if(EXISTS "${folder}/installed-folders")
    file(STRINGS "${folder}/installed-folders" old)
    list(APPEND folders ${old})
  endif()
  list(REMOVE_DUPLICATES folders)
  list(SORT folders)
  list(JOIN folders "\n" folderLines)

  file(WRITE "${folder}/installed-files" "${lines}")
  file(WRITE "${folder}/installed-folders" "${folderLines}\n")
  message(STATUS "Uninstall: sh \"${folder}/uninstall.sh\"")
endfunction()
