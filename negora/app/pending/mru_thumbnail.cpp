// Stand-in while the program is built without the recent-files store: no thumbnails.
#include "negora/app/recent.h"

const uint32_t* mru_Thumbnail(int) { return nullptr; }
