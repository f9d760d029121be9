#include "tests/app/save_doubles.h"

#include "negora/output/save/mru.h"

SaveDouble& save_Double() {
  static SaveDouble d;
  return d;
}

MruDouble& mru_Double() {
  static MruDouble d;
  return d;
}

int save_Image(const wchar_t* path, LayerEntry* layers, SaveRequest* request) {
  SaveDouble& d = save_Double();
  ++d.calls;
  d.path = path ? path : L"";
  d.layer = layers[0];
  d.request = *request;
  return d.result;
}

int mru_Add(const wchar_t* path, Surface* image) {
  MruDouble& d = mru_Double();
  ++d.calls;
  d.path = path ? path : L"";
  d.image = *image;
  return 1;
}
