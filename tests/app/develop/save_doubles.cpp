#include "tests/app/develop/save_doubles.h"

#include "negora/app/develop/session.h"

SaveDouble& save_Double() {
  static SaveDouble d;
  return d;
}

MruDouble& mru_Double() {
  static MruDouble d;
  return d;
}

static int save_image(const wchar_t* path, LayerEntry* layers, SaveRequest* request) {
  SaveDouble& d = save_Double();
  ++d.calls;
  d.path = path ? path : L"";
  d.layer = layers[0];
  d.request = *request;
  return d.result;
}

static int mru_add(const wchar_t* path, Surface* image) {
  MruDouble& d = mru_Double();
  ++d.calls;
  d.path = path ? path : L"";
  d.image = *image;
  return 1;
}

void save_UseDoubles(bool on) {
  static const AppSaveCalls doubles = {save_image, mru_add};
  app_SetSaveCalls(on ? &doubles : nullptr);
}
