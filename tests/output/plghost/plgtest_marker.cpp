// A stand-in plug-in for the load tests: one export whose answer proves the right DLL was loaded.
#include <windows.h>

extern "C" __declspec(dllexport) int plgtest_Marker() { return 0x504C47; }
