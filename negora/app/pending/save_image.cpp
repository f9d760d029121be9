// Stand-in while the program is built without the save pipeline: every save fails with a reason.
#include "negora/output/save.h"

#include <cwchar>

int save_Image(const wchar_t* path, LayerEntry*, SaveRequest* request) {
  if (request && path && path[0]) {
    wcsncpy(request->message, L"Saving is not available in this build", kSaveMessageChars - 1);
    request->message[kSaveMessageChars - 1] = 0;
  }
  return 0;
}
