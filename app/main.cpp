#include "app/tessel3_app.h"
#include "settings/core_dumps.h"

int main(int argc, char** argv) {
  // Before any password is opened.
  korvo::DisableCoreDumps();
  korvo::CTessel3App app;
  return app.InitInstance(argc, argv);
}
