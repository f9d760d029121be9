// A stand-in plug-in that imports plgtest_dep.dll by name: the loader has to search for it.
#include <windows.h>

extern "C" __declspec(dllimport) int plgtest_Dependency();

extern "C" __declspec(dllexport) int plgtest_Use() { return plgtest_Dependency() + 1; }
