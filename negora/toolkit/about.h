// The about picture: a background picture with the program's credits scrolling slowly over it.
// The about dialog calls about_Prepare once, about_Paint for every frame and about_Free at the end.
#pragma once

#include <windows.h>

constexpr int kAboutTextChars = 2048;

// The about text: one item per line, at most 304 characters. Until set, a short built-in text.
void about_SetText(const wchar_t* text);
const wchar_t* about_Text();

// Measures (and with draw set, draws) the about text in the DC's font: lines stacked with a gap of
// (spacing x line height + 50) / 100 pixels after each, each centred on the widest line. size
// receives the widest line's width and the height of all lines with their gaps. Returns the length of
// the normalised text (tabs as four blanks, no CR, empty lines kept as one blank).
int about_RenderText(HDC dc, int x, int y, int draw, SIZE* size, int spacingPercent);

// The supersampling factor of the text strip at a resolution: round(576 / dpi), 1..5.
int about_Supersampling(int dpi);

// Builds the background, its painting copy and the text strip from bitmap resource 110 of the
// program. size receives the picture's size. 1 when built.
int about_Prepare(SIZE* size);
// Paints the frame for the time since about_Prepare into the rectangle of the DC.
void about_Paint(HDC dc, const RECT* rect);
// Frees the three pictures.
void about_Free();
