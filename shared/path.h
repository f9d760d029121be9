// Path helpers: joining with "..\" and ".\" handling, creating ancestor folders, tests for files and
// folders, wildcard resolution (path_tree.cpp) and deleting a folder tree (path_delete.cpp). Path
// buffers hold 260 characters unless a function says otherwise.
#pragma once

#include <cstddef>

// Joins rel onto base in place: blanks trimmed, leading "..\" go one folder up, ".\" is skipped.
// base is a 260-character buffer; rel is not changed. Returns base, or null when the result would not
// fit: base is then emptied, so that a careless caller never works on the unjoined parent folder.
wchar_t* path_Join(wchar_t* base, const wchar_t* rel);

// path_Join for a base buffer of capacity characters (520-character buffers, for instance).
wchar_t* path_JoinN(wchar_t* base, size_t capacity, const wchar_t* rel);

// Creates every missing ancestor folder of path; the last component is never created. Failures are
// ignored. Returns path.
const wchar_t* path_CreateFolders(const wchar_t* path);

// 3 to 259 characters and an existing non-folder.
bool path_IsFile(const wchar_t* path);

// 1 to 259 characters, holds a backslash or slash, and names an existing folder once trailing
// blanks, slashes and backslashes are stripped.
bool path_IsFolder(const wchar_t* path);

// The part after the last backslash, else after the last slash, else the whole path.
const wchar_t* path_FileName(const wchar_t* path);

// Texts of at most 32 characters are copied; longer ones become their first 14 characters, "..."
// and their last 14. dst holds at least 33 characters. Returns dst.
wchar_t* path_Shorten(wchar_t* dst, const wchar_t* text);

// True when the path lies in the temporary folder or ends in ".tmp".
bool path_IsTempFile(const wchar_t* path);

// The existing file or folder that the pattern names, with "*" and "?" allowed in any component;
// the first match wins. dst holds 260 characters. Returns dst, or null when nothing matches.
wchar_t* path_ResolvePattern(const wchar_t* pattern, wchar_t* dst);

// Deletes the folder with everything below it, retrying files and folders that are busy. Links (the
// folder itself, or entries below it) go as names, never what they point to; where the system would
// delete through a link (Wine), the link stays. True when the folder was removed.
bool path_DeleteTree(const wchar_t* folder);
