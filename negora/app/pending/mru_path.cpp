// Stand-in while the program is built without the recent-files store: every entry is empty.
#include "negora/app/recent.h"

const wchar_t* mru_Path(int index) { return index >= 0 && index < 16 ? L"" : nullptr; }
