// Fault reporter: descriptions of structured exceptions and the repair of the processor state.
#include "negora/toolkit/exc.h"

#include <float.h>
#include <malloc.h>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kDescriptionChars = 256;

struct CodeText {
  DWORD code;
  const wchar_t* text;
};

const CodeText kTexts[] = {
    {0x80000002, L"Datatype Misaligned"},
    {0x80000003, L"Breakpoint"},
    {0x80000004, L"Trace Single Step"},
    {0xC0000006, L"In-page Error"},
    {0xC0000008, L"Invalid Handle"},
    {0xC000001D, L"Illegal Instruction"},
    {0xC0000025, L"Noncontinuable Exception"},
    {0xC0000026, L"Invalid Disposition"},
    {0xC000008C, L"Array Bounds Exceeded"},
    {0xC000008D, L"Denormal Floating-point Operand"},
    {0xC000008E, L"Floating-point Divide By Zero"},
    {0xC000008F, L"Floating-point Inexact Result"},
    {0xC0000090, L"Floating-point Invalid Operation"},
    {0xC0000091, L"Floating-point Overflow"},
    {0xC0000092, L"Floating-point Stack Overflow or Underflow"},
    {0xC0000093, L"Floating-point Underflow"},
    {0xC0000094, L"Integer Divide By Zero"},
    {0xC0000095, L"Integer Overflow"},
    {0xC0000096, L"Priviledged Instruction"},
    {0xC00000FD, L"Stack Overflow"},
};

// On 64-bit Windows, traps of the SSE unit arrive as "multiple faults/traps" rather than the single
// floating-point codes; they leave the same state behind and get the same repair.
bool IsFloatingPoint(DWORD code) {
  return (code >= 0xC000008D && code <= 0xC0000093) || code == 0xC00002B4 || code == 0xC00002B5;
}

}  // namespace

void exc_CopyRecord(ExcRecordCopy* copy, const EXCEPTION_RECORD* record) {
  if (!copy || !record) return;
  static_assert(sizeof(EXCEPTION_RECORD) >= kExcRecordBytes, "the record is at least 80 bytes");
  std::memset(copy->bytes, 0, sizeof copy->bytes);
  std::memcpy(copy->bytes, record, kExcRecordBytes);
}

int exc_Recover(const EXCEPTION_RECORD* record) {
  if (!record) return 1;
  DWORD code = record->ExceptionCode;
  if (IsFloatingPoint(code)) {
    _clearfp();
#if defined(_M_IX86) || defined(__i386__)
    _controlfp(_CW_DEFAULT, _MCW_EM | _MCW_RC | _MCW_PC);
#else
    // The SSE unit has no precision control.
    _controlfp(_CW_DEFAULT, _MCW_EM | _MCW_RC);
#endif
  } else if (code == 0xC00000FD) {
    if (!_resetstkoflw()) return 0;
  }
  return 1;
}

int exc_Describe(const EXCEPTION_RECORD* record, wchar_t* buffer) {
  if (!record || !buffer) return 0;
  DWORD code = record->ExceptionCode;
  if (code == 0xC0000005) {
    // The address is shown in full on 64-bit builds so that it is never cut to a wrong value.
    ULONG_PTR kind = record->NumberParameters > 0 ? record->ExceptionInformation[0] : 0;
    ULONG_PTR where = record->NumberParameters > 1 ? record->ExceptionInformation[1] : 0;
    _snwprintf(buffer, kDescriptionChars, L"Access Violation %ls at 0x%08I64X", kind ? L"Writing" : L"Reading",
               static_cast<unsigned long long>(where));
    buffer[kDescriptionChars - 1] = 0;
    return 1;
  }
  for (const CodeText& t : kTexts) {
    if (t.code == code) {
      lstrcpynW(buffer, t.text, kDescriptionChars);
      return 1;
    }
  }
  _snwprintf(buffer, kDescriptionChars, L"Unknown Exception (0x%08X)", static_cast<unsigned>(code));
  buffer[kDescriptionChars - 1] = 0;
  return 1;
}
