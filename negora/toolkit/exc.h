#pragma once
// Fault reporter: a copy of a structured exception's record, the repair of the processor state after
// the exception, and a readable description. Used by the message loop's guard and the plug-in guard.
#include <windows.h>

// The guards keep the first 80 bytes of the exception record as the system delivered it.
// The copy is readable as a record; what lies beyond the 80 bytes is zero.
constexpr int kExcRecordBytes = 80;
union ExcRecordCopy {
  unsigned char bytes[sizeof(EXCEPTION_RECORD)];
  EXCEPTION_RECORD record;
};

// True for the hardware and system exceptions the guards catch: every code with a description of its
// own (access violation, floating-point and integer traps, stack overflow ...). Software exceptions
// (a C++ throw, for one) are not faults.
bool exc_IsFault(DWORD code);

// Copies the first 80 bytes of record into copy and clears the rest; nothing when either pointer is null.
void exc_CopyRecord(ExcRecordCopy* copy, const EXCEPTION_RECORD* record);

// Puts the processor back into a usable state after the exception: floating-point status cleared and the
// default control word (all exceptions masked, round to nearest; 53-bit precision on x87) after a
// floating-point trap; the stack's guard page restored after a stack overflow. Returns 1, or 0 when the
// guard page could not be restored.
int exc_Recover(const EXCEPTION_RECORD* record);

// Writes the description of the exception into buffer (256 characters). Returns 0 for a null argument.
int exc_Describe(const EXCEPTION_RECORD* record, wchar_t* buffer);

// Runs fn(context) under the fault guard of the calling thread. Returns 1 when fn returned, 0 when a
// fault escaped from it: copy (may be null) then holds the exception record and the processor state has
// been repaired with exc_Recover. Guards nest. Faults are the hardware and system exceptions of the
// description table; software exceptions (a C++ throw, for one) pass through untouched, since code may
// catch its own. Code between the guard and the fault does not get its destructors run.
typedef void (*ExcGuardedFn)(void* context);
int exc_Guard(ExcGuardedFn fn, void* context, ExcRecordCopy* copy);
