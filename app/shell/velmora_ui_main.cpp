// velmora-ui: the grading application.
#include "app/shell/program_hooks.h"
#include "app/shell/startup.h"

int main(int argc, char** argv) {
  UIInstallProgramHooks();
  return UIMain(argc, argv);
}
