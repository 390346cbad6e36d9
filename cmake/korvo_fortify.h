// Read before any other header of every file the project compiles (cmake/KorvoHardening.cmake).
#if defined(__OPTIMIZE__) && !defined(_FORTIFY_SOURCE)
#define _FORTIFY_SOURCE 2
#endif
