// Hooks that a test build of Negora registers before the program starts (from a static initialiser
// of an object linked only into the test build). The released program registers none, and then
// every hook is skipped.
#pragma once

#include <windows.h>

struct AppTestHooks {
  void (*step)(int step);             // a start-up step (1..19) or shutdown (20) begins
  int (*fail_step)(int step);         // nonzero: the step fails as if its work had failed
  int (*command)(HWND main, int id);  // nonzero: the command was taken by the test build
};

void app_SetTestHooks(const AppTestHooks* hooks);
const AppTestHooks* app_TestHooks();
