// Stand-in while the program is built without the recent-files store: nothing is remembered.
#include "negora/output/save.h"

int mru_Add(const wchar_t*, Surface*) { return 0; }
