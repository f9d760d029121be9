// Negora's program entry: the DLL search is restricted before anything else, then everything happens
// in app_Main (startup.cpp).
#include <windows.h>

#include "negora/app/shell.h"
#include "shared/loader.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR commandLine, int) {
  loader_RestrictSearch();
  return app_Main(instance, commandLine);
}
