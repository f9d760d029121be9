// The screen scaling rule that every program of the suite shares: lengths are given at 96 dots per
// inch and scaled to the screen's resolution, which steps in multiples of 24. Reading the resolution
// stays with each program (Negora reads it once and keeps it; hatchbox's splash reads it when made).
#pragma once

// The resolution a program scales for, from the screen's raw horizontal logical pixels per inch:
// rounded down to a multiple of 24, at least 96 (110 gives 96, 191 gives 168).
int dpi_FromReading(int logPixelsX);

// length96 x dpi / 96, rounded to nearest with halves away from zero (12.5 gives 13, -2.5 gives -3);
// held within the range of int.
int dpi_Scale(int length96, int dpi);
