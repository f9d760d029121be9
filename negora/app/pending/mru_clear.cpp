// Stand-in while the program is built without the recent-files store: there is no file to delete.
#include "negora/app/recent.h"

int mru_Clear() { return 1; }
