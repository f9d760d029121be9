// The stand-in Easel.exe's record of a hand-off from Negora (see easel_report.cpp).
#pragma once

#include <windows.h>

// self: the stand-in's own path; args: its command line after the program name.
void standin_EaselReport(const wchar_t* self, const wchar_t* args);
