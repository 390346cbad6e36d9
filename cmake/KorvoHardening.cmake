# The hardening of Debian's build flags (dpkg-buildflags with hardening=+all) for every program
# of the project, so the packaged build and the ordinary release build are the same programs:
# checked string and memory functions, stack protection, relocations read-only and bound at
# start. Position-independent programs are the compiler's default on Debian. Sanitizer and
# fuzzing builds keep their own instrumentation.
option(KORVO_HARDENING "Build with Debian's hardening flags" ON)
if(NOT KORVO_HARDENING OR KORVO_SANITIZE OR KORVO_FUZZ)
  return()
endif()

# _FORTIFY_SOURCE=2 only where the code is optimised (it does nothing without, and glibc warns;
# the tests are built with -O0) and only where the compiler does not already define it.
add_compile_options(-include ${CMAKE_CURRENT_LIST_DIR}/korvo_fortify.h)
add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security)
add_link_options(LINKER:-z,relro LINKER:-z,now)
