// Access rights, shell type names, shortcuts and the file named on a command line.
#pragma once

#include <windows.h>

// Adds an allow entry for the account with the mask to the path's access list, replacing the
// account's explicit entries. The entry is explicit and inheritable (kGrantAceFlags), so that files and
// folders made later below get it too. False when any step fails or the list read back afterwards
// lacks the entry (a system may accept a list without keeping it).
bool file_GrantAccess(const wchar_t* path, const wchar_t* account, DWORD mask);

// Opens a file or folder of the suite's shared data to every user of the machine, as all of the
// suite's programs do with what they share: "Authenticated Users" get every right (0x1FFFFF), then
// "Users" read and write (0xC0020000). False when either grant fails.
bool file_GrantSharedAccess(const wchar_t* path);

// The same two through a handle opened with READ_CONTROL and WRITE_DAC, for a file or folder that the
// caller has checked: nothing is looked up by name again.
bool file_GrantAccessTo(HANDLE handle, const wchar_t* account, DWORD mask);
bool file_GrantSharedAccessTo(HANDLE handle);

// The two system calls behind the grants, replaceable by tests to see the list that is handed to the
// system and to choose what it gives back. read has GetSecurityInfo's contract for the DACL alone (the
// descriptor is freed with LocalFree); write has SetSecurityInfo's for the DACL.
struct FileSecurityCalls {
  DWORD (*read)(HANDLE handle, PACL* dacl, PSECURITY_DESCRIPTOR* descriptor);
  DWORD (*write)(HANDLE handle, SECURITY_INFORMATION what, PACL dacl);
};
// Null restores the system's calls.
void file_SetSecurityCalls(const FileSecurityCalls* calls);

// The system's message for an error code (from the system, no inserts, default language) into dst
// of capacity characters, without the line break it ends with; "Error <code>" when the system has
// no message for it. Returns dst.
wchar_t* file_ErrorText(DWORD error, wchar_t* dst, int capacity);

// The shell's type name for the file name (the file need not exist), at most 31 characters; dst
// holds 32. Returns dst, or null.
wchar_t* file_TypeName(const wchar_t* path, wchar_t* dst);

// The target path of a shell shortcut (.lnk); dst holds 256 characters.
bool link_Resolve(wchar_t* dst, const wchar_t* lnkPath);

// Finds the existing file named on a command line (quoted or not, blanks allowed). file holds 260
// characters, rest 520. True when a file was found (a shortcut is replaced by its target); false
// otherwise, with the whole line in file, or in rest when it looks like a switch.
bool cmd_SplitFileArgument(wchar_t* file, const wchar_t* cmdLine, wchar_t* rest);
