// The commands (WM_COMMAND ids) that only the test build of Negora takes: hooks.cpp handles them
// before the program's own commands, the driver and the tests send them.
#pragma once

#include <cstdint>

// What kHookDumpAdjust writes: the curve set, the sharpness amount, four entries of the red, the
// green and the blue curve table, then for each sample point the developed pixel, its upper and left neighbours (red,
// green, blue each) and the shown pixel.
struct AdjustSample {
  uint16_t here[3], up[3], left[3];
  uint16_t pad;
  uint32_t shown;
};
constexpr int kAdjustSamples = 8;
constexpr int kAdjustSamplePoints[kAdjustSamples][2] = {{1, 1},       {100, 100},   {1000, 500},  {1760, 1174},
                                                        {2000, 1500}, {3000, 2000}, {3500, 2300}, {2500, 700}};
constexpr int kAdjustTableEntries[4] = {128, 32768, 65519, 65520};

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
  kHookDumpAdjust = 41026,      // the adjustments and sample pixels to TESSARO_TEST_STATE + ".adjust"
  kHookTimeLive = 41027,        // one live-update render of the curves window, timed into ".times"
  kHookTimeBareRender = 41028,  // a bare table look-up loop over the developed buffer, timed likewise
  kHookTimeLiveParts = 41029,   // the live-update step's parts (tables, render, redraw), timed likewise
  kHookDumpWorkspace = 41030,   // the workspace as painted to TESSARO_TEST_STATE + ".workspace"
  kHookTimeOpen = 41031,        // app_OpenFile of the path in TESSARO_TEST_STATE + ".open", timed likewise
  kHookMemory = 41032,          // the process's peak and present memory (bytes) into ".times"
};

// What kHookDumpWorkspace and the camera preview hook write (".workspace", ".preview"): this header,
// then the workspace's client area as the screen shows it (testkit::CaptureClient), client_width x
// client_height pixels of 3 bytes (blue, green, red), top row first.
struct WorkspaceDump {
  int32_t client_width, client_height;
  int32_t left, top, right, bottom;   // where the shown image lies (inclusive; all 0 without one)
  int32_t image_width, image_height;  // the shown image's size (the photo's, also for its preview)
  int32_t preview;                    // 1 while the camera preview is shown
};
