// Files of the suite's shared folders (the data folder and the content folder), where every account
// of the machine may add names while the suite's programs run as administrator. Nothing is created,
// written or opened up here through a link or a second name that another account planted: each
// folder is checked through a handle that the system has resolved, and a file is written as a new
// file of a random name in the checked folder that is then moved over the name (which replaces a
// planted link instead of writing through it).
//
// root is the shared folder a store lives in; the folders above it are the machine's and are not
// judged. A file below the data folder is judged from the data folder down, any other file from its
// own folder. Paths hold fewer than 260 characters.
#pragma once

#include <windows.h>

#include <cstddef>

// The error of a refused link: the system's ERROR_REPARSE_POINT_ENCOUNTERED, which not every set of
// headers names.
constexpr DWORD kDataFileLinked = 4395;

// Whether folder is root or a folder below it that is reached without any link from root down: the
// final path the system gives for it is root's parent's final path followed by folder's own tail.
bool datafile_IsOwnFolder(const wchar_t* root, const wchar_t* folder);

// Creates the missing folders from root down to folder (both included), each only after its parent
// passed datafile_IsOwnFolder. True when folder then exists and passes it.
bool datafile_MakeFolder(const wchar_t* root, const wchar_t* folder);

// Opens a checked folder (root or below, see datafile_IsOwnFolder) to every user of the machine
// through a handle on it. False when the folder is refused or the grant did not stay.
bool datafile_ShareFolder(const wchar_t* root, const wchar_t* folder);

// Replaces the whole file path (its folder created as needed) with size bytes: the bytes
// go into a new file of a random name in the checked folder, which is opened to every user when
// shared is set and moved over path. Whatever stood at path (a link, a file with a second name) is
// replaced, never written through. False, with path unchanged, on any failure; GetLastError tells
// (kDataFileLinked for a linked folder).
bool datafile_Write(const wchar_t* path, const void* data, size_t size, bool shared);

// Opens the file path for reading and writing, creating it (CREATE_NEW, opened to every
// user when shared is set) when missing. Refused, INVALID_HANDLE_VALUE with
// kDataFileLinked, when a folder on the way is a link, the file's final path is not
// its own (a link) or the file has more than one name. share as for CreateFileW.
HANDLE datafile_Open(const wchar_t* path, DWORD share, bool shared);

// Removes the file path from its folder when the folder passes the checks: the folder's own file (its
// read-only mark cleared first) or a second name of another file (the name goes, the file stays). A
// link standing there is left alone and refused with kDataFileLinked: some systems delete what a link
// points to when asked to delete the link. True when the name is gone or was never there.
bool datafile_Delete(const wchar_t* path);

// Whether path names a plain file of its own folder: no link led elsewhere on the way or at the name,
// and the file has no second name. False when there is no such file or it cannot be opened.
bool datafile_IsOwnFile(const wchar_t* path);

// Who hears of a refused link: called with the path that was not written, created or deleted because
// a link or a second name stood in its way (null: nobody). The program logs it.
typedef void (*DataFileRefusal)(const wchar_t* path);
void datafile_SetRefusalReport(DataFileRefusal report);
