// Hooks that a test build of Negora registers before the program starts (from a static initialiser
// of an object linked only into the test build). The released program registers none, and then
// every hook is skipped.
#pragma once

#include <windows.h>

// The start-up steps in their order, and the shutdown; a test build sees each as it begins.
enum AppStartupStep : int {
  kStepProgramFolder = 1,  // the program's own folder (fatal when missing)
  kStepPluginFolder,       // the plug-in folder
  kStepUserFolder,         // the per-user data folder (fatal when it cannot be made)
  kStepUiOptions,          // settings.bin
  kStepEngine,             // the rendering engine (fatal without MMX and SSE2)
  kStepLanguage,           // the language module
  kStepResources,          // bitmaps, fonts and toolkit resources
  kStepMainWindows,        // the three main windows (fatal when they cannot be made)
  kStepSession,            // application state, plug-in host, default develop settings (fatal)
  kStepTables,             // the curve and output tables
  kStepCommonControls,     // the common controls
  kStepStartingText,       // the "starting" status text
  kStepDrain,              // messages drained once
  kStepToolWindows,        // the tool windows shown and docked
  kStepCommandLine,        // the file named on the command line
  kStepFirstPaint,         // the workspace painted
  kStepUpdater,            // the updater started
  kStepReadyText,          // the "ready" status text
  kStepMessageLoop,        // the message loop, until the program ends
  kStepShutdown,           // the shutdown sequence
};

struct AppTestHooks {
  void (*step)(int step);             // an AppStartupStep begins
  int (*fail_step)(int step);         // nonzero: the step fails as if its work had failed
  int (*command)(HWND main, int id);  // nonzero: the command was taken by the test build
  // Nonzero: the test build took the shell's opening of a system program (the explorer) in its stead.
  int (*shell_open)(const wchar_t* file, const wchar_t* parameters);
  void (*preview)();  // the camera preview has just been painted in the workspace
};

void app_SetTestHooks(const AppTestHooks* hooks);
const AppTestHooks* app_TestHooks();
