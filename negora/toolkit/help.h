// The help launcher: the suite's compiled help file opened at a topic's page with the system's HTML
// help program.
#pragma once

#include <windows.h>

enum : int {
  kHelpContents = 16385,
  kHelpCameraSetup = 16386,
  kHelpAdjustments = 16387,
  kHelpMarkup = 6275,
};

// The page of a topic ("index.htm" for any topic without a page of its own).
const wchar_t* help_TopicPage(int topic);

// The parameter handed to hh.exe: the help file's full path, "::/" and the page, in double quotes
// when the path holds a blank or a tab. dst holds capacity characters; 0 (dst empty) when the result
// does not fit.
int help_Parameter(wchar_t* dst, int capacity, const wchar_t* helpFile, int topic);

// Opens the help file at the topic's page. 1 when the help program or the help file was started; 0
// after telling the user why not (help file missing, start failed).
int help_Show(HWND owner, int topic);
