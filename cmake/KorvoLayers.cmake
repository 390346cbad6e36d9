# The layers of the program and what each folder may include.
#
# One line a folder, lowest first: the folder, then the folders its sources and headers may
# include besides their own. Every folder named must stand on an earlier line, so no include
# runs upward and no two folders include each other. "*" allows every earlier folder. A file
# belongs to the longest folder of the table its path starts with (cli/helper is cli).
set(KORVO_LAYERS
  "cmake"  # the build's own headers, read before every source
  "base"
  "res"
  "router               base"
  "settings             base res"
  "controller           base res router settings"
  "report               base res router settings"
  "poll                 base router settings"
  "command_line         base"
  "cli                  base res router settings controller report poll command_line"
  "serve                base res router settings report poll command_line"
  "platform             base res"
  "controls             base res controller platform"
  "dialogs              base res settings platform"
  "app                  base res router settings controller platform controls dialogs"
  "tools/router-sim     base router"
  "bench                *"
  "fuzz                 *"
  "tests                *"
)

# In a build: the check is the test "layers" (label layers) over the source tree; the
# layers_check tests run it over two small trees (tests/fixtures/layers) that it must refuse.
if(NOT CMAKE_SCRIPT_MODE_FILE)
  add_test(NAME layers
    COMMAND ${CMAKE_COMMAND} -DKORVO_SOURCE_DIR=${PROJECT_SOURCE_DIR}
            -P ${CMAKE_CURRENT_LIST_FILE})
  set(fixtures ${PROJECT_SOURCE_DIR}/tests/fixtures/layers)
  add_test(NAME layers_check.upward
    COMMAND ${CMAKE_COMMAND} -DKORVO_SOURCE_DIR=${fixtures}/upward -P ${CMAKE_CURRENT_LIST_FILE})
  set_tests_properties(layers_check.upward PROPERTIES
    PASS_REGULAR_EXPRESSION "router/link\\.h: includes \"settings/store\\.h\", an include upward"
    FAIL_REGULAR_EXPRESSION "base/text")
  add_test(NAME layers_check.outside
    COMMAND ${CMAKE_COMMAND} -DKORVO_SOURCE_DIR=${fixtures}/outside -P ${CMAKE_CURRENT_LIST_FILE})
  set_tests_properties(layers_check.outside PROPERTIES
    PASS_REGULAR_EXPRESSION "extra/tool\\.cpp: in no folder of the layer table")
  set_tests_properties(layers layers_check.upward layers_check.outside PROPERTIES LABELS layers)
  return()
endif()

# cmake -DKORVO_SOURCE_DIR=<tree> -P cmake/KorvoLayers.cmake: fails, naming every include
# that crosses the table, when there is one.
cmake_minimum_required(VERSION 3.25)
if(NOT KORVO_SOURCE_DIR)
  message(FATAL_ERROR "give the tree to check: -DKORVO_SOURCE_DIR=<folder>")
endif()
set(root ${KORVO_SOURCE_DIR})

# The table: layer_<folder> is each folder's line, allowed_<folder> what it may include.
set(folders "")
set(line 0)
foreach(entry IN LISTS KORVO_LAYERS)
  string(REGEX MATCHALL "[^ \t]+" words "${entry}")
  list(POP_FRONT words folder)
  if(words STREQUAL "*")
    set(words ${folders})
  endif()
  foreach(below IN LISTS words)
    if(NOT below IN_LIST folders)
      message(FATAL_ERROR
        "layer table: ${folder} may include ${below}, which is not on an earlier line")
    endif()
  endforeach()
  set(allowed_${folder} ${words})
  set(layer_${folder} ${line})
  list(APPEND folders ${folder})
  math(EXPR line "${line} + 1")
endforeach()

# The folder of the table that `path` (relative to the tree) lies in, or "" when none.
function(korvo_folder_of path out)
  set(best "")
  foreach(folder IN LISTS folders)
    string(LENGTH "${folder}" length)
    string(LENGTH "${best}" bestLength)
    if((path STREQUAL folder OR path MATCHES "^${folder}/") AND length GREATER bestLength)
      set(best ${folder})
    endif()
  endforeach()
  set(${out} "${best}" PARENT_SCOPE)
endfunction()

# Every C and C++ file of the tree, build folders (those with a CMakeCache.txt) and hidden
# folders left out.
file(GLOB entries LIST_DIRECTORIES true RELATIVE ${root} ${root}/*)
set(sources "")
foreach(entry IN LISTS entries)
  if(entry MATCHES "^\\." OR EXISTS ${root}/${entry}/CMakeCache.txt)
    continue()
  endif()
  if(IS_DIRECTORY ${root}/${entry})
    file(GLOB_RECURSE found RELATIVE ${root} ${root}/${entry}/*.h ${root}/${entry}/*.hpp
         ${root}/${entry}/*.cpp ${root}/${entry}/*.c)
    list(APPEND sources ${found})
  elseif(entry MATCHES "\\.(h|hpp|cpp|c)$")
    list(APPEND sources ${entry})
  endif()
endforeach()
list(SORT sources)

set(problems "")
foreach(source IN LISTS sources)
  korvo_folder_of("${source}" own)
  if(own STREQUAL "")
    list(APPEND problems "${source}: in no folder of the layer table (cmake/KorvoLayers.cmake)")
    continue()
  endif()
  get_filename_component(sourceDir ${source} DIRECTORY)
  file(STRINGS ${root}/${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(include IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" name "${include}")
    # Found as the compiler finds it: beside the file, from the tree's top, and for the
    # tests from tests/. A header made in the build belongs where its path says.
    set(target ${name})
    foreach(candidate ${sourceDir}/${name} ${name} tests/${name})
      if(candidate MATCHES "^tests/" AND NOT own STREQUAL "tests")
        continue()
      endif()
      if(EXISTS ${root}/${candidate})
        set(target ${candidate})
        break()
      endif()
    endforeach()
    cmake_path(NORMAL_PATH target)
    korvo_folder_of("${target}" theirs)
    if(theirs STREQUAL own OR theirs IN_LIST allowed_${own})
      continue()
    endif()
    if(theirs STREQUAL "")
      list(APPEND problems "${source}: includes \"${name}\", in no folder of the layer table")
    elseif(layer_${theirs} GREATER layer_${own})
      list(APPEND problems
        "${source}: includes \"${name}\", an include upward (${theirs} is above ${own})")
    else()
      string(REPLACE ";" " " allowed "${allowed_${own}}")
      list(APPEND problems "${source}: includes \"${name}\": ${own} may include only ${allowed}")
    endif()
  endforeach()
endforeach()

list(LENGTH sources count)
if(problems)
  foreach(problem IN LISTS problems)
    message(NOTICE "${problem}")
  endforeach()
  list(LENGTH problems crossing)
  message(FATAL_ERROR "files or includes outside the layer table: ${crossing} (of ${count} files)")
endif()
message(STATUS "layers: ${count} files, every include within the layer table")
