// Negora's program entry: everything happens in app_Main (startup.cpp).
#include <windows.h>

#include "negora/app/shell.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR commandLine, int) { return app_Main(instance, commandLine); }
