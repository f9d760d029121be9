// The suite's folders in the installed and the portable layout, the suite's temporary folder and the
// writability test. Path buffers hold 260 characters.
#pragma once

// The data folder: C:\ProgramData\Tessaro (created and opened up for all users) when installed,
// <suite folder>\Portable\Sys\AppData in a portable copy. True when a path was produced.
bool folder_Data(wchar_t* path);

// The content folder: <common documents>\Tessaro when installed, <suite folder>\Portable\Extras\Content
// in a portable copy. True when a path was produced.
bool folder_Content(wchar_t* path);

// The suite's temporary folder, ending in a separator: the configured folder of the suite
// configuration when it is set and usable (tested at most once a minute: an existing folder on a
// local drive, named by an absolute path, reached without a link, owned by the user, the
// administrators or the system, and writable), else the system's.
bool folder_Temp(wchar_t* path);

// Whether a file can be created in the existing folder: a new file of a random name is made and is
// gone again when closed. Nothing else in the folder is opened or deleted.
bool folder_IsWritable(const wchar_t* folder);

// The process-wide portable-mode flag: set on first use from the portable mark of the running
// program and kept for the process.
bool folder_IsPortable();

// The suite folder used by the portable layout: the running program's folder (no trailing
// separator). Sets the portable-mode flag like the functions above. True when known.
bool folder_Suite(wchar_t* path);
