// rawinfo: which raw decoder Negora is built with and which cameras it knows, so that a photographer
// can check theirs before opening a file.
//   rawinfo                  the decoder's version and the number of cameras it supports
//   rawinfo --cameras        every supported camera, one per line ("Maker Model"), then the count
//   rawinfo --find TEXT      the supported cameras whose name holds TEXT (any letter case)
// Exit code 0, or 2 for a wrong command line.
#include <winsock2.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <cwchar>

#include <libraw/libraw.h>

static bool holds(const char* name, const char* text) {
  const size_t n = strlen(text);
  for (const char* p = name; *p; ++p)
    if (_strnicmp(p, text, n) == 0) return true;
  return n == 0;
}

int main(int argc, char** argv) {
  const bool list = argc == 2 && strcmp(argv[1], "--cameras") == 0;
  const bool find = argc == 3 && strcmp(argv[1], "--find") == 0;
  if (argc > 1 && !list && !find) {
    fprintf(stderr, "usage: rawinfo [--cameras | --find TEXT]\n");
    return 2;
  }
  const char** cameras = LibRaw::cameraList();
  int shown = 0;
  if (list || find) {
    for (int i = 0; cameras && cameras[i]; ++i) {
      if (find && !holds(cameras[i], argv[2])) continue;
      printf("%s\n", cameras[i]);
      ++shown;
    }
  }
  printf("LibRaw %s: %d cameras supported", LibRaw::version(), LibRaw::cameraCount());
  if (find) printf(", %d matching \"%s\"", shown, argv[2]);
  printf("\n");
  return 0;
}
