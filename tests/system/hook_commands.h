// The commands (WM_COMMAND ids) that only the test build of Negora takes: hooks.cpp handles them
// before the program's own commands, the driver and the tests send them.
#pragma once

enum HookCommand : int {
  kHookWriteNull = 41001,       // write to address 0
  kHookDivideInteger = 41002,   // integer division by zero
  kHookDivideFloat = 41003,     // floating-point division by zero with the trap unmasked
  kHookStackOverflow = 41004,   // unbounded recursion
  kHookWriteState = 41010,      // the announcement log and the status bar's state to TESSARO_TEST_STATE
  kHookSetStatus = 41012,       // the status text read from TESSARO_TEST_STATE
  kHookProgressHalf = 41013,    // progress 1 of 2
  kHookProgressFull = 41014,    // progress 2 of 2
  kHookDumpImage = 41020,       // the shown image to TESSARO_TEST_STATE + ".pixels"
  kHookDumpRecent = 41021,      // the Open Recent items to TESSARO_TEST_STATE + ".recent"
  kHookDumpDevelop = 41022,     // the decoder's develop parameters to TESSARO_TEST_STATE + ".develop"
  kHookTrapToolWindow = 41023,  // the camera setup window faults (writes to 0) on kHookWriteNull
  kHookTimeApply = 41024,       // the camera setup window's Apply, timed into TESSARO_TEST_STATE + ".times"
  kHookTimeDevelop = 41025,     // app_Develop alone, timed likewise
};
