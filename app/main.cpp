#include "app/application.h"
#include "settings/core_dumps.h"

int main(int argc, char** argv) {
  // Before any password is opened.
  korvo::DisableCoreDumps();
  korvo::Application app;
  return app.Run(argc, argv);
}
