// Stand-in while the program is built without the recent-files store: the list is always empty.
#include "negora/app/recent.h"

int mru_Load() { return 0; }
