// Test doubles for the save pipeline and the recent-files list, which live outside the develop
// session: they record what the session hands over and answer as told. Linked into the develop
// session tests ahead of the libraries, their save_Image and mru_Add take the place of tes_save's.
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
