# Warnings and sanitizers for every target of the project.
add_compile_options(-Wall -Wextra -Wpedantic)
if(KORVO_WERROR)
  add_compile_options(-Werror)
endif()
if(KORVO_SANITIZE)
  add_compile_options(-fsanitize=${KORVO_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  # Line tables are all a sanitizer report needs, and much cheaper to build and link.
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    add_compile_options(-gline-tables-only)
  endif()
  add_link_options(-fsanitize=${KORVO_SANITIZE})
endif()

# korvo_library(NAME SOURCES... ) : a static library of one layer.
function(korvo_library name)
  add_library(${name} STATIC ${ARGN})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_definitions(${name} PUBLIC KORVO_VERSION="${PROJECT_VERSION}")
endfunction()
