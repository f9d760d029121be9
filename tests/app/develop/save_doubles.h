// Test doubles for the save pipeline and the recent-files list, which live outside the develop
// session: they record what the session hands over and answer as told. save_UseDoubles puts them in
// the session's place of save_Image and mru_Add (app_SetSaveCalls), or gives the real ones back.
#pragma once

#include <string>

#include "negora/output/save/save.h"

struct SaveDouble {
  int calls = 0;
  int result = 1;  // what save_Image answers
  std::wstring path;
  LayerEntry layer = {};
  SaveRequest request = {};
};

struct MruDouble {
  int calls = 0;
  std::wstring path;
  Surface image = {};
};

SaveDouble& save_Double();
MruDouble& mru_Double();
void save_UseDoubles(bool on);
