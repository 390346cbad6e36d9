/*
 * Passes the arguments to the application object and returns its exit code.
 */
#include "app/tessel3_app.h"

int main(int argc, char** argv) {
  korvo::CTessel3App app;
  return app.InitInstance(argc, argv);
}
